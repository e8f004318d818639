#pragma once

#include <cstdint>
#include <memory>

class LogSink;

// The arrow glyph picture: "arrow.bmp" in the working directory, a 24-bit bitmap whose magenta
// background is the transparent colour key.
constexpr const char* kArrowBitmapFile = "arrow.bmp";

// Message logged when the glyph file is missing or cannot be used.
constexpr const char* kArrowBitmapReadError = "Fehler beim Lesen der Datei";

// A file may end before the last pixels its header announces (the rest stays transparent), but
// it must hold at least this share of them: a glyph that is mostly missing would draw arrows that
// are not there, and its header could announce any size. The image is then never larger than
// 8/3 of the file.
constexpr std::int64_t kArrowBitmapMinimumShareHeld = 2; // at least 1 / 2 of the pixels

// A pixel is the colour key (and becomes transparent) when red >= 250, green <= 5 and
// blue >= 250: magenta and its near neighbours.
inline bool isArrowColourKey(unsigned red, unsigned green, unsigned blue) {
  return red >= 250 && green <= 5 && blue >= 250;
}

// Reads the glyph bitmap `path` into an RGBA image of width x height pixels, rows of `width`
// pixels in the order the file stores them (bottom-up files give the bottom row first, the row
// order of a GL texture). Colour-key pixels become (255, 255, 255, 0), every other pixel keeps
// its colour with alpha 255.
//
// The file is read as the display expects it: the width and height are the signed
// little-endian 32-bit values at offsets 18 and 22, and the pixels follow from offset 54 as
// blue, green, red triples without row padding; the other header fields are not used.
// When the file ends early, but holds at least half of the pixels, only the pixels it holds are
// read and the rest stay transparent (all bytes 0).
//
// Returns no image, leaves width and height unchanged and logs kArrowBitmapReadError through
// `log` when the file cannot be opened or read, its header is short, either size is not
// positive, or it holds less than half of the pixels it announces.
std::unique_ptr<unsigned char[]> readArrowBitmap(LogSink& log, int& width, int& height,
                                                 const char* path = kArrowBitmapFile);
