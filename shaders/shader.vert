// Tarnix display: vertex stage of the background (render_phases 0 and 2) and the arrow sprites
// (1 and 3; see shader.frag, also for ONE_PHASE).
#version 120

uniform int render_phase;

// Phase 1: one vertex per arrow, its direction (x, y, any length) and its sprite size in pixels.
attribute vec3 arrow;

varying vec2 arrow_direction;

#ifdef ONE_PHASE
#define PHASE ONE_PHASE
#else
#define PHASE render_phase
#endif

void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_MultiTexCoord0; // background coordinates of the quad corners
  gl_FrontColor = gl_Color;
  float len = length(arrow.xy);
  // A zero (or undefined) direction shows the glyph unturned.
  arrow_direction = (len > 1e-6) ? arrow.xy / len : vec2(1.0, 0.0);
  // Vertex-program point size is on while the arrows are drawn: phase 1 takes each arrow's size,
  // phase 3 the size the plot set before the arrow.
  gl_PointSize = (PHASE == 1) ? arrow.z : ((PHASE == 3) ? gl_Point.size : 1.0);
}
