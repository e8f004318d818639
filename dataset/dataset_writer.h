#pragma once

#include <functional>
#include <string>
#include <vector>

// Writers of the grid and time-step file formats, used by the demo-data generator and the
// test fixtures. Numbers are written little-endian as the readers expect.

// Grid file: 40-byte header "SN4DB sizeI sizeJ 1 channels steps 0.0" padded with NULs, then
// sizeI * sizeJ vertices (x, y, z floats) in the given order.
bool writeGridFile(const std::string& path, int sizeI, int sizeJ, int channelCount, int stepCount,
                   const std::vector<float>& vertices);

// Time-step file: the floats as they stand (records of channelCount + 3 floats per vertex).
bool writeTimeStepFile(const std::string& path, const std::vector<float>& values);

// "%s.%.5u.dat" of a base path and an index.
std::string timeStepFileName(const std::string& basePath, unsigned index);

// A whole dataset directory `dir` with grid file `base`.gri and `steps` time-step files on a
// sizeI x sizeJ grid. position(i, j) gives the vertex; record(t, i, j) gives the
// 3 + channelCount floats of vertex (i, j) at step t. Vertices are written i fastest.
struct DatasetLayout {
  std::string dir;
  std::string base = "data";
  int sizeI = 0;
  int sizeJ = 0;
  int channelCount = 2;
  int steps = 1;
  int headerSteps = -1; // time-step count written into the header; -1: steps
  std::function<void(int i, int j, float& x, float& y)> position;
  std::function<void(int t, int i, int j, float* record)> record;
};
bool writeDataset(const DatasetLayout& layout);
