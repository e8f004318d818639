#include "gpu/shader_setup.h"

#include <GL/glew.h>
#include <unistd.h>

#include "base/bounded_format.h"
#include "colormap/shader_source.h"
#include "gpu/shader_program.h"
#include "state/framework.h"

void setUpShaders() {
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
  glUseProgramObjectARB(framework.shaderProgram->program);
  // Every sampler gets its unit now, not only when its texture is first built: samplers of
  // different types left on the same unit (all start at 0) make every draw call fail.
  framework.shaderProgram->setSampler("background", 0);
  framework.shaderProgram->setSampler("tex", 1);
  framework.shaderProgram->setSampler("rgb_texture", 2);
  framework.shaderProgram->setSampler("rgb2_texture", 3);
}
