#include "colormap/bar_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

double halfFieldOfView() {
  return kFieldOfViewDegrees * 0.5 * M_PI / 180.0;
}

// Pixels per editor unit: the perspective's, or fewer where the window is too narrow.
double editorPixelsPerUnit(int width, int height) {
  return barPlanePixelsPerUnit(height) * editorScale(width, height);
}

int pixelHolding(double coordinate) {
  return static_cast<int>(std::floor(coordinate));
}

} // namespace

double barPlanePixelsPerUnit(int height) {
  // Half the window height spans tan(fov / 2) * depth.
  return 0.5 * std::max(height, 1) / (std::tan(halfFieldOfView()) * kBarDepth);
}

double barPlaneBottom() {
  return std::tan(halfFieldOfView()) * kBarDepth;
}

double editorScale(int width, int height) {
  // Left of the window's middle lie the bar's start (kBarStartX) and half its first label.
  const double room = 0.5 * std::max(width, 1) - kEditorMargin;
  const double fitting = room / (kBarStartX + kLegendLabelOverhang);
  const double perspective = barPlanePixelsPerUnit(height);
  return fitting >= perspective ? 1.0 : std::max(fitting, 1.0) / perspective;
}

// gluLookAt with the eye looking down -Y and +Z up puts world +X on the screen's left, so an
// offset dx appears -dx from the centre column; +Z offsets go up, that is to smaller rows. The
// editor is anchored at the middle of the bottom edge, which lies barPlaneBottom() below the eye.
double projectedPixelX(float dx, int width, int height) {
  return 0.5 * std::max(width, 1) - editorPixelsPerUnit(width, height) * dx;
}

double projectedPixelY(float dz, int width, int height) {
  return std::max(height, 1) - editorPixelsPerUnit(width, height) * (dz + barPlaneBottom());
}

EditorLayout editorLayout(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  EditorLayout layout;
  layout.barLeft = pixelHolding(projectedPixelX(barOffsetX(0.0f), width, height));
  layout.barRight = std::max(layout.barLeft + 1, pixelHolding(projectedPixelX(barOffsetX(100.0f), width, height)));
  layout.colorTop = pixelHolding(projectedPixelY(kColorZoneTop, width, height));
  layout.colorBottom = pixelHolding(projectedPixelY(kColorZoneBottom, width, height));
  layout.alphaTop = pixelHolding(projectedPixelY(kAlphaZoneTop, width, height));
  layout.alphaBottom = pixelHolding(projectedPixelY(kAlphaZoneBottom, width, height));
  layout.alphaOpaqueY = pixelHolding(projectedPixelY(kAlphaOpaqueLevel, width, height));
  // The window's bottom edge; the projection puts it at row `height` exactly.
  layout.alphaClearY = std::max(layout.alphaOpaqueY + 1, height);
  // Pixels per world unit grow with the editor (with the height while the window is wide enough),
  // so the tolerance scales by the editor's size against a 600-row window; there it is exact.
  layout.pickPixelsPerMarkerWidth = static_cast<float>(kPickPixelsPerMarkerWidth * editorPixelsPerUnit(width, height) /
                                                       barPlanePixelsPerUnit(kReferenceWindowHeight));
  layout.top = pixelHolding(projectedPixelY(kEditorTop, width, height));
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

TextPlace frameRateTextPlace(int width, int height, int textWidth) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  TextPlace place;
  // Right of the colour bar, at its lower edge, where it always stood in an 800 x 600 window.
  place.x = static_cast<int>(std::lround(projectedPixelX(kBarStartX - kBarSpanX - 0.5f, width, height)));
  place.baseline = static_cast<int>(std::lround(projectedPixelY(kColorBarLow, width, height)));
  if (place.x + textWidth > width - kEditorMargin) {
    // No room beside the bars: the top-right corner, clear of the probe in the top-left one.
    place.x = std::max(kEditorMargin, width - kEditorMargin - textWidth);
    place.baseline = kEditorMargin + 18;
  }
  return place;
}

int alphaForRow(const EditorLayout& layout, int y) {
  const int span = layout.alphaClearY - layout.alphaOpaqueY;
  const int below =
      static_cast<int>(std::clamp(static_cast<long long>(y) - layout.alphaOpaqueY, 0LL, static_cast<long long>(span)));
  const int drop = std::clamp(below * 255 / span, 0, 255);
  return 255 - drop;
}
