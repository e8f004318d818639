/*
 * Decodes a 24-bit bitmap into RGBA bytes and turns key-coloured pixels transparent. The length of
 * the file is measured first, then the two header blocks are read, and the announced size is
 * weighed against that length before memory is taken. The pixels then pass through a fixed stack
 * buffer in chunks. Every failed check logs the same message and returns null, while the file
 * handle is closed by a guard object.
 */
#include "colormap/arrow_bitmap.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "base/log_sink.h"
#include "dataset/regular_file.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr std::int64_t kPixelDataOffset = kFileHeaderSize + kInfoHeaderSize; // 54
// The usual file offsets 18 and 22 become 4 and 8 here, because the information header is read
// into its own array.
constexpr int kWidthOffset = 18 - kFileHeaderSize;                           // inside the information header
constexpr int kHeightOffset = 22 - kFileHeaderSize;
constexpr std::int64_t kPixelsPerChunk = 4096;

// Assembles the value byte by byte, so the result does not depend on the byte order of the host:
// 10 01 00 00 (hex) gives 272.
std::int32_t readLittleEndian32(const unsigned char* bytes) {
  std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  std::int32_t result;
  // Copying the bits keeps the sign: four FF bytes become -1, which the size check of the reader
  // then rejects.
  std::memcpy(&result, &value, sizeof result);
  return result;
}

// Closes the file on every way out.
struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file != nullptr)
      std::fclose(file);
  }
};

// Length of an open file in bytes, or -1 when it cannot be found (a pipe, a directory).
std::int64_t fileLength(std::FILE* file) {
  if (fseeko(file, 0, SEEK_END) != 0)
    return -1;
  off_t length = ftello(file);
  // Seeking back to the start matters, since the caller reads the header from the current
  // position.
  if (length < 0 || fseeko(file, 0, SEEK_SET) != 0)
    return -1;
  return static_cast<std::int64_t>(length);
}

} // namespace

std::unique_ptr<unsigned char[]> readArrowBitmap(LogSink& log, int& width, int& height, const char* path) {
  std::FILE* file = openRegularFile(path);
  FileCloser closer{file};
  if (file == nullptr) {
    log.log(kArrowBitmapReadError);
    return nullptr;
  }

  std::int64_t length = fileLength(file);
  unsigned char fileHeader[kFileHeaderSize];
  unsigned char infoHeader[kInfoHeaderSize];
  // A length of -1 fails the first comparison too, so an unmeasurable file is never read.
  if (length < kPixelDataOffset || std::fread(fileHeader, 1, sizeof fileHeader, file) != sizeof fileHeader ||
      std::fseek(file, kFileHeaderSize, SEEK_SET) != 0 ||
      std::fread(infoHeader, 1, sizeof infoHeader, file) != sizeof infoHeader) {
    log.log(kArrowBitmapReadError);
    return nullptr;
  }
  const std::int32_t imageWidth = readLittleEndian32(infoHeader + kWidthOffset);
  const std::int32_t imageHeight = readLittleEndian32(infoHeader + kHeightOffset);

  // Sizes are checked before anything is allocated: the pixel count is a 64-bit product, and the
  // file must hold most of the image it announces.
  if (imageWidth <= 0 || imageHeight <= 0) {
    log.log(kArrowBitmapReadError);
    return nullptr;
  }
  const std::int64_t pixelCount = std::int64_t{imageWidth} * imageHeight;
  // The division drops an incomplete last pixel: a length of 100 leaves 46 bytes, which is 15
  // pixels.
  const std::int64_t pixelsInFile = (length - kPixelDataOffset) / 3;
  // For a 10 x 10 image, 50 stored pixels pass (50 * 2 = 100) and 49 are refused (98 < 100).
  if (pixelsInFile < pixelCount && pixelsInFile * kArrowBitmapMinimumShareHeld < pixelCount) {
    log.log(kArrowBitmapReadError);
    return nullptr;
  }

  // The trailing parentheses zero the array, which the transparent remainder relies on; nothrow
  // turns a failed allocation into the null tested next.
  std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[pixelCount * 4]());
  if (!image) {
    log.log(kArrowBitmapReadError);
    return nullptr;
  }

  // Pixels the file does not hold keep their zero bytes: transparent.
  const std::int64_t pixelsToRead = pixelCount < pixelsInFile ? pixelCount : pixelsInFile;
  unsigned char chunk[kPixelsPerChunk * 3];
  unsigned char* out = image.get();
  for (std::int64_t done = 0; done < pixelsToRead;) {
    std::int64_t wanted = pixelsToRead - done < kPixelsPerChunk ? pixelsToRead - done : kPixelsPerChunk;
    // With an element size of 3, the count returned is in whole pixels, so the loop below never
    // sees part of one.
    std::size_t got = std::fread(chunk, 3, static_cast<std::size_t>(wanted), file);
    for (std::size_t k = 0; k < got; ++k) {
      const unsigned blue = chunk[3 * k];
      const unsigned green = chunk[3 * k + 1];
      const unsigned red = chunk[3 * k + 2];
      if (isArrowColourKey(red, green, blue)) {
        out[0] = 255;
        out[1] = 255;
        out[2] = 255;
        out[3] = 0;
      } else {
        out[0] = static_cast<unsigned char>(red);
        out[1] = static_cast<unsigned char>(green);
        out[2] = static_cast<unsigned char>(blue);
        out[3] = 255;
      }
      out += 4;
    }
    if (got != static_cast<std::size_t>(wanted))
      break; // the file shrank under us
    done += wanted;
  }

  width = imageWidth;
  height = imageHeight;
  return image;
}
