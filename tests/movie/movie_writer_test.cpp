// The movie writer against FFmpeg's own reading of its files: the codec, pixel format, size, rate
// and frame count of each format, odd sizes, decoded pictures against the frames given, the
// refusals, and an earlier file kept whenever a movie is not finished.

#include "movie/movie_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/movie_probe.h"

namespace {

namespace fs = std::filesystem;
using movie_probe::decodedFrame;
using movie_probe::meanDifference;
using movie_probe::MovieInfo;
using movie_probe::probeMovie;

// A picture of the kind the display draws: a smooth colour ramp with a bright disk that moves with
// `index`, as RGBA rows, bottom row first (as the GL reads them). The alpha is what a GL cleared
// to transparent black holds, 0 outside the disk: the movie must not show it.
std::vector<unsigned char> glFrame(int width, int height, int index) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  // The centre moves a tenth of the width per frame: at width 96 it is at 38.4 in frame 2 and at
  // 57.6 in frame 4. From index 8 on it lies at or beyond the right edge.
  const double cx = width * (0.2 + 0.1 * index);
  const double cy = height * 0.5;
  // A fifth of the height, 12.8 for 64 rows, but at least 2 so that a very low picture still gets
  // a disk.
  const double radius = std::max(2.0, height / 5.0);
  for (int row = 0; row < height; ++row) {
    // Row 0 in memory is the bottom line: with height 64 it has y = 63, and row 63 has y = 0.
    const int y = height - 1 - row; // the picture's y, top down
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(row) * width + x) * 4];
      const bool disk = std::hypot(x - cx, y - cy) < radius;
      // Red runs from 40 at the left to 200 at the right. The max() keeps a picture one pixel wide
      // from dividing by zero; the green ramp below does the same for the height.
      p[0] = disk ? 250 : static_cast<unsigned char>(40 + 160 * x / std::max(1, width - 1));
      p[1] = disk ? 240 : static_cast<unsigned char>(60 + 120 * y / std::max(1, height - 1));
      p[2] = disk ? 200 : 110;
      p[3] = disk ? 255 : 0;
    }
  }
  return rgba;
}

// The same picture as RGB, top row first, as a decoder gives it.
std::vector<unsigned char> topDownRgb(const std::vector<unsigned char>& rgba, int width, int height) {
  std::vector<unsigned char> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = &rgba[static_cast<std::size_t>(height - 1 - y) * width * 4];
    for (int x = 0; x < width; ++x)
      rgb.insert(rgb.end(), line + 4 * x, line + 4 * x + 3);
  }
  return rgb;
}

// File names in `dir`, sorted because a directory iterator promises no order; the tests compare
// the result with a literal list.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& item : fs::directory_iterator(dir))
    names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The stream is a temporary that closes at the end of the statement, so the text is complete on
// disk before a writer opens the same path.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Writes `frames` frames of glFrame at width x height; returns the writer's error, "" on success.
std::string writeMovie(const std::string& path, int width, int height, int frames, int fps, CollectedLog& log) {
  // Being local, the writer is destroyed on every early return, so a failed movie ends unfinished.
  MovieWriter writer;
  std::string error;
  if (!writer.open(path, {width, height, fps}, log, error))
    return error;
  for (int k = 0; k < frames; ++k) {
    const std::vector<unsigned char> rgba = glFrame(width, height, k);
    if (!writer.addFrame({rgba.data(), width, height, false}, error))
      return error;
  }
  if (!writer.finish(error))
    return error;
  // A wrong count marks the test as failed but still returns "", since the string reports only the
  // writer's own errors.
  EXPECT_EQ(writer.framesWritten(), frames);
  return "";
}

TEST(MovieFormatTest, TheExtensionChoosesTheFormat) {
  struct Case {
    const char* path;
    MovieFormat format;
  };
  // Case does not matter, and just the ending of the last path component counts:
  // "movies.gif/gyre.webm" is WebM, "gif/gyre" has no extension, and "gyre.mp4.part" goes by
  // ".part".
  const Case cases[] = {
      {"gyre.mp4", MovieFormat::Mp4},          {"talk/Gyre.MP4", MovieFormat::Mp4},
      {"gyre.webm", MovieFormat::WebM},        {"gyre.GIF", MovieFormat::Gif},
      {"movies.gif/gyre.webm", MovieFormat::WebM}, {"gyre.avi", MovieFormat::Unknown},
      {"gyre.mp4.part", MovieFormat::Unknown}, {"gyre", MovieFormat::Unknown},
      {"gif/gyre", MovieFormat::Unknown},      {"gyre.", MovieFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(movieFormatOf(c.path), c.format);
  }
}

TEST(MovieFormatTest, OnlyH264PadsOddSizesToEven) {
  struct Case {
    MovieFormat format;
    int width, height, movieWidth, movieHeight;
  };
  // Width and height are rounded up separately: 33 x 17 becomes 34 x 18, while 320 x 241 changes
  // in height alone. Even sizes stay as they are, and WebM and GIF keep odd ones.
  const Case cases[] = {
      {MovieFormat::Mp4, 640, 480, 640, 480},  {MovieFormat::Mp4, 33, 17, 34, 18}, {MovieFormat::Mp4, 1, 1, 2, 2},
      {MovieFormat::Mp4, 320, 241, 320, 242},  {MovieFormat::WebM, 33, 17, 33, 17}, {MovieFormat::Gif, 33, 17, 33, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(movieFormatName(c.format)) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const MovieSize size = movieSizeFor(c.format, c.width, c.height);
    EXPECT_EQ(size.width, c.movieWidth);
    EXPECT_EQ(size.height, c.movieHeight);
  }
}

// Each format, at an even and an odd size, as ffprobe reads it, and one decoded frame against the
// frame given, within what the codec loses (H.264 and VP9: chroma subsampling and quantisation;
// GIF: 255 colours with dithering).
TEST(MovieWriterTest, EachFormatIsWhatItsExtensionPromises) {
  struct Case {
    const char* file;
    int width, height;
    const char* codec;
    const char* pixelFormat;
    int movieWidth, movieHeight;
    double tolerance; // mean difference per channel, 0..255
  };
  const Case cases[] = {
      {"even.mp4", 96, 64, "h264", "yuv420p", 96, 64, 3.0},
      {"odd.mp4", 95, 63, "h264", "yuv420p", 96, 64, 3.0},
      {"even.webm", 96, 64, "vp9", "yuv420p", 96, 64, 3.5},
      {"odd.webm", 95, 63, "vp9", "yuv420p", 95, 63, 3.5},
      {"even.gif", 96, 64, "gif", "bgra", 96, 64, 2.5},
      {"odd.gif", 95, 63, "gif", "bgra", 95, 63, 2.5},
  };
  TempDir dir;
  // Enough frames for the comparison below, which decodes frame 4 and also renders frame 2.
  constexpr int kFrames = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.file(c.file);
    CollectedLog log;
    ASSERT_EQ(writeMovie(path, c.width, c.height, kFrames, 25, log), "");
    const MovieInfo info = probeMovie(path);
    EXPECT_EQ(info.codec, c.codec);
    EXPECT_EQ(info.pixelFormat, c.pixelFormat);
    EXPECT_EQ(info.width, c.movieWidth);
    EXPECT_EQ(info.height, c.movieHeight);
    EXPECT_EQ(info.frames, kFrames);
    EXPECT_EQ(info.frameRate, "25/1");
    // A GIF stores RGB palette entries, so there is no YUV matrix to be tagged with.
    if (std::string(c.codec) != "gif") {
      EXPECT_EQ(info.colorSpace, "bt709") << "tagged with the colours it was converted with";
    }
    // Comparing widths is enough here: the one padded case, 95 x 63, grows in both directions.
    const bool padded = c.movieWidth != c.width;
    EXPECT_EQ(log.lines.size(), padded ? 1u : 0u) << "one line says the picture was padded";
    if (padded && !log.lines.empty()) {
      EXPECT_NE(log.lines[0].find("96 x 64"), std::string::npos) << log.lines[0];
    }

    // Frame 4 decoded, against the frame given (the padding cut off again).
    std::vector<unsigned char> decoded = decodedFrame(path, 4);
    // Fatal, because the crop below takes iterators into `decoded` at offsets worked out from this
    // size.
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(c.movieWidth) * c.movieHeight * 3);
    std::vector<unsigned char> picture;
    // Rows are stepped by the movie's width but copied at the picture's: for odd.mp4 that is 288
    // bytes per step and 285 copied. The padding therefore has to lie at the right and at the
    // bottom.
    for (int y = 0; y < c.height; ++y)
      picture.insert(picture.end(), decoded.begin() + static_cast<std::ptrdiff_t>(y) * c.movieWidth * 3,
                     decoded.begin() + (static_cast<std::ptrdiff_t>(y) * c.movieWidth + c.width) * 3);
    const std::vector<unsigned char> given = topDownRgb(glFrame(c.width, c.height, 4), c.width, c.height);
    const double difference = meanDifference(picture, given);
    // The lower bound keeps a negative result from passing as a very small difference.
    EXPECT_GE(difference, 0.0);
    EXPECT_LT(difference, c.tolerance);
    // And not a neighbour: the disk has moved between frames.
    const std::vector<unsigned char> neighbour = topDownRgb(glFrame(c.width, c.height, 2), c.width, c.height);
    // Between frames 2 and 4 the disk moves a fifth of the width, about 19 pixels, against a
    // radius near 13. The margin of 2 has to exceed what the codec loses, or a frame out of place
    // could pass.
    EXPECT_GT(meanDifference(picture, neighbour), difference + 2.0) << "frame 4 is frame 4";
  }
  // Each case has its own file name, so one entry per case means that nothing else remains.
  EXPECT_EQ(entries(dir.path()).size(), std::size(cases)) << "no temporary file is left";
}

TEST(MovieWriterTest, TheMp4CanPlayWhileItDownloads) {
  TempDir dir;
  CollectedLog log;
  ASSERT_EQ(writeMovie(dir.file("gyre.mp4"), 64, 48, 3, 25, log), "");
  const std::string bytes = readWholeFile(dir.file("gyre.mp4"));
  // In an MP4, "moov" holds the tables that locate the samples stored in "mdat". A player needs
  // them before it can decode, so their order in the file decides whether playback can start
  // early.
  const std::string::size_type moov = bytes.find("moov");
  const std::string::size_type mdat = bytes.find("mdat");
  ASSERT_NE(moov, std::string::npos);
  ASSERT_NE(mdat, std::string::npos);
  EXPECT_LT(moov, mdat) << "the index comes before the data";
}

TEST(MovieWriterTest, FramesOfAnotherSizeAreScaledToTheMovie) {
  TempDir dir;
  const std::string path = dir.file("resized.webm");
  CollectedLog log;
  MovieWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(path, {64, 48, 10}, log, error)) << error;
  const std::vector<unsigned char> small = glFrame(64, 48, 1);
  // Every measure in glFrame() follows the size, so this is the same scene at twice the scale: the
  // disk's radius is 19.2 instead of 9.6, at the same relative place.
  const std::vector<unsigned char> large = glFrame(128, 96, 1);
  ASSERT_TRUE(writer.addFrame({small.data(), 64, 48, false}, error)) << error;
  ASSERT_TRUE(writer.addFrame({large.data(), 128, 96, false}, error)) << error;
  ASSERT_TRUE(writer.finish(error)) << error;
  const MovieInfo info = probeMovie(path);
  // The size given to open() holds for the whole movie, although the last frame was larger.
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(info.frames, 2);
  EXPECT_LT(meanDifference(decodedFrame(path, 1), decodedFrame(path, 0)), 6.0) << "the same picture, scaled";
}

TEST(MovieWriterTest, RefusalsWriteNothingAndKeepAnEarlierFile) {
  TempDir dir;
  writeText(dir.file("kept.mp4"), "an earlier movie");
  struct Case {
    const char* name;
    std::string path;
    MovieSettings settings;
    const char* reason;
  };
  // The cases with bad settings all aim at the existing kept.mp4, so a refusal that came only
  // after touching the target would show in the checks after the loop.
  const Case cases[] = {
      {"unknown extension", dir.file("gyre.avi"), {64, 48, 25}, "a movie's name ends in .mp4, .webm or .gif"},
      {"no extension", dir.file("gyre"), {64, 48, 25}, "a movie's name ends in .mp4, .webm or .gif"},
      {"missing folder", dir.file("none/gyre.mp4"), {64, 48, 25}, "No such file or directory"},
      {"a folder's name", dir.path() + "/", {64, 48, 25}, "a movie's name ends in"},
      {"no picture", dir.file("kept.mp4"), {0, 48, 25}, "1 to 16384 pixels wide and high, not 0 x 48"},
      {"beyond the largest", dir.file("kept.mp4"), {20000, 48, 25}, "not 20000 x 48"},
      {"no frame rate", dir.file("kept.mp4"), {64, 48, 0}, "1 to 60 frames per second, not 0"},
      {"too fast", dir.file("kept.mp4"), {64, 48, 61}, "not 61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectedLog log;
    MovieWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(c.path, c.settings, log, error));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the path it concerns.
    EXPECT_EQ(error.rfind("cannot write '" + c.path + "': ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_FALSE(writer.isOpen());
  }
  // One listing after the loop covers all cases, because a file left by any of them would still be
  // there.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"kept.mp4"});
  EXPECT_EQ(readWholeFile(dir.file("kept.mp4")), "an earlier movie");
}

TEST(MovieWriterTest, AMovieNotFinishedLeavesTheEarlierFile) {
  TempDir dir;
  const std::vector<unsigned char> rgba = glFrame(32, 24, 0);
  struct Case {
    const char* name;
    const char* file;
    int frames;
    bool finish; // else the writer is abandoned or just goes
    bool destroy;
  };
  const Case cases[] = {
      {"abandoned mp4", "a.mp4", 3, false, false}, {"destroyed webm", "b.webm", 3, false, true},
      {"destroyed gif", "c.gif", 3, false, true},  {"finished without frames", "d.mp4", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(dir.file(c.file), "an earlier movie");
    CollectedLog log;
    // Held by pointer so that one case can destroy the writer before the checks. In the other
    // cases it lives to the end of the pass, so the clean-up seen below is the work of abandon()
    // or of the failed finish(), not of the destructor.
    auto writer = std::make_unique<MovieWriter>();
    std::string error;
    ASSERT_TRUE(writer->open(dir.file(c.file), {32, 24, 25}, log, error)) << error;
    // Two entries already before the first frame: the earlier file and the one that open() creates
    // beside it.
    EXPECT_EQ(entries(dir.path()).size(), 2u) << "the movie is written aside";
    for (int k = 0; k < c.frames; ++k)
      ASSERT_TRUE(writer->addFrame({rgba.data(), 32, 24, false}, error)) << error;
    if (c.finish) {
      // Zero frames make finish() fail, and that failure must clean up just as abandoning does.
      EXPECT_FALSE(writer->finish(error));
      EXPECT_NE(error.find("no frame was recorded"), std::string::npos) << error;
    } else if (c.destroy) {
      writer.reset();
    } else {
      writer->abandon();
    }
    EXPECT_EQ(readWholeFile(dir.file(c.file)), "an earlier movie");
    EXPECT_EQ(entries(dir.path()).size(), 1u) << "the temporary file is gone";
    // The next case counts entries from an empty directory, so this one's file has to go first.
    fs::remove(dir.file(c.file));
  }
}

TEST(MovieWriterTest, AFinishedMovieReplacesTheEarlierFile) {
  TempDir dir;
  writeText(dir.file("gyre.gif"), "an earlier movie");
  CollectedLog log;
  ASSERT_EQ(writeMovie(dir.file("gyre.gif"), 40, 30, 2, 10, log), "");
  EXPECT_EQ(probeMovie(dir.file("gyre.gif")).frames, 2);
  // A single name shows that the movie took over the earlier file's place and left no temporary
  // file beside it.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"gyre.gif"});
}

} // namespace
