/*
 * Builds a GLSL program from two source files through the ARB shader calls. Construction
 * initialises GLEW, so a GL context must already be current; compile() then reads the files,
 * inserts the definitions, compiles both shaders and hands over to link(). The usable flag carries
 * the outcome between the steps: it is set by the support check, makes compile() do nothing when
 * false, and is cleared when a shader fails to compile.
 */
#include <GL/glew.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "colormap/shader_source.h"
#include "gpu/shader_program.h"

namespace {

void printInfoLog(const char* label, GLhandleARB object, GLint length) {
  if (length == 0)
    return;
  // The extra zeroed character keeps the text terminated even if the GL writes nothing.
  std::vector<GLcharARB> log(static_cast<std::size_t>(length) + 1, '\0');
  GLsizei written = 0;
  glGetInfoLogARB(object, length, &written, log.data());
  std::cout << label << log.data() << std::endl;
}

} // namespace

ShaderProgram::ShaderProgram(const std::string& vertexPath, const std::string& fragmentPath)
    : vertexPath(vertexPath), fragmentPath(fragmentPath) {
  checkGlslSupport();
}

void ShaderProgram::checkGlslSupport() {
  GLenum status = glewInit();
  if (status != GLEW_OK) {
    std::cout << "GLEW Error: " << reinterpret_cast<const char*>(glewGetErrorString(status)) << std::endl;
    usable = false;
    return;
  }
  // The extension flags mean something only after glewInit has succeeded, hence the early return
  // above.
  if (GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader) {
    std::cout << "Ready for GLSL" << std::endl;
    usable = true;
  } else {
    std::cout << "No GLSL support" << std::endl;
    usable = false;
  }
}

void ShaderProgram::compile() {
  if (!usable)
    return;
  vertexShader = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
  fragmentShader = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
  std::unique_ptr<char[]> vertexText = readTextFile(vertexPath.c_str());
  std::unique_ptr<char[]> fragmentText = readTextFile(fragmentPath.c_str());
  // A missing or empty file gives an empty source, which fails to compile and is reported below.
  std::string vertexString = vertexText ? vertexText.get() : "";
  std::string fragmentString = fragmentText ? fragmentText.get() : "";
  if (!definitions.empty()) {
    // Right after the #version line, which must come before anything but comments.
    for (std::string* source : {&vertexString, &fragmentString}) {
      // For a source starting "#version 120\n" the line ends at index 12, so the definitions go in
      // at 13. A source without a #version line gets them at its very start.
      const std::size_t version = source->find("#version");
      const std::size_t lineEnd = version == std::string::npos ? std::string::npos : source->find('\n', version);
      if (lineEnd != std::string::npos)
        source->insert(lineEnd + 1, definitions);
      else
        source->insert(0, definitions);
    }
  }
  // Taken only after the insertions, which may move the strings' memory. The null lengths below
  // make the GL read up to the terminating zero.
  const GLcharARB* vertexSource = vertexString.c_str();
  const GLcharARB* fragmentSource = fragmentString.c_str();
  glShaderSourceARB(vertexShader, 1, &vertexSource, nullptr);
  glShaderSourceARB(fragmentShader, 1, &fragmentSource, nullptr);
  glCompileShaderARB(vertexShader);
  glCompileShaderARB(fragmentShader);
  link();
}

// Compiling returns no result itself, so the status of both shaders is asked here. If either
// failed, no program object is made and program keeps its value, 0 after a first attempt.
void ShaderProgram::link() {
  GLint vertexCompiled = 0;
  GLint fragmentCompiled = 0;
  glGetObjectParameterivARB(vertexShader, GL_OBJECT_COMPILE_STATUS_ARB, &vertexCompiled);
  glGetObjectParameterivARB(fragmentShader, GL_OBJECT_COMPILE_STATUS_ARB, &fragmentCompiled);
  if (vertexCompiled == 1 && fragmentCompiled == 1) {
    program = glCreateProgramObjectARB();
    glAttachObjectARB(program, fragmentShader);
    glAttachObjectARB(program, vertexShader);
    glLinkProgramARB(program);
    return;
  }
  GLint vertexLogLength = 0;
  GLint fragmentLogLength = 0;
  glGetObjectParameterivARB(vertexShader, GL_OBJECT_INFO_LOG_LENGTH_ARB, &vertexLogLength);
  glGetObjectParameterivARB(fragmentShader, GL_OBJECT_INFO_LOG_LENGTH_ARB, &fragmentLogLength);
  std::cout << "Shader konnte nicht kompiliert werden!" << std::endl;
  printInfoLog("Vertex Shader: ", vertexShader, vertexLogLength);
  printInfoLog("Fragment Shader: ", fragmentShader, fragmentLogLength);
  usable = false;
}

void ShaderProgram::setSampler(const char* name, int unit) {
  // Uniforms are set on the program in use, so this one must be current first. It stays in use
  // afterwards; a caller that needs the earlier program has to restore it.
  if (glGetHandleARB(GL_PROGRAM_OBJECT_ARB) != program)
    glUseProgramObjectARB(program);
  // The value is the plain unit number, such as 2, not GL_TEXTURE2. A name the linked program does
  // not use gives location -1, which the GL silently ignores.
  glUniform1iARB(glGetUniformLocationARB(program, name), unit);
}
