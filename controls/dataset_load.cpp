#include "controls/dataset_load.h"

#include <iostream>
#include <sstream>
#include <utility>

#include "compute/worker_pool.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "state/framework.h"

namespace {

// The last line of `text` that is not empty, without a leading "+ " (the loader's error mark).
std::string lastLine(const std::string& text) {
  std::string last;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    if (!line.empty())
      last = line;
  }
  if (last.rfind("+ ", 0) == 0)
    last.erase(0, 2);
  return last;
}

} // namespace

LoadOutcome loadDatasetEntry(Framework& fw, int index, std::string& message, bool inBackground) {
  message.clear();
  if (index < 0 || index >= static_cast<int>(fw.datasetEntries.size())) {
    message = "Choose a dataset in the list first.";
    return LoadOutcome::NoSelection;
  }
  const std::string& name = fw.datasetEntries[static_cast<std::size_t>(index)].name;
  char path[kPathBufferSize];
  if (!formatDatasetPath(name.c_str(), path)) {
    message = "Dataset name too long to load: " + name.substr(0, 40) + "...";
    return LoadOutcome::Refused;
  }

  // The loader replaces the dataset and empties the control points and seeds at its start;
  // keep them aside in case this load brings nothing to show.
  std::unique_ptr<Dataset> previous = std::move(fw.dataset);
  std::vector<ControlPoint> colorPoints = fw.colorPoints;
  std::vector<ControlPoint> alphaPoints = fw.alphaPoints;
  std::vector<Point3> seedPoints = fw.seedPoints;
  std::vector<Point3> clickedSeeds = fw.clickedSeeds;

  // What the loader reports on the error stream is passed on there, and its last line is the
  // reason the message gives when nothing could be loaded.
  std::ostringstream errors;
  std::streambuf* savedErrors = std::cerr.rdbuf(errors.rdbuf());
  bool loaded = false;
  try {
    // In the background the steps after the first are read on as many threads as there are cores,
    // and a dataset beyond the memory budget streams its steps.
    fw.streamSteps = inBackground;
    loaded = fw.loadDataset(path, inBackground, nullptr, inBackground ? WorkerPool::hardwareThreads() : 0);
  } catch (...) {
    std::cerr.rdbuf(savedErrors);
    throw;
  }
  std::cerr.rdbuf(savedErrors);
  std::cerr << errors.str() << std::flush;
  const std::string reason = lastLine(errors.str());
  if (!loaded || fw.dataset == nullptr || fw.dataset->stepCount == 0) {
    fw.dataset = std::move(previous);
    fw.colorPoints = std::move(colorPoints);
    fw.alphaPoints = std::move(alphaPoints);
    fw.seedPoints = std::move(seedPoints);
    fw.clickedSeeds = std::move(clickedSeeds);
    const std::string kept = fw.dataset != nullptr ? "the display keeps the dataset it shows." : "nothing to show.";
    if (!loaded) {
      if (!fw.loadRefusal.empty())
        message = "Not loaded: " + fw.loadRefusal + "; " + kept;
      else
        message = "Not enough memory to load " + std::string(path) + "; " + kept;
      return LoadOutcome::NoMemory;
    }
    message =
        std::string(path) + " holds no readable time step" + (reason.empty() ? "" : " (" + reason + ")") + "; " + kept;
    return LoadOutcome::NoTimeSteps;
  }
  fw.datasetPath = path;
  return LoadOutcome::Loaded;
}
