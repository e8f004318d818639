// Streamline computation per time step, per method, on the three demo datasets.
//
//   streamlines_bench [--data DIR] [Google Benchmark flags]
//
// With --data, the demo datasets DIR/{vortex,doublegyre,channel} are loaded (written by
// tools/make_demo_data DIR, for example DIR = dat); without it, in-memory stand-ins of the same
// kind are used.
// Each iteration computes one time step (cycling through the dataset's steps): the time per
// iteration is the time per step. Spacing "default" is dsep 0.6 / dtest 0.5, "dsep0.3" is
// dsep 0.3 / dtest 0.25 (the same ratio, as the control panel's slider keeps it).
// Counters: points = points per time step, points_per_s = points traced per second.
// AllSteps/* run computeStreamlinesFor over every step with all three methods, as a load does;
// s_per_step is its CPU time divided by the number of steps (shown with an SI prefix: 20m is 20 ms).
// Spacing/<data>/<dsep> place evenly spaced lines once (step 0) on doublegyre and on a 256 x 256
// field, with dsep halving from 0.6 to 0.075 and dtest = 5/6 dsep. Counters: s_per_drawn_point
// = CPU time per point of the drawn lines (2.5u is 2.5 us; the figure that must stay flat as dsep
// halves),
// drawn_points, traced_points (drawn ones plus those of lines never drawn), lone_traces (traces
// that never left their seed), coverage = share of the domain box within dsep of a drawn point,
// density = drawn points / (box area / (dsep * step)), visits_per_drawn_point = stored points
// the proximity tests visited per drawn point.
// Crowded/<data>/<dtest> place evenly spaced lines once with dsep 0.6 and dtest from 0.5 down to
// 1e-5 on doublegyre and on a 40 x 20 vortex, under the work limit a one-step dataset gets
// (kStreamlineWorkBudget): visits, s_per_visit, at_work_limit (1 when the limit ended it).
// VersusVtk/<data>/<dsep>/<lineSteps> place evenly spaced lines once (step 0) as a worker does
// (nearest vertices through the grid's VertexLocator, the worker's PlacementScratch kept between
// placements), dtest = 5/6 dsep: lines and mean_length (world units) of the drawn lines. The
// same placements by VTK's vtkEvenlySpacedStreamlines2D: bench/versus_vtk.py, which runs this
// program with --write-fields DIR (the two fields as text for the VTK side) and these benchmarks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <fstream>

#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "dataset/vertex_locator.h"
#include "state/framework.h"
#include "streamlines/domain.h"
#include "streamlines/evenly_spaced.h"
#include "streamlines/proximity_grid.h"
#include "streamlines/streamline_store.h"
#include "streamlines/tracer.h"
#include "tests/support/memory_dataset.h"
#include "tests/support/placement_measures.h"

namespace {

std::string dataDirectory;
std::string fieldDirectory;
std::map<std::string, std::unique_ptr<Dataset>> datasets;

// Stand-ins: a drifting Lamb-Oseen vortex on 10 x 10, the double gyre on 20 x 10, and flow over
// a bump on a body-fitted curvilinear grid.
std::unique_ptr<Dataset> standIn(const std::string& name) {
  if (name == "vortex") {
    const int n = 150, steps = 60;
    return makeMemoryDataset(n, n, steps, rectilinear(n, n, 0, 10, 0, 10),
                             [=](int t, int i, int j, float& u, float& v, float& w) {
                               const float x = 10.0f * i / (n - 1) - (2.0f + 6.0f * t / (steps - 1));
                               const float y = 10.0f * j / (n - 1) - 5.0f;
                               const float r2 = x * x + y * y + 1e-6f;
                               const float swirl = 2.0f * (1.0f - std::exp(-r2 / 0.5f)) / r2;
                               u = 0.3f - swirl * y;
                               v = swirl * x;
                               w = 0;
                             });
  }
  if (name == "doublegyre") {
    const int nx = 200, ny = 100, steps = 100;
    return makeMemoryDataset(nx, ny, steps, rectilinear(nx, ny, 0, 20, 0, 10), doubleGyreVelocity(nx, ny, steps));
  }
  const int nx = 200, ny = 60, steps = 40;
  auto bump = [](float x) { return 0.8f * std::exp(-(x - 8) * (x - 8)); };
  return makeMemoryDataset(
      nx, ny, steps,
      [=](int i, int j, float& x, float& y) {
        x = 20.0f * i / (nx - 1);
        y = bump(x) + (4.0f - bump(x)) * j / (ny - 1);
      },
      [=](int t, int i, int j, float& u, float& v, float& w) {
        const float x = 20.0f * i / (nx - 1), eta = 1.0f * j / (ny - 1);
        u = 1.0f + 0.1f * std::sin(0.3f * t + x);
        v = u * -2 * (x - 8) * bump(x) * (1 - eta);
        w = 0;
      });
}

// 256 x 256 vertices on a 10 x 10 box: a lattice of counter-rotating cells under a drift, so
// lines close around centres, run along the drift between them and meet stagnation points.
std::unique_ptr<Dataset> field256() {
  const int n = 256;
  return makeMemoryDataset(n, n, 1, rectilinear(n, n, 0, 10, 0, 10),
                           [=](int, int i, int j, float& u, float& v, float& w) {
                             const float x = 10.0f * i / (n - 1), y = 10.0f * j / (n - 1);
                             u = std::sin(0.6f * x) * std::cos(0.5f * y) + 0.3f;
                             v = -1.2f * std::cos(0.6f * x) * std::sin(0.5f * y) + 0.2f * std::sin(0.9f * x);
                             w = 0;
                           });
}

// 40 x 20 vertices one unit apart: a vortex around (20, 10) under a small drift, where lines
// seeded dtest apart crowd without end when dtest is tiny.
std::unique_ptr<Dataset> small40x20() {
  return makeMemoryDataset(40, 20, 1, rectilinear(40, 20, 0, 39, 0, 19),
                           [](int, int i, int j, float& u, float& v, float& w) {
                             u = 10.0f - static_cast<float>(j) + 0.3f;
                             v = 0.5f * (static_cast<float>(i) - 20.0f);
                             w = 0;
                           });
}

Dataset& dataset(const std::string& name) {
  auto& slot = datasets[name];
  if (slot)
    return *slot;
  if (name == "field256") {
    slot = field256();
    return *slot;
  }
  if (name == "small40x20") {
    slot = small40x20();
    return *slot;
  }
  if (!dataDirectory.empty()) {
    const std::string path = dataDirectory + "/" + name + "/";
    std::streambuf* saved = std::cout.rdbuf(nullptr);
    framework.loadDataset(path.c_str());
    std::cout.rdbuf(saved);
    if (framework.dataset && framework.dataset->stepCount > 0)
      slot = std::move(framework.dataset);
    if (!slot)
      std::cerr << "cannot load " << path << "; using the stand-in\n";
  }
  if (!slot)
    slot = standIn(name);
  return *slot;
}

long pointsIn(const StreamlineSet& set) {
  long points = 0;
  for (const auto& line : set.owned)
    points += static_cast<long>(line->points.size());
  return points;
}

enum Method { kEuler, kRungeKutta, kEulerDirect, kEvenlySpaced };

void computeOneStep(benchmark::State& state, const std::string& name, Method method, float dsep, float dtest) {
  Dataset& data = dataset(name);
  const DomainBox box = domainBox(data.grid);
  std::vector<Point3> seeds;
  computeSeedPoints(data.grid, box, 5, seeds);
  std::string reason;
  if (method == kEvenlySpaced && !checkSpacing(dsep, dtest, box, reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  const int steps = data.stepCount;
  int t = 0;
  long points = 0;
  for (auto _ : state) {
    data.selectTimeStep(t);
    StreamlineSet set(&data);
    if (method == kEvenlySpaced) {
      points += placeEvenlySpaced(set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep).points;
    } else {
      PointBins bins(box, kLineProximity);
      for (const Point3& seed : seeds) {
        if (method == kRungeKutta) {
          traceRungeKutta(set, seed, kStreamlineStep, &bins);
        } else {
          traceEuler(set, seed, kStreamlineStep, method == kEulerDirect ? nullptr : &bins);
        }
      }
      points += pointsIn(set);
    }
    benchmark::DoNotOptimize(set.lines.data());
    t = (t + 1) % steps;
  }
  state.counters["points"] = benchmark::Counter(static_cast<double>(points) / state.iterations());
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
  state.counters["steps"] = steps;
}

// computeStreamlines as a load runs it: every time step, all three methods.
void computeAllSteps(benchmark::State& state, const std::string& name, float dsep, float dtest) {
  Dataset& data = dataset(name);
  StreamlineSettings settings;
  settings.timeStepCount = data.stepCount;
  settings.dsep = dsep;
  settings.dtest = dtest;
  long points = 0;
  for (auto _ : state) {
    StreamlineStore store;
    std::vector<Point3> seeds;
    std::vector<std::string> messages;
    computeStreamlinesFor(data, settings, store, seeds, messages);
    for (const auto* list : {&store.eulerSets, &store.rungeKuttaSets, &store.evenlySpacedSets}) {
      for (const auto& set : *list)
        points += pointsIn(*set);
    }
  }
  const double steps = data.stepCount;
  state.counters["s_per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["points"] = benchmark::Counter(static_cast<double>(points) / state.iterations() / steps);
  state.counters["points_per_s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}

// One evenly spaced placement at step 0; see the header for the counters.
void placeOnce(benchmark::State& state, const std::string& name, float dsep) {
  Dataset& data = dataset(name);
  data.selectTimeStep(0);
  const DomainBox box = domainBox(data.grid);
  const float dtest = dsep * 5 / 6;
  long drawn = 0, traced = 0, lone = 0, traces = 0, lines = 0;
  long long visits = 0;
  double covered = 0, length = 0;
  unsigned checksum = 0;
  for (auto _ : state) {
    auto set = std::make_unique<StreamlineSet>(&data);
    const PlacementResult result =
        placeEvenlySpaced(*set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep);
    state.PauseTiming();
    drawn = 0;
    length = 0;
    checksum = 2166136261u;
    for (const Streamline* line : set->lines) {
      drawn += static_cast<long>(line->points.size());
      for (std::size_t k = 0; k < line->points.size(); ++k) {
        const Point3& p = line->points[k];
        if (k > 0)
          length += std::hypot(p.x - line->points[k - 1].x, p.y - line->points[k - 1].y);
        for (float value : {p.x, p.y, k > 0 ? line->widths[k - 1] : 0.0f}) {
          unsigned bits;
          std::memcpy(&bits, &value, sizeof bits);
          checksum = (checksum ^ bits) * 16777619u;
        }
      }
    }
    lines = static_cast<long>(set->lines.size());
    traced = result.points;
    lone = result.loneTraces;
    visits = result.visits;
    traces = static_cast<long>(set->owned.size()) + result.loneTraces;
    covered = placementCoverage(*set, box, dsep);
    set.reset();
    state.ResumeTiming();
  }
  // Drawn points against the plain estimate area / (dsep * step) (the budget's estimate uses
  // kSpacedPointsFactor times that).
  const double area = static_cast<double>(box.width()) * box.height();
  state.counters["density"] = static_cast<double>(drawn) / (area / (dsep * kStreamlineStep));
  state.counters["s_per_drawn_point"] = benchmark::Counter(static_cast<double>(drawn) * state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["drawn_points"] = static_cast<double>(drawn);
  state.counters["traced_points"] = static_cast<double>(traced);
  state.counters["lone_traces"] = static_cast<double>(lone);
  state.counters["traces"] = static_cast<double>(traces);
  state.counters["coverage"] = covered;
  state.counters["visits_per_drawn_point"] = static_cast<double>(visits) / std::max(drawn, 1L);
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["mean_length"] = length / static_cast<double>(std::max(lines, 1L));
  state.counters["checksum"] = static_cast<double>(checksum);
}

// One evenly spaced placement at step 0 with dsep 0.6 and a small dtest, under the work limit a
// one-step dataset gets (see the header).
void placeCrowded(benchmark::State& state, const std::string& name, float dtest) {
  Dataset& data = dataset(name);
  const DomainBox box = domainBox(data.grid);
  const float dsep = 0.6f;
  PlacementOptions options;
  options.maxVisits = kStreamlineWorkBudget;
  PlacementResult result;
  long drawn = 0;
  for (auto _ : state) {
    auto set = std::make_unique<StreamlineSet>(&data);
    result = placeEvenlySpaced(*set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep, options);
    state.PauseTiming();
    drawn = 0;
    for (const Streamline* line : set->lines)
      drawn += static_cast<long>(line->points.size());
    set.reset();
    state.ResumeTiming();
  }
  state.counters["drawn_points"] = static_cast<double>(drawn);
  state.counters["visits"] = static_cast<double>(result.visits);
  state.counters["at_work_limit"] = result.end == PlacementEnd::WorkLimit ? 1 : 0;
  state.counters["s_per_visit"] = benchmark::Counter(static_cast<double>(result.visits) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One placement as a worker makes it; see the header.
void placeAsWorker(benchmark::State& state, const std::string& name, float dsep, int lineSteps) {
  Dataset& data = dataset(name);
  const DomainBox box = domainBox(data.grid);
  const VertexLocator locator(data.grid);
  PlacementScratch scratch;
  PlacementOptions options;
  options.lineSteps = lineSteps;
  options.scratch = &scratch;
  const float dtest = dsep * 5 / 6;
  long lines = 0;
  double length = 0;
  for (auto _ : state) {
    auto set = std::make_unique<StreamlineSet>(StepFlow(data, 0, &locator));
    placeEvenlySpaced(*set, Point3{box.centerX(), box.centerY(), 0}, dtest, dsep, kStreamlineStep, options);
    state.PauseTiming();
    lines = static_cast<long>(set->lines.size());
    length = 0;
    for (const Streamline* line : set->lines) {
      for (std::size_t k = 1; k < line->points.size(); ++k)
        length += std::hypot(line->points[k].x - line->points[k - 1].x, line->points[k].y - line->points[k - 1].y);
    }
    set.reset();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["mean_length"] = length / static_cast<double>(std::max(lines, 1L));
}

// Writes step 0 of `name` as text: "nx ny", then one line "x y u v" per vertex, x fastest.
bool writeField(const std::string& name, const std::string& path) {
  Dataset& data = dataset(name);
  const Grid& grid = data.grid;
  const StepFlow flow(data, 0, nullptr);
  if (flow.velocity[0] == nullptr || flow.velocity[1] == nullptr)
    return false;
  std::ofstream out(path);
  out.precision(9);
  out << grid.dimX() << " " << grid.dimY() << "\n";
  for (int j = 0; j < grid.dimY(); ++j) {
    for (int i = 0; i < grid.dimX(); ++i) {
      const int k = grid.vertexIndex(i, j);
      const float* v = grid.vertex(k);
      out << v[0] << " " << v[1] << " " << flow.velocity[0]->values[k] << " " << flow.velocity[1]->values[k] << "\n";
    }
  }
  return static_cast<bool>(out);
}

const char* const kVersusVtkData[] = {"doublegyre", "field256"};

void registerAll() {
  for (const char* data : kVersusVtkData) {
    for (int lineSteps : {kDefaultLineSteps, kMaxLineSteps}) {
      for (float dsep : {0.6f, 0.45f, 0.3f, 0.2f, 0.15f, 0.1f, 0.075f}) {
        char title[80];
        std::snprintf(title, sizeof title, "VersusVtk/%s/%g/%d", data, dsep, lineSteps);
        benchmark::RegisterBenchmark(title, [=](benchmark::State& state) {
          placeAsWorker(state, data, dsep, lineSteps);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
  for (const char* data : {"doublegyre", "small40x20"}) {
    for (float dtest : {0.5f, 0.06f, 0.006f, 1e-5f}) {
      char title[64];
      std::snprintf(title, sizeof title, "Crowded/%s/%g", data, dtest);
      benchmark::RegisterBenchmark(title, [=](benchmark::State& state) { placeCrowded(state, data, dtest); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
  for (const char* data : {"doublegyre", "field256"}) {
    for (float dsep : {0.6f, 0.3f, 0.15f, 0.075f}) {
      char title[64];
      std::snprintf(title, sizeof title, "Spacing/%s/%g", data, dsep);
      benchmark::RegisterBenchmark(title, [=](benchmark::State& state) {
        placeOnce(state, data, dsep);
      })->Unit(benchmark::kMillisecond);
    }
  }
  const struct {
    const char* name;
    float dsep, dtest;
  } spacings[] = {{"default", 0.6f, 0.5f}, {"dsep0.3", 0.3f, 0.25f}};
  const struct {
    const char* name;
    Method method;
  } methods[] = {{"Euler", kEuler},
                 {"RungeKutta", kRungeKutta},
                 {"EulerDirectTest", kEulerDirect},
                 {"EvenlySpaced", kEvenlySpaced}};
  for (const char* data : {"vortex", "doublegyre", "channel"}) {
    for (const auto& m : methods) {
      for (const auto& s : spacings) {
        // Euler and Runge-Kutta do not depend on the spacing.
        if (m.method != kEvenlySpaced && std::strcmp(s.name, "default") != 0)
          continue;
        const std::string title = std::string("Step/") + data + "/" + m.name + "/" + s.name;
        benchmark::RegisterBenchmark(title.c_str(), [=](benchmark::State& state) {
          computeOneStep(state, data, m.method, s.dsep, s.dtest);
        })->Unit(benchmark::kMillisecond);
      }
    }
    for (const auto& s : spacings) {
      const std::string title = std::string("AllSteps/") + data + "/" + s.name;
      benchmark::RegisterBenchmark(title.c_str(),
                                   [=](benchmark::State& state) { computeAllSteps(state, data, s.dsep, s.dtest); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--data") == 0 && k + 1 < argc) {
      dataDirectory = argv[++k];
    } else if (std::strcmp(argv[k], "--write-fields") == 0 && k + 1 < argc) {
      fieldDirectory = argv[++k];
    } else {
      argv[kept++] = argv[k];
    }
  }
  argc = kept;
  for (const char* name : kVersusVtkData) {
    if (!fieldDirectory.empty() && !writeField(name, fieldDirectory + "/" + name + ".txt")) {
      std::cerr << "cannot write " << fieldDirectory << "/" << name << ".txt\n";
      return 1;
    }
  }
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
