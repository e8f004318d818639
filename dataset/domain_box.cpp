/*
 * Derives a grid's box from three corner vertices, without scanning the others.
 */
#include "dataset/domain_box.h"

#include "dataset/grid.h"

DomainBox domainBox(const Grid& grid) {
  DomainBox box;
  if (!grid.hasVertices())
    return box;
  const float* origin = grid.vertex(grid.vertexIndex(0, 0));
  // vertexIndex counts i along x, so this holds for flipped grids too.
  const float* lastInRow = grid.vertex(grid.vertexIndex(grid.dimX() - 1, 0));
  const float* lastInColumn = grid.vertex(grid.vertexIndex(0, grid.dimY() - 1));
  box.xmin = origin[0];
  box.ymin = origin[1];
  box.xmax = lastInRow[0];
  box.ymax = lastInColumn[1];
  return box;
}
