#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// Size of the ASCII header block at the start of a grid file.
constexpr int kGridHeaderSize = 40;

// The numbers of a grid header block: "SN4DB sizeI sizeJ sizeK channels steps value".
struct GridHeader {
  int sizeI = 0;        // vertices along the fastest-running index of the file
  int sizeJ = 0;        // vertices along the other index
  int sizeK = 0;        // must be 1
  int channelCount = 0; // scalar channels per vertex in the time-step files
  int stepCount = 0;    // time steps the dataset announces
  float value = 0.0f;   // not used
};

// Parses a header block of kGridHeaderSize bytes (the text ends at the first NUL or at the end
// of the block). Returns how many of the six numbers were read in order, as sscanf would:
// 0 when the block does not start with "SN4DB". A number outside the int range ends the parse.
int parseGridHeader(const char* block, GridHeader& header);

// One structured, possibly curvilinear grid: sizeI x sizeJ vertices of three floats each, in
// file order. The search state at the end belongs to nearestVertex (nearest_vertex.cpp).
struct Grid {
  int sizeI = 0;                     // first size of the header (range of i)
  int sizeJ = 0;                     // second size of the header (range of j)
  float minCorner[3] = {0, 0, 0};    // first vertex of the file
  float maxCorner[3] = {0, 0, 0};    // last vertex of the file
  float extent[3] = {0, 0, 0};       // maxCorner - minCorner
  std::unique_ptr<float[]> vertices; // sizeI * sizeJ vertices, x y z each, in file order
  bool flipped = false;              // the file stores j fastest
  int cursorI = 0;                   // nearestVertex: cursor pair
  int cursorJ = 0;
  float bestDistance = 0.0f;       // nearestVertex: squared distance of the best candidate
  int bestNeighbour = 0;           // nearestVertex: neighbour number chosen in this step
  int cursorIndex = 0;             // nearestVertex: vertex index of the last result
  int previousIndex = -1;          // nearestVertex: index before the last move
  float neighbourDistance[9] = {}; // nearestVertex: squared distances of the current step

  // Reads the vertices that follow the 40-byte header block from an open file positioned just
  // after the header; `fileName` only names the file in messages. Writes the dimension, flip and
  // boundary trace to standard output. Returns false, with its reason on the error stream, on a
  // bad header, bad sizes or short data. The sizes are checked against the file's length before
  // anything is allocated; a failed check leaves the grid as it was. Throws std::bad_alloc when
  // the memory for vertices the file does hold cannot be had.
  bool readGrid(const char* header, std::FILE* file, const char* fileName = "the grid file");

  // Vertices along x and along y. sizeI always counts the vertices of the file's fastest-running
  // index, which runs along x unless the grid is flipped.
  int dimX() const { return flipped ? sizeJ : sizeI; }
  int dimY() const { return flipped ? sizeI : sizeJ; }
  int vertexCount() const { return sizeI * sizeJ; }
  bool hasVertices() const { return vertices != nullptr && sizeI > 0 && sizeJ > 0; }

  // Vertex index of the pair (i, j), i counted along x (0 .. dimX() - 1) and j along y
  // (0 .. dimY() - 1), after clamping both into range: out-of-range pairs address the nearest
  // border vertex. Unflipped: j * sizeI + i. Flipped: i * sizeI + j (for square grids the same
  // as i * sizeJ + j). 0 for a grid without vertices.
  int vertexIndex(int i, int j) const;

  // Coordinates of vertex `index`.
  const float* vertex(int index) const { return &vertices[3 * static_cast<std::int64_t>(index)]; }

  // Index of the vertex nearest to (x, y, z) by the incremental walk; moves the search cursor.
  // Callers check hasVertices() first; a grid without vertices gives -1.
  int nearestVertex(float x, float y, float z);
};
