#pragma once

#include <string>

class Framework;

enum class LoadOutcome {
  NoSelection, // no list entry at that index
  Refused,     // the dataset path could not be formed
  NoTimeSteps, // the load stored no time step; the previous dataset is back in place
  NoMemory,    // the load ran out of memory; the previous dataset is back in place
  Loaded,      // fw.dataset holds the new dataset, datasetPath is set
};

// "Load" for entry `index` of fw.datasetEntries: forms "dat/NAME/", loads it with
// fw.loadDataset and stores the path. A load that stores no time step must not replace what the
// display shows, nor may one that ran out of memory, so the previous dataset, its control points and seeds are put
// back. `message` is a one-line reason for every outcome but Loaded; for NoTimeSteps it carries the
// loader's own reason (the last line it wrote to the error stream: no grid file, a bad header, ...).
// With inBackground the load returns once the first time step is read, and the others are read
// on a thread (Framework::loadDataset).
LoadOutcome loadDatasetEntry(Framework& fw, int index, std::string& message, bool inBackground = false);
