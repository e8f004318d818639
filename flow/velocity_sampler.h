#pragma once

// flow/: unsteady flow across the time steps: the velocity at any point and time, the particle
// integrators, pathlines, streaklines, live particles, FTLE, seed files and their exports.
// May include: dataset/, base/.

#include <memory>
#include <vector>

#include "dataset/domain_box.h"
#include "flow/cell_locator.h"
#include "flow/velocity_source.h"

// Whether a sample found velocity.
enum class SampleStatus {
  Inside,      // the point lies in a cell whose corners all hold numbers
  OutOfDomain, // the point lies in no cell of the grid
  NoData,      // the point lies in a cell with a corner whose velocity is NaN
};

// What every sampler of one computation shares and only reads: the velocity source, the cell
// search of its grid, the times and the domain box.
class FlowField {
public:
  // `locator` may be one built before for the same grid (it depends on nothing else); without
  // one, one is built.
  explicit FlowField(const VelocitySource& source, std::shared_ptr<const CellLocator> locator = nullptr);
  FlowField(const FlowField&) = delete;
  FlowField& operator=(const FlowField&) = delete;

  const VelocitySource& source() const { return source_; }
  const CellLocator& locator() const { return *locator_; }
  // The times of the steps that can be used; empty when there are none.
  const std::vector<double>& times() const { return source_.times(); }
  bool empty() const { return empty_; }
  double firstTime() const;
  double lastTime() const;
  // Whether t lies within the steps' times (ends included); false for NaN.
  bool coversTime(double t) const;
  const DomainBox& box() const { return box_; }
  // Length of the domain box's diagonal, world units: the scale of the integrators' tolerance.
  double diagonal() const { return diagonal_; }
  // The diagonal's share per cell: a typical cell's size, world units.
  double cellSize() const { return cellSize_; }
  // Vertex index of (i, j) and the steps to (i + 1, j) and (i, j + 1), for i, j inside the grid.
  int cornerIndex(int i, int j) const { return i * strideI_ + j * strideJ_; }
  int strideI() const { return strideI_; }
  int strideJ() const { return strideJ_; }

private:
  const VelocitySource& source_;
  std::shared_ptr<const CellLocator> locator_;
  DomainBox box_;
  double diagonal_ = 0.0;
  double cellSize_ = 0.0;
  bool empty_ = true;
  int strideI_ = 1;
  int strideJ_ = 1;
};

// The velocity at a point and a time: bilinear in the cell that holds the point (on curvilinear
// grids through the cell's inverse bilinear map), linear in time between the two steps around
// the time. Before the first step's time and after the last one the flow is that of the first
// or last step. A cell with a NaN corner (u or v) in a step the time weighs is no data.
//
// One sampler per thread: it keeps the two steps around the last time asked for and the last
// cell found, so that nearby queries at nearby times are cheap.
class VelocitySampler {
public:
  explicit VelocitySampler(const FlowField& field) : field_(field) {}

  SampleStatus velocity(double x, double y, double t, double& u, double& v);

  const FlowField& field() const { return field_; }

private:
  // Makes the steps around t the cached ones; returns the weight of the later one (0..1).
  double bracket(double t);

  const FlowField& field_;
  int lower_ = -1; // cached steps lower_ and lower_ + 1 (the same when there is one step)
  int upper_ = -1;
  StepVelocity early_;
  StepVelocity late_;
  CellPoint hint_;
};
