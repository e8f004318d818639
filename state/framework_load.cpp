#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "base/bounded_format.h"
#include "base/log_sink.h"
#include "base/progress.h"
#include "colormap/background.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"
#include "dataset/loader.h"
#include "dataset/step_cache.h"
#include "dataset/step_reader.h"
#include "dataset/step_times.h"
#include "state/framework.h"
#include "state/framework_log.h"
#include "streamlines/domain_spacing.h"

namespace {

// Steps read on the display's thread: their trace and errors go out at once, and the progress bar
// follows them.
class ConsoleSteps : public StepReadListener {
public:
  ConsoleSteps(LogSink& log, int total) : log_(log), total_(total) {}
  void log(const std::string& line) override { log_.log(line); }
  void stepRead(int t, const std::string& trace, const std::string& errors) override {
    std::cout << trace << std::flush;
    std::cerr << errors << std::flush;
    reportProgress("Loading time steps", t + 1, total_);
  }

private:
  LogSink& log_;
  int total_;
};

// dsep and dtest for the new domain, where the user has not chosen them; says so in one line. A
// load that stored no time step has nothing to show and changes nothing.
void deriveSpacing(Framework& fw, const Dataset& data) {
  if ((fw.dsepChosen && fw.dtestChosen) || !data.grid.hasVertices() || data.storedSteps() < 1)
    return;
  const DomainBox box = domainBox(data.grid);
  const DomainSpacing spacing = spacingForDomain(box);
  if (!fw.dsepChosen)
    fw.dsep = spacing.dsep;
  // A dtest of its own follows the chosen dsep in the defaults' proportion.
  if (!fw.dtestChosen)
    fw.dtest = fw.dsepChosen ? roundToTwoDigits(fw.dsep * 5.0 / 6.0) : spacing.dtest;
  char message[kPathBufferSize];
  boundedFormat(message, "Evenly spaced streamlines for this %g x %g domain: dsep %g, dtest %g.",
                std::fabs(box.width()), std::fabs(box.height()), fw.dsep, fw.dtest);
  fw.log(message);
}

} // namespace

void Framework::streamDataset(Dataset& data, DatasetFiles& files) {
  // Each step held takes its data and, once computed, its two background images.
  const bool perVertex = equidistantGrid || backgroundMesh;
  const long long texels =
      perVertex ? data.grid.vertexCount() : static_cast<long long>(textureWidth) * std::max(textureHeight, 0);
  const long long imageBytes = 2 * texels * kBackgroundTexelFloats * static_cast<long long>(sizeof(float));
  const long long budget = static_cast<long long>(memoryBudget) * 1024 * 1024;
  const int held =
      static_cast<int>(std::clamp<long long>(budget / std::max(1LL, files.stepBytes + imageBytes), 1, files.onDisk));
  const int onDisk = files.onDisk;
  files.found = onDisk;
  data.reserveSteps(onDisk);
  data.stepCount = files.headerSteps < 1 || files.headerSteps > onDisk ? onDisk : files.headerSteps;
  data.streamSteps(std::make_unique<StepCache>(data, files, held));
  char message[kPathBufferSize];
  boundedFormat(message,
                "The %d time steps take %.0f MB, more than the memory budget of %d MB: they are read from disk as "
                "they are shown, %d at a time.",
                onDisk, static_cast<double>(files.stepBytes) * onDisk / (1024.0 * 1024.0), memoryBudget, held);
  log(message);
}

bool Framework::loadDataset(const char* path, bool inBackground, const std::atomic<bool>* cancel, int readerThreads) {
  colorPoints.clear();
  alphaPoints.clear();
  seedPoints.clear();
  fitPending = true;    // the first frame of the new domain fits it into the window
  clickedSeeds.clear(); // clicked into the domain of the dataset that goes
  dataset.reset();      // the previous dataset (and its reader) goes first, so two never share memory
  dataset = std::make_unique<Dataset>();
  Dataset& data = *dataset;
  FrameworkLog sink(*this);

  loadRefusal.clear();
  log("Loading Timefiles...");
  DatasetFiles files;
  StepReadResult result;
  try {
    openDatasetFiles(data, path, files, static_cast<long long>(memoryBudget) * 1024 * 1024);
    if (files.overBudget) {
      // Not one step fits: the caller keeps what it showed before, and says why.
      dataset = std::make_unique<Dataset>();
      loadRefusal = memoryBudgetText(files);
      return false;
    }
    const bool stream = streamSteps && files.onDisk > files.found && files.found >= 1;
    if (stream) {
      streamDataset(data, files);
      inBackground = true; // the pass over every step runs beside the display
    }
    // The time of each step: times.txt beside the grid file, else stepTime apart. The file gives
    // the times of every step there is, also of those beyond the memory budget.
    const int steps = files.headerSteps < 1 || files.headerSteps > files.onDisk ? files.onDisk : files.headerSteps;
    data.stepTimes = readStepTimes(files.directory, steps, stepTime, sink);
    data.stepTimes.resize(static_cast<std::size_t>(data.stepCount));
    ConsoleSteps out(sink, files.found);
    // In the background only the first step is read here: it is the one shown first.
    result = readTimeSteps(data, files, 0, inBackground ? std::min(files.found, 1) : files.found, out, cancel);
  } catch (const std::bad_alloc&) {
    result.end = StepReadEnd::OutOfMemory;
  }
  if (result.end == StepReadEnd::OutOfMemory) {
    // A dataset larger than the memory: what was read goes again at once, and the caller keeps
    // what it showed before.
    dataset = std::make_unique<Dataset>();
    char message[kPathBufferSize];
    boundedFormat(message, "+ Error: not enough memory for time step %d of %s; nothing was loaded.", result.next,
                  files.directory.c_str());
    std::cerr << message << std::endl;
    return false;
  }
  if (data.storedSteps() > 0)
    data.selectTimeStep(inBackground ? 0 : data.storedSteps() - 1);
  deriveSpacing(*this, data);
  if (inBackground && result.end == StepReadEnd::Complete && result.next < files.found) {
    // The rest is read while the first step is shown; passOnReading closes the load.
    data.reader = std::make_unique<StepReader>(data);
    data.reader->start(files, result.next, readerThreads);
    return true;
  }
  // The display shows stepCount time steps and expects a stored record for each of them.
  data.stepCount = std::min(data.stepCount, data.storedSteps());
  logLoadEnd(files, data.storedSteps(), sink);
  return true;
}
