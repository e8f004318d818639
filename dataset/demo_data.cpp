#include "dataset/demo_data.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "dataset/dataset_writer.h"
#include "dataset/step_times.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kScalars = 2; // pressure, temperature

// ---------------------------------------------------------------------------------------------
// vortex: Lamb-Oseen vortex, circulation kCirculation, core radius growing as r0^2 + 4 nu t,
// carried across the box by a uniform stream. The pressure follows from the radial balance
// dp/dr = rho v^2 / r; the temperature is a warm blob in the core diffusing with kappa = nu.

constexpr double kVortexBox = 10.0;     // m, both sides
constexpr double kVortexDuration = 6.0; // s, over all time steps
constexpr double kCirculation = 8.0;    // m^2/s
constexpr double kCoreRadius = 0.8;     // m, at t = 0
constexpr double kViscosity = 0.02;     // m^2/s, also the thermal diffusivity
constexpr double kStreamX = 1.0;        // m/s
constexpr double kStreamY = 0.3;        // m/s
constexpr double kStartX = 2.5;         // m
constexpr double kStartY = 4.0;         // m
constexpr double kAirDensity = 1.2;     // kg/m^3
constexpr double kAmbient = 288.15;     // K
constexpr double kCoreExcess = 12.0;    // K, at t = 0
constexpr double kWarmRadius = 1.0;     // m, at t = 0

// Exponential integral E1(x) for x > 0: power series below 1, continued fraction above.
double exponentialIntegral(double x) {
  if (x < 1.0) {
    double sum = 0.0;
    double term = 1.0;
    for (int k = 1; k < 30; ++k) {
      term *= -x / k;
      sum += term / k;
    }
    return -0.57721566490153286 - std::log(x) - sum;
  }
  double b = x + 1.0;
  double c = 1e300;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i < 200; ++i) {
    const double a = -static_cast<double>(i) * i;
    b += 2.0;
    d = 1.0 / (a * d + b);
    c = b + a / c;
    const double step = c * d;
    h *= step;
    if (std::fabs(step - 1.0) < 1e-15)
      break;
  }
  return h * std::exp(-x);
}

// The pressure of a Lamb-Oseen vortex is p_inf - rho Gamma^2 / (8 pi^2 rc^2) * bracket(xi),
// xi = r^2 / rc^2, bracket = (1 - e^-xi)^2 / xi + 2 (E1(xi) - E1(2 xi)); 2 ln 2 at the centre.
double lambOseenBracket(double xi) {
  if (xi <= 0.0)
    return 2.0 * std::log(2.0);
  double difference;
  if (2.0 * xi < 1.0) {
    // E1(xi) - E1(2 xi) from the series, where the logarithms cancel to ln 2.
    difference = std::log(2.0);
    double power = 1.0;
    double factorial = 1.0;
    for (int k = 1; k < 30; ++k) {
      power *= -xi;
      factorial *= k;
      difference -= power * (1.0 - std::pow(2.0, k)) / (k * factorial);
    }
  } else {
    difference = exponentialIntegral(xi) - exponentialIntegral(2.0 * xi);
  }
  const double spread = -std::expm1(-xi);
  return spread * spread / xi + 2.0 * difference;
}

DatasetLayout vortexLayout(const DemoDataset& demo) {
  DatasetLayout layout;
  const int nx = demo.sizeI;
  const int ny = demo.sizeJ;
  const double dt = kVortexDuration / demo.steps;
  auto xOf = [nx](int i) { return kVortexBox * i / (nx - 1); };
  auto yOf = [ny](int j) { return kVortexBox * j / (ny - 1); };
  layout.position = [xOf, yOf](int i, int j, float& x, float& y) {
    x = static_cast<float>(xOf(i));
    y = static_cast<float>(yOf(j));
  };
  layout.record = [xOf, yOf, dt](int t, int i, int j, float* r) {
    const double time = t * dt;
    const double core2 = kCoreRadius * kCoreRadius + 4.0 * kViscosity * time;
    const double dx = xOf(i) - (kStartX + kStreamX * time);
    const double dy = yOf(j) - (kStartY + kStreamY * time);
    const double r2 = dx * dx + dy * dy;
    const double xi = r2 / core2;
    // Swirl speed over radius, v_theta / r, with its limit at the centre.
    const double swirl =
        xi > 1e-12 ? kCirculation * -std::expm1(-xi) / (2.0 * kPi * r2) : kCirculation / (2.0 * kPi * core2);
    r[0] = static_cast<float>(kStreamX - swirl * dy);
    r[1] = static_cast<float>(kStreamY + swirl * dx);
    r[2] = 0.0f;
    const double scale = kAirDensity * kCirculation * kCirculation / (8.0 * kPi * kPi * core2);
    r[3] = static_cast<float>(-scale * lambOseenBracket(xi));
    const double warm2 = kWarmRadius * kWarmRadius + 4.0 * kViscosity * time;
    r[4] = static_cast<float>(kAmbient + kCoreExcess * (kWarmRadius * kWarmRadius / warm2) * std::exp(-r2 / warm2));
  };
  return layout;
}

// ---------------------------------------------------------------------------------------------
// doublegyre: psi = A sin(pi f(x, t)) sin(pi y) on [0, 2] x [0, 1] with
// f = eps sin(wt) x^2 + (1 - 2 eps sin(wt)) x, scaled by kGyreScale to a 20 x 10 box (lengths
// and velocities scaled, time not). The pressure is that of the steady cellular flow with x
// replaced by f; the temperature starts as a north-south gradient and is carried by the flow
// (semi-Lagrangian steps, bilinear interpolation).

constexpr double kGyreA = 0.1;
constexpr double kGyreEpsilon = 0.25;
constexpr double kGyrePeriod = 10.0;         // s, over all time steps
constexpr double kGyreScale = 10.0;          // m per unit of the classic domain
constexpr double kSeaDensity = 1025.0;       // kg/m^3
constexpr double kSouthTemperature = 289.15; // K at y = 0
constexpr double kNorthTemperature = 277.15; // K at y = 10

struct GyreVelocity {
  double u, v;
};

GyreVelocity gyreVelocity(double x, double y, double time) {
  const double s = kGyreEpsilon * std::sin(2.0 * kPi * time / kGyrePeriod);
  const double cx = x / kGyreScale;
  const double cy = y / kGyreScale;
  const double f = s * cx * cx + (1.0 - 2.0 * s) * cx;
  const double slope = 2.0 * s * cx + (1.0 - 2.0 * s);
  const double amplitude = kPi * kGyreA * kGyreScale;
  return {-amplitude * std::sin(kPi * f) * std::cos(kPi * cy),
          amplitude * std::cos(kPi * f) * std::sin(kPi * cy) * slope};
}

// The temperature field of every vertex, advanced step by step as the writer asks for them.
class GyreTemperature {
public:
  GyreTemperature(int nx, int ny, double dt) : nx_(nx), ny_(ny), dt_(dt), field_(nx * ny), next_(nx * ny) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        field_[j * nx + i] = kSouthTemperature + (kNorthTemperature - kSouthTemperature) * yOf(j) / (kGyreScale);
      }
    }
    // Sub-steps keep each departure point within half a cell of its vertex.
    const double fastest = kPi * kGyreA * kGyreScale * (1.0 + 2.0 * kGyreEpsilon);
    const double cell = std::min(xOf(1) - xOf(0), yOf(1) - yOf(0));
    substeps_ = std::max(1, static_cast<int>(std::ceil(dt * fastest / (0.5 * cell))));
  }

  double xOf(int i) const { return 2.0 * kGyreScale * i / (nx_ - 1); }
  double yOf(int j) const { return kGyreScale * j / (ny_ - 1); }

  double at(int t, int i, int j) {
    while (step_ < t)
      advance();
    return field_[j * nx_ + i];
  }

private:
  double sample(double x, double y) const {
    const double fx = std::clamp(x / (xOf(1) - xOf(0)), 0.0, nx_ - 1.0);
    const double fy = std::clamp(y / (yOf(1) - yOf(0)), 0.0, ny_ - 1.0);
    const int i = std::min(static_cast<int>(fx), nx_ - 2);
    const int j = std::min(static_cast<int>(fy), ny_ - 2);
    const double a = fx - i;
    const double b = fy - j;
    const double* row0 = &field_[j * nx_ + i];
    const double* row1 = row0 + nx_;
    return (1 - b) * ((1 - a) * row0[0] + a * row0[1]) + b * ((1 - a) * row1[0] + a * row1[1]);
  }

  void advance() {
    const double h = dt_ / substeps_;
    for (int s = 0; s < substeps_; ++s) {
      const double middle = step_ * dt_ + (s + 0.5) * h;
      for (int j = 0; j < ny_; ++j) {
        for (int i = 0; i < nx_; ++i) {
          const double x = xOf(i);
          const double y = yOf(j);
          const GyreVelocity half = gyreVelocity(x, y, middle);
          const GyreVelocity mid = gyreVelocity(x - 0.5 * h * half.u, y - 0.5 * h * half.v, middle);
          next_[j * nx_ + i] = sample(x - h * mid.u, y - h * mid.v);
        }
      }
      field_.swap(next_);
    }
    ++step_;
  }

  int nx_, ny_;
  double dt_;
  int substeps_ = 1;
  int step_ = 0;
  std::vector<double> field_, next_;
};

DatasetLayout doubleGyreLayout(const DemoDataset& demo) {
  DatasetLayout layout;
  const double dt = kGyrePeriod / demo.steps;
  auto temperature = std::make_shared<GyreTemperature>(demo.sizeI, demo.sizeJ, dt);
  layout.position = [temperature](int i, int j, float& x, float& y) {
    x = static_cast<float>(temperature->xOf(i));
    y = static_cast<float>(temperature->yOf(j));
  };
  layout.record = [temperature, dt](int t, int i, int j, float* r) {
    const double time = t * dt;
    const double x = temperature->xOf(i);
    const double y = temperature->yOf(j);
    const GyreVelocity velocity = gyreVelocity(x, y, time);
    r[0] = static_cast<float>(velocity.u);
    r[1] = static_cast<float>(velocity.v);
    r[2] = 0.0f;
    const double s = kGyreEpsilon * std::sin(2.0 * kPi * time / kGyrePeriod);
    const double cx = x / kGyreScale;
    const double f = s * cx * cx + (1.0 - 2.0 * s) * cx;
    const double amplitude = kPi * kGyreA * kGyreScale;
    r[3] = static_cast<float>(kSeaDensity * amplitude * amplitude / 4.0 *
                              (std::cos(2.0 * kPi * f) + std::cos(2.0 * kPi * y / kGyreScale)));
    r[4] = static_cast<float>(temperature->at(t, i, j));
  };
  return layout;
}

// ---------------------------------------------------------------------------------------------
// channel: a 20 x 4 m channel whose floor rises over a Gaussian bump. Grid lines of constant j
// follow the floor (wall-clustered), lines of constant i are vertical. The stream function is
// psi = U(t) H F(zeta) + sum_k B_k(t) G_k(x) P(zeta), zeta the height above the floor over the
// local depth: F gives a parabolic (no-slip) profile that follows the bump, the P terms are
// eddies shed behind the bump that grow, drift downstream and fade, once per period. Walls stay
// streamlines and the flow is divergence-free. The pressure is the lubrication estimate of the
// pulsating flow plus the low pressure of the eddy cores; the bump is heated and grows a
// thermal layer downstream.

constexpr double kChannelLength = 20.0;      // m
constexpr double kChannelDepth = 4.0;        // m, floor to lid away from the bump
constexpr double kBumpHeight = 1.0;          // m
constexpr double kBumpCentre = 6.0;          // m
constexpr double kBumpWidth = 1.2;           // m
constexpr double kWallClustering = 2.0;      // grid stretching towards the floor
constexpr double kMeanSpeed = 1.0;           // m/s
constexpr double kPulsation = 0.03;          // relative amplitude of the flow rate
constexpr double kChannelPeriod = 8.0;       // s, over all time steps
constexpr double kEddyStart = 7.5;           // m, where an eddy forms
constexpr double kEddyTravel = 9.0;          // m, how far it drifts in a period
constexpr double kEddyWidth = 1.5;           // m
constexpr double kEddyStrength = 0.3;        // m^2/s
constexpr double kOilDensity = 900.0;        // kg/m^3
constexpr double kOilViscosity = 10.0;       // Pa s, a heavy oil: Reynolds number about 360
constexpr double kInflowTemperature = 290.0; // K
constexpr double kBumpTemperature = 330.0;   // K
constexpr double kLayerStart = 0.15;         // m, thermal layer thickness where heating starts
constexpr double kLayerGrowth = 0.5;         // m, length over which the layer doubles its square

double floorHeight(double x) {
  const double s = (x - kBumpCentre) / kBumpWidth;
  return kBumpHeight * std::exp(-s * s);
}
double floorSlope(double x) {
  return -2.0 * (x - kBumpCentre) / (kBumpWidth * kBumpWidth) * floorHeight(x);
}

double flowRate(double time) {
  return kMeanSpeed * (1.0 + kPulsation * std::sin(2.0 * kPi * time / kChannelPeriod));
}
double flowRateChange(double time) {
  return kMeanSpeed * kPulsation * 2.0 * kPi / kChannelPeriod * std::cos(2.0 * kPi * time / kChannelPeriod);
}

// Eddy profile across the depth: zero with its slope at both walls, peak 1 at zeta = 1/4.
constexpr double kEddyNorm = 1.0 / (0.0625 * 0.177978515625); // 1 / (0.25^2 * 0.75^6)
double eddyProfile(double z) {
  return kEddyNorm * z * z * std::pow(1.0 - z, 6);
}
double eddySlope(double z) {
  return kEddyNorm * (2.0 * z * std::pow(1.0 - z, 6) - 6.0 * z * z * std::pow(1.0 - z, 5));
}

struct Eddy {
  double centre;   // m
  double strength; // m^2/s, negative: turning against the main flow near the floor
};

Eddy eddy(int k, double time) {
  double phase = time / kChannelPeriod + 0.5 * k;
  phase -= std::floor(phase);
  return {kEddyStart + kEddyTravel * phase, -kEddyStrength * std::sin(kPi * phase)};
}

// Integrals from x to the outlet of depth^-3 and of depth^-1, the lubrication weights.
struct Lubrication {
  double viscous;  // integral of H / h^3
  double inertial; // integral of H / h
};

std::vector<Lubrication> lubricationWeights(int nx) {
  std::vector<Lubrication> weights(nx);
  constexpr int kPieces = 64;
  double viscous = 0.0;
  double inertial = 0.0;
  weights[nx - 1] = {0.0, 0.0};
  for (int i = nx - 1; i > 0; --i) {
    const double a = kChannelLength * (i - 1) / (nx - 1);
    const double b = kChannelLength * i / (nx - 1);
    const double piece = (b - a) / kPieces;
    for (int n = 0; n < kPieces; ++n) {
      const double depth = kChannelDepth - floorHeight(a + (n + 0.5) * piece);
      viscous += piece * kChannelDepth / (depth * depth * depth);
      inertial += piece * kChannelDepth / depth;
    }
    weights[i - 1] = {viscous, inertial};
  }
  return weights;
}

DatasetLayout channelLayout(const DemoDataset& demo) {
  DatasetLayout layout;
  const int nx = demo.sizeI;
  const int ny = demo.sizeJ;
  const double dt = kChannelPeriod / demo.steps;
  auto xOf = [nx](int i) { return kChannelLength * i / (nx - 1); };
  auto zetaOf = [ny](int j) { return std::expm1(kWallClustering * j / (ny - 1)) / std::expm1(kWallClustering); };
  layout.position = [xOf, zetaOf](int i, int j, float& x, float& y) {
    const double px = xOf(i);
    const double floor = floorHeight(px);
    x = static_cast<float>(px);
    y = static_cast<float>(floor + (kChannelDepth - floor) * zetaOf(j));
  };
  const std::vector<Lubrication> weights = lubricationWeights(nx);
  layout.record = [xOf, zetaOf, weights, dt](int t, int i, int j, float* r) {
    const double time = t * dt;
    const double x = xOf(i);
    const double zeta = zetaOf(j);
    const double depth = kChannelDepth - floorHeight(x);
    const double slope = floorSlope(x);
    const double zetaSlope = -slope * (1.0 - zeta) / depth; // d zeta / dx at fixed y
    const double rate = flowRate(time) * kChannelDepth;     // flow rate per metre of width

    // Main flow: psi = rate * F(zeta), F = 3 zeta^2 - 2 zeta^3.
    const double profileSlope = 6.0 * zeta * (1.0 - zeta);
    double u = rate * profileSlope / depth;
    double v = -rate * profileSlope * zetaSlope;
    double eddyPressure = 0.0;
    for (int k = 0; k < 2; ++k) {
      const Eddy e = eddy(k, time);
      const double s = (x - e.centre) / kEddyWidth;
      const double g = std::exp(-s * s);
      const double gSlope = -2.0 * s / kEddyWidth * g;
      u += e.strength * g * eddySlope(zeta) / depth;
      v -= e.strength * (gSlope * eddyProfile(zeta) + g * eddySlope(zeta) * zetaSlope);
      // Low pressure in the core, rho times the square of the eddy's own speed there.
      const double speed = std::fabs(e.strength) * g / depth * 4.0;
      const double across = (zeta - 0.2) / 0.15;
      eddyPressure -= kOilDensity * speed * speed * std::exp(-across * across);
    }
    r[0] = static_cast<float>(u);
    r[1] = static_cast<float>(v);
    r[2] = 0.0f;
    const Lubrication& w = weights[i];
    const double lubrication =
        12.0 * kOilViscosity * flowRate(time) * w.viscous + kOilDensity * flowRateChange(time) * w.inertial;
    r[3] = static_cast<float>(lubrication + eddyPressure);

    // The floor is heated from the bump's upstream foot to its downstream foot; downstream the
    // layer thickens and cools at constant heat content. Faster flow thins it.
    const double heatStart = kBumpCentre - 2.0 * kBumpWidth;
    const double heatEnd = kBumpCentre + 2.0 * kBumpWidth;
    auto thickness = [](double along) { return kLayerStart * std::sqrt(1.0 + std::max(0.0, along) / kLayerGrowth); };
    const double thinning = std::sqrt(kMeanSpeed / flowRate(time));
    const double layer = thickness(x - heatStart) * thinning;
    const double onset = 0.5 * (1.0 + std::tanh((x - heatStart) / 0.2));
    const double strength = x > heatEnd ? thickness(heatEnd - heatStart) / thickness(x - heatStart) : 1.0;
    const double height = zeta * depth;
    r[4] = static_cast<float>(kInflowTemperature +
                              (kBumpTemperature - kInflowTemperature) * onset * strength * std::exp(-height / layer));
  };
  return layout;
}

DatasetLayout specFor(const DemoDataset& demo, bool& known) {
  known = true;
  if (demo.name == "vortex")
    return vortexLayout(demo);
  if (demo.name == "doublegyre")
    return doubleGyreLayout(demo);
  if (demo.name == "channel")
    return channelLayout(demo);
  known = false;
  return DatasetLayout{};
}

std::string headerOf(const DemoDataset& demo) {
  char header[40] = {};
  std::snprintf(header, sizeof header, "SN4DB %d %d 1 %d %d 0.0", demo.sizeI, demo.sizeJ, kScalars, demo.steps);
  return std::string(header, sizeof header);
}

} // namespace

std::vector<double> demoStepTimes(const DemoDataset& demo) {
  double duration = 0.0;
  if (demo.name == "vortex")
    duration = kVortexDuration;
  else if (demo.name == "doublegyre")
    duration = kGyrePeriod;
  else if (demo.name == "channel")
    duration = kChannelPeriod;
  std::vector<double> times;
  if (duration <= 0.0 || demo.steps < 1)
    return times;
  // Step t of a demo is its flow at t times the duration over the steps.
  for (int t = 0; t < demo.steps; ++t)
    times.push_back(t * duration / demo.steps);
  return times;
}

std::vector<DemoDataset> demoDatasets() {
  return {
      {"vortex", 100, 100, 60},
      {"doublegyre", 100, 100, 100},
      {"channel", 120, 100, 32},
  };
}

bool writeDemoDataset(const std::string& root, const DemoDataset& demo) {
  if (demo.sizeI < 2 || demo.sizeJ < 2 || demo.steps < 1) {
    std::cerr << "make_demo_data: " << demo.name << " needs at least 2 x 2 vertices and one time step" << std::endl;
    return false;
  }
  bool known = false;
  DatasetLayout layout = specFor(demo, known);
  if (!known) {
    std::cerr << "make_demo_data: no demo dataset is called " << demo.name << std::endl;
    return false;
  }
  layout.dir = root + "/" + demo.name;
  layout.base = demo.name;
  layout.sizeI = demo.sizeI;
  layout.sizeJ = demo.sizeJ;
  layout.channelCount = kScalars;
  layout.steps = demo.steps;
  if (!writeDataset(layout) || !writeStepTimes(layout.dir, demoStepTimes(demo))) {
    std::cerr << "make_demo_data: cannot write " << layout.dir << ": " << std::strerror(errno) << std::endl;
    return false;
  }
  return true;
}

bool demoDatasetComplete(const std::string& root, const DemoDataset& demo) {
  namespace fs = std::filesystem;
  const std::string base = root + "/" + demo.name + "/" + demo.name;
  const std::uintmax_t vertices = static_cast<std::uintmax_t>(demo.sizeI) * demo.sizeJ;
  std::error_code error;
  if (fs::file_size(base + ".gri", error) != 40 + 12 * vertices || error)
    return false;
  std::FILE* grid = std::fopen((base + ".gri").c_str(), "rb");
  if (grid == nullptr)
    return false;
  char header[40];
  const bool headerRead = std::fread(header, 1, sizeof header, grid) == sizeof header;
  std::fclose(grid);
  if (!headerRead || std::string(header, sizeof header) != headerOf(demo))
    return false;
  for (int t = 0; t < demo.steps; ++t) {
    const std::string name = timeStepFileName(base, static_cast<unsigned>(t));
    if (fs::file_size(name, error) != (3 + kScalars) * sizeof(float) * vertices || error)
      return false;
  }
  // A demo written before its steps had times gets them (with the whole dataset, written again).
  const std::vector<double> times = demoStepTimes(demo);
  if (times.empty())
    return true;
  std::string expected;
  for (double t : times)
    expected += stepTimeText(t) + "\n";
  std::FILE* file = std::fopen((root + "/" + demo.name + "/" + kStepTimesFile).c_str(), "rb");
  if (file == nullptr)
    return false;
  std::string held(expected.size() + 1, '\0');
  held.resize(std::fread(held.data(), 1, held.size(), file));
  std::fclose(file);
  return held == expected;
}
