#include "gpu/shader_setup.h"

#include <GL/glew.h>
#include <unistd.h>

#include <string>

#include "base/bounded_format.h"
#include "colormap/shader_source.h"
#include "gpu/shader_program.h"
#include "state/framework.h"

namespace {

ShaderProgram* phasePrograms[2] = {nullptr, nullptr};

void setSamplers(ShaderProgram& program) {
  // Every sampler gets its unit now, not only when its texture is first built: samplers of
  // different types left on the same unit (all start at 0) make every draw call fail.
  program.setSampler("background", 0);
  program.setSampler("tex", 1);
  program.setSampler("rgb_texture", 2);
  program.setSampler("rgb2_texture", 3);
  program.setSampler("transfer_texture", 4);
}

} // namespace

ShaderProgram* phaseProgram(int phase) {
  ShaderProgram* program = (phase == 0 || phase == 1) ? phasePrograms[phase] : nullptr;
  return (program != nullptr && program->usable) ? program : framework.shaderProgram;
}

void setUpShaders() {
  for (ShaderProgram*& program : phasePrograms) {
    if (program != nullptr && program->program != 0)
      glDeleteObjectARB(program->program);
    delete program;
    program = nullptr;
  }
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr || !boundedFormat(framework.workingDirectory, "%s", cwd)) {
    // Too long for the fixed buffer: "." names the same directory.
    boundedFormat(framework.workingDirectory, "%s", ".");
  }
  char vertexPath[kPathBufferSize] = {};
  char fragmentPath[kPathBufferSize] = {};
  if (!formatShaderPaths(framework.workingDirectory, framework.shaderDirectory, vertexPath, fragmentPath)) {
    boundedFormat(framework.workingDirectory, "%s", ".");
    formatShaderPaths(framework.workingDirectory, framework.shaderDirectory, vertexPath, fragmentPath);
  }
  framework.shaderProgram = new ShaderProgram(vertexPath, fragmentPath);
  framework.shaderProgram->compile();
  if (!framework.shaderProgram->usable)
    return;
  for (int phase = 0; phase < 2; ++phase) {
    // A copy keeps the paths and the support check; the compile makes its own objects.
    auto* program = new ShaderProgram(*framework.shaderProgram);
    program->program = 0;
    program->definitions = "#define ONE_PHASE " + std::to_string(phase) + "\n";
    program->compile();
    GLint linked = 0;
    if (program->usable && program->program != 0)
      glGetObjectParameterivARB(program->program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    program->usable = linked == 1;
    if (program->usable)
      setSamplers(*program);
    phasePrograms[phase] = program;
  }
  glUseProgramObjectARB(framework.shaderProgram->program);
  setSamplers(*framework.shaderProgram);
}
