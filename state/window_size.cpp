/*
 * Refuses a size below 1 before comparing limits, so that case gets its own wording; an axis whose
 * limit is 0 or less is never too large.
 */
#include "state/window_size.h"

std::string windowSizeProblem(int width, int height, int maxWidth, int maxHeight) {
  const std::string size = "Window size " + std::to_string(width) + " x " + std::to_string(height);
  if (width < 1 || height < 1)
    return size + " is not a size";
  const bool tooWide = maxWidth > 0 && width > maxWidth;
  const bool tooHigh = maxHeight > 0 && height > maxHeight;
  if (tooWide || tooHigh) {
    return size + " is larger than the display allows (" + std::to_string(maxWidth) + " x " +
           std::to_string(maxHeight) + ")";
  }
  return "";
}
