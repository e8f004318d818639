#pragma once

#include "colormap/background.h"

struct Grid;

// The grid's cells as GL geometry for the mesh background (framework.backgroundMesh): vertex
// buffers with the grid vertices at their positions around the domain centre, in data units, each
// with the texture coordinates of the centre of its own texel in the one-texel-per-vertex
// background images; and index buffers of the cells as triangles, two per cell. Texture filtering then
// interpolates the vertex values inside each cell, and the curvilinear grid is drawn as it is.
// Built on the display's thread at the first frame that draws it; kept until the next load.

// A batch to draw: the cells of every stride.x-th grid line along x and every stride.y-th along y
// (colormap/background.h, meshLineStride), the last lines always among them.
struct MeshBatch {
  unsigned int vertexBuffer = 0; // x, y, s, t floats per vertex of the batch's grid lines
  unsigned int indexBuffer = 0;  // triangles, unsigned 32-bit indices
  int indexCount = 0;
};

// The buffers of `grid` around the domain centre (cx, cy) for `stride`; builds what is missing.
// False for a grid without cells or when the GL gives no buffer (nothing is drawn then).
bool backgroundMeshBatch(const Grid& grid, float cx, float cy, MeshStride stride, MeshBatch& batch);

// Releases every buffer (a load calls it: the next frame builds the new grid's).
void releaseBackgroundMesh();
