#pragma once

// exchange/: data in and out of Tarnix: the Python importer behind `tarnix import` and the VTK XML
// scene writer.
// May include: streamlines/, dataset/, base/.

#include <string>

struct Dataset;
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
// dataset holds them. DIR is created if missing; files of the same names are replaced.
// `progress` (may be null) is called after each step with (done, total).
// On false `error` is one line naming the file and the reason, and the files this call wrote
// are removed again.
bool writeScene(const Dataset& dataset, const StreamlineStore& store, const std::string& dir, const std::string& name,
                std::string& error, SceneCounts* counts = nullptr, void (*progress)(int done, int total) = nullptr);
