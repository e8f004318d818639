#pragma once

struct Grid;

// The domain box of a grid, in world units: spanned by grid vertex (0, 0), the last vertex of the
// first row and the last vertex of the first column. For a curvilinear grid this is not the hull
// of all vertices. The extents are signed: a grid whose coordinates decrease has xmax < xmin.
// The camera, the arrow plot, the streamline seeds and the evenly spaced placement all use it.
struct DomainBox {
  float xmin = 0.0f;
  float xmax = 0.0f;
  float ymin = 0.0f;
  float ymax = 0.0f;

  float width() const { return xmax - xmin; }
  float height() const { return ymax - ymin; }
  float centerX() const { return xmin + 0.5f * (xmax - xmin); }
  float centerY() const { return ymin + 0.5f * (ymax - ymin); }
  // Inside or on the border; false for a NaN coordinate.
  bool containsClosed(float x, float y) const { return xmin <= x && x <= xmax && ymin <= y && y <= ymax; }
  // Strictly inside; false for a NaN coordinate.
  bool containsOpen(float x, float y) const { return xmin < x && x < xmax && ymin < y && y < ymax; }
};

// The domain box of a grid; all zero for a grid without vertices.
DomainBox domainBox(const Grid& grid);
