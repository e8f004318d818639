#include "controls/dataset_load.h"

#include <utility>

#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "state/framework.h"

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

  bool loaded = fw.loadDataset(path, inBackground);
  if (!loaded || fw.dataset == nullptr || fw.dataset->stepCount == 0) {
    fw.dataset = std::move(previous);
    fw.colorPoints = std::move(colorPoints);
    fw.alphaPoints = std::move(alphaPoints);
    fw.seedPoints = std::move(seedPoints);
    fw.clickedSeeds = std::move(clickedSeeds);
    const std::string kept = fw.dataset != nullptr ? "the display keeps the dataset it shows." : "nothing to show.";
    if (!loaded) {
      message = "Not enough memory to load " + std::string(path) + "; " + kept;
      return LoadOutcome::NoMemory;
    }
    message = std::string(path) + " holds no readable time step; " + kept;
    return LoadOutcome::NoTimeSteps;
  }
  fw.datasetPath = path;
  return LoadOutcome::Loaded;
}
