#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "colormap/bar_geometry.h"
#include "render/transfer_bars.h"
#include "state/framework.h"

// The colour bar with its markers and the alpha markers, drawn with the fixed-function pipeline on
// the plane kBarDepth below the eye. The offsets come from colormap/bar_geometry.h, which the mouse
// handling uses too, so what is drawn is what is picked.

namespace {

struct BarPlane {
  float cameraX;
  float cameraZ;
  float height; // world Y of the plane

  float x(int position) const { return cameraX + barOffsetX(static_cast<float>(position)); }
  float z(float offset) const { return cameraZ + offset; }
};

void grey(float level) {
  glColor3f(level, level, level);
}

void rgb(const ControlPoint& point) {
  glColor3f(static_cast<float>(point.red) / 255.0f, static_cast<float>(point.green) / 255.0f,
            static_cast<float>(point.blue) / 255.0f);
}

void rectangle(GLenum mode, const BarPlane& plane, float xl, float xr, float zl, float zh) {
  glBegin(mode);
  glVertex3f(xl, plane.height, zl);
  glVertex3f(xr, plane.height, zl);
  glVertex3f(xr, plane.height, zh);
  glVertex3f(xl, plane.height, zh);
  glEnd();
}

void drawColorGradient(const BarPlane& plane, const std::vector<ControlPoint>& points) {
  const float low = plane.z(kColorBarLow);
  const float high = plane.z(kColorBarHigh);
  glBegin(GL_QUADS);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const ControlPoint& p = points[i];
    const ControlPoint& q = points[i + 1];
    rgb(p);
    glVertex3f(plane.x(p.position), plane.height, low);
    rgb(q);
    glVertex3f(plane.x(q.position), plane.height, low);
    glVertex3f(plane.x(q.position), plane.height, high);
    rgb(p);
    glVertex3f(plane.x(p.position), plane.height, high);
  }
  glEnd();

  glBegin(GL_LINE_LOOP);
  glColor3f(1.0f, 1.0f, 1.0f);
  glVertex3f(plane.cameraX + kBarStartX, plane.height, low);
  glVertex3f(plane.cameraX + kBarStartX - kBarSpanX, plane.height, low);
  glVertex3f(plane.cameraX + kBarStartX - kBarSpanX, plane.height, high);
  glVertex3f(plane.cameraX + kBarStartX, plane.height, high);
  glEnd();
}

// Markers of the user's points: entries 1 .. n - 2 of the framed list. A hovered marker (its
// index counted without the end points) gets a white outline, the others grey.
void drawColorMarkers(const BarPlane& plane, const std::vector<ControlPoint>& points, int hovered, float width,
                      float height) {
  const float zh = plane.z(kColorMarkerTop);
  const float zl = zh - height;
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const float xl = plane.x(points[i].position) - width * 0.5f;
    const float xr = plane.x(points[i].position) + width * 0.5f;
    rgb(points[i]);
    rectangle(GL_QUADS, plane, xl, xr, zl, zh);
    grey(hovered == static_cast<int>(i) - 1 ? 1.0f : 0.5f);
    rectangle(GL_LINE_LOOP, plane, xl, xr, zl, zh);
  }
}

// Alpha markers show their alpha as a grey level, and as a small level indicator in the inverse
// grey that sits at the bottom of the marker for alpha 0 and at its top for alpha 255.
void drawAlphaMarkers(const BarPlane& plane, const std::vector<ControlPoint>& points, int hovered, float width,
                      float height) {
  const float zh = plane.z(kAlphaMarkerTop);
  const float zl = zh - height;
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const float a = static_cast<float>(points[i].alpha);
    const float xl = plane.x(points[i].position) - width * 0.5f;
    const float xr = plane.x(points[i].position) + width * 0.5f;
    grey(a / 255.0f);
    rectangle(GL_QUADS, plane, xl, xr, zl, zh);
    grey(hovered == static_cast<int>(i) - 1 ? 1.0f : 0.5f);
    rectangle(GL_LINE_LOOP, plane, xl, xr, zl, zh);
    const float lo = zl + a * (std::abs(zl - zh) - kLevelIndicatorHeight) / 255.0f;
    const float hi = lo + kLevelIndicatorHeight;
    grey(1.0f - a / 255.0f);
    rectangle(GL_LINE_LOOP, plane, xl, xr, lo, hi);
  }
}

} // namespace

void beginEditorPlane() {
  const float scale = static_cast<float>(editorScale(framework.windowWidth, framework.windowHeight));
  const float anchorZ = framework.camera[2] - static_cast<float>(barPlaneBottom());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(framework.camera[0], 0.0f, anchorZ);
  glScalef(scale, 1.0f, scale);
  glTranslatef(-framework.camera[0], 0.0f, -anchorZ);
}

void endEditorPlane() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void drawTransferFunctionBars() {
  const BarPlane plane{framework.camera[0], framework.camera[2], framework.camera[1] * framework.zoom - kBarDepth};

  // The bars lie over everything drawn before them: no depth test, no texturing, no lighting.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  beginEditorPlane();

  drawColorGradient(plane, framework.colorPoints);
  drawColorMarkers(plane, framework.colorPoints, framework.hoverColorIndex, framework.markerWidth,
                   framework.markerHeight);
  drawAlphaMarkers(plane, framework.alphaPoints, framework.hoverAlphaIndex, framework.markerWidth,
                   framework.markerHeight);

  // The frame-rate text of the next frame relies on white being current.
  glColor3f(1.0f, 1.0f, 1.0f);
  endEditorPlane();
  glPopAttrib();
}
