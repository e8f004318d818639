// Tarnix display: vertex stage of the background quad (render_phase 0) and the arrow sprites (1).
#version 120

uniform int render_phase;

void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_MultiTexCoord0;  // background coordinates of the quad corners
  gl_FrontColor = gl_Color;
  // Vertex-program point size is on while the arrows are drawn: keep the size the plot chose.
  gl_PointSize = (render_phase == 1) ? gl_Point.size : 1.0;
}
