// Writes the arrow glyph "arrow.bmp": a white arrow on the magenta colour key, pointing along +x
// of the image (left to right), as a 24-bit bottom-up bitmap. Every pixel is either pure white
// or pure magenta, with no anti-aliased edge that could come out as a tinted, half-keyed fringe.
//
//   make_arrow_bitmap [OUTPUT [SIZE]]     OUTPUT defaults to arrow.bmp, SIZE to 64 pixels
//
// The glyph stays inside the circle inscribed in the square image, so turning it by any angle
// inside the point sprite never cuts it off. Its head is the heavier half, which makes the
// direction readable even where the glyph is drawn only a few pixels large.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void putLittleEndian16(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xff));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void putLittleEndian32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<unsigned char>((value >> shift) & 0xff));
}

// Whether the pixel whose centre is (x, y), in units of the image size with the origin in the
// image centre and y upwards, belongs to the arrow.
bool insideArrow(double x, double y) {
  const double tail = -0.40;      // left end of the shaft
  const double headBase = 0.08;   // where the head starts
  const double tip = 0.42;        // right end of the head
  const double shaftHalf = 0.045; // half the shaft thickness
  const double headHalf = 0.22;   // half the head's base
  if (x >= tail && x < headBase && y >= -shaftHalf && y <= shaftHalf)
    return true;
  if (x >= headBase && x <= tip) {
    double half = headHalf * (tip - x) / (tip - headBase);
    return y >= -half && y <= half;
  }
  return false;
}

} // namespace

int main(int argc, char** argv) {
  const char* output = argc > 1 ? argv[1] : "arrow.bmp";
  int size = 64;
  if (argc > 2) {
    char* end = nullptr;
    long value = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || value < 8 || value > 1024 || value % 4 != 0) {
      std::fprintf(stderr, "make_arrow_bitmap: SIZE must be a multiple of 4 from 8 to 1024, not %s\n", argv[2]);
      return 2;
    }
    size = static_cast<int>(value);
  }
  if (argc > 3) {
    std::fprintf(stderr, "usage: make_arrow_bitmap [OUTPUT [SIZE]]\n");
    return 2;
  }

  // Rows are a multiple of four bytes when the width is a multiple of four, so the file has no
  // row padding and the display's reader, which skips none, reads it exactly.
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(size) * 3;
  std::vector<unsigned char> file;
  file.reserve(54 + pixelBytes);
  file.push_back('B');
  file.push_back('M');
  putLittleEndian32(file, 54 + pixelBytes);                  // file size
  putLittleEndian32(file, 0);                                // reserved
  putLittleEndian32(file, 54);                               // pixel data offset
  putLittleEndian32(file, 40);                               // information header size
  putLittleEndian32(file, static_cast<std::uint32_t>(size)); // width
  putLittleEndian32(file, static_cast<std::uint32_t>(size)); // height, positive: bottom row first
  putLittleEndian16(file, 1);                                // planes
  putLittleEndian16(file, 24);                               // bits per pixel
  putLittleEndian32(file, 0);                                // no compression
  putLittleEndian32(file, pixelBytes);                       // image size
  putLittleEndian32(file, 2835);                             // 72 dpi, horizontally
  putLittleEndian32(file, 2835);                             // and vertically
  putLittleEndian32(file, 0);                                // no palette
  putLittleEndian32(file, 0);

  for (int row = 0; row < size; ++row) { // bottom row first
    for (int column = 0; column < size; ++column) {
      double x = (column + 0.5) / size - 0.5;
      double y = (row + 0.5) / size - 0.5;
      bool arrow = insideArrow(x, y);
      file.push_back(255);                                         // blue
      file.push_back(static_cast<unsigned char>(arrow ? 255 : 0)); // green
      file.push_back(255);                                         // red
    }
  }

  std::FILE* out = std::fopen(output, "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make_arrow_bitmap: cannot create %s\n", output);
    return 1;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  written = std::fclose(out) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "make_arrow_bitmap: cannot write %s\n", output);
    return 1;
  }
  std::printf("- %s: %d x %d arrow glyph\n", output, size, size);
  return 0;
}
