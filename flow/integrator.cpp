#include "flow/integrator.h"

#include <algorithm>
#include <cmath>

namespace {

// Dormand-Prince 5(4): nodes, stage weights, the fifth-order weights (also the last stage's), and
// the differences between the fifth- and the fourth-order weights (the error estimate).
constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
constexpr double a21 = 1.0 / 5;
constexpr double a31 = 3.0 / 40, a32 = 9.0 / 40;
constexpr double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
constexpr double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561, a54 = -212.0 / 729;
constexpr double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176, a65 = -5103.0 / 18656;
constexpr double b1 = 35.0 / 384, b3 = 500.0 / 1113, b4 = 125.0 / 192, b5 = -2187.0 / 6784, b6 = 11.0 / 84;
constexpr double e1 = 71.0 / 57600, e3 = -71.0 / 16695, e4 = 71.0 / 1920, e5 = -17253.0 / 339200, e6 = 22.0 / 525,
                 e7 = -1.0 / 40;

// Near a border the step shrinks until the particle moves less than this share of a cell in it;
// the bisection then finds the border to within the second share.
constexpr double kCrossingShare = 1e-3;
constexpr double kBisectionShare = 1e-6;

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

PathEnd endOf(SampleStatus status) {
  return status == SampleStatus::NoData ? PathEnd::NoData : PathEnd::LeftDomain;
}

} // namespace

IntegrationSettings integrationSettings(const FlowField& field, double relativeTolerance, double fixedStep) {
  IntegrationSettings settings;
  const double scale = field.diagonal() > 0.0 ? field.diagonal() : 1.0;
  settings.tolerance = (relativeTolerance > 0.0 ? relativeTolerance : 1e-5) * scale;
  settings.fixedStep = fixedStep > 0.0 ? fixedStep : 0.0;
  return settings;
}

const char* pathEndName(PathEnd end) {
  switch (end) {
  case PathEnd::Reached:
    return "reached the end time";
  case PathEnd::LeftDomain:
    return "left the domain";
  case PathEnd::NoData:
    return "met a cell without data";
  case PathEnd::StepLimit:
    return "took the most steps allowed";
  }
  return "";
}

PathEnd advect(VelocitySampler& sampler, const IntegrationSettings& settings, PathPoint& p, double t1,
               std::vector<PathPoint>* path) {
  const FlowField& field = sampler.field();
  Vec k1;
  const SampleStatus start = sampler.velocity(p.x, p.y, p.t, k1.x, k1.y);
  if (start != SampleStatus::Inside)
    return endOf(start);
  if (!(p.t != t1) || !std::isfinite(t1))
    return PathEnd::Reached;
  const double direction = t1 > p.t ? 1.0 : -1.0;
  const bool fixed = settings.fixedStep > 0.0;
  const double crossLength = kCrossingShare * field.cellSize();
  const double bisectLength = kBisectionShare * field.cellSize();
  const double tolerance = settings.tolerance > 0.0 ? settings.tolerance : 1e-4;
  const std::vector<double>& times = field.times();

  auto sample = [&sampler](double x, double y, double t, Vec& k) { return sampler.velocity(x, y, t, k.x, k.y); };

  // The first adaptive step tries the whole way (up to the next data step): the error control
  // shortens it where the flow needs shorter steps, and a step that leaves the domain is halved.
  // Short runs, as the display's particles make from frame to frame, mostly take one step.
  double h = fixed ? settings.fixedStep : std::fabs(t1 - p.t);

  for (int steps = 0; p.t != t1; ++steps) {
    if (steps >= settings.maxSteps)
      return PathEnd::StepLimit;
    const double remaining = std::fabs(t1 - p.t);
    double length = std::min(h, remaining);
    double landing = length == remaining ? t1 : p.t + direction * length;
    if (!fixed) {
      // The next data step ahead: the time interpolation bends there.
      const auto after = direction > 0 ? std::upper_bound(times.begin(), times.end(), p.t)
                                       : std::lower_bound(times.begin(), times.end(), p.t);
      const bool ahead = direction > 0 ? after != times.end() : after != times.begin();
      if (ahead) {
        const double kink = direction > 0 ? *after : *(after - 1);
        if (std::fabs(kink - p.t) < length && std::fabs(kink - p.t) > 0.0) {
          length = std::fabs(kink - p.t);
          landing = kink;
        }
      }
    }
    const double dt = landing - p.t;

    Vec k2, k3, k4, k5, k6, k7;
    Vec next;
    SampleStatus failed = SampleStatus::Inside;
    double errorNorm = 0.0;
    if (fixed) {
      if ((failed = sample(p.x + 0.5 * dt * k1.x, p.y + 0.5 * dt * k1.y, p.t + 0.5 * dt, k2)) == SampleStatus::Inside &&
          (failed = sample(p.x + 0.5 * dt * k2.x, p.y + 0.5 * dt * k2.y, p.t + 0.5 * dt, k3)) == SampleStatus::Inside &&
          (failed = sample(p.x + dt * k3.x, p.y + dt * k3.y, landing, k4)) == SampleStatus::Inside) {
        next.x = p.x + dt / 6.0 * (k1.x + 2.0 * k2.x + 2.0 * k3.x + k4.x);
        next.y = p.y + dt / 6.0 * (k1.y + 2.0 * k2.y + 2.0 * k3.y + k4.y);
        failed = sample(next.x, next.y, landing, k7);
      }
    } else {
      auto at = [&](double c, double w1, const Vec& q1, double w2, const Vec& q2, double w3, const Vec& q3, double w4,
                    const Vec& q4, double w5, const Vec& q5, Vec& out) {
        const double x = p.x + dt * (w1 * q1.x + w2 * q2.x + w3 * q3.x + w4 * q4.x + w5 * q5.x);
        const double y = p.y + dt * (w1 * q1.y + w2 * q2.y + w3 * q3.y + w4 * q4.y + w5 * q5.y);
        if (c == 1.0)
          next = {x, y};
        return sample(x, y, c == 1.0 ? landing : p.t + c * dt, out);
      };
      const Vec zero;
      if ((failed = at(c2, a21, k1, 0, zero, 0, zero, 0, zero, 0, zero, k2)) == SampleStatus::Inside &&
          (failed = at(c3, a31, k1, a32, k2, 0, zero, 0, zero, 0, zero, k3)) == SampleStatus::Inside &&
          (failed = at(c4, a41, k1, a42, k2, a43, k3, 0, zero, 0, zero, k4)) == SampleStatus::Inside &&
          (failed = at(c5, a51, k1, a52, k2, a53, k3, a54, k4, 0, zero, k5)) == SampleStatus::Inside) {
        // Stage six uses five earlier stages; stage seven (at the new point) is the next step's first.
        const double x6 = p.x + dt * (a61 * k1.x + a62 * k2.x + a63 * k3.x + a64 * k4.x + a65 * k5.x);
        const double y6 = p.y + dt * (a61 * k1.y + a62 * k2.y + a63 * k3.y + a64 * k4.y + a65 * k5.y);
        if ((failed = sample(x6, y6, landing, k6)) == SampleStatus::Inside) {
          next.x = p.x + dt * (b1 * k1.x + b3 * k3.x + b4 * k4.x + b5 * k5.x + b6 * k6.x);
          next.y = p.y + dt * (b1 * k1.y + b3 * k3.y + b4 * k4.y + b5 * k5.y + b6 * k6.y);
          if ((failed = sample(next.x, next.y, landing, k7)) == SampleStatus::Inside) {
            const double ex = dt * (e1 * k1.x + e3 * k3.x + e4 * k4.x + e5 * k5.x + e6 * k6.x + e7 * k7.x);
            const double ey = dt * (e1 * k1.y + e3 * k3.y + e4 * k4.y + e5 * k5.y + e6 * k6.y + e7 * k7.y);
            errorNorm = std::sqrt(ex * ex + ey * ey) / tolerance;
          }
        }
      }
    }

    if (failed != SampleStatus::Inside) {
      // A stage fell outside the domain or into a cell without data: the border is near.
      double fastest = 0.0; // over the stages computed (the others are zero)
      for (const Vec* k : {&k1, &k2, &k3, &k4, &k5, &k6, &k7})
        fastest = std::max(fastest, std::hypot(k->x, k->y));
      if (length * fastest > crossLength && length > 0.0) {
        h = 0.5 * length;
        continue;
      }
      // Close enough: find the border along the first stage's direction by bisection.
      const Vec reach{dt * k1.x, dt * k1.y};
      const double reachLength = std::hypot(reach.x, reach.y);
      Vec probe;
      const SampleStatus end = sample(p.x + reach.x, p.y + reach.y, landing, probe);
      if (end == SampleStatus::Inside)
        return endOf(failed); // the failing stage lay off this line; the particle is within reach of it
      double inside = 0.0, outside = 1.0;
      SampleStatus beyond = end;
      while ((outside - inside) * reachLength > bisectLength && outside - inside > 1e-15) {
        const double middle = 0.5 * (inside + outside);
        const SampleStatus status = sample(p.x + middle * reach.x, p.y + middle * reach.y, p.t + middle * dt, probe);
        if (status == SampleStatus::Inside) {
          inside = middle;
        } else {
          outside = middle;
          beyond = status;
        }
      }
      if (inside > 0.0) {
        p = PathPoint{p.x + inside * reach.x, p.y + inside * reach.y, p.t + inside * dt};
        if (path != nullptr)
          path->push_back(p);
      }
      return endOf(beyond);
    }

    if (!fixed && errorNorm > 1.0) {
      // Rejected: again from the same point with a shorter step.
      h = length * std::max(0.2, 0.9 * std::pow(errorNorm, -0.2));
      continue;
    }
    p = PathPoint{next.x, next.y, landing};
    k1 = k7;
    if (path != nullptr)
      path->push_back(p);
    if (fixed) {
      h = settings.fixedStep;
    } else {
      const double grow = errorNorm > 0.0 ? 0.9 * std::pow(errorNorm, -0.2) : 5.0;
      h = length * std::clamp(grow, 0.2, 5.0);
    }
  }
  return PathEnd::Reached;
}
