#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "flow/ftle.h"
#include "flow/pathlines.h"
#include "flow/seed_file.h"

struct Dataset;
class CellLocator;

// The flow of a loaded dataset, ready for samplers: the velocity of the steps read, their times
// and the cell search of the grid. The dataset must stay as it is while this is used.
struct FlowData {
  // The steps read so far; `locator` may be one built for the same grid before (it only depends
  // on the grid), else one is built.
  FlowData(const Dataset& dataset, std::shared_ptr<const CellLocator> locator = nullptr);

  const Dataset& dataset;
  DatasetVelocity source;
  std::shared_ptr<const CellLocator> locator;
  FlowField field;
};

// The work below runs on `threads` worker threads (0: every core), each item with its own
// sampler; results are in the order of the inputs and the same for any number of threads. A
// raised `cancel` ends the work early (false; the results are then incomplete).

bool computePathlines(const FlowField& field, const IntegrationSettings& settings, const std::vector<Seed>& seeds,
                      double t0, double t1, std::vector<Pathline>& lines, int threads = 0,
                      const std::atomic<bool>* cancel = nullptr);

bool computeStreaklines(const FlowField& field, const IntegrationSettings& settings, const std::vector<Seed>& seeds,
                        double t0, double t1, double interval, std::vector<Streakline>& lines, int threads = 0,
                        const std::atomic<bool>* cancel = nullptr);

// FTLE on `lattice` from t0 over `duration` into `ftle` (lattice.size() values).
bool computeFtle(const FlowField& field, const IntegrationSettings& settings, const FtleLattice& lattice, double t0,
                 double duration, std::vector<float>& ftle, int threads = 0, const std::atomic<bool>* cancel = nullptr);
