// Seed files: what is read, and every refusal as one line naming the file and the line.

#include <gtest/gtest.h>

#include <fstream>

#include "flow/seed_file.h"
#include "tests/support/fixture.h"

namespace {

// Writes small text files into a temporary folder and reads them back through readSeedFile, which
// returns success, fills the seeds and, on refusal, an error text. One test covers the accepted
// spellings, the other a table of refused contents followed by paths that cannot be read as files.
TEST(SeedFileTest, SeedsAreReadInOrderWithCommentsAndBlankLines) {
  TempDir dir;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read.
  std::ofstream(dir.file("seeds.txt")) << "# rake across the channel\n"
                                          "1 2\n"
                                          "\n"
                                          "  -3.5e1\t4.25   # a comment after a seed\n"
                                          "5, 6, 0\n"
                                          "7 8\r\n"
                                          "9 10"; // no line end after the last
  std::vector<Seed> seeds;
  std::string error;
  ASSERT_TRUE(readSeedFile(dir.file("seeds.txt"), seeds, error)) << error;
  // The third number of "5, 6, 0" is accepted but does not reach the seed. The values are exact in
  // binary, so the checks below can compare with ==.
  const std::vector<std::pair<double, double>> expected = {{1, 2}, {-35, 4.25}, {5, 6}, {7, 8}, {9, 10}};
  ASSERT_EQ(seeds.size(), expected.size());
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    EXPECT_EQ(seeds[k].x, expected[k].first);
    EXPECT_EQ(seeds[k].y, expected[k].second);
  }
}

TEST(SeedFileTest, AFileWithoutUsableSeedsIsRefusedWithItsLine) {
  const struct {
    const char* name;
    // A std::string and not a char pointer, since the binary case has 4 characters of text and
    // then 3 NUL bytes, which a C string would cut off.
    std::string text;
    const char* message; // the part of the one line that says why
  } cases[] = {
      {"empty", "", "holds no seed"},
      {"comments only", "# x y\n\n   # nothing\n", "holds no seed"},
      {"one number", "1 2\n3\n", "line 2: one number"},
      {"words", "1 2\nx y\n", "line 2: 'x y' is not a seed"},
      {"a number glued to text", "1 2abc\n", "line 1: '1 2abc' is not a seed"},
      {"four numbers", "1 2 3 4\n", "line 1: more than three numbers"},
      {"infinite", "1 inf\n", "line 1: a coordinate is not a finite number"},
      {"NaN", "nan 2\n", "line 1: a coordinate is not a finite number"},
      {"too large", "1 1e999\n", "line 1: a coordinate is not a finite number"},
      {"binary", std::string("1 2\n\0\0\0", 7), "line 2: holds a NUL byte"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("seeds.txt");
    // Opening truncates the file of the previous case, and binary mode writes the bytes unchanged.
    std::ofstream(path, std::ios::binary) << c.text;
    std::vector<Seed> seeds;
    std::string error;
    EXPECT_FALSE(readSeedFile(path, seeds, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    // Holds also where a good line comes before the bad one, as in "1 2" then "3": a refused file
    // leaves no partial list.
    EXPECT_TRUE(seeds.empty());
  }
  std::vector<Seed> seeds;
  std::string error;
  // The last two refusals concern the path and not the content: nothing exists there, or it is a
  // folder.
  EXPECT_FALSE(readSeedFile(dir.file("missing.txt"), seeds, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_FALSE(readSeedFile(dir.path(), seeds, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

} // namespace
