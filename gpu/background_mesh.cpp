#include "gpu/background_mesh.h"

#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "dataset/grid.h"

namespace {

// The buffers of one grid; a batch per stride, each with the vertices it uses only (a GL may
// process every vertex between the lowest and the highest index a draw names).
struct MeshBuffers {
  const float* vertices = nullptr; // the grid the buffers belong to
  int sizeI = 0;
  int sizeJ = 0;
  float cx = 0.0f;
  float cy = 0.0f;
  std::map<std::pair<int, int>, MeshBatch> batches; // by stride along x and along y
};

MeshBuffers mesh;

bool sameGrid(const Grid& grid, float cx, float cy) {
  return mesh.vertices == grid.vertices.get() && mesh.sizeI == grid.sizeI && mesh.sizeJ == grid.sizeJ &&
         mesh.cx == cx && mesh.cy == cy;
}

// Grid lines 0, stride, 2 stride, ... and the last one.
std::vector<int> lines(int count, int stride) {
  std::vector<int> result;
  for (int k = 0; k < count - 1; k += stride)
    result.push_back(k);
  result.push_back(count - 1);
  return result;
}

bool buildBatch(const Grid& grid, float cx, float cy, MeshStride stride, MeshBatch& batch) {
  const int n1 = grid.dimX();
  const int n2 = grid.dimY();
  const std::vector<int> columns = lines(n1, stride.x);
  const std::vector<int> rows = lines(n2, stride.y);
  // Vertex (p, q) of the batch is grid vertex (columns[p], rows[q]), at p * rows + q.
  std::vector<float> vertices;
  vertices.reserve(columns.size() * rows.size() * 4);
  for (int a : columns) {
    for (int b : rows) {
      const float* p = grid.vertex(grid.vertexIndex(a, b));
      // Differences in double, so a domain far from the origin keeps its detail.
      vertices.push_back(static_cast<float>(static_cast<double>(p[0]) - cx));
      vertices.push_back(static_cast<float>(static_cast<double>(p[1]) - cy));
      // Texel a * n2 + b holds vertex (a, b): rows along a, texels of a row along b.
      vertices.push_back((static_cast<float>(b) + 0.5f) / static_cast<float>(n2));
      vertices.push_back((static_cast<float>(a) + 0.5f) / static_cast<float>(n1));
    }
  }
  const auto index = [&](std::size_t p, std::size_t q) { return static_cast<std::uint32_t>(p * rows.size() + q); };
  std::vector<std::uint32_t> indices;
  indices.reserve((columns.size() - 1) * (rows.size() - 1) * 6);
  for (std::size_t p = 0; p + 1 < columns.size(); ++p) {
    for (std::size_t q = 0; q + 1 < rows.size(); ++q) {
      const std::uint32_t a = index(p, q), b = index(p + 1, q), c = index(p + 1, q + 1), d = index(p, q + 1);
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  }
  glGenBuffers(1, &batch.vertexBuffer);
  glGenBuffers(1, &batch.indexBuffer);
  if (batch.vertexBuffer == 0 || batch.indexBuffer == 0)
    return false;
  glBindBuffer(GL_ARRAY_BUFFER, batch.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  batch.indexCount = static_cast<int>(indices.size());
  return true;
}

} // namespace

bool backgroundMeshBatch(const Grid& grid, float cx, float cy, MeshStride stride, MeshBatch& batch) {
  if (!grid.hasVertices() || grid.dimX() < 2 || grid.dimY() < 2)
    return false;
  if (!sameGrid(grid, cx, cy)) {
    releaseBackgroundMesh();
    mesh.vertices = grid.vertices.get();
    mesh.sizeI = grid.sizeI;
    mesh.sizeJ = grid.sizeJ;
    mesh.cx = cx;
    mesh.cy = cy;
  }
  stride.x = stride.x < 1 ? 1 : stride.x;
  stride.y = stride.y < 1 ? 1 : stride.y;
  const std::pair<int, int> key{stride.x, stride.y};
  auto found = mesh.batches.find(key);
  if (found == mesh.batches.end()) {
    MeshBatch built;
    if (!buildBatch(grid, cx, cy, stride, built)) {
      glDeleteBuffers(1, &built.vertexBuffer);
      glDeleteBuffers(1, &built.indexBuffer);
      return false;
    }
    found = mesh.batches.emplace(key, built).first;
  }
  batch = found->second;
  return true;
}

void releaseBackgroundMesh() {
  for (auto& entry : mesh.batches) {
    glDeleteBuffers(1, &entry.second.vertexBuffer);
    glDeleteBuffers(1, &entry.second.indexBuffer);
  }
  mesh = MeshBuffers{};
}
