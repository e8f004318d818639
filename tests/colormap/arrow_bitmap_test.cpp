/*
 * Checks how readArrowBitmap turns a 24-bit bitmap into RGBA bytes, and which files it refuses.
 * The tests build bitmaps in memory, with headers that may disagree with the pixel data, write
 * them to the fixture's path and read them back. A good read sets width and height and logs
 * nothing; a refused one returns null, leaves both sizes alone and logs one line. The last test
 * reads the glyph from the source tree.
 */
#include "colormap/arrow_bitmap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "tests/support/fixture.h"

namespace {

struct Rgb {
  int red, green, blue;
};

// The cast to unsigned lets negative sizes go through the shifts as their two's complement bits:
// -2 is written as fe ff ff ff.
void putLittleEndian32(std::vector<unsigned char>& out, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<unsigned char>((bits >> shift) & 0xff));
}

// A 24-bit bitmap whose header announces width x height and whose pixel data are `pixels` in
// file order (blue, green, red each), followed by `extraBytes` bytes of 0x7f.
std::vector<unsigned char> bitmapBytes(std::int32_t width, std::int32_t height, const std::vector<Rgb>& pixels,
                                       int extraBytes = 0) {
  std::vector<unsigned char> out = {'B', 'M'};
  // The size field counts the header and the whole pixels, not extraBytes, so files with trailing
  // or partial data hold more than they announce.
  putLittleEndian32(out, static_cast<std::int32_t>(54 + 3 * pixels.size()));
  putLittleEndian32(out, 0);
  putLittleEndian32(out, 54);
  putLittleEndian32(out, 40);
  putLittleEndian32(out, width);
  putLittleEndian32(out, height);
  // Two 16-bit fields, 1 plane and 24 bits a pixel, end at byte 30; the six zero words after them
  // fill the header up to byte 54, where the pixels start.
  out.insert(out.end(), {1, 0, 24, 0});
  for (int k = 0; k < 6; ++k)
    putLittleEndian32(out, 0);
  for (const Rgb& p : pixels) {
    out.push_back(static_cast<unsigned char>(p.blue));
    out.push_back(static_cast<unsigned char>(p.green));
    out.push_back(static_cast<unsigned char>(p.red));
  }
  out.insert(out.end(), extraBytes, 0x7f);
  return out;
}

// Opening the stream truncates the file, so a shorter case leaves no bytes of a longer one before
// it. An empty vector still makes a file, of length 0.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<int> rgba(const unsigned char* image, int pixel) {
  return {image[4 * pixel], image[4 * pixel + 1], image[4 * pixel + 2], image[4 * pixel + 3]};
}

class ArrowBitmapTest : public ::testing::Test {
protected:
  TempDir dir;
  // Initialised from dir, so it must stay declared after it.
  std::string path = dir.file("arrow.bmp");
  // The two negative start values are sizes no successful read yields here, so a test can tell
  // that a refused read did not touch them.
  int width = -7;
  int height = -9;
  CollectedLog log;

  std::unique_ptr<unsigned char[]> read() { return readArrowBitmap(log, width, height, path.c_str()); }
  // The reader's one line, and nothing else, went to the log.
  bool logged() const { return log.lines == std::vector<std::string>{kArrowBitmapReadError}; }
  bool silent() const { return log.lines.empty(); }
};

// A pixel counts as the key when red and blue are at least 250 and green is at most 5. It comes
// out as white with alpha 0, not as magenta; the cases just past each bound, 249 or 6, keep their
// colour and alpha 255.
TEST_F(ArrowBitmapTest, ColourKeyAndItsNearNeighbours) {
  struct Case {
    const char* name;
    Rgb in;
    std::vector<int> out;
  };
  const Case cases[] = {
      {"pure magenta", {255, 0, 255}, {255, 255, 255, 0}},
      {"pure blue", {0, 0, 255}, {0, 0, 255, 255}},
      {"edge of the key", {250, 5, 250}, {255, 255, 255, 0}},
      {"red just below", {249, 0, 255}, {249, 0, 255, 255}},
      {"green just above", {255, 6, 255}, {255, 6, 255, 255}},
      {"blue just below", {255, 0, 249}, {255, 0, 249, 255}},
      {"black", {0, 0, 0}, {0, 0, 0, 255}},
      {"white", {255, 255, 255}, {255, 255, 255, 255}},
      {"channel order", {10, 20, 30}, {10, 20, 30, 255}},
  };
  std::vector<Rgb> pixels;
  for (const Case& c : cases)
    pixels.push_back(c.in);
  // The cases form a single row, so pixel k of the image belongs to case k.
  writeBytes(path, bitmapBytes(static_cast<std::int32_t>(pixels.size()), 1, pixels));

  auto image = read();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(width, static_cast<int>(pixels.size()));
  EXPECT_EQ(height, 1);
  for (int k = 0; k < static_cast<int>(pixels.size()); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(rgba(image.get(), k), cases[k].out);
  }
  EXPECT_TRUE(silent());
}

TEST_F(ArrowBitmapTest, RowsKeepTheFileOrderWithoutPadding) {
  // 32 x 32: no row padding; the first stored row (the bottom row of a bottom-up file) is row 0.
  std::vector<Rgb> pixels;
  for (int row = 0; row < 32; ++row)
    for (int column = 0; column < 32; ++column)
      pixels.push_back({row, column, 100});
  writeBytes(path, bitmapBytes(32, 32, pixels));
  auto image = read();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(rgba(image.get(), 0), (std::vector<int>{0, 0, 100, 255}));
  EXPECT_EQ(rgba(image.get(), 31), (std::vector<int>{0, 31, 100, 255}));
  EXPECT_EQ(rgba(image.get(), 32), (std::vector<int>{1, 0, 100, 255}));
  // Red holds the row and green the column, so a swap of the two or a flipped image shows at once:
  // pixel 32 * 31 + 5 = 997 must be (31, 5).
  EXPECT_EQ(rgba(image.get(), 32 * 31 + 5), (std::vector<int>{31, 5, 100, 255}));

  // 3 x 2: a row of 9 bytes would carry 3 bytes of padding in a real bitmap; the pixels are
  // taken back to back all the same.
  writeBytes(path, bitmapBytes(3, 2, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}}));
  image = read();
  ASSERT_NE(image, nullptr);
  // Pixel 3 starts the second row, at byte 9 of the pixel data. A reader that skipped 3 bytes of
  // padding would start at byte 12 and find 5, 5, 5 here.
  EXPECT_EQ(rgba(image.get(), 3), (std::vector<int>{4, 4, 4, 255}));
  EXPECT_EQ(rgba(image.get(), 5), (std::vector<int>{6, 6, 6, 255}));
}

TEST_F(ArrowBitmapTest, ShortFilesFillWhatTheyHoldAndLeaveTheRestTransparent) {
  struct Case {
    const char* name;
    std::int32_t width, height;
    int pixelsInFile;
    int extraBytes;
  };
  const Case cases[] = {
      {"exact", 4, 4, 16, 0},
      {"trailing bytes ignored", 4, 4, 16, 50},
      {"fifteen of sixteen pixels", 4, 4, 15, 0},
      {"half of the pixels, the least that is read", 4, 4, 8, 0},
      {"a partial pixel at the end", 4, 4, 12, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives for the whole test, not for one case, so lines from an earlier case would
    // otherwise count against this one.
    log.lines.clear();
    std::vector<Rgb> pixels(static_cast<std::size_t>(c.pixelsInFile), Rgb{9, 8, 7});
    writeBytes(path, bitmapBytes(c.width, c.height, pixels, c.extraBytes));
    auto image = read();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    const int total = c.width * c.height;
    int opaque = 0, zero = 0;
    for (int k = 0; k < total; ++k) {
      auto p = rgba(image.get(), k);
      if (p == std::vector<int>{9, 8, 7, 255})
        ++opaque;
      // Pixels the file does not hold are zero in all four bytes, unlike keyed pixels, which are
      // white with alpha 0.
      if (p == std::vector<int>{0, 0, 0, 0})
        ++zero;
    }
    // Only whole pixels count. With 12 pixels and 2 extra bytes, 12 are opaque and 4 stay zero;
    // with 16 pixels and 50 extra bytes the count stops at 16.
    const int held = c.pixelsInFile < total ? c.pixelsInFile : total;
    EXPECT_EQ(opaque, held);
    EXPECT_EQ(zero, total - held);
    EXPECT_TRUE(silent());
  }
}

TEST_F(ArrowBitmapTest, UnusableFilesGiveNoImageAndTheMessage) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> shortHeader = bitmapBytes(2, 2, {});
  // 30 bytes still include both sizes and the bit count, so the refusal is due to the cut header
  // and not to a missing size.
  shortHeader.resize(30);
  // Some cases sit right at a limit. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits. A 4 x 4
  // image needs 48 bytes: seven pixels and 2 bytes make 23, one short of the half that is still
  // read.
  const Case cases[] = {
      {"negative width", bitmapBytes(-2, 2, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}})},
      {"negative height", bitmapBytes(2, -2, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}})},
      {"zero width", bitmapBytes(0, 5, {{1, 2, 3}})},
      {"both sizes huge", bitmapBytes(INT_MAX, INT_MAX, {{1, 2, 3}})},
      {"product overflows 32 bits", bitmapBytes(65536, 65536, {{1, 2, 3}})},
      {"just over the padding bound", bitmapBytes(4097, 4096, {{1, 2, 3}})},
      // A glyph that is mostly missing would make the arrows vanish.
      {"4096 x 4096 announced, a few pixels held", bitmapBytes(4096, 4096, std::vector<Rgb>(5, Rgb{1, 2, 3}))},
      {"seven of sixteen pixels", bitmapBytes(4, 4, std::vector<Rgb>(7, Rgb{1, 2, 3}))},
      {"seven and a part of sixteen pixels", bitmapBytes(4, 4, std::vector<Rgb>(7, Rgb{1, 2, 3}), 2)},
      {"no pixel data at all", bitmapBytes(4, 4, {})},
      {"header cut short", shortHeader},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    writeBytes(path, c.bytes);
    width = -7;
    height = -9;
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -9);
    EXPECT_TRUE(logged());
  }
}

TEST_F(ArrowBitmapTest, ANamedPipeOrADirectoryIsNotReadButRefused) {
  ::alarm(60); // a reader waiting on the pipe would hang here; the alarm ends the program instead
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(read(), nullptr);
  EXPECT_TRUE(logged());
  ::alarm(0);
  log.lines.clear();
  // The pipe has to go first, since mkdir fails on a name that is taken.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(read(), nullptr);
  EXPECT_TRUE(logged());
}

TEST_F(ArrowBitmapTest, ReadsArrowBmpOfTheWorkingDirectoryAndLogsWhenItIsMissing) {
  ScopedWorkingDirectory cwd(dir.path());
  EXPECT_EQ(readArrowBitmap(log, width, height), nullptr);
  EXPECT_EQ(width, -7);
  EXPECT_EQ(height, -9);
  EXPECT_TRUE(logged());

  // The relative name lands in the test's folder because the working directory was changed above;
  // the reader's default path finds it there.
  writeBytes("arrow.bmp", bitmapBytes(1, 1, {{1, 2, 3}}));
  log.lines.clear();
  auto image = readArrowBitmap(log, width, height);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(rgba(image.get(), 0), (std::vector<int>{1, 2, 3, 255}));
  EXPECT_TRUE(silent());
}

TEST_F(ArrowBitmapTest, TheCommittedGlyphIsReadableAndKeyed) {
  std::string source = std::string(TARNIX_SOURCE_DIR) + "/arrow.bmp";
  auto image = readArrowBitmap(log, width, height, source.c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  // Every pixel is either the transparent key or opaque white: no tinted fringe.
  int opaque = 0;
  double massLeft = 0, massRight = 0;
  for (int k = 0; k < width * height; ++k) {
    auto p = rgba(image.get(), k);
    ASSERT_TRUE(p == (std::vector<int>{255, 255, 255, 0}) || p == (std::vector<int>{255, 255, 255, 255})) << k;
    if (p[3] == 255) {
      ++opaque;
      (k % width < width / 2 ? massLeft : massRight) += 1;
    }
  }
  EXPECT_GT(opaque, 200);
  EXPECT_GT(massRight, 1.3 * massLeft) << "the head, on the +x side, is the heavier half";
}

} // namespace
