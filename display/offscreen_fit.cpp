/*
 * Tests a size for being empty, then against the GL's limits, then against half the free physical
 * memory; the first test that fails writes the reason, and a limit that is not reported is passed
 * over.
 */
#include <unistd.h>

#include "display/offscreen.h"

bool offscreenSizeFits(int width, int height, const OffscreenLimits& limits, std::string& reason) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width < 1 || height < 1) {
    reason = "picture size " + size + " is empty";
    return false;
  }
  // The smaller known limit counts for each side: renderbuffer 16384 with viewport 8192 gives
  // 8192, 0 with 8192 also gives 8192, and 0 for both leaves the side unchecked.
  int largestWidth = limits.maxRenderbufferSize;
  int largestHeight = limits.maxRenderbufferSize;
  if (limits.maxViewportWidth > 0 && (largestWidth == 0 || limits.maxViewportWidth < largestWidth))
    largestWidth = limits.maxViewportWidth;
  if (limits.maxViewportHeight > 0 && (largestHeight == 0 || limits.maxViewportHeight < largestHeight))
    largestHeight = limits.maxViewportHeight;
  if ((largestWidth > 0 && width > largestWidth) || (largestHeight > 0 && height > largestHeight)) {
    reason = "picture size " + size + " exceeds what this GL can draw (" + std::to_string(largestWidth) + "x" +
             std::to_string(largestHeight) + " at most)";
    return false;
  }
  // Colour and depth renderbuffers, and the copy read back for the file: 12 bytes a pixel.
  const long double bytes = static_cast<long double>(width) * height * 12;
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf returns -1 for a value it cannot tell, which skips this test. A 10000 x 10000 picture
  // takes 1.2e9 bytes, so it needs 2.4e9 free.
  if (pages > 0 && pageSize > 0 && bytes > static_cast<long double>(pages) * pageSize / 2) {
    reason = "picture size " + size + " needs " + std::to_string(static_cast<long long>(bytes / (1024 * 1024))) +
             " MiB, more than the memory available";
    return false;
  }
  return true;
}
