/*
 * Keeps one position buffer and one index buffer for drawing particles' latest moves, and refills
 * each only when its own input changes: the positions with the version, the indices with the
 * placed flags or the trail length. The caller's buffer bindings are put back before returning.
 */
#include "gpu/particle_buffers.h"

#include <GL/glew.h>

namespace {

ParticleBuffers buffers;
int uploadedVersion = -1;
std::vector<std::uint8_t> segmentPlaced;
int segmentTrail = -1;

} // namespace

const ParticleBuffers& particleBuffers(int version, int count, int trail, const std::vector<float>& trails,
                                       const std::vector<std::uint8_t>& placed) {
  if (buffers.positions == 0) {
    glGenBuffers(1, &buffers.positions);
    glGenBuffers(1, &buffers.segments);
  }
  GLint arrayBinding = 0, elementBinding = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);
  if (version != uploadedVersion) {
    glBindBuffer(GL_ARRAY_BUFFER, buffers.positions);
    // The whole trails go up, not just the last two positions, since the indices below count
    // through complete trails.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(trails.size() * sizeof(float)), trails.data(),
                 GL_STREAM_DRAW);
    uploadedVersion = version;
  }
  if (placed != segmentPlaced || trail != segmentTrail) {
    std::vector<GLuint> indices;
    indices.reserve(placed.size() * 2);
    const GLuint length = static_cast<GLuint>(trail);
    for (GLuint k = 0; k < static_cast<GLuint>(placed.size()) && k < static_cast<GLuint>(count); ++k) {
      // A move needs two positions; with a shorter trail the unsigned length - 2 would wrap
      // around.
      if (placed[k] == 0 || length < 2)
        continue;
      // The trails lie one after another, oldest position first. With a trail of 5, particle 2
      // owns positions 10 to 14, and its newest move joins 13 and 14.
      indices.push_back(k * length + length - 2);
      indices.push_back(k * length + length - 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.segments);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    buffers.segmentIndices = static_cast<int>(indices.size());
    // Copied so that the next call can compare contents; the caller may change its own vector in
    // between.
    segmentPlaced = placed;
    segmentTrail = trail;
  }
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBinding));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBinding));
  return buffers;
}
