#include "dataset/grid.h"

int Grid::vertexIndex(int i, int j) const {
  if (sizeI <= 0 || sizeJ <= 0)
    return 0;
  // i runs along x and j along y. In an unflipped file x is the fastest-running index (sizeI
  // vertices per row); in a flipped file y is (sizeI vertices per column).
  const int countX = dimX();
  const int countY = dimY();
  if (i < 0)
    i = 0;
  if (i >= countX)
    i = countX - 1;
  if (j < 0)
    j = 0;
  if (j >= countY)
    j = countY - 1;
  return flipped ? i * sizeI + j : j * sizeI + i;
}
