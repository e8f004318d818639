// The program's shader sources against the uniform contract, and what a failed build prints and
// leaves: the display still draws its background, without shaders.

#include <fstream>

#include "gpu/shader_setup.h"
#include "tests/support/display_fixture.h"

namespace {

using ShaderProgramGlTest = DisplayFixture;

TEST_F(ShaderProgramGlTest, TheProgramsSourcesBuildAndDeclareEveryUniformOfTheContract) {
  // The build reports on standard output, so the text is captured and passed to the checks below,
  // where a failure shows the log.
  testing::internal::CaptureStdout();
  setUpShaders();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Ready for GLSL"), std::string::npos) << out;
  ShaderProgram* built = framework.shaderProgram;
  // Fatal checks, because every later query needs a linked program to ask about.
  ASSERT_TRUE(built->usable) << out;
  ASSERT_NE(built->program, 0u);
  EXPECT_EQ(built->vertexPath, std::string(framework.workingDirectory) + "/shaders/shader.vert");
  EXPECT_EQ(built->fragmentPath, std::string(framework.workingDirectory) + "/shaders/shader.frag");
  GLint linked = 0;
  glGetObjectParameterivARB(built->program, GL_OBJECT_LINK_STATUS_ARB, &linked);
  EXPECT_EQ(linked, 1);
  for (const char* name : {"background", "tex", "rgb_texture", "rgb2_texture", "render_phase", "x", "y"}) {
    // GL gives -1 for a name the linker dropped as unused too, so declaring a uniform is not
    // enough: the shaders must really use it.
    EXPECT_NE(glGetUniformLocationARB(built->program, name), -1) << "uniform " << name;
  }
  // Each sampler sits on its own unit as soon as the program is built.
  const std::pair<const char*, int> units[] = {{"background", 0}, {"tex", 1}, {"rgb_texture", 2}, {"rgb2_texture", 3}};
  for (const auto& [name, unit] : units) {
    GLint value = -1;
    glGetUniformivARB(built->program, glGetUniformLocationARB(built->program, name), &value);
    EXPECT_EQ(value, unit) << name;
  }
  EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), built->program) << "left in use";
  glUseProgramObjectARB(0);
}

TEST_F(ShaderProgramGlTest, ABrokenVertexShaderPrintsItsLogAndTheBackgroundStillDraws) {
  load("ramp", rampLayout());
  TempDir broken;
  copyShaders(broken.path());
  // The name `nonsense` is undeclared, so compiling fails, while the copied fragment shader stays
  // intact. The temporary stream closes at the end of the statement, so the text is on disk before
  // the build reads it.
  std::ofstream(broken.file("shaders/shader.vert")) << "#version 120\nvoid main() { gl_Position = nonsense; }\n";
  {
    ScopedWorkingDirectory cwd(broken.path());
    testing::internal::CaptureStdout();
    setUpShaders();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Shader konnte nicht kompiliert werden!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Vertex Shader: "), std::string::npos) << out;
    // Position 0, not merely found: the output has to begin with this message, ahead of the
    // compile error.
    EXPECT_EQ(out.find("Ready for GLSL"), 0u) << "GLSL itself is there";
  }
  EXPECT_FALSE(framework.shaderProgram->usable);
  EXPECT_EQ(framework.shaderProgram->program, 0u);

  // Fixed-function texturing shows the grey values themselves: dark left, bright right.
  const auto frame = readFrame();
  // Both points share one height and differ in x alone, so the two limits, below 30 and above 225
  // of 255, show the ramp's direction as well as its range.
  EXPECT_LT(at(frame, 0.3f, 2.5f).r, 30);
  EXPECT_GT(at(frame, 9.7f, 2.5f).r, 225);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramGlTest, WithoutAShadersDirectoryTheBuildFailsAndTheDisplayRuns) {
  load("ramp2", rampLayout());
  // With no file to read, the build fails before any source is compiled, yet it has to end in the
  // same message and the same unusable state.
  TempDir empty;
  {
    ScopedWorkingDirectory cwd(empty.path());
    testing::internal::CaptureStdout();
    setUpShaders();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Shader konnte nicht kompiliert werden!"), std::string::npos) << out;
  }
  EXPECT_FALSE(framework.shaderProgram->usable);
  EXPECT_GT(at(readFrame(), 9.7f, 2.5f).r, 225);
}

} // namespace
