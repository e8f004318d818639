#pragma once

#include <string>
#include <vector>

// Seed files of the pathline and streakline exports: one seed "x y" per line, in world units;
// '#' starts a comment that runs to the end of its line; blank lines are skipped. A third number
// (a z, as many tools write) is taken and ignored: the data plane is z = 0.

// Largest seed file read, and most seeds in it: a file beyond either is refused before anything
// is allocated for it.
constexpr long kMaxSeedFileBytes = 64L << 20;
constexpr int kMaxSeeds = 1000000;
// Most seeds along a rake in the display.
constexpr int kMaxRakeSeeds = 10000;

struct Seed {
  double x = 0.0;
  double y = 0.0;
};

// Reads `path`. False with one line in `error` naming the file (and the line, where one is at
// fault) and the reason: it cannot be read, a line holds something else than two or three finite
// numbers, or the file holds no seed at all.
bool readSeedFile(const std::string& path, std::vector<Seed>& seeds, std::string& error);
