#pragma once

// Helpers of the end-to-end tests that drive the real program under X: shell commands (xdotool,
// xwd) and window captures read through ImageMagick.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

// Runs a shell command, returns its standard output (empty on failure).
inline std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    out += buffer;
  ::pclose(pipe);
  return out;
}

inline std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb; // top row first

  bool valid() const { return width > 0 && height > 0; }
  int grey(int x, int y) const {
    const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return (p[0] + p[1] + p[2]) / 3;
  }
  // Mean absolute difference of the grey levels over a rectangle.
  double differenceIn(const Image& other, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        sum += std::abs(grey(x, y) - other.grey(x, y));
    return sum / ((x1 - x0) * (y1 - y0));
  }
};

// Reads any picture ImageMagick knows, through a binary PPM.
inline Image readImage(const std::string& path) {
  Image image;
  const std::string ppm = path + ".ppm";
  if (std::system(("convert " + quoted(path) + " -depth 8 ppm:" + quoted(ppm) + " 2>/dev/null").c_str()) != 0) {
    return image;
  }
  std::ifstream in(ppm, std::ios::binary);
  // Header fields, each possibly preceded by comment lines (ImageMagick writes the window name).
  auto field = [&in]() {
    std::string token;
    while (in >> token && token[0] == '#')
      in.ignore(1 << 20, '\n');
    return token;
  };
  const std::string magic = field();
  image.width = std::atoi(field().c_str());
  image.height = std::atoi(field().c_str());
  const int maximum = std::atoi(field().c_str());
  in.get();
  if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0 || image.width > 10000 ||
      image.height > 10000) {
    return Image{};
  }
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  if (!in)
    return Image{};
  return image;
}

} // namespace e2e
