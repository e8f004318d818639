#pragma once

#include <string>

// The movie formats, chosen by the file name's extension (movie/movie_format.cpp).
enum class MovieFormat {
  Unknown,
  Mp4,  // .mp4: H.264 in yuv420p, the moov box in front (plays in browsers and QuickTime)
  WebM, // .webm: VP9 in yuv420p
  Gif,  // .gif: one 256-colour palette made for the whole movie, looping
};

// The format of `path` by its extension, case-insensitive; Unknown for any other name.
MovieFormat movieFormatOf(const std::string& path);

// The extensions a movie's name may end in, for messages: ".mp4, .webm or .gif".
const char* movieExtensions();

// What the format is, for the log: "H.264 MP4", "VP9 WebM", "GIF".
const char* movieFormatName(MovieFormat format);

// The size a movie of a width x height picture has: H.264 in yuv420p needs even sizes, so an odd
// side grows by one pixel (a copy of the last column or row); VP9 and GIF keep the picture's size.
struct MovieSize {
  int width = 0;
  int height = 0;
};
MovieSize movieSizeFor(MovieFormat format, int width, int height);

// The movie frame rates allowed, frames per second. GIF delays are whole hundredths of a second and
// browsers slow delays below two hundredths down, so 50 is the fastest a GIF plays right; 60 is
// the common top of the video formats.
constexpr int kMinMovieFps = 1;
constexpr int kMaxMovieFps = 60;
