#include "state/interaction.h"

#include <algorithm>
#include <cmath>

#include "colormap/transfer_function.h"
#include "state/camera.h"

bool (*chooseColor)(int rgb[3]) = nullptr;

namespace {

// A hover or drag index may be left over from before a deletion or a load; it reaches a list
// only while it still names one of its points.
bool names(const std::vector<ControlPoint>& points, int index) {
  return index >= 0 && static_cast<size_t>(index) < points.size();
}

int dragTarget(const std::vector<ControlPoint>& points, float dragIndex) {
  if (!std::isfinite(dragIndex) || dragIndex < 0.0f)
    return -1;
  const float limit = static_cast<float>(points.size());
  return dragIndex < limit ? static_cast<int>(dragIndex) : -1;
}

bool usableFrameRate(double fps) {
  return fps > 0.0 && std::isfinite(fps);
}

// The frame rate pan and zoom follow: what the display draws while something changes, not what
// a display with nothing to show draws.
double motionFrameRate(const Framework& fw) {
  return fw.drawRate > 0.0 ? fw.drawRate : fw.fps;
}

// A press in one of the bars: the left button picks a point for dragging or adds one where none
// is near; the right button acts on a picked point only.
void pressInColorBar(Framework& fw, const EditorLayout& layout, int button, int x, InputEffect& effect) {
  const int picked = pickControlPoint(fw.colorPoints, x, fw.markerWidth, layout);
  if (button == kLeftButton) {
    fw.dragIndex = static_cast<float>(picked);
    if (picked == -1) {
      fw.colorPoints.push_back(ControlPoint{255, 255, 255, 255, positionUnderMouse(layout, x)});
      sortControlPoints(fw.colorPoints);
      effect.colorPointsChanged = true;
    } else {
      fw.draggingColorPoint = true;
    }
  } else if (button == kRightButton && picked >= 0 && chooseColor != nullptr) {
    int rgb[3] = {0, 0, 0};
    // The chooser is modal and runs the toolkit's loop meanwhile; look the point up again after it.
    if (chooseColor(rgb) && names(fw.colorPoints, picked)) {
      ControlPoint& point = fw.colorPoints[static_cast<size_t>(picked)];
      point.red = std::clamp(rgb[0], 0, 255);
      point.green = std::clamp(rgb[1], 0, 255);
      point.blue = std::clamp(rgb[2], 0, 255);
      sortControlPoints(fw.colorPoints);
      effect.colorPointsChanged = true;
    }
  }
}

void pressInAlphaBar(Framework& fw, const EditorLayout& layout, int button, int x, InputEffect& effect) {
  const int picked = pickControlPoint(fw.alphaPoints, x, fw.markerWidth, layout);
  if (button == kLeftButton) {
    fw.dragIndex = static_cast<float>(picked);
    if (picked == -1) {
      fw.alphaPoints.push_back(ControlPoint{255, 255, 255, 0, positionUnderMouse(layout, x)});
      sortControlPoints(fw.alphaPoints);
      effect.alphaPointsChanged = true;
    } else {
      fw.draggingAlphaPoint = true;
    }
  } else if (button == kRightButton && picked >= 0) {
    fw.editingAlphaValue = true;
  }
}

// Moves the dragged point to the position under the mouse; positions outside the bar are ignored.
// After the sort the index may name a neighbour that the drag carried the point past: further
// motion then moves that neighbour, as the editor always did.
bool dragPoint(std::vector<ControlPoint>& points, float dragIndex, const EditorLayout& layout, int x) {
  const int position = positionUnderMouse(layout, x);
  const int target = dragTarget(points, dragIndex);
  if (position < 0 || position > 100 || target < 0)
    return false;
  points[static_cast<size_t>(target)].position = position;
  sortControlPoints(points);
  return true;
}

} // namespace

EditorLayout currentLayout(const Framework& fw) {
  return editorLayout(fw.windowWidth, fw.windowHeight);
}

InputEffect mouseEvent(Framework& fw, int button, int state, int x, int y) {
  InputEffect effect;
  const EditorLayout layout = currentLayout(fw);
  if (state == kButtonDown) {
    if (inColorBar(layout, x, y)) {
      pressInColorBar(fw, layout, button, x, effect);
    } else if (inAlphaBar(layout, x, y)) {
      pressInAlphaBar(fw, layout, button, x, effect);
    } else if (button == kLeftButton) {
      fw.panning = true;
    }
  } else if (state == kButtonUp) {
    if (button == kRightButton) {
      fw.editingAlphaValue = false;
    } else if (button == kLeftButton) {
      fw.panning = false;
      fw.draggingColorPoint = false;
      fw.draggingAlphaPoint = false;
    }
  }
  return effect;
}

InputEffect motionEvent(Framework& fw, int x, int y) {
  InputEffect effect;
  const EditorLayout layout = currentLayout(fw);
  if (fw.editingAlphaValue) {
    // Passive motion is not reported while a button is held, so the hovered point is the one
    // that was under the mouse when the right button went down.
    if (names(fw.alphaPoints, fw.hoverAlphaIndex)) {
      fw.alphaPoints[static_cast<size_t>(fw.hoverAlphaIndex)].alpha = alphaForRow(layout, y);
      sortControlPoints(fw.alphaPoints);
      effect.alphaPointsChanged = true;
    }
  } else if (fw.draggingColorPoint) {
    effect.colorPointsChanged = dragPoint(fw.colorPoints, fw.dragIndex, layout, x);
  } else if (fw.draggingAlphaPoint) {
    effect.alphaPointsChanged = dragPoint(fw.alphaPoints, fw.dragIndex, layout, x);
  } else if (fw.panning && usableFrameRate(motionFrameRate(fw))) {
    // Each pixel moves the eye by zoom / (3 * fps) world units.
    const float k = 3.0f / fw.zoom;
    const double fps = motionFrameRate(fw);
    fw.camera[0] = static_cast<float>(fw.camera[0] + (x - fw.lastMouseX) / fps / k);
    fw.camera[2] = static_cast<float>(fw.camera[2] + (y - fw.lastMouseY) / fps / k);
    fw.viewFitted = false;
    effect.viewChanged = true;
  }
  fw.lastMouseX = x;
  fw.lastMouseY = y;
  return effect;
}

InputEffect passiveMotionEvent(Framework& fw, int x, int y) {
  const EditorLayout layout = currentLayout(fw);
  fw.lastMouseX = x;
  fw.lastMouseY = y;
  if (x < layout.barLeft) {
    fw.hoverColorIndex = -1;
    fw.hoverAlphaIndex = -1;
  } else if (inColorBar(layout, x, y)) {
    fw.hoverColorIndex = pickControlPoint(fw.colorPoints, x, fw.markerWidth, layout);
  } else if (inAlphaBar(layout, x, y)) {
    fw.hoverAlphaIndex = pickControlPoint(fw.alphaPoints, x, fw.markerWidth, layout);
  } else {
    fw.hoverColorIndex = -1;
    fw.hoverAlphaIndex = -1;
  }
  return InputEffect{};
}

InputEffect keyEvent(Framework& fw, unsigned char key, bool ctrl) {
  InputEffect effect;
  if (key == kDeleteKey) {
    // The hover indices stay: a second Delete removes the point that moved into the same index.
    if (names(fw.alphaPoints, fw.hoverAlphaIndex)) {
      fw.alphaPoints.erase(fw.alphaPoints.begin() + fw.hoverAlphaIndex);
      sortControlPoints(fw.alphaPoints);
      effect.alphaPointsChanged = true;
    }
    if (names(fw.colorPoints, fw.hoverColorIndex)) {
      fw.colorPoints.erase(fw.colorPoints.begin() + fw.hoverColorIndex);
      sortControlPoints(fw.colorPoints);
      effect.colorPointsChanged = true;
    }
  } else if (key == kCtrlG && ctrl) {
    effect.screenshot = true;
  } else if (key == kFitKey || key == 'F') {
    requestFit(fw);
    effect.viewChanged = true;
  }
  return effect;
}

InputEffect specialKeyEvent(Framework& fw, int key) {
  InputEffect effect;
  if ((key != kKeyUp && key != kKeyDown) || !usableFrameRate(motionFrameRate(fw)))
    return effect;
  const double step = 1.5 / motionFrameRate(fw);
  double next = key == kKeyUp ? fw.zoom - step : fw.zoom + step;
  // Closer than the floor would clip the data plane away (state/camera.h); the floor follows
  // the camera height of the domain shown. A zoom already below it is not raised by moving closer.
  if (key == kKeyUp) {
    const double floor = minimumZoom(fw.camera[1]);
    next = std::max(next, std::min(static_cast<double>(fw.zoom), floor));
  }
  if (!std::isfinite(static_cast<float>(next)))
    return effect;
  fw.zoom = static_cast<float>(next);
  fw.viewFitted = false;
  effect.viewChanged = true;
  return effect;
}

void requestFit(Framework& fw) {
  fw.zoom = 1.0f;
  if (fw.fitView) {
    fw.fitPending = true;
  } else {
    fw.camera[0] = 0.0f;
    fw.camera[2] = 0.0f;
  }
}
