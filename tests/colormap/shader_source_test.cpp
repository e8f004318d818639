// Reading the shader sources and forming their paths (no GL).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "colormap/shader_source.h"
#include "tests/support/fixture.h"

namespace {

// Writes small files into a temporary directory and reads them back through readTextFile, then has
// formatShaderPaths build its three paths from a working directory. An empty, missing or
// unreadable source gives null in each case. A path that does not fit its 255-character buffer is
// refused, not cut short.
TEST(ReadTextFileTest, WholeFileWithTheTerminatorRightAfterTheBytesRead) {
  TempDir dir;
  const std::string crlf = "void main()\r\n{\r\n}\r\n";
  std::ofstream(dir.file("crlf.vert"), std::ios::binary) << crlf;
  std::unique_ptr<char[]> text = readTextFile(dir.file("crlf.vert").c_str());
  ASSERT_NE(text, nullptr);
  // strlen stops at the first null, so a terminator set too early or too late would miss the 19
  // bytes written.
  EXPECT_EQ(std::strlen(text.get()), crlf.size());
  EXPECT_EQ(std::string(text.get()), crlf);

  std::ofstream(dir.file("empty.frag")) << "";
  EXPECT_EQ(readTextFile(dir.file("empty.frag").c_str()), nullptr);
  EXPECT_EQ(readTextFile(dir.file("missing.frag").c_str()), nullptr);
  EXPECT_EQ(readTextFile(dir.path().c_str()), nullptr) << "a directory is no source";
}

TEST(FormatShaderPathsTest, ShadersBelowTheWorkingDirectoryAndTooLongIsRefused) {
  char directory[255], vertex[255], fragment[255];
  ASSERT_TRUE(formatShaderPaths("/run", directory, vertex, fragment));
  EXPECT_STREQ(directory, "/run/shaders");
  EXPECT_STREQ(vertex, "/run/shaders/shader.vert");
  EXPECT_STREQ(fragment, "/run/shaders/shader.frag");

  // The suffix has 20 characters, leaving 234 for the directory: 254 in all, and the terminator
  // fills the buffer.
  const std::string fits(254 - std::strlen("/shaders/shader.vert"), 'a');
  EXPECT_TRUE(formatShaderPaths(fits.c_str(), directory, vertex, fragment));
  const std::string tooLong = fits + "a";
  EXPECT_FALSE(formatShaderPaths(tooLong.c_str(), directory, vertex, fragment));
}

} // namespace
