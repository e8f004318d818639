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

// H.264 (MP4) or VP9 (WebM) in yuv420p (movie/video_encoder.cpp).
std::unique_ptr<FrameEncoder> openVideoEncoder(MovieFormat format, const std::string& path, MovieSize size, int fps,
                                               std::string& error);

// A GIF with one palette made from all its frames (movie/gif_encoder.cpp): the frames wait in an
// unnamed temporary file in `spoolFolder` (or the system's temporary folder) until finish() has
// the palette.
std::unique_ptr<FrameEncoder> openGifEncoder(const std::string& path, const std::string& spoolFolder, MovieSize size,
                                             int fps, std::string& error);
