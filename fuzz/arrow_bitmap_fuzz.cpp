// libFuzzer target: an arrow glyph file of any bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log_sink.h"
#include "colormap/arrow_bitmap.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = makeScratch(false);
  if (!writeScratch(path, data, size))
    return 0;
  CollectedLog log;
  int width = 0, height = 0;
  auto image = readArrowBitmap(log, width, height, path.c_str());
  if (image) {
    // Touch the last pixel of an accepted image: it must lie inside the allocation.
    volatile unsigned char last = image[4 * static_cast<std::size_t>(width) * height - 1];
    (void)last;
  }
  return 0;
}
