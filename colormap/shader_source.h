#pragma once

#include <memory>

// The sources of the display's GLSL program, "shaders/shader.vert" and "shaders/shader.frag" below
// the working directory: their paths and their text. The program itself is built in gpu/.

// Reads the whole file as text into a NUL-terminated buffer; nothing when the file cannot be
// opened, is not a regular file, is empty or larger than 16 MiB.
std::unique_ptr<char[]> readTextFile(const char* path);

// Forms "<workingDirectory>/shaders" and the two source paths into the fixed buffers; false when
// a path would not fit.
bool formatShaderPaths(const char* workingDirectory, char (&shaderDirectory)[255], char (&vertexPath)[255],
                       char (&fragmentPath)[255]);
