#pragma once

// Reads the working directory, builds framework.shaderProgram from the two sources and, when it
// is usable, puts its program in use (gpu/shader_setup.cpp). Needs a current GL context.
void setUpShaders();
