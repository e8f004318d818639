#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "flow/ftle.h"
#include "flow/pathlines.h"

// The files of the pathline, streakline and FTLE exports, written to an open stream (the caller
// puts it in place when complete). Each returns false when a write failed.

// Legacy VTK (ASCII, DATASET POLYDATA): one polyline cell per pathline in the given order (a
// pathline of one point is a polyline of one point), the points in world units (z = 0), the
// point array `time` (double, time units) and the cell arrays `seed` (the line's index, from 0)
// and `end` (why it ended: 0 reached the end time, 1 left the domain, 2 met no data, 3 step
// limit). `title` becomes the header's second line (one line, at most 255 characters).
bool writePathlinesVtk(const std::vector<Pathline>& lines, const std::string& title, std::FILE* out);

// Legacy VTK as above, one polyline per streakline: its particles in release order, with the
// point arrays `releaseTime` (double) and `end` (int, as above) and the cell array `seed`.
bool writeStreaklinesVtk(const std::vector<Streakline>& lines, const std::string& title, std::FILE* out);

// VTK XML structured grid (.vts, raw little-endian appended data): the lattice's points with
// extent 0..ni-1 x 0..nj-1 x 0..0 (i fastest) at z = 0 and the point array `ftle` (Float32, NaN
// where the lattice point has no data).
bool writeFtleVts(const FtleLattice& lattice, const std::vector<float>& ftle, std::FILE* out);
