#include "compute/flow_view.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "compute/flow_clock.h"
#include "compute/flow_computation.h"
#include "compute/flow_settings.h"
#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "flow/particles.h"
#include "state/framework.h"

namespace {

// The flow's work runs beside the display on the same cores: its threads (and the worker threads
// they start, which inherit it) take a lower priority, so that the display's thread and the GL's
// own threads draw the frame first and the work takes what is left.
constexpr int kFlowWorkNice = 10;

void yieldToTheDisplay() {
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kFlowWorkNice);
}

// One piece of work on a thread of its own; the display's thread starts it, looks whether it is
// done between frames and then takes what it wrote. Joining is what hands the results over.
class FlowJob {
public:
  ~FlowJob() { stop(); }
  // Started and its results not taken yet.
  bool busy() const { return pending_; }
  // Done, its results not taken yet.
  bool finished() const { return pending_ && done_.load(std::memory_order_acquire); }
  void start(std::function<void(const std::atomic<bool>& cancel)> work) {
    stop();
    cancel_.store(false);
    done_.store(false);
    pending_ = true;
    thread_ = std::thread([this, work = std::move(work)] {
      yieldToTheDisplay();
      work(cancel_);
      done_.store(true, std::memory_order_release);
    });
  }
  // Waits for the work; its results may be taken afterwards.
  void join() {
    if (thread_.joinable())
      thread_.join();
  }
  // Waits for the work and marks its results taken: the caller reads them now.
  void take() {
    join();
    pending_ = false;
  }
  // Cancels the work and waits for it; its results are dropped.
  void stop() {
    cancel_.store(true);
    join();
    pending_ = false;
  }

private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  bool pending_ = false;
};

// Particles moved per item of the worker pool.
constexpr int kParticlesPerItem = 2048;

// Workers of the flow's jobs: one core is left to the display.
int flowThreads() {
  return std::max(1, WorkerPool::hardwareThreads() - 1);
}

bool sameSeeds(const std::vector<Seed>& a, const std::vector<Seed>& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].x != b[k].x || a[k].y != b[k].y)
      return false;
  return true;
}

bool sameIntegration(const IntegrationSettings& a, const IntegrationSettings& b) {
  return a.tolerance == b.tolerance && a.fixedStep == b.fixedStep && a.maxSteps == b.maxSteps;
}

// What the motion job is asked to do: move the particles and the streaklines to `time`.
struct MotionRequest {
  std::shared_ptr<const FlowData> flow;
  IntegrationSettings integration;
  bool particles = false;
  SwarmSettings swarm;
  bool streaks = false;
  std::vector<Seed> seeds;
  PathSpan span;
  double time = 0.0;
};

// The particles and streaklines between frames; only the motion job touches them while it runs.
struct MotionState {
  ParticleSwarm swarm;
  bool swarmValid = false;
  SwarmSettings swarmSettings;
  double swarmTime = 0.0;
  std::vector<StreakTracker> trackers;
  bool trackersValid = false;
  std::vector<Seed> streakSeeds;
  PathSpan streakSpan;
  IntegrationSettings streakIntegration;
  double streakTime = 0.0;
};

struct MotionOutput {
  bool particles = false;
  bool placedAnew = false; // the swarm was placed anew
  int count = 0;
  int trail = 0;
  std::vector<float> trails;
  std::vector<std::uint8_t> placed;
  double particleTime = 0.0;
  bool streaks = false;
  std::vector<std::vector<PathPoint>> streaklines;
  double streakTime = 0.0;
};

// Pathlines and FTLE are computed again when what they depend on changes.
struct PathKey {
  const FlowData* flow = nullptr;
  std::vector<Seed> seeds;
  PathSpan span;
  IntegrationSettings integration;
  bool operator==(const PathKey& other) const {
    return flow == other.flow && sameSeeds(seeds, other.seeds) && span.start == other.span.start &&
           span.end == other.span.end && sameIntegration(integration, other.integration);
  }
};

struct FtleKey {
  const FlowData* flow = nullptr;
  FtleRequest request;
  IntegrationSettings integration;
  bool operator==(const FtleKey& other) const {
    return flow == other.flow && request.start == other.request.start && request.duration == other.request.duration &&
           request.ni == other.request.ni && request.nj == other.request.nj &&
           sameIntegration(integration, other.integration);
  }
};

struct FtleOutput {
  bool complete = false;
  FtleLattice lattice;
  std::vector<float> values;
};

// Everything the display's side keeps.
struct View {
  std::shared_ptr<const FlowData> flow;
  int flowSteps = 0;

  FlowJob motionJob;
  MotionState motion;
  MotionOutput motionOut;

  FlowJob pathJob;
  PathKey pathWanted; // the key of the pathlines shown or being computed
  bool pathWantedValid = false;
  std::vector<Pathline> pathOut;
  bool pathComplete = false;
  PathKey pathRunning;

  FlowJob ftleJob;
  FtleKey ftleWanted;
  bool ftleWantedValid = false;
  FtleKey ftleRunning;
  FtleOutput ftleOut;

  FlowViewResults results;
  std::string pathProblem;
  std::string streakProblem;
  std::string ftleProblem;
  bool exitHook = false;
  const Dataset* refusedFor = nullptr; // the streamed dataset the flow was refused for (said once)
};

View& view() {
  static View state;
  return state;
}

void stopAtExit() {
  stopFlowView();
}

// Logs a problem of the settings once, when it first shows.
void report(std::string& last, const std::string& problem, const char* what) {
  // The same problem at another time (the FTLE of each step as the animation runs) is not said
  // again: only the words count, not the numbers.
  std::string words;
  for (char c : problem)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+')
      words += c;
  if (words != last && !problem.empty())
    framework.log((std::string(what) + ": " + problem + ".").c_str());
  last = words;
}

void runMotion(const MotionRequest& request, MotionState& state, MotionOutput& out, const std::atomic<bool>& cancel) {
  const FlowField& field = request.flow->field;
  const int threads = flowThreads();
  out = MotionOutput{};
  if (request.particles) {
    VelocitySampler sampler(field);
    const SwarmSettings& wanted = request.swarm;
    const bool same = state.swarmValid && state.swarmSettings.count == wanted.count &&
                      state.swarmSettings.age == wanted.age && state.swarmSettings.trail == wanted.trail;
    if (!same) {
      state.swarm.reset(sampler, wanted, request.time);
      out.placedAnew = true;
      state.swarmSettings = wanted;
      state.swarmValid = true;
    } else if (request.time > state.swarmTime) {
      const double from = state.swarmTime;
      state.swarm.orderByPlace(field.box());
      const int items = (state.swarm.count() + kParticlesPerItem - 1) / kParticlesPerItem;
      runOnWorkers(items, threads, [&](int item, const std::atomic<bool>&) {
        if (cancel.load(std::memory_order_relaxed))
          return;
        VelocitySampler own(field);
        state.swarm.advance(own, request.integration, from, request.time, item * kParticlesPerItem,
                            (item + 1) * kParticlesPerItem);
      });
      if (cancel.load()) {
        state.swarmValid = false; // some moved, some not: placed anew next time
        return;
      }
    }
    // A clock that went back (the animation started again) or stands leaves the particles where
    // they are.
    state.swarmTime = request.time;
    out.particles = true;
    out.count = state.swarm.count();
    out.trail = state.swarm.trail();
    out.trails = state.swarm.trails();
    out.placed = state.swarm.placedFlags();
    out.particleTime = request.time;
  }
  if (request.streaks) {
    const bool same = state.trackersValid && sameSeeds(state.streakSeeds, request.seeds) &&
                      state.streakSpan.start == request.span.start && state.streakSpan.end == request.span.end &&
                      state.streakSpan.interval == request.span.interval &&
                      sameIntegration(state.streakIntegration, request.integration);
    if (!same) {
      state.trackers.clear();
      for (const Seed& seed : request.seeds)
        state.trackers.emplace_back(seed.x, seed.y, request.span.start, request.span.end, request.span.interval);
      state.streakSeeds = request.seeds;
      state.streakSpan = request.span;
      state.streakIntegration = request.integration;
      state.trackersValid = true;
    }
    std::atomic<bool> failed{false};
    runOnWorkers(static_cast<int>(state.trackers.size()), threads, [&](int k, const std::atomic<bool>&) {
      VelocitySampler own(field);
      if (!state.trackers[static_cast<std::size_t>(k)].advanceTo(own, request.integration, request.time, &cancel))
        failed.store(true);
    });
    if (failed.load()) {
      state.trackersValid = false;
      return;
    }
    out.streaks = true;
    out.streaklines.reserve(state.trackers.size());
    for (const StreakTracker& tracker : state.trackers)
      out.streaklines.push_back(tracker.points());
    out.streakTime = request.time;
  }
}

// Takes the results of the jobs that are done.
void takeFinished(View& v) {
  if (v.motionJob.finished()) {
    v.motionJob.take();
    MotionOutput& out = v.motionOut;
    if (out.particles) {
      v.results.particleCount = out.count;
      v.results.trail = out.trail;
      v.results.trails.swap(out.trails);
      v.results.placed.swap(out.placed);
      v.results.particleTime = out.particleTime;
      ++v.results.particleVersion;
      if (out.placedAnew)
        ++v.results.particleStart;
    }
    if (out.streaks) {
      v.results.streaklines.swap(out.streaklines);
      v.results.streakTime = out.streakTime;
    }
    out = MotionOutput{};
  }
  if (v.pathJob.finished()) {
    v.pathJob.take();
    if (v.pathComplete && v.pathRunning == v.pathWanted) {
      v.results.pathlines.swap(v.pathOut);
      v.results.pathSeeds = v.pathRunning.seeds;
    }
    v.pathOut.clear();
  }
  if (v.ftleJob.finished()) {
    v.ftleJob.take();
    if (v.ftleOut.complete && v.ftleRunning == v.ftleWanted) {
      FlowViewResults& r = v.results;
      r.hasFtle = true;
      r.lattice = v.ftleOut.lattice;
      r.ftle.swap(v.ftleOut.values);
      r.ftleStart = v.ftleRunning.request.start;
      r.ftleDuration = v.ftleRunning.request.duration;
      if (!finiteRange(r.ftle, r.ftleLow, r.ftleHigh))
        r.ftleLow = r.ftleHigh = 0.0f;
      ++r.ftleVersion;
    }
    v.ftleOut = FtleOutput{};
  }
}

} // namespace

bool ftleShown(const Framework& fw) {
  return fw.showBackground && fw.backgroundChannel == kFtleBackground;
}

bool flowMoves(const Framework& fw) {
  return fw.showParticles || fw.showPathlines || fw.showStreaklines;
}

bool flowShown(const Framework& fw) {
  return flowMoves(fw) || ftleShown(fw);
}

const FlowViewResults& flowView() {
  return view().results;
}

bool flowViewHasNews() {
  View& v = view();
  return v.motionJob.finished() || v.pathJob.finished() || v.ftleJob.finished();
}

bool flowViewBusy() {
  View& v = view();
  return v.motionJob.busy() || v.pathJob.busy() || v.ftleJob.busy();
}

void stopFlowView() {
  View& v = view();
  v.motionJob.stop();
  v.pathJob.stop();
  v.ftleJob.stop();
  v.motion = MotionState{};
  v.motionOut = MotionOutput{};
  v.pathOut.clear();
  v.ftleOut = FtleOutput{};
  v.flow.reset();
  v.flowSteps = 0;
  v.pathWantedValid = false;
  v.ftleWantedValid = false;
  const int version = v.results.ftleVersion;
  const int particles = v.results.particleVersion;
  const int start = v.results.particleStart;
  v.results = FlowViewResults{};
  // Textures and buffers of the old results are not shown again.
  v.results.ftleVersion = version + 1;
  v.results.particleVersion = particles + 1;
  v.results.particleStart = start + 1;
}

void waitForFlowView() {
  View& v = view();
  v.motionJob.join();
  v.pathJob.join();
  v.ftleJob.join();
  takeFinished(v);
}

void updateFlowView(double time) {
  View& v = view();
  Framework& fw = framework;
  takeFinished(v);
  const Dataset* dataset = fw.dataset.get();
  if (!flowShown(fw) || dataset == nullptr || !dataset->grid.hasVertices()) {
    // Nothing of the flow is shown: what it kept goes once its work is done.
    if (!flowViewBusy() && (v.flow != nullptr || v.motion.swarmValid)) {
      v.motion = MotionState{};
      v.flow.reset();
      v.flowSteps = 0;
    }
    if (v.results.particleCount > 0) {
      v.results.trails.clear();
      v.results.placed.clear();
      v.results.particleCount = 0;
      ++v.results.particleVersion;
    }
    return;
  }
  if (dataset->streamed()) {
    // The flow integrates across every step at once, and a streamed dataset holds only a few.
    if (v.refusedFor != dataset) {
      fw.log("Particles, pathlines, streaklines and FTLE need every time step in memory; this dataset streams its "
             "steps from disk (raise memoryBudget to show them).");
      v.refusedFor = dataset;
    }
    return;
  }
  if (!v.exitHook) {
    // The workers read the dataset, which the Framework's teardown releases: they stop first.
    std::atexit(stopAtExit);
    v.exitHook = true;
  }
  // The steps read so far; a later look sees the ones read since (the cell search is kept).
  const int steps = std::min(dataset->readSteps(), dataset->stepCount);
  if (v.flow == nullptr || &v.flow->dataset != dataset || steps > v.flowSteps) {
    const bool sameDataset = v.flow != nullptr && &v.flow->dataset == dataset;
    v.flow = std::make_shared<const FlowData>(*dataset, sameDataset ? v.flow->locator : nullptr);
    v.flowSteps = steps;
  }
  if (v.flow->field.empty())
    return;
  const FlowField& field = v.flow->field;
  const IntegrationSettings integration = flowIntegration(fw, field);
  FlowViewResults& results = v.results;

  // Seeds of pathlines and streaklines, as the settings give them now (their markers follow at once).
  const bool seedsShown = fw.showPathlines || fw.showStreaklines;
  results.seeds = seedsShown ? displaySeeds(fw, field.box()) : std::vector<Seed>{};

  // Particles and streaklines move with the clock.
  PathSpan streakSpan;
  std::string streakProblem;
  if (fw.showStreaklines && !results.seeds.empty())
    streakProblem = resolvePathSpan(fw, field, true, static_cast<int>(results.seeds.size()), streakSpan);
  report(v.streakProblem, fw.showStreaklines ? streakProblem : "", "Streaklines");
  const bool streaks = fw.showStreaklines && !results.seeds.empty() && streakProblem.empty();
  if (!streaks)
    results.streaklines.clear();
  if (!fw.showParticles && results.particleCount > 0) {
    results.trails.clear();
    results.placed.clear();
    results.particleCount = 0;
    ++results.particleVersion;
  }
  if (!v.motionJob.busy()) {
    if (!fw.showParticles && v.motion.swarmValid)
      v.motion.swarm = ParticleSwarm{}, v.motion.swarmValid = false;
    MotionRequest request;
    request.flow = v.flow;
    request.integration = integration;
    request.particles = fw.showParticles;
    // Two positions each: the display keeps the trails in its own picture (gpu/trail_layer.h).
    request.swarm = SwarmSettings{fw.particleCount, fw.particleAge, 2};
    request.streaks = streaks;
    request.seeds = results.seeds;
    request.span = streakSpan;
    request.time = time;
    const bool particlesDue =
        request.particles &&
        (!v.motion.swarmValid || v.motion.swarmTime != time || v.motion.swarmSettings.count != request.swarm.count ||
         v.motion.swarmSettings.age != request.swarm.age || v.motion.swarmSettings.trail != request.swarm.trail);
    const bool streaksDue =
        streaks && (!v.motion.trackersValid || results.streakTime != time ||
                    !sameSeeds(v.motion.streakSeeds, request.seeds) || v.motion.streakSpan.start != streakSpan.start ||
                    v.motion.streakSpan.end != streakSpan.end || v.motion.streakSpan.interval != streakSpan.interval ||
                    !sameIntegration(v.motion.streakIntegration, integration));
    if (particlesDue || streaksDue) {
      v.motionJob.start([&v, request = std::move(request)](const std::atomic<bool>& cancel) {
        runMotion(request, v.motion, v.motionOut, cancel);
      });
    }
  }

  // Pathlines: computed whole, again when the seeds, the times or the integration change.
  if (fw.showPathlines && !results.seeds.empty()) {
    PathKey key;
    key.flow = v.flow.get();
    key.seeds = results.seeds;
    key.integration = integration;
    const std::string problem = resolvePathSpan(fw, field, false, static_cast<int>(key.seeds.size()), key.span);
    report(v.pathProblem, problem, "Pathlines");
    if (problem.empty()) {
      if (!v.pathWantedValid || !(key == v.pathWanted)) {
        v.pathWanted = key;
        v.pathWantedValid = true;
      }
      const bool shownNow = !results.pathlines.empty() && v.pathRunning == v.pathWanted && !v.pathJob.busy();
      if (!v.pathJob.busy() && !shownNow) {
        v.pathRunning = key;
        v.pathComplete = false;
        std::shared_ptr<const FlowData> flow = v.flow;
        v.pathJob.start([&v, flow, key](const std::atomic<bool>& cancel) {
          v.pathComplete = computePathlines(flow->field, key.integration, key.seeds, key.span.start, key.span.end,
                                            v.pathOut, flowThreads(), &cancel);
        });
      }
    } else {
      results.pathlines.clear();
      v.pathWantedValid = false;
    }
  } else {
    report(v.pathProblem, "", "Pathlines");
    results.pathlines.clear();
    results.pathSeeds.clear();
    v.pathWantedValid = false;
  }

  // FTLE: from the time of the step shown (or ftleStart), again when that or the settings change.
  if (ftleShown(fw)) {
    FtleKey key;
    key.flow = v.flow.get();
    key.integration = integration;
    const double shown = dataset->stepTimes.empty() ? time : clockAtStep(dataset->stepTimes, fw.currentTimeStep).time;
    const std::string problem = resolveFtle(fw, field, shown, key.request);
    report(v.ftleProblem, problem, "FTLE");
    if (problem.empty()) {
      v.ftleWanted = key;
      v.ftleWantedValid = true;
      const bool shownNow = results.hasFtle && v.ftleRunning == key && !v.ftleJob.busy();
      if (!v.ftleJob.busy() && !shownNow) {
        v.ftleRunning = key;
        std::shared_ptr<const FlowData> flow = v.flow;
        v.ftleJob.start([&v, flow, key](const std::atomic<bool>& cancel) {
          const FtleLattice lattice = ftleLattice(flow->field, key.request.ni, key.request.nj);
          v.ftleOut.lattice = lattice;
          v.ftleOut.complete = computeFtle(flow->field, key.integration, lattice, key.request.start,
                                           key.request.duration, v.ftleOut.values, flowThreads(), &cancel);
        });
      }
    } else if (results.hasFtle) {
      results.hasFtle = false;
      results.ftle.clear();
      ++results.ftleVersion;
    }
  } else {
    report(v.ftleProblem, "", "FTLE");
  }
}
