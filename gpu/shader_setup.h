#pragma once

struct ShaderProgram;

// Reads the working directory, builds framework.shaderProgram from the two sources and, when it
// is usable, puts its program in use (gpu/shader_setup.cpp). Needs a current GL context.
void setUpShaders();

// The display's program built for one render phase alone (0 the background, 1 the arrows): the
// same sources with ONE_PHASE defined, so the fragment stage runs only that phase's code (the
// GL may run both sides of a branch on a uniform for every fragment). Built by setUpShaders with
// the samplers on their units; framework.shaderProgram where that build failed or GLSL is not
// usable, nullptr before setUpShaders.
ShaderProgram* phaseProgram(int phase);
