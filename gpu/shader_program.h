#pragma once

// gpu/: the display's GL resources: the shader program, the background, transfer-function and
// arrow-glyph textures, what the GL allows.
// May include: compute/, state/, colormap/, streamlines/, flow/, dataset/, movie/, base/.

#include <string>

// The one GLSL program of the display: a vertex and a fragment shader read from
// "shaders/shader.vert" and "shaders/shader.frag" below the working directory.
//
// Uniforms and texture units every shader source must declare and every caller uses:
//   "background"   sampler2D  unit 0  background texture of the time step shown
//   "tex"          sampler2D  unit 1  arrow glyph
//   "rgb_texture"  sampler1D  unit 2  colour transfer function
//   "rgb2_texture" sampler1D  unit 3  alpha transfer function
//   "transfer_texture" sampler1D unit 4  colour times opacity (backgroundTransferTexture)
//   "render_phase" int        0 while the background is drawn, 1 while the arrows are drawn;
//                             2 and 3 the same pictures by the reference paths (render/reference_drawing.h)
//   "no_data_colour" vec3     the background where the scalar has no data (framework.noDataColor)
//   "x", "y"       float      direction of the arrow being drawn by the reference path
// and the vertex attribute "arrow" (vec3): an arrow's direction and sprite size in pixels.
// GL handles are plain unsigned ints so this header stays free of GL includes.
struct ShaderProgram {
  unsigned int vertexShader = 0;   // GL_VERTEX_SHADER_ARB object; 0 until compile()
  unsigned int fragmentShader = 0; // GL_FRAGMENT_SHADER_ARB object; 0 until compile()
  unsigned int program = 0;        // linked program; 0 unless both shaders compiled
  bool usable = false;             // GLSL available and both shaders compiled; test before using program
  std::string vertexPath;          // full path of the vertex shader source
  std::string fragmentPath;        // full path of the fragment shader source
  std::string definitions;         // lines put after the #version line of both sources, e.g.
                                   // "#define ONE_PHASE 0\n"; empty for the program of every phase

  // Keeps the paths and runs checkGlslSupport().
  ShaderProgram(const std::string& vertexPath, const std::string& fragmentPath);

  // Initialises GLEW; usable := both ARB shader extensions are there. Prints "GLEW Error: ...",
  // "Ready for GLSL" or "No GLSL support".
  void checkGlslSupport();
  // Creates, sources (with `definitions`) and compiles both shaders, then link(). Nothing when not
  // usable.
  void compile();
  // Links both shaders when they compiled; otherwise prints their logs and clears usable.
  void link();
  // Sets the sampler uniform `name` to texture unit `unit`, putting program in use first.
  void setSampler(const char* name, int unit);
};
