#pragma once

// streamlines/: the streamline store, the Euler and Runge-Kutta tracers, the evenly spaced
// placement, the per-step computation of the three sets, the VTK export of lines.
// May include: dataset/, base/.

#include <memory>
#include <vector>

#include "base/point3.h"
#include "streamlines/domain.h"

// One traced line.
struct Streamline {
  std::vector<Point3> points;   // the line's points in order
  std::vector<float> widths;    // evenly spaced lines: a drawing width (0..4) per point but the seed
  std::vector<int> cellIndices; // evenly spaced lines: proximity cell of every point
};

// The cells of a set's proximity grid, each with the points that lie in it. Their room is made
// when a point first goes in: a set that never gets one (Euler and Runge-Kutta sets, steps
// without evenly spaced lines) takes none, which counts for datasets of many steps.
class ProximityCells {
public:
  static constexpr int kCount = 30 * 30;
  std::vector<Point3>& operator[](int index) {
    if (!cells_)
      cells_ = std::make_unique<std::vector<Point3>[]>(kCount);
    return cells_[index];
  }
  const std::vector<Point3>& operator[](int index) const {
    static const std::vector<Point3> none;
    return cells_ ? cells_[index] : none;
  }
  // Every cell, or none before the first point.
  const std::vector<Point3>* begin() const { return cells_.get(); }
  const std::vector<Point3>* end() const { return cells_ ? cells_.get() + kCount : nullptr; }

private:
  std::unique_ptr<std::vector<Point3>[]> cells_;
};

// The streamlines of one method for one time step.
struct StreamlineSet {
  static constexpr int kGridColumns = 30;
  static constexpr int kGridRows = 30;

  std::vector<Streamline*> lines; // accepted lines, in order of acceptance
  std::vector<Streamline*> queue; // evenly spaced placement only
  ProximityCells cells;           // proximity grid, row * 30 + column
  StepFlow flow;                  // grid and velocity of the set's time step
  float minDistance = 0.0f;       // smallest distance of the last proximity query
  int gridColumns = kGridColumns;
  int gridRows = kGridRows;
  std::vector<std::unique_ptr<Streamline>> owned; // every line traced for this set
  // What the renderer derives from the lines and keeps with them (built on the display's thread
  // once the set is published; released with the set).
  mutable std::shared_ptr<void> drawCache;

  // A set of the dataset's current time step, sampled by the walk.
  explicit StreamlineSet(Dataset* dataset) : flow(dataset != nullptr ? StepFlow::current(*dataset) : StepFlow()) {}
  explicit StreamlineSet(const StepFlow& flow) : flow(flow) {}
  Streamline* newLine() {
    owned.push_back(std::make_unique<Streamline>());
    return owned.back().get();
  }
};

// Precomputed streamlines: entry t of each list belongs to time step t + 1.
struct StreamlineStore {
  std::vector<std::unique_ptr<StreamlineSet>> eulerSets;
  std::vector<std::unique_ptr<StreamlineSet>> rungeKuttaSets;
  std::vector<std::unique_ptr<StreamlineSet>> evenlySpacedSets;

  void clear() {
    eulerSets.clear();
    rungeKuttaSets.clear();
    evenlySpacedSets.clear();
  }
};
