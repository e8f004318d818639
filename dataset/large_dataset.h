#pragma once

#include <string>

// A large dataset for measuring loads, written fast: the double gyre (the flow of the doublegyre
// demo, without its carried temperature) on a fine equidistant grid over the same 20 x 10 box,
// one period over the time steps. The velocity is the exact one; the pressure is that of the
// cellular flow and the temperature a north-south gradient bent by the stream function. Each
// value is a product of per-column and per-row tables, so a step of a million vertices takes a
// few milliseconds, and each step file is written with one fwrite.
struct LargeDataset {
  std::string name = "large"; // directory and base name
  int sizeI = 1000;           // vertices along x
  int sizeJ = 1000;           // vertices along y
  int steps = 50;             // time steps
};

// Writes `shape` into root/<name>/ (root must exist). False, with a line on the error stream, when
// the sizes are below 2 x 2 x 1 or a file cannot be written.
bool writeLargeDataset(const std::string& root, const LargeDataset& shape);
