/*
 * Turns a path into a movie format by its extension, and a format into its wording and the size
 * its frames are encoded at. A name with no listed extension ends as Unknown, which
 * MovieWriter::open refuses before it makes a file.
 */
#include "movie/movie_format.h"

#include <cctype>

namespace {

// The extension of the last path element, lower case, without the dot; "" when there is none.
std::string extensionOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string::size_type dot = name.rfind('.');
  // A dot in front marks a hidden name, not an extension: ".mp4" gives "", while "run.v2.MP4"
  // gives "mp4" from its last dot.
  if (dot == std::string::npos || dot == 0)
    return "";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

} // namespace

MovieFormat movieFormatOf(const std::string& path) {
  const std::string extension = extensionOf(path);
  if (extension == "mp4")
    return MovieFormat::Mp4;
  if (extension == "webm")
    return MovieFormat::WebM;
  if (extension == "gif")
    return MovieFormat::Gif;
  return MovieFormat::Unknown;
}

const char* movieExtensions() {
  return ".mp4, .webm or .gif";
}

const char* movieFormatName(MovieFormat format) {
  switch (format) {
  case MovieFormat::Mp4:
    return "H.264 MP4";
  case MovieFormat::WebM:
    return "VP9 WebM";
  case MovieFormat::Gif:
    return "GIF";
  case MovieFormat::Unknown:
    break;
  }
  return "unknown";
}

MovieSize movieSizeFor(MovieFormat format, int width, int height) {
  MovieSize size{width, height};
  if (format == MovieFormat::Mp4) {
    // The remainder is 1 for an odd side: 801 x 600 becomes 802 x 600.
    size.width += width % 2;
    size.height += height % 2;
  }
  return size;
}
