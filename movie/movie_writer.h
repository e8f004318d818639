#pragma once

// movie/: movies from the frames the display draws, through FFmpeg's libraries: the format by
// extension, the encoders (H.264, VP9, GIF with a palette of its own) and the recorder's thread.
// May include: base/.

#include <memory>
#include <string>

#include "base/log_sink.h"
#include "base/output_file.h"
#include "movie/movie_format.h"

// One frame as the GL reads it back: width x height RGBA pixels, rows packed (4 x width bytes),
// the bottom row first unless `topDown`. Alpha is ignored.
struct RgbaFrame {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  bool topDown = false;
};

// What a movie is made of: the picture's size (pixels) and the frame rate (frames per second).
struct MovieSettings {
  int width = 0;
  int height = 0;
  int fps = 25;
};

class FrameEncoder; // movie/frame_encoder.h
struct MovieCanvas; // movie/movie_writer.cpp
class FrameScaler;

// Writes one movie file (movie/movie_writer.cpp). The movie goes to a hidden temporary file beside
// the path (base/output_file.h) and takes the path only when finish() succeeds: a failed, abandoned
// or killed recording leaves nothing under the path, and an earlier file there stays as it was.
// Frames of another size than the settings' are scaled to it. Not thread-safe: one thread at a time.
class MovieWriter {
public:
  MovieWriter();
  ~MovieWriter(); // abandons a movie that was not finished
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Starts the movie `path` in the format of its extension. False with a one-line reason in
  // `error` (an unknown extension, a size or rate out of range, a folder that cannot be written,
  // an encoder missing); nothing is then written. An odd size padded to even is said on `log`.
  bool open(const std::string& path, const MovieSettings& settings, LogSink& log, std::string& error);
  // Encodes the next frame. False with a reason when the encoder or the disk failed; the movie
  // is then abandoned.
  bool addFrame(const RgbaFrame& frame, std::string& error);
  // Encodes what is pending, completes the file and puts it under its path. False with a reason
  // when that failed (the path then keeps what it held), or when no frame was added.
  bool finish(std::string& error);
  // Stops without a movie: the temporary file goes, the path keeps what it held.
  void abandon();

  bool isOpen() const { return encoder_ != nullptr; }
  long framesWritten() const { return frames_; }
  MovieFormat format() const { return format_; }
  // The movie's size: the settings' picture size, padded to even where the format needs it.
  MovieSize size() const { return size_; }
  const std::string& path() const { return file_ != nullptr ? file_->path() : empty_; }

private:
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<FrameEncoder> encoder_;
  std::unique_ptr<MovieCanvas> canvas_;
  std::unique_ptr<FrameScaler> (*scalerMaker_)() = nullptr; // the codecs' scaler, once a movie is open
  MovieFormat format_ = MovieFormat::Unknown;
  MovieSettings settings_;
  MovieSize size_;
  long frames_ = 0;
  std::string empty_;
};
