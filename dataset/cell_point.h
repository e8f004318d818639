#pragma once

struct Grid;

// Values between the vertices: where a position lies in the grid's cells, and the bilinear
// interpolation of vertex values there. A cell is the quadrilateral of vertex pairs (i, j),
// (i + 1, j), (i + 1, j + 1), (i, j + 1), i counted along x and j along y (Grid::vertexIndex).

// A position inside a cell: the cell's first vertex pair and the bilinear coordinates, u from
// column i to i + 1 and v from row j to j + 1, both 0..1.
struct CellPoint {
  int i = 0;
  int j = 0;
  float u = 0.0f;
  float v = 0.0f;
};

// The cell that holds (x, y), searched among the four cells around vertex pair (ci, cj) (the
// nearest vertex, as a walk leaves it) and then the twelve around those. A position on a shared
// edge belongs to either cell (both give the same value there). False when none of them holds it:
// the position lies outside the grid, or the grid has a single row or column and no cells.
bool locateInCell(const Grid& grid, int ci, int cj, float x, float y, CellPoint& point);

// The bilinear interpolation at `point` of `values` (one per vertex, in the grid's vertex order).
// A corner whose value is not a number has no data and no weight: the others are averaged by
// their weights while they hold at least half of the weight, so the edge of a region without
// data runs halfway between the vertices with and without; further in, the result is NaN.
float interpolateInCell(const Grid& grid, const float* values, const CellPoint& point);
