#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// One structured, possibly curvilinear grid: sizeI x sizeJ vertices of three floats each, in
// file order. The search state at the end belongs to nearestVertex (nearest_vertex.cpp).
struct Grid {
  int sizeI = 0;                       // first size of the header (range of i)
  int sizeJ = 0;                       // second size of the header (range of j)
  float minCorner[3] = {0, 0, 0};      // first vertex of the file
  float maxCorner[3] = {0, 0, 0};      // last vertex of the file
  float extent[3] = {0, 0, 0};         // maxCorner - minCorner
  std::unique_ptr<float[]> vertices;   // sizeI * sizeJ vertices, x y z each, in file order
  bool flipped = false;                // the file stores j fastest
  int cursorI = 0;                     // nearestVertex: cursor pair
  int cursorJ = 0;
  float bestDistance = 0.0f;           // nearestVertex: squared distance of the best candidate
  int bestNeighbour = 0;               // nearestVertex: neighbour number chosen in this step
  int cursorIndex = 0;                 // nearestVertex: vertex index of the last result
  int previousIndex = -1;              // nearestVertex: index before the last move
  float neighbourDistance[9] = {};     // nearestVertex: squared distances of the current step

  // Reads the vertices that follow the 40-byte header block from an open file positioned just
  // after the header. Returns false, with one line on the error stream, on a bad header, bad
  // sizes or short data; nothing is allocated from a size the file cannot hold.
  bool readGrid(const char* header, std::FILE* file);

  int dimX() const { return flipped ? sizeJ : sizeI; }
  int dimY() const { return flipped ? sizeI : sizeJ; }
  int vertexCount() const { return sizeI * sizeJ; }
  bool hasVertices() const { return vertices != nullptr && sizeI > 0 && sizeJ > 0; }

  // Vertex index of (i, j) after clamping both into range.
  int vertexIndex(int i, int j) const;

  // Coordinates of vertex `index`.
  const float* vertex(int index) const { return &vertices[3 * static_cast<std::int64_t>(index)]; }

  // Index of the vertex nearest to (x, y, z) by the incremental walk; moves the search cursor.
  // Must not be called on a grid without vertices (hasVertices() false).
  int nearestVertex(float x, float y, float z);
};
