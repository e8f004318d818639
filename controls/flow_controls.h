#pragma once

#include <string>

class Framework;

// The "Particles" group's edit boxes and FTLE direction, read together by its "Apply": the rake's
// ends, the times of pathlines and streaklines, the FTLE's direction, duration and lattice, and
// the integration. A blank box stands for the value the dataset gives (the NaN and 0 defaults of
// the Framework's fields).
struct FlowTexts {
  std::string rakeStartX, rakeStartY, rakeEndX, rakeEndY;
  std::string pathStart, pathEnd, releaseInterval;
  bool backward = false;    // FTLE backward in time
  std::string ftleDuration; // length of the FTLE's time, without its sign
  std::string ftleLattice;  // "NIxNJ"
  std::string tolerance;    // particleTolerance
  std::string step;         // particleStep: 0 or blank for the adaptive integrator
};

// What the boxes show for the Framework's values.
FlowTexts flowTextsOf(const Framework& fw);

// Stores every value of `texts`, or none: false with `message` naming the first box that does
// not hold a usable value (and the value that stays).
bool storeFlowSettings(Framework& fw, const FlowTexts& texts, std::string& message);
