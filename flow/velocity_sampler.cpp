#include "flow/velocity_sampler.h"

#include <algorithm>
#include <cmath>

#include "dataset/grid.h"

FlowField::FlowField(const VelocitySource& source, std::shared_ptr<const CellLocator> locator)
    : source_(source),
      locator_(locator != nullptr ? std::move(locator) : std::make_shared<const CellLocator>(source.grid())),
      box_(domainBox(source.grid())) {
  diagonal_ = std::hypot(static_cast<double>(box_.width()), static_cast<double>(box_.height()));
  const double cells = static_cast<double>(std::max(1, locator_->cellsX())) * std::max(1, locator_->cellsY());
  cellSize_ = diagonal_ / std::sqrt(2.0 * cells);
  empty_ = source_.stepCount() < 1 || locator_->cellsX() < 1;
  // Grid::vertexIndex without its clamping: i runs along x, j along y, whichever the file's order.
  const Grid& grid = source.grid();
  if (grid.hasVertices()) {
    strideI_ = grid.flipped ? grid.sizeI : 1;
    strideJ_ = grid.flipped ? 1 : grid.sizeI;
  }
}

double FlowField::firstTime() const {
  return times().empty() ? 0.0 : times().front();
}

double FlowField::lastTime() const {
  return times().empty() ? 0.0 : times().back();
}

bool FlowField::coversTime(double t) const {
  return !times().empty() && t >= firstTime() && t <= lastTime();
}

double VelocitySampler::bracket(double t) {
  const std::vector<double>& times = field_.times();
  const int last = static_cast<int>(times.size()) - 1;
  int lower = 0;
  int upper = 0;
  double weight = 0.0;
  if (last <= 0 || !(t > times.front())) {
    lower = upper = 0; // also NaN: the first step
  } else if (t >= times.back()) {
    lower = upper = last;
  } else if (lower_ >= 0 && lower_ < last && times[lower_] <= t && t <= times[lower_ + 1]) {
    lower = lower_;
    upper = lower + 1;
  } else {
    lower = static_cast<int>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    lower = std::clamp(lower, 0, last - 1);
    upper = lower + 1;
  }
  if (upper != lower)
    weight = (t - times[lower]) / (times[upper] - times[lower]);
  if (lower != lower_ || upper != upper_) {
    // The later step of the old pair is often the earlier one of the new.
    early_ = lower == upper_ ? late_ : field_.source().step(lower);
    late_ = upper == lower ? early_ : field_.source().step(upper);
    lower_ = lower;
    upper_ = upper;
  }
  return weight;
}

SampleStatus VelocitySampler::velocity(double x, double y, double t, double& u, double& v) {
  if (field_.empty() || !field_.locator().locate(x, y, hint_))
    return SampleStatus::OutOfDomain;
  const double w = bracket(t);
  if (!early_.valid() || !late_.valid())
    return SampleStatus::NoData;
  const int base = field_.cornerIndex(hint_.i, hint_.j);
  const int corners[4] = {base, base + field_.strideI(), base + field_.strideJ(),
                          base + field_.strideI() + field_.strideJ()};
  const double a = hint_.a, b = hint_.b;
  const double weights[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
  double su[2] = {0.0, 0.0};
  double sv[2] = {0.0, 0.0};
  const StepVelocity* steps[2] = {&early_, &late_};
  const double stepWeight[2] = {1.0 - w, w};
  for (int s = 0; s < 2; ++s) {
    if (stepWeight[s] == 0.0)
      continue; // a step the time does not weigh does not decide whether there is data
    for (int k = 0; k < 4; ++k) {
      const float cu = steps[s]->u[corners[k]];
      const float cv = steps[s]->v[corners[k]];
      if (std::isnan(cu) || std::isnan(cv))
        return SampleStatus::NoData;
      su[s] += weights[k] * cu;
      sv[s] += weights[k] * cv;
    }
  }
  u = stepWeight[0] * su[0] + stepWeight[1] * su[1];
  v = stepWeight[0] * sv[0] + stepWeight[1] * sv[1];
  // An infinite velocity is no more usable than a missing one.
  if (!std::isfinite(u) || !std::isfinite(v))
    return SampleStatus::NoData;
  return SampleStatus::Inside;
}
