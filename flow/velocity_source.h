#pragma once

#include <memory>
#include <vector>

struct Dataset;
struct Grid;

// Where the flow's samplers get the velocity of the time steps: the grid, the steps that can be
// used with their times, and the u and v arrays of one step. Nothing else of a dataset is asked
// for, so a source that keeps only some steps in memory (read from disk through a cache) can
// stand in for the dataset that holds all of them.

// The velocity of one time step: u and v per grid vertex, indexed like the grid's vertices.
struct StepVelocity {
  const float* u = nullptr;
  const float* v = nullptr;
  // Keeps the arrays alive while a sampler uses them; null when they live as long as the source.
  std::shared_ptr<const void> keep;

  bool valid() const { return u != nullptr && v != nullptr; }
};

class VelocitySource {
public:
  virtual ~VelocitySource() = default;
  virtual const Grid& grid() const = 0;
  // Steps 0 .. stepCount() - 1 can be asked for.
  virtual int stepCount() const = 0;
  // Their times, strictly increasing, one per step.
  virtual const std::vector<double>& times() const = 0;
  // The velocity of step k (0 <= k < stepCount()). May be called from several threads at once.
  virtual StepVelocity step(int k) const = 0;
};

// The steps of a dataset in memory: channels 0 and 1 of the steps read when it is made, at the
// dataset's stepTimes. The dataset must stay as it is while the source is used; the steps read
// later are not seen (a new source sees them).
class DatasetVelocity : public VelocitySource {
public:
  explicit DatasetVelocity(const Dataset& dataset);

  const Grid& grid() const override;
  int stepCount() const override { return count_; }
  const std::vector<double>& times() const override { return times_; }
  StepVelocity step(int k) const override;

private:
  const Dataset& dataset_;
  int count_ = 0;
  std::vector<double> times_;
};
