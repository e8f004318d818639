#pragma once

// exchange/: data in and out of Tarnix: the Python importer behind `tarnix import` and the VTK XML
// scene writer.
// May include: streamlines/, dataset/, base/.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

struct Dataset;
struct StreamlineSet;
struct StreamlineStore;

// What writeScene wrote.
struct SceneCounts {
  int steps = 0;       // time steps (one structured grid and one polydata file each)
  long lines = 0;      // polyline cells over all steps
  long long bytes = 0; // bytes written over all files
};

// Writes a loaded dataset and its streamlines as a VTK XML scene that VTK-based viewers open
// as one time series:
//   DIR/NAME.pvd                   the collection: for each time step t (1-based, as the display
//                                  counts) part 0 is the grid, part 1 the lines
//   DIR/NAME/grid_TTTTT.vts        the structured grid of step t: points (x, y, z) in file order
//                                  with extent sizeI x sizeJ x 1, point arrays "velocity"
//                                  (3 components), "pressure", "temperature", further scalars
//                                  "scalar<c>", and "speed" (the magnitude channel)
//   DIR/NAME/lines_TTTTT.vtp       the streamlines of step t as polylines of every method, with
//                                  the integer cell arrays "method" (10, 20, 30), "timestep"
//                                  (1-based) and "line" (index in the method's set), as the
//                                  legacy streamline export writes them
// All arrays are raw little-endian binary in the files' appended data, floats exactly as the
// dataset holds them. DIR is created if missing.
//
// An earlier scene of the same name is replaced as a whole, never in part: the new step files
// are written into a hidden folder DIR/.NAME.XXXXXX and the collection into a hidden file, each
// synced; only then do the old NAME.pvd and NAME/ step aside, the new folder becomes NAME/ and
// the new NAME.pvd comes last. A scene whose .pvd is there is complete; a failure, a stop or a
// kill before that point leaves the earlier scene as it was (a kill, at most a hidden folder
// beside it). NAME/ must hold nothing but the files of a scene (grid_NNNNN.vts,
// lines_NNNNN.vtp), else the export is refused before it writes.
// `progress` (may be null) is called after each step with (done, total). A raised `stop` flag
// (may be null) ends the export between two files with the error "stopped".
// On false `error` is one line naming the file and the system's reason, and nothing of this
// export is left behind.
//
// With `stepSets` the lines come one step at a time instead of from `store` (a dataset whose steps
// stream from disk): it fills the three sets (Euler, Runge-Kutta, evenly spaced) of step t
// (0-based), or says in `error` why it could not; each step's data is pinned while its files are
// written.
using SceneStepSets = std::function<bool(int t, std::unique_ptr<StreamlineSet> (&sets)[3], std::string& error)>;
bool writeScene(const Dataset& dataset, const StreamlineStore& store, const std::string& dir, const std::string& name,
                std::string& error, SceneCounts* counts = nullptr, void (*progress)(int done, int total) = nullptr,
                const std::atomic<bool>* stop = nullptr, const SceneStepSets& stepSets = nullptr);
