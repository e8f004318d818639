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
  // Most samples fall between the two steps of the one before.
  if (upper_ == lower_ + 1 && times[static_cast<std::size_t>(lower_)] <= t &&
      t <= times[static_cast<std::size_t>(upper_)])
    return (t - times[static_cast<std::size_t>(lower_)]) /
           (times[static_cast<std::size_t>(upper_)] - times[static_cast<std::size_t>(lower_)]);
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
  const std::size_t c00 = static_cast<std::size_t>(field_.cornerIndex(hint_.i, hint_.j));
  const std::size_t c10 = c00 + static_cast<std::size_t>(field_.strideI());
  const std::size_t c01 = c00 + static_cast<std::size_t>(field_.strideJ());
  const std::size_t c11 = c10 + static_cast<std::size_t>(field_.strideJ());
  const double a = hint_.a, b = hint_.b;
  const double w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
  auto blend = [&](const float* values) {
    return w00 * values[c00] + w10 * values[c10] + w01 * values[c01] + w11 * values[c11];
  };
  // A NaN corner makes the sum NaN whatever its weight: the cell is no data. A step the time
  // does not weigh is not read, so it does not decide.
  double earlyU = 0.0, earlyV = 0.0, lateU = 0.0, lateV = 0.0;
  if (w < 1.0) {
    earlyU = blend(early_.u);
    earlyV = blend(early_.v);
  }
  if (w > 0.0) {
    lateU = blend(late_.u);
    lateV = blend(late_.v);
  }
  u = (1.0 - w) * earlyU + w * lateU;
  v = (1.0 - w) * earlyV + w * lateV;
  // An infinite velocity is no more usable than a missing one.
  if (!std::isfinite(u) || !std::isfinite(v))
    return SampleStatus::NoData;
  return SampleStatus::Inside;
}
