#include "render/reference_drawing.h"

namespace {

bool reference = false; // touched from the display's thread only, as all drawing

} // namespace

void setReferenceDrawing(bool on) {
  reference = on;
}

bool referenceDrawing() {
  return reference;
}
