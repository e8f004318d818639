#include "gpu/background_mesh.h"

#include <GL/glew.h>

#include <cstdint>
#include <map>
#include <vector>

#include "dataset/grid.h"

namespace {

struct MeshBuffers {
  const float* vertices = nullptr; // the grid the buffers belong to
  int sizeI = 0;
  int sizeJ = 0;
  float cx = 0.0f;
  float cy = 0.0f;
  unsigned int vertexBuffer = 0;
  std::map<int, MeshBatch> batches; // by stride
};

MeshBuffers mesh;

bool sameGrid(const Grid& grid, float cx, float cy) {
  return mesh.vertexBuffer != 0 && mesh.vertices == grid.vertices.get() && mesh.sizeI == grid.sizeI &&
         mesh.sizeJ == grid.sizeJ && mesh.cx == cx && mesh.cy == cy;
}

// Grid lines 0, stride, 2 stride, ... and the last one.
std::vector<int> lines(int count, int stride) {
  std::vector<int> result;
  for (int k = 0; k < count - 1; k += stride)
    result.push_back(k);
  result.push_back(count - 1);
  return result;
}

bool buildVertexBuffer(const Grid& grid, float cx, float cy) {
  const int n1 = grid.dimX();
  const int n2 = grid.dimY();
  std::vector<float> data(static_cast<std::size_t>(grid.vertexCount()) * 4);
  for (int a = 0; a < n1; ++a) {
    for (int b = 0; b < n2; ++b) {
      const int k = grid.vertexIndex(a, b);
      const float* p = grid.vertex(k);
      float* out = &data[4 * static_cast<std::size_t>(k)];
      // Differences in double, so a domain far from the origin keeps its detail.
      out[0] = static_cast<float>(static_cast<double>(p[0]) - cx);
      out[1] = static_cast<float>(static_cast<double>(p[1]) - cy);
      // Texel a * n2 + b holds vertex (a, b): rows along a, texels of a row along b.
      out[2] = (static_cast<float>(b) + 0.5f) / static_cast<float>(n2);
      out[3] = (static_cast<float>(a) + 0.5f) / static_cast<float>(n1);
    }
  }
  glGenBuffers(1, &mesh.vertexBuffer);
  if (mesh.vertexBuffer == 0)
    return false;
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  mesh.vertices = grid.vertices.get();
  mesh.sizeI = grid.sizeI;
  mesh.sizeJ = grid.sizeJ;
  mesh.cx = cx;
  mesh.cy = cy;
  return true;
}

bool buildIndexBuffer(const Grid& grid, int stride, MeshBatch& batch) {
  const std::vector<int> columns = lines(grid.dimX(), stride);
  const std::vector<int> rows = lines(grid.dimY(), stride);
  std::vector<std::uint32_t> indices;
  indices.reserve((columns.size() - 1) * (rows.size() - 1) * 6);
  for (std::size_t q = 0; q + 1 < rows.size(); ++q) {
    for (std::size_t p = 0; p + 1 < columns.size(); ++p) {
      const auto corner = [&](std::size_t pp, std::size_t qq) {
        return static_cast<std::uint32_t>(grid.vertexIndex(columns[pp], rows[qq]));
      };
      const std::uint32_t a = corner(p, q), b = corner(p + 1, q), c = corner(p + 1, q + 1), d = corner(p, q + 1);
      indices.insert(indices.end(), {a, b, c, a, c, d});
    }
  }
  glGenBuffers(1, &batch.indexBuffer);
  if (batch.indexBuffer == 0)
    return false;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  batch.vertexBuffer = mesh.vertexBuffer;
  batch.indexCount = static_cast<int>(indices.size());
  return true;
}

} // namespace

bool backgroundMeshBatch(const Grid& grid, float cx, float cy, int stride, MeshBatch& batch) {
  if (!grid.hasVertices() || grid.dimX() < 2 || grid.dimY() < 2)
    return false;
  if (!sameGrid(grid, cx, cy)) {
    releaseBackgroundMesh();
    if (!buildVertexBuffer(grid, cx, cy))
      return false;
  }
  stride = stride < 1 ? 1 : stride;
  auto found = mesh.batches.find(stride);
  if (found == mesh.batches.end()) {
    MeshBatch built;
    if (!buildIndexBuffer(grid, stride, built))
      return false;
    found = mesh.batches.emplace(stride, built).first;
  }
  batch = found->second;
  return true;
}

void releaseBackgroundMesh() {
  for (auto& entry : mesh.batches) {
    if (entry.second.indexBuffer != 0)
      glDeleteBuffers(1, &entry.second.indexBuffer);
  }
  if (mesh.vertexBuffer != 0)
    glDeleteBuffers(1, &mesh.vertexBuffer);
  mesh = MeshBuffers{};
}
