#pragma once

#include <cstddef>
#include <vector>

struct Grid;

// A point's place in the grid: the cell whose corners are the vertices (i, j), (i + 1, j),
// (i, j + 1) and (i + 1, j + 1) (i along x, j along y, as Grid::vertexIndex counts them), and
// the point's local coordinates a (along i) and b (along j) in that cell, each 0..1. Bilinear
// interpolation weighs the corners (1 - a)(1 - b), a(1 - b), (1 - a)b and ab.
struct CellPoint {
  int i = -1;
  int j = -1;
  double a = 0.0;
  double b = 0.0;
};

// Finds the cell that holds a point. The grid's cells together are the domain; a point in no
// cell is outside it.
//
// Axis-aligned rectilinear grids (every vertex of column i at the same x, of row j at the same y,
// each axis strictly monotone) are searched along each axis, from a guess that is exact on evenly
// spaced axes. Any other grid is searched through a lattice of buckets over the vertices' bounding
// box, each listing the cells whose bounding boxes meet it; a cell holds the point when the
// inverse of its bilinear map (Newton's method) gives local coordinates within 0..1. Cells with
// a vertex that is not a finite number hold no point.
//
// Built once per grid; the queries only read it, so any number of threads may share one.
class CellLocator {
public:
  CellLocator() = default;
  explicit CellLocator(const Grid& grid);

  // True when (x, y) lies in a cell (on its border counts), with that cell and the local
  // coordinates in `hit`. `hit` may hold the cell of an earlier query near by on entry, which
  // is tried first. On false `hit` is left as it was.
  bool locate(double x, double y, CellPoint& hit) const {
    // Most queries of a particle fall in the cell of the one before; on a rectilinear grid that
    // is two comparisons per axis.
    if (rectilinear_ && hit.i >= 0 && hit.i < cellsX_ && hit.j >= 0 && hit.j < cellsY_) {
      const double sx = signX_ * x, sy = signY_ * y;
      const std::size_t i = static_cast<std::size_t>(hit.i), j = static_cast<std::size_t>(hit.j);
      if (xs_[i] <= sx && sx <= xs_[i + 1] && ys_[j] <= sy && sy <= ys_[j + 1]) {
        hit.a = (sx - xs_[i]) * inverseX_[i];
        hit.b = (sy - ys_[j]) * inverseY_[j];
        return true;
      }
    }
    return search(x, y, hit);
  }

  bool rectilinear() const { return rectilinear_; }
  int cellsX() const { return cellsX_; }
  int cellsY() const { return cellsY_; }

private:
  // locate() away from the cell it was given.
  bool search(double x, double y, CellPoint& hit) const;
  // Whether (x, y) lies in cell (i, j), with its local coordinates.
  bool inCell(int i, int j, double x, double y, double& a, double& b) const;
  // Rectilinear grids: the interval of `axis` (strictly monotone) holding v, -1 outside.
  static int intervalAlong(const std::vector<double>& axis, double v, int guess);
  const float* corner(int i, int j) const;

  const Grid* grid_ = nullptr;
  int cellsX_ = 0;
  int cellsY_ = 0;
  bool rectilinear_ = false;
  std::vector<double> xs_; // rectilinear: x of each column, times signX_ (so increasing)
  std::vector<double> ys_; // rectilinear: y of each row, times signY_
  double signX_ = 1.0;     // -1 for an axis whose coordinates decrease
  double signY_ = 1.0;
  std::vector<double> inverseX_; // rectilinear: 1 / width of each column of cells
  std::vector<double> inverseY_; // rectilinear: 1 / height of each row of cells

  // Buckets of the other grids: bucketsX_ x bucketsY_ over [left_, right_] x [bottom_, top_];
  // the cells of bucket k are cells_[first_[k] .. first_[k + 1] - 1], each as j * cellsX_ + i.
  int bucketsX_ = 0;
  int bucketsY_ = 0;
  double left_ = 0.0;
  double bottom_ = 0.0;
  double bucketWidth_ = 1.0;
  double bucketHeight_ = 1.0;
  std::vector<int> first_;
  std::vector<int> cells_;
};
