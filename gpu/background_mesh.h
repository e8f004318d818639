#pragma once

struct Grid;

// The grid's cells as GL geometry for the mesh background (framework.backgroundMesh): a vertex
// buffer with every grid vertex at its position around the domain centre, in data units, with the
// texture coordinates of the centre of its own texel in the one-texel-per-vertex background
// images; and index buffers of the cells as triangles, two per cell. Texture filtering then
// interpolates the vertex values inside each cell, and the curvilinear grid is drawn as it is.
// Built on the display's thread at the first frame that draws it; kept until the next load.

// A batch to draw: the cells of every `stride`-th grid line (colormap/background.h,
// meshLineStride), the last line always among them.
struct MeshBatch {
  unsigned int vertexBuffer = 0; // x, y, s, t floats per grid vertex, in vertex order
  unsigned int indexBuffer = 0;  // triangles, unsigned 32-bit indices
  int indexCount = 0;
};

// The buffers of `grid` around the domain centre (cx, cy) for `stride`; builds what is missing.
// False for a grid without cells or when the GL gives no buffer (nothing is drawn then).
bool backgroundMeshBatch(const Grid& grid, float cx, float cy, int stride, MeshBatch& batch);

// Releases every buffer (a load calls it: the next frame builds the new grid's).
void releaseBackgroundMesh();
