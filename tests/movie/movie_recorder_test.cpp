// The recorder's thread: frames handed over while earlier ones are encoded all arrive, in order;
// a cancel drops what waits and leaves the earlier file; the caller's calls after the end refuse.
// Run with ThreadSanitizer too.

#include "movie/movie_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/movie_probe.h"

namespace {

namespace fs = std::filesystem;

// Frame `index`: one grey level over the whole picture, a different one per frame, so a decoded
// frame tells which frame it was.
std::vector<unsigned char> greyFrame(int width, int height, int index) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4, 0);
  const unsigned char level = static_cast<unsigned char>(20 + 9 * index);
  for (std::size_t k = 0; k < rgba.size(); k += 4)
    rgba[k] = rgba[k + 1] = rgba[k + 2] = level;
  return rgba;
}

std::size_t filesIn(const std::string& dir) {
  std::size_t count = 0;
  for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
    (void)item;
    ++count;
  }
  return count;
}

TEST(MovieRecorderTest, EveryFrameHandedOverIsEncodedInOrder) {
  TempDir dir;
  const std::string path = dir.file("grey.gif");
  CollectedLog log;
  MovieRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.start(path, {48, 32, 25}, log, error)) << error;
  constexpr int kFrames = 20; // far more than may wait: add() waits for the encoder
  for (int k = 0; k < kFrames; ++k)
    ASSERT_TRUE(recorder.add(greyFrame(48, 32, k), 48, 32, false, error)) << error;
  EXPECT_EQ(recorder.framesAdded(), kFrames);
  // At most the frames waiting and the one being encoded are behind.
  EXPECT_GE(recorder.framesWritten(), kFrames - static_cast<long>(MovieRecorder::kWaitingFrames) - 1);
  ASSERT_TRUE(recorder.finish(error)) << error;
  EXPECT_EQ(recorder.framesWritten(), kFrames);
  EXPECT_FALSE(recorder.running());
  EXPECT_EQ(movie_probe::probeMovie(path).frames, kFrames);
  for (int k : {0, 7, 19}) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const std::vector<unsigned char> decoded = movie_probe::decodedFrame(path, k);
    ASSERT_FALSE(decoded.empty());
    EXPECT_NEAR(decoded[0], 20 + 9 * k, 2) << "frame " << k << " is in its place";
  }
  EXPECT_FALSE(recorder.add(greyFrame(48, 32, 0), 48, 32, false, error)) << "the recording is over";
  EXPECT_EQ(error, "no movie is being recorded");
}

TEST(MovieRecorderTest, ACancelDropsTheWaitingFramesAndKeepsTheEarlierFile) {
  TempDir dir;
  const std::string path = dir.file("kept.webm");
  std::ofstream(path) << "an earlier movie";
  CollectedLog log;
  MovieRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.start(path, {320, 240, 25}, log, error)) << error;
  for (int k = 0; k < 8; ++k)
    ASSERT_TRUE(recorder.add(greyFrame(320, 240, k), 320, 240, false, error)) << error;
  recorder.cancel();
  EXPECT_FALSE(recorder.running());
  EXPECT_EQ(readWholeFile(path), "an earlier movie");
  EXPECT_EQ(filesIn(dir.path()), 1u) << "the temporary file is gone";
  EXPECT_FALSE(recorder.finish(error));

  // The same recorder records again, and a recorder that goes while recording cancels.
  ASSERT_TRUE(recorder.start(path, {64, 48, 25}, log, error)) << error;
  ASSERT_TRUE(recorder.add(greyFrame(64, 48, 1), 64, 48, false, error)) << error;
  ASSERT_TRUE(recorder.finish(error)) << error;
  EXPECT_EQ(movie_probe::probeMovie(path).frames, 1);
  {
    MovieRecorder going;
    ASSERT_TRUE(going.start(path, {64, 48, 25}, log, error)) << error;
    ASSERT_TRUE(going.add(greyFrame(64, 48, 1), 64, 48, false, error)) << error;
  }
  EXPECT_EQ(movie_probe::probeMovie(path).frames, 1) << "the finished movie stays";
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(MovieRecorderTest, AFrameWithoutItsPixelsIsRefused) {
  TempDir dir;
  CollectedLog log;
  MovieRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.start(dir.file("short.mp4"), {64, 48, 25}, log, error)) << error;
  EXPECT_FALSE(recorder.add(std::vector<unsigned char>(64 * 47 * 4), 64, 48, false, error));
  EXPECT_NE(error.find("64 x 48"), std::string::npos) << error;
  EXPECT_FALSE(recorder.add({}, 0, 48, false, error));
  EXPECT_TRUE(recorder.running()) << "a refused frame does not end the recording";
  ASSERT_TRUE(recorder.add(greyFrame(64, 48, 2), 64, 48, false, error)) << error;
  ASSERT_TRUE(recorder.finish(error)) << error;
  EXPECT_EQ(movie_probe::probeMovie(dir.file("short.mp4")).frames, 1);
}

} // namespace
