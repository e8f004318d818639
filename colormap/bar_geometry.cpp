#include "colormap/bar_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels per world unit on the bars' plane: half the window height spans tan(fov / 2) * depth.
double pixelsPerUnit(int height) {
  const double halfFov = kFieldOfViewDegrees * 0.5 * M_PI / 180.0;
  return 0.5 * height / (std::tan(halfFov) * kBarDepth);
}

int pixelHolding(double coordinate) {
  return static_cast<int>(std::floor(coordinate));
}

} // namespace

// gluLookAt with the eye looking down -Y and +Z up puts world +X on the screen's left, so an
// offset dx appears -dx from the centre column; +Z offsets go up, that is to smaller rows.
double projectedPixelX(float dx, int width, int height) {
  return 0.5 * width - pixelsPerUnit(height) * dx;
}

double projectedPixelY(float dz, int height) {
  return 0.5 * height - pixelsPerUnit(height) * dz;
}

EditorLayout editorLayout(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  EditorLayout layout;
  layout.barLeft = pixelHolding(projectedPixelX(barOffsetX(0.0f), width, height));
  layout.barRight = std::max(layout.barLeft + 1, pixelHolding(projectedPixelX(barOffsetX(100.0f), width, height)));
  layout.colorTop = pixelHolding(projectedPixelY(kColorZoneTop, height));
  layout.colorBottom = pixelHolding(projectedPixelY(kColorZoneBottom, height));
  layout.alphaTop = pixelHolding(projectedPixelY(kAlphaZoneTop, height));
  layout.alphaBottom = pixelHolding(projectedPixelY(kAlphaZoneBottom, height));
  layout.alphaOpaqueY = pixelHolding(projectedPixelY(kAlphaOpaqueLevel, height));
  // The window's bottom edge; the projection puts it at row `height` exactly.
  layout.alphaClearY = std::max(layout.alphaOpaqueY + 1, height);
  // Pixels per world unit grow linearly with the height (the vertical field of view is fixed),
  // so the tolerance scales by the height's ratio to the reference; at 600 rows it is exact.
  layout.pickPixelsPerMarkerWidth =
      kPickPixelsPerMarkerWidth * static_cast<float>(height) / static_cast<float>(kReferenceWindowHeight);
  return layout;
}

bool inColorBar(const EditorLayout& layout, int x, int y) {
  return x >= layout.barLeft && x <= layout.barRight && y >= layout.colorTop && y <= layout.colorBottom;
}

bool inAlphaBar(const EditorLayout& layout, int x, int y) {
  return x >= layout.barLeft && x <= layout.barRight && y >= layout.alphaTop && y <= layout.alphaBottom;
}

int positionUnderMouse(const EditorLayout& layout, int x) {
  // Integer division truncates toward zero, as trunc of the exact quotient does.
  const long long offset = static_cast<long long>(x) - layout.barLeft;
  return static_cast<int>(std::clamp(offset * 100 / (layout.barRight - layout.barLeft), -1000000LL, 1000000LL));
}

int pickControlPoint(const std::vector<ControlPoint>& points, int x, float markerWidth, const EditorLayout& layout) {
  const float halfWidth = layout.pickPixelsPerMarkerWidth * markerWidth;
  const float span = static_cast<float>(layout.barRight - layout.barLeft);
  const float low = static_cast<float>(x) - halfWidth - static_cast<float>(layout.barLeft);
  const float high = static_cast<float>(x) + halfWidth - static_cast<float>(layout.barLeft);
  const int lo = static_cast<int>(low / span * 100.0f);
  const int hi = static_cast<int>(high / span * 100.0f);
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].position >= lo && points[i].position <= hi)
      return static_cast<int>(i);
  }
  return -1;
}

int alphaForRow(const EditorLayout& layout, int y) {
  const int span = layout.alphaClearY - layout.alphaOpaqueY;
  const int below =
      static_cast<int>(std::clamp(static_cast<long long>(y) - layout.alphaOpaqueY, 0LL, static_cast<long long>(span)));
  const int drop = std::clamp(below * 255 / span, 0, 255);
  return 255 - drop;
}
