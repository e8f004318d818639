#pragma once

#include <vector>

#include "colormap/control_point.h"

// Geometry of the transfer-function editor: where the colour bar, the alpha bar and their
// markers lie, in world units around the eye (for drawing) and in window pixels (for the mouse).
//
// The bars are drawn in world coordinates tied to the eye: on the plane 4.5 units below the
// eye, which looks straight down through a 45 degree perspective (near plane 1). A point at a
// fixed offset from the eye therefore lands on a fixed place of the window whatever the pan
// and zoom, and the pixel ranges below follow from that projection for any window size.
// In a window of 800 x 600 they are: bars at columns 78..560, colour bar rows 514..550, alpha
// bar rows 551..588, alpha dragged from row 559 (opaque) to 600 (clear).
//
// The editor (bars, markers, legend) grows with the window's height while the window is wide
// enough for it; in a narrower window (a square or a tall one) it is drawn smaller, about the
// middle of the window's bottom edge, so that it always stays inside: editorScale() says by how
// much, and every pixel position below follows it.

// Projection of the display window (the reshape handler sets the same).
constexpr double kFieldOfViewDegrees = 45.0;
// Distance of the bars' plane below the eye, world units.
constexpr float kBarDepth = 4.5f;

// Horizontal place of a bar position p (0..100): camera x + kBarStartX - p / 100 * kBarSpanX.
// World +X points to the left of the screen, so position 0 is at the left end.
constexpr float kBarStartX = 2.0f;
constexpr float kBarSpanX = 3.0f;

// Depth offsets from camera z (world +Z is up on the screen), world units.
constexpr float kColorBarLow = -1.5f;    // lower edge of the colour gradient
constexpr float kColorBarHigh = -1.4f;   // upper edge of the colour gradient
constexpr float kColorMarkerTop = -1.3f; // colour markers hang markerHeight below this
constexpr float kAlphaMarkerTop = -1.6f; // alpha markers hang markerHeight below this
// Height of an alpha marker's level indicator, world units.
constexpr float kLevelIndicatorHeight = 0.04f;

// Where the mouse reaches the editor, as depth offsets from camera z. The colour zone covers the
// gradient and most of its markers, the alpha zone the upper part of the alpha markers; an alpha
// drag runs from just below the alpha markers' top (opaque) down to the window's bottom edge
// (clear), the lowest row the pointer still reports inside the window.
constexpr float kColorZoneTop = -1.333f;
constexpr float kColorZoneBottom = -1.556f;
constexpr float kAlphaZoneTop = -1.5625f;
constexpr float kAlphaZoneBottom = -1.792f;
constexpr float kAlphaOpaqueLevel = -1.612f;

// The legend above the colour bar, as depth offsets from camera z and heights, world units.
constexpr float kLegendTickTop = -1.29f; // tick marks run from the colour bar's top edge up to this
constexpr float kLegendLabelBaseline = -1.28f;
constexpr float kLegendLabelHeight = 0.05f; // about 8 pixels of 600
constexpr float kLegendNameBaseline = -1.2f;
constexpr float kLegendNameHeight = 0.06f;
// The top of the editor: the cap height of the legend's name.
constexpr float kEditorTop = kLegendNameBaseline + kLegendNameHeight;
// Room the labels at the bars' ends take beyond them (half the widest label), world units.
constexpr float kLegendLabelOverhang = 0.25f;
// Pixels the editor keeps clear of the window's edges.
constexpr int kEditorMargin = 4;

// Pick tolerance: half the pick window is this many pixels per world unit of markerWidth in a
// window 600 pixels high; it grows with the editor, as the bars do.
constexpr float kPickPixelsPerMarkerWidth = 70.0f;
constexpr int kReferenceWindowHeight = 600;

// World x offset from the eye of bar position p.
inline float barOffsetX(float position) {
  return kBarStartX - position / 100.0f * kBarSpanX;
}

// Pixels per world unit on the bars' plane as the perspective gives them for a window `height`
// pixels high.
double barPlanePixelsPerUnit(int height);

// How much smaller than the perspective gives it the editor is drawn in a window of width x height
// pixels: 1 while the window is wide enough (an 800 x 600 window and any wider), below 1 where
// the bars and their end labels would otherwise reach past the left or right edge.
double editorScale(int width, int height);

// Where the editor is drawn: the plane kBarDepth below the eye, scaled by editorScale() about the
// middle of the window's bottom edge (offset -barPlaneBottom() from camera z). A point at editor
// offsets (dx, dz) from the eye is drawn at world offsets (dx * s, (dz + b) * s - b), s the scale
// and b = barPlaneBottom().
double barPlaneBottom();

// Window pixel coordinates (continuous; GLUT's integer pixel k covers [k, k + 1)) of a point
// of the editor at offsets (dx, dz) from the eye, for a window of width x height pixels.
double projectedPixelX(float dx, int width, int height);
double projectedPixelY(float dz, int width, int height);

// The editor in window pixels, GLUT's convention: origin at the top-left corner, y downwards.
// Every range is inclusive; a boundary is the pixel that holds the projected edge.
struct EditorLayout {
  int barLeft = 78;   // column of position 0, both bars
  int barRight = 560; // column of position 100
  int colorTop = 514; // rows of the colour bar
  int colorBottom = 550;
  int alphaTop = 551; // rows of the alpha bar
  int alphaBottom = 588;
  int alphaOpaqueY = 559; // an alpha drag at this row or above gives alpha 255
  int alphaClearY = 600;  // at this row or below, alpha 0
  float pickPixelsPerMarkerWidth = kPickPixelsPerMarkerWidth;
  int top = 483; // highest row the editor draws in (the legend's name)
};

// The layout of a window of width x height pixels (a height below 1 counts as 1).
EditorLayout editorLayout(int width, int height);

bool inColorBar(const EditorLayout& layout, int x, int y);
bool inAlphaBar(const EditorLayout& layout, int x, int y);

// Bar position under column x: trunc((x - barLeft) / (barRight - barLeft) * 100). Not clamped:
// columns left of the bar give negative positions, right of it above 100.
int positionUnderMouse(const EditorLayout& layout, int x);

// Index of the first point in list order whose position lies in the pick window around column
// x, or -1. The window is lo..hi with lo and hi the positions (truncated, as above) of
// x -/+ pickPixelsPerMarkerWidth * markerWidth, each sum taken in single precision.
int pickControlPoint(const std::vector<ControlPoint>& points, int x, float markerWidth, const EditorLayout& layout);

// Where the frame-rate text stands (its left end and baseline, window pixels from the top-left
// corner) for a text `textWidth` pixels wide: right of the colour bar while it fits there, else in
// the window's top-right corner.
struct TextPlace {
  int x = 0;
  int baseline = 0;
};
TextPlace frameRateTextPlace(int width, int height, int textWidth);

// Alpha of a point dragged to row y: 255 at alphaOpaqueY and above, 0 at alphaClearY and below,
// 255 - trunc((y - alphaOpaqueY) / (alphaClearY - alphaOpaqueY) * 255) between.
int alphaForRow(const EditorLayout& layout, int y);
