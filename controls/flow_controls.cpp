/*
 * Carries the particle settings between the Framework's fields and the panel's texts, in both
 * directions. storeFlowSettings parses and checks everything in local values before its first
 * write to fw, so a refusal leaves every field as it was. It calls flowTextsOf beforehand to
 * quote, in a refusal, the value that stays.
 */
#include "controls/flow_controls.h"

#include <cmath>
#include <cstdlib>

#include "controls/control_conversions.h"
#include "flow/ftle.h"
#include "state/framework.h"
#include "state/settings_table.h"

namespace {

std::string shown(float value) {
  return std::isnan(value) ? "" : formatDecimal(value);
}

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

// A complete decimal number, finite; blanks around it allowed.
bool decimal(const std::string& text, float& out) {
  const char* start = text.c_str();
  char* end = nullptr;
  const float v = std::strtof(start, &end);
  if (end == start)
    return false;
  while (*end == ' ' || *end == '\t')
    ++end;
  // Leftover text such as the "x" of "1.5x" is refused. strtof also accepts "nan" and "inf" and
  // overflows to infinity for "1e50", hence the finiteness test.
  if (*end != '\0' || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

} // namespace

FlowTexts flowTextsOf(const Framework& fw) {
  FlowTexts texts;
  texts.rakeStartX = shown(fw.rakeStartX);
  texts.rakeStartY = shown(fw.rakeStartY);
  texts.rakeEndX = shown(fw.rakeEndX);
  texts.rakeEndY = shown(fw.rakeEndY);
  texts.pathStart = shown(fw.pathStart);
  texts.pathEnd = shown(fw.pathEnd);
  texts.releaseInterval = shown(fw.releaseInterval);
  // A NaN duration compares false here, so an unset one shows as forward.
  texts.backward = fw.ftleDuration < 0.0f;
  texts.ftleDuration = std::isnan(fw.ftleDuration) ? "" : formatDecimal(std::fabs(fw.ftleDuration));
  texts.ftleLattice = fw.ftleResolutionX > 0 && fw.ftleResolutionY > 0
                          ? std::to_string(fw.ftleResolutionX) + "x" + std::to_string(fw.ftleResolutionY)
                          : "";
  texts.tolerance = formatDecimal(fw.particleTolerance);
  texts.step = fw.particleStep > 0.0f ? formatDecimal(fw.particleStep) : "";
  return texts;
}

bool storeFlowSettings(Framework& fw, const FlowTexts& texts, std::string& message) {
  message.clear();
  const FlowTexts before = flowTextsOf(fw);
  struct Box {
    const char* name;
    const std::string& text;
    const std::string& kept;
    float blankValue; // what a blank box stands for
    float value = NAN;
  };
  // The row order matters: the checks and the stores below address these boxes by index.
  Box boxes[] = {
      {"The rake's first x", texts.rakeStartX, before.rakeStartX, NAN},
      {"The rake's first y", texts.rakeStartY, before.rakeStartY, NAN},
      {"The rake's last x", texts.rakeEndX, before.rakeEndX, NAN},
      {"The rake's last y", texts.rakeEndY, before.rakeEndY, NAN},
      {"The start time", texts.pathStart, before.pathStart, NAN},
      {"The end time", texts.pathEnd, before.pathEnd, NAN},
      {"The release interval", texts.releaseInterval, before.releaseInterval, NAN},
      {"The FTLE duration", texts.ftleDuration, before.ftleDuration, NAN},
      {"The tolerance", texts.tolerance, before.tolerance, 1e-5f},
      {"The RK4 step", texts.step, before.step, 0.0f},
  };
  for (Box& box : boxes) {
    if (blank(box.text)) {
      // A blank box skips the sign checks, so NaN can pass as "not set".
      box.value = box.blankValue;
      continue;
    }
    const std::string kept = box.kept.empty() ? "blank (the data's)" : box.kept;
    if (!decimal(box.text, box.value)) {
      message = std::string(box.name) + " '" + box.text + "' is not a number; it stays " + kept + ".";
      return false;
    }
    // Release interval, duration and tolerance must exceed 0. The step, box 9, may be 0, which
    // selects the adaptive integrator, so only a negative one is refused.
    const bool positive = &box == &boxes[6] || &box == &boxes[7] || &box == &boxes[8];
    if ((positive && !(box.value > 0.0f)) || (&box == &boxes[9] && box.value < 0.0f)) {
      message = std::string(box.name) + " " + box.text + " must be above 0; it stays " + kept + ".";
      return false;
    }
  }
  // The direction is stored only as the sign of the duration, so backward cannot be recorded
  // without a number.
  if (texts.backward && std::isnan(boxes[7].value)) {
    message = "A backward FTLE needs a duration (blank runs forward to the last step); the FTLE stays " +
              std::string(before.backward ? "backward" : "forward") + ".";
    return false;
  }
  // A blank lattice leaves both at 0, which flowTextsOf shows as blank again.
  int ni = 0, nj = 0;
  if (!blank(texts.ftleLattice) && !parseFtleResolution(texts.ftleLattice, ni, nj)) {
    message = "The FTLE lattice '" + texts.ftleLattice + "' is not NIxNJ with 2 to " +
              std::to_string(kMaxFtleResolution) + " points each way; it stays " +
              (before.ftleLattice.empty() ? std::string("the grid's") : before.ftleLattice) + ".";
    return false;
  }
  fw.rakeStartX = boxes[0].value;
  fw.rakeStartY = boxes[1].value;
  fw.rakeEndX = boxes[2].value;
  fw.rakeEndY = boxes[3].value;
  fw.pathStart = boxes[4].value;
  fw.pathEnd = boxes[5].value;
  fw.releaseInterval = boxes[6].value;
  // With backward ticked, "2.5" is stored as -2.5, and flowTextsOf splits it back into the flag
  // and "2.5".
  fw.ftleDuration = std::isnan(boxes[7].value) ? NAN : (texts.backward ? -boxes[7].value : boxes[7].value);
  fw.particleTolerance = boxes[8].value;
  fw.particleStep = boxes[9].value;
  fw.ftleResolutionX = ni;
  fw.ftleResolutionY = nj;
  return true;
}
