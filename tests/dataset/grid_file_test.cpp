/*
 * Tests reading grid files by writing small ones to a temporary folder and loading them through
 * Grid::readGrid. writeGrid builds the bytes, lattice supplies vertices whose coordinates equal
 * their indices, and readGridFile returns the result together with both captured output streams.
 * The tests cover the trace text, the detection of which index runs fastest, the clamped vertex
 * lookup, rejection of bad files and the cursor kept between reads. Header parsing is also tested
 * alone, on raw 40-byte blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dataset/grid.h"
#include "tests/support/fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The z coordinate is left out because writeGrid stores 0 for it.
struct Point {
  float x, y;
};

// A grid file from a header text (NUL padded to 40 bytes, or cut to 40) and (x, y) vertices.
void writeGrid(const std::string& path, const std::string& headerText, const std::vector<Point>& points) {
  std::string bytes(kGridHeaderSize, '\0');
  // Replaces exactly as many bytes as it copies, so the block stays at kGridHeaderSize whether the
  // text is shorter or longer, and the vertices start right after it.
  bytes.replace(0, std::min<std::size_t>(headerText.size(), kGridHeaderSize), headerText, 0, kGridHeaderSize);
  for (const Point& p : points) {
    const float xyz[3] = {p.x, p.y, 0.0f};
    bytes.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // A fatal assertion only leaves this function, not the calling test, and it requires a void
  // return type.
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The vertices of an nx x ny lattice with vertex (i, j) at (i, j): x fastest, or y fastest.
std::vector<Point> lattice(int nx, int ny, bool yFastest) {
  // The order of the loops is the order in the file. For 3 x 3, point 1 is (1, 0) with x fastest
  // and (0, 1) with y fastest.
  std::vector<Point> points;
  if (yFastest) {
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j)
        points.push_back({float(i), float(j)});
  } else {
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        points.push_back({float(i), float(j)});
  }
  return points;
}

struct ReadResult {
  bool ok;
  std::string out;
  std::string err;
};

// Reads a grid file as the loader does: the 40-byte block first, then readGrid on the rest.
ReadResult readGridFile(Grid& grid, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // This function returns a value, so it cannot use ASSERT_NE; the explicit return below keeps a
  // null file from reaching fread.
  EXPECT_NE(file, nullptr);
  if (file == nullptr)
    return {false, "", ""};
  char header[kGridHeaderSize];
  // Leaves the file position at the first vertex, which is where readGrid has to continue.
  EXPECT_EQ(std::fread(header, 1, sizeof header, file), sizeof header);
  CaptureStdout();
  CaptureStderr();
  ReadResult result;
  result.ok = grid.readGrid(header, file, path.c_str());
  result.out = GetCapturedStdout();
  result.err = GetCapturedStderr();
  std::fclose(file);
  return result;
}

TEST(GridFile, ReadsHeaderCornersAndTrace) {
  TempDir dir;
  const std::string path = dir.file("a.gri");
  // The last vertex alone has y = 1.25, so the expected upper Y boundary shows that the corners
  // come from scanning the vertices, not from the first vertex of the last row.
  writeGrid(path, "SN4DB 3 2 1 2 10 0.5", {{0, 0}, {1.5f, 0}, {3, 0}, {0, 1}, {1.5f, 1}, {3, 1.25f}});
  Grid grid;
  ReadResult read = readGridFile(grid, path);
  ASSERT_TRUE(read.ok) << read.err;
  EXPECT_EQ(read.out, "Dimensions: 3 x 2 x 1\nX Boundaries: 0 ... 3\nY Boundaries: 0 ... 1.25\n");
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(grid.sizeI, 3);
  EXPECT_EQ(grid.sizeJ, 2);
  EXPECT_FALSE(grid.flipped);
  EXPECT_EQ(grid.dimX(), 3);
  EXPECT_EQ(grid.dimY(), 2);
  EXPECT_EQ(grid.minCorner[0], 0.0f);
  EXPECT_EQ(grid.maxCorner[0], 3.0f);
  EXPECT_EQ(grid.maxCorner[1], 1.25f);
  EXPECT_EQ(grid.extent[0], 3.0f);
  EXPECT_EQ(grid.extent[1], 1.25f);
  EXPECT_EQ(grid.vertex(4)[0], 1.5f);
}

// Vertex (i, j) of every grid below lies at (i, j), i along x and j along y, whichever index
// the file runs fastest; vertexIndex must find it there and clamp outside.
TEST(GridFile, VertexOrderAndFlipFollowTheFile) {
  // nx and ny are the extents along x and y, while the header gives the fastest-running size
  // first; for a flipped file that is ny.
  struct Case {
    const char* name;
    int nx, ny;
    bool yFastest;
    const char* header;
  };
  const Case cases[] = {
      {"square, x fastest", 3, 3, false, "SN4DB 3 3 1 2 1 0"},
      {"square, y fastest", 3, 3, true, "SN4DB 3 3 1 2 1 0"},
      {"wide, x fastest", 4, 2, false, "SN4DB 4 2 1 2 1 0"},
      {"tall, x fastest", 2, 5, false, "SN4DB 2 5 1 2 1 0"},
      // sizeI counts the fastest-running index: the y extent for a flipped file.
      {"wide, y fastest", 4, 2, true, "SN4DB 2 4 1 2 1 0"},
      {"tall, y fastest", 2, 5, true, "SN4DB 5 2 1 2 1 0"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("grid.gri");
    writeGrid(path, c.header, lattice(c.nx, c.ny, c.yFastest));
    Grid grid;
    ReadResult read = readGridFile(grid, path);
    ASSERT_TRUE(read.ok) << read.err;
    EXPECT_EQ(grid.flipped, c.yFastest);
    EXPECT_EQ(read.out.find("Flipped Y and X dimensions.\n") != std::string::npos, c.yFastest) << read.out;
    EXPECT_EQ(grid.dimX(), c.nx);
    EXPECT_EQ(grid.dimY(), c.ny);
    // Runs two steps past each edge, so clamping is checked on all four sides and at the corners.
    for (int i = -2; i <= c.nx + 1; ++i) {
      for (int j = -2; j <= c.ny + 1; ++j) {
        const int index = grid.vertexIndex(i, j);
        // The range checks are fatal because the index is used to read vertex memory right after
        // them.
        ASSERT_GE(index, 0);
        ASSERT_LT(index, grid.vertexCount());
        EXPECT_EQ(grid.vertex(index)[0], float(std::clamp(i, 0, c.nx - 1))) << i << "," << j;
        EXPECT_EQ(grid.vertex(index)[1], float(std::clamp(j, 0, c.ny - 1))) << i << "," << j;
      }
    }
    EXPECT_EQ(grid.vertexIndex(-1, -1), 0);
    EXPECT_EQ(grid.vertexIndex(grid.dimX(), grid.dimY()), grid.vertexCount() - 1);
    // With y fastest, one step in i skips a whole run of y values: (2, 1) is at 2 * 3 + 1 = 7. The
    // formula uses sizeJ as the run length, which holds here because the grid is square.
    if (c.yFastest && c.nx == c.ny) {
      EXPECT_EQ(grid.vertexIndex(2, 1), 2 * grid.sizeJ + 1);
    }
  }
}

TEST(GridFile, FlipTestIgnoresNaN) {
  TempDir dir;
  const std::string path = dir.file("nan.gri");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The file runs x fastest, and the NaN sits in the y of vertex 1, the first step along the
  // fastest index. Comparisons with NaN are false, and the grid must still come out unflipped.
  writeGrid(path, "SN4DB 2 2 1 2 1 0", {{0, 0}, {1, nan}, {0, 1}, {1, 1}});
  Grid grid;
  ASSERT_TRUE(readGridFile(grid, path).ok);
  EXPECT_FALSE(grid.flipped);
}

// Every bad grid file fails, says why, and leaves the grid read before it untouched.
TEST(GridFile, BadFilesFailAndKeepTheGrid) {
  struct Case {
    const char* name;
    std::string header;
    int vertices;    // (x, y) points written after the header
    const char* out; // standard output, exactly
    const char* err; // expected within the error stream; with the file name when `named`
    bool named;
  };
  // The expected output shows the order of the checks: a header that does not parse fails before
  // the dimensions are printed, the other errors come after that line. 40000 x 40000 is 1.6
  // billion vertices, which still fits a 32-bit int, so that case must fail as a short read and
  // not as too many vertices.
  const Case cases[] = {
      {"no magic word", "SN4DX 3 2 1 2 10 0.5", 6, "", "the header does not start with \"SN4DB\"", true},
      {"empty header", "", 6, "", "the header does not start with \"SN4DB\"", true},
      {"magic word only", "SN4DB", 6, "", "the header lacks one of the sizes", true},
      {"sizeK missing", "SN4DB 3 2", 6, "", "the header lacks one of the sizes", true},
      {"size not a number", "SN4DB 3 x 1 2 10 0.5", 6, "", "the header lacks one of the sizes", true},
      {"size beyond int", "SN4DB 99999999999 2 1 2 10 0.5", 6, "", "the header lacks one of the sizes", true},
      {"sizeK 2", "SN4DB 3 2 2 2 10 0.5", 6, "Dimensions: 3 x 2 x 2\n", "Invalid Z dimension value.\n", false},
      {"sizeI 0", "SN4DB 0 2 1 2 10 0.5", 6, "Dimensions: 0 x 2 x 1\n", "both sizes must be at least 1", true},
      {"sizeJ negative", "SN4DB 3 -2 1 2 10 0.5", 6, "Dimensions: 3 x -2 x 1\n", "both sizes must be at least 1", true},
      {"product beyond 32 bits", "SN4DB 100000 100000 1 2 10 0.5", 6, "Dimensions: 100000 x 100000 x 1\n",
       "more vertices than a grid can hold", true},
      {"far more vertices than the file holds", "SN4DB 40000 40000 1 2 10 0.5", 6, "Dimensions: 40000 x 40000 x 1\n",
       "+ Error reading grid file.\n\n", false},
      {"cut short by one vertex", "SN4DB 3 2 1 2 10 0.5", 5, "Dimensions: 3 x 2 x 1\n",
       "+ Error reading grid file.\n\n", false},
      {"cut short inside a vertex", "SN4DB 3 2 1 2 10 0.5", -1, "Dimensions: 3 x 2 x 1\n",
       "+ Error reading grid file.\n\n", false},
  };
  TempDir dir;
  const std::string goodPath = dir.file("good.gri");
  writeGrid(goodPath, "SN4DB 2 2 1 2 1 0", lattice(2, 2, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid grid;
    ASSERT_TRUE(readGridFile(grid, goodPath).ok);
    // Comparing the pointer later also catches a failed read that replaced the array with an equal
    // copy.
    const float* before = grid.vertices.get();
    const std::string path = dir.file("bad.gri");
    // A count of -1 marks the file that ends inside a vertex: five whole vertices and 8 of the 12
    // bytes of the sixth.
    if (c.vertices >= 0) {
      writeGrid(path, c.header, lattice(c.vertices, 1, false));
    } else {
      writeGrid(path, c.header, lattice(5, 1, false));
      std::FILE* file = std::fopen(path.c_str(), "ab");
      std::fwrite("\0\0\0\0\0\0\0\0", 1, 8, file); // two floats of a sixth vertex
      std::fclose(file);
    }
    ReadResult read = readGridFile(grid, path);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.out, c.out);
    EXPECT_NE(read.err.find(c.err), std::string::npos) << read.err;
    if (c.named) {
      // Named errors are matched in full, with the path and the closing period added here; for the
      // others, err is already the whole message.
      EXPECT_EQ(read.err, "+ Error reading grid file:" + path + ": " + c.err + ".\n");
    } else {
      EXPECT_EQ(read.err, c.err);
    }
    EXPECT_EQ(grid.sizeI, 2);
    EXPECT_EQ(grid.sizeJ, 2);
    EXPECT_EQ(grid.vertices.get(), before);
  }
}

TEST(GridFile, HeaderParseCountsValuesLikeScanf) {
  struct Case {
    const char* name;
    std::string block;
    // Counts the numbers converted and leaves out the magic word, so "2 ten" after three sizes
    // gives 4, and a block without the word at its very first byte gives 0.
    int parsed;
  };
  const Case cases[] = {
      {"all six", "SN4DB 3 2 1 2 10 0.5", 6},
      {"extra blanks and newlines", "SN4DB\n  3\t2 1\n2 10 0.5\n", 6},
      {"no last number", "SN4DB 3 2 1 2 10", 5},
      {"text after the counts", "SN4DB 3 2 1 2 ten", 4},
      {"lower-case word", "sn4db 3 2 1 2 10 0.5", 0},
      {"leading blank", " SN4DB 3 2 1 2 10 0.5", 0},
      // Forty characters and no NUL: the text ends with the block.
      {"block without NUL", "SN4DB 3 2 1 2 10 0.5                    ", 6},
      {"number cut by the block end", std::string("SN4DB 3 2 1 2 10 ") + std::string(23, ' ') + "7", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char block[kGridHeaderSize] = {};
    std::memcpy(block, c.block.data(), std::min<std::size_t>(c.block.size(), sizeof block));
    // At most 40 bytes are copied. In the last case the text before the 7 is 17 + 23 = 40
    // characters long, so the 7 falls outside the block and five values remain.
    GridHeader header;
    EXPECT_EQ(parseGridHeader(block, header), c.parsed);
    if (c.parsed == 6) {
      EXPECT_EQ(header.sizeI, 3);
      EXPECT_EQ(header.sizeJ, 2);
      EXPECT_EQ(header.sizeK, 1);
      EXPECT_EQ(header.channelCount, 2);
      EXPECT_EQ(header.stepCount, 10);
      EXPECT_EQ(header.value, 0.5f);
    }
  }
}

TEST(GridFile, RereadingKeepsTheCursorAndANewLayoutResetsIt) {
  TempDir dir;
  const std::string path = dir.file("g.gri");
  writeGrid(path, "SN4DB 3 3 1 2 1 0", lattice(3, 3, false));
  Grid grid;
  ASSERT_TRUE(readGridFile(grid, path).ok);
  // Vertex (2, 2) of the 3 x 3 lattice has index 2 * 3 + 2 = 8, and the search leaves the cursor
  // there.
  EXPECT_EQ(grid.nearestVertex(2, 2, 0), 8);
  ASSERT_TRUE(readGridFile(grid, path).ok);
  EXPECT_EQ(grid.cursorIndex, 8);
  // The new grid has four vertices, so a cursor kept at 8 would point past its end.
  writeGrid(path, "SN4DB 2 2 1 2 1 0", lattice(2, 2, false));
  ASSERT_TRUE(readGridFile(grid, path).ok);
  EXPECT_EQ(grid.cursorIndex, 0);
  EXPECT_EQ(grid.nearestVertex(1, 1, 0), 3);
}

} // namespace
