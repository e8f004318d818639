#pragma once

#include <memory>
#include <string>

#include "movie/movie_format.h"

// The encoders behind MovieWriter: each takes frames of the movie's size, top row first, RGBA rows
// packed, and writes the file `path` itself through libavformat.
class FrameEncoder {
public:
  virtual ~FrameEncoder() = default;
  // Encodes the frame shown `index` frames after the first. False with a one-line reason.
  virtual bool add(const unsigned char* rgba, long index, std::string& error) = 0;
  // Encodes what is pending and completes the file. False with a one-line reason.
  virtual bool finish(std::string& error) = 0;
};

// Scales RGBA pictures (rows packed, top row first) to another size, bilinearly.
class FrameScaler {
public:
  virtual ~FrameScaler() = default;
  // `source` (`sourceStride` bytes from one row to the next, negative for a picture stored bottom
  // row first) of width x height into `target`, targetWidth x targetHeight, rows packed. False
  // when the sizes cannot be scaled.
  virtual bool scale(const unsigned char* source, long sourceStride, int width, int height, unsigned char* target,
                     int targetWidth, int targetHeight) = 0;
};

// What FFmpeg's libraries do for a movie. They live in a module of their own (movie/codecs/),
// loaded the first time a movie is written, so that a run without a movie starts without loading
// those libraries and the many they need.
struct MovieCodecs {
  std::unique_ptr<FrameEncoder> (*openVideo)(MovieFormat format, const std::string& path, MovieSize size, int fps,
                                             std::string& error);
  std::unique_ptr<FrameEncoder> (*openGif)(const std::string& path, const std::string& spoolFolder, MovieSize size,
                                           int fps, std::string& error);
  std::unique_ptr<FrameScaler> (*makeScaler)();
};

// The module's file name, and the name of the function it is asked for its MovieCodecs.
constexpr const char* kCodecsModule = "tarnix_codecs.so";
constexpr const char* kCodecsEntry = "tarnixMovieCodecs";

// Loads the module on the first call (beside the program, or in the folder above it, as the
// tests and benchmarks run from folders of the build). Null, with one line saying why in `error`,
// when it cannot be loaded; later calls give the same answer. Any thread may call it.
const MovieCodecs* movieCodecs(std::string& error);

// The module's encoders (movie/codecs/).
// H.264 (MP4) or VP9 (WebM) in yuv420p (movie/codecs/video_encoder.cpp).
std::unique_ptr<FrameEncoder> openVideoEncoder(MovieFormat format, const std::string& path, MovieSize size, int fps,
                                               std::string& error);

// A GIF with one palette made from all its frames (movie/codecs/gif_encoder.cpp): the frames wait in an
// unnamed temporary file in `spoolFolder` (or the system's temporary folder) until finish() has
// the palette.
std::unique_ptr<FrameEncoder> openGifEncoder(const std::string& path, const std::string& spoolFolder, MovieSize size,
                                             int fps, std::string& error);
