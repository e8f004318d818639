// The pathline, streakline and FTLE files, read back: legacy VTK polylines with their arrays in
// the given order, and the structured grid with its raw appended data.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>

#include "flow/flow_export.h"
#include "tests/support/fixture.h"

namespace {

// Runs a writer on a temporary file and returns what it wrote. Binary mode keeps the raw appended
// data as it is, and the file is closed before it is read so that buffered output has arrived.
std::string written(const std::function<bool(std::FILE*)>& write) {
  TempDir dir;
  std::FILE* out = std::fopen(dir.file("out").c_str(), "wb");
  EXPECT_NE(out, nullptr);
  EXPECT_TRUE(write(out));
  std::fclose(out);
  return readWholeFile(dir.file("out"));
}

// The words after `keyword` up to the next line that starts with a letter.
std::vector<std::string> section(const std::string& text, const std::string& keyword) {
  std::vector<std::string> words;
  // Starts at the first match. The keyword has to occur in the text, since substr throws for a
  // position of npos.
  std::istringstream in(text.substr(text.find(keyword)));
  std::string line;
  std::getline(in, line);
  // The cast is needed because isalpha is undefined for negative char values.
  while (std::getline(in, line) && !line.empty() && !std::isalpha(static_cast<unsigned char>(line[0]))) {
    std::istringstream items(line);
    for (std::string w; items >> w;)
      words.push_back(w);
  }
  return words;
}

TEST(FlowExportTest, PathlinesAreOnePolylineEachInTheGivenOrderWithTheirTimes) {
  std::vector<Pathline> lines(3);
  // The third number of a point is its time, not a height: the file gets z = 0 and the time goes
  // into an array of its own.
  lines[0].points = {{1, 2, 0.0}, {1.5, 2.5, 0.5}, {2, 3, 1.0}};
  lines[1].points = {{-4, 9, 0.0}}; // a seed outside the domain: one point
  lines[1].end = PathEnd::LeftDomain;
  lines[2].points = {{5, 5, 0.0}, {6, 5, 0.25}};
  lines[2].end = PathEnd::NoData;
  // The header has room for a title of one line, so only the part before the line break may
  // appear.
  const std::string text = written([&](std::FILE* out) { return writePathlinesVtk(lines, "title\nsecond line", out); });
  // rfind from position 0 can match only at the start of the text. The six points are 3 + 1 + 2.
  EXPECT_EQ(text.rfind("# vtk DataFile Version 3.0\ntitle\nASCII\nDATASET POLYDATA\nPOINTS 6 double\n", 0), 0u) << text;
  EXPECT_EQ(section(text, "POINTS"), (std::vector<std::string>{"1", "2", "0", "1.5", "2.5", "0", "2", "3", "0", "-4",
                                                               "9", "0", "5", "5", "0", "6", "5", "0"}));
  // Each line is its point count followed by its point indices, which run on across the lines: 3 0
  // 1 2, then 1 3, then 2 4 5. The 9 in the header counts all these numbers.
  EXPECT_EQ(section(text, "LINES 3 9"), (std::vector<std::string>{"3", "0", "1", "2", "1", "3", "2", "4", "5"}));
  EXPECT_EQ(section(text, "time 1 6 double"), (std::vector<std::string>{"0", "0.5", "1", "0", "0", "0.25"}));
  EXPECT_EQ(section(text, "seed 1 3 int"), (std::vector<std::string>{"0", "1", "2"}));
  // Reached, the end that lines[0] has by default, is written as 0, LeftDomain as 1 and NoData as
  // 2.
  EXPECT_EQ(section(text, "end 1 3 int"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_NE(text.find("POINT_DATA 6\nFIELD FieldData 1\n"), std::string::npos);
  EXPECT_NE(text.find("CELL_DATA 3\nFIELD FieldData 2\n"), std::string::npos);
}

TEST(FlowExportTest, StreaklinesCarryTheReleaseTimeAndEndOfEachParticle) {
  std::vector<Streakline> lines(2);
  lines[0].points = {{3, 1, 0.0}, {2, 1, 1.0}};
  // One end per particle, parallel to the points, so here `end` is written with four values for
  // the points and not one per line.
  lines[0].ends = {PathEnd::LeftDomain, PathEnd::Reached};
  lines[1].points = {{7, 7, 0.0}, {7, 7.5, 1.0}};
  lines[1].ends = {PathEnd::Reached, PathEnd::Reached};
  const std::string text = written([&](std::FILE* out) { return writeStreaklinesVtk(lines, "streaks", out); });
  EXPECT_EQ(section(text, "LINES 2 6"), (std::vector<std::string>{"2", "0", "1", "2", "2", "3"}));
  EXPECT_EQ(section(text, "releaseTime 1 4 double"), (std::vector<std::string>{"0", "1", "0", "1"}));
  EXPECT_EQ(section(text, "end 1 4 int"), (std::vector<std::string>{"1", "0", "0", "0"}));
  EXPECT_EQ(section(text, "seed 1 2 int"), (std::vector<std::string>{"0", "1"}));
}

TEST(FlowExportTest, TheFtleGridHoldsTheLatticeAndItsValuesAsAppendedFloats) {
  FtleLattice lattice;
  lattice.ni = 3;
  lattice.nj = 2;
  lattice.x0 = 0;
  lattice.x1 = 4;
  lattice.y0 = 10;
  // y1 lies below y0, so the rows have to run downwards from 10 to 8.
  lattice.y1 = 8;
  const std::vector<float> ftle = {0.5f, 1.0f, NAN, -0.25f, 2.0f, 3.0f};
  const std::string text = written([&](std::FILE* out) { return writeFtleVts(lattice, ftle, out); });
  EXPECT_NE(text.find("<StructuredGrid WholeExtent=\"0 2 0 1 0 0\">"), std::string::npos);
  EXPECT_NE(text.find("Name=\"ftle\" NumberOfComponents=\"1\" format=\"appended\" offset=\"0\""), std::string::npos);
  // The second array starts after the first one's 8-byte length and its 6 * 4 = 24 bytes of
  // values.
  EXPECT_NE(text.find("NumberOfComponents=\"3\" format=\"appended\" offset=\"32\""), std::string::npos);
  const std::size_t data = text.find("<AppendedData encoding=\"raw\">\n   _");
  ASSERT_NE(data, std::string::npos);
  const char* raw = text.data() + data + std::strlen("<AppendedData encoding=\"raw\">\n   _");
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, raw, 8);
  ASSERT_EQ(bytes, 24u);
  float values[6];
  std::memcpy(values, raw + 8, sizeof values);
  for (int k = 0; k < 6; ++k) {
    // A NaN is not equal to itself, so it needs its own check.
    if (std::isnan(ftle[k]))
      EXPECT_TRUE(std::isnan(values[k]));
    else
      EXPECT_EQ(values[k], ftle[k]);
  }
  // The points' length is at byte 32 and their data at 40: 6 points of three floats are 72 bytes.
  std::memcpy(&bytes, raw + 32, 8);
  ASSERT_EQ(bytes, 72u);
  float points[18];
  std::memcpy(points, raw + 40, sizeof points);
  // x changes fastest, in steps of (4 - 0) / 2 = 2, and z is 0.
  const float expected[18] = {0, 10, 0, 2, 10, 0, 4, 10, 0, 0, 8, 0, 2, 8, 0, 4, 8, 0};
  for (int k = 0; k < 18; ++k)
    EXPECT_EQ(points[k], expected[k]) << k;
  // The second array ends at byte 40 + 72 = 112, and just the closing tags may follow.
  EXPECT_EQ(text.substr(data + std::strlen("<AppendedData encoding=\"raw\">\n   _") + 40 + 72),
            "\n  </AppendedData>\n</VTKFile>\n");
}

} // namespace
