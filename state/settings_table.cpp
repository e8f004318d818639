/*
 * Turns a setting given as two texts, name and value, into a change of one Framework setting.
 * setFrameworkField first handles the settings with a syntax or lookup of their own, then scans
 * kFields, whose rows tie a name to a pointer to member and optional limits. The parse helpers
 * assign their output only on success, so a refused value leaves the Framework unchanged and fills
 * `error`. rangeMode passes through both stages: its range is checked up front and the table
 * stores it.
 */
#include "state/settings_table.h"

#include <limits>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "colormap/colormap_presets.h"
#include "colormap/range_mode.h"
#include "flow/ftle.h"
#include "flow/particles.h"
#include "flow/seed_file.h"
#include "movie/movie_format.h"
#include "state/frame_pacing.h"
#include "state/framework.h"
#include "streamlines/evenly_spaced.h"

namespace {

enum class Kind { Integer, Float, Boolean };

// `kind` tells which of the three member pointers is set; the other two are null. The helper
// functions below keep the two in step, and setFrameworkField dereferences the pointer by `kind`
// alone, without a null test.
struct FieldEntry {
  const char* name;
  Kind kind;
  int Framework::*integer;
  float Framework::*real;
  bool Framework::*flag;
  int low = 0; // integers: the range taken when low < high
  int high = 0;
  bool positive = false; // floats: only values above 0
};

constexpr FieldEntry intField(const char* name, int Framework::*member) {
  return {name, Kind::Integer, member, nullptr, nullptr};
}
// Both bounds are inclusive. `low` has to be below `high`: equal bounds switch the check off,
// which is how the rows of intField, with 0 and 0, go unchecked.
constexpr FieldEntry intFieldIn(const char* name, int Framework::*member, int low, int high) {
  return {name, Kind::Integer, member, nullptr, nullptr, low, high};
}
constexpr FieldEntry floatField(const char* name, float Framework::*member) {
  return {name, Kind::Float, nullptr, member, nullptr};
}
// The two zeros only fill `low` and `high`, so that the last initializer reaches `positive`.
constexpr FieldEntry positiveFloatField(const char* name, float Framework::*member) {
  return {name, Kind::Float, nullptr, member, nullptr, 0, 0, true};
}
constexpr FieldEntry boolField(const char* name, bool Framework::*member) {
  return {name, Kind::Boolean, nullptr, nullptr, member};
}

// The settings a user may give on the command line: what the control panel edits, plus the
// seed grid size.
const FieldEntry kFields[] = {
    intField("streamlineStyle", &Framework::streamlineStyle),
    intField("styleFunction", &Framework::styleFunction),
    boolField("showStreamlines", &Framework::showStreamlines),
    boolField("showArrows", &Framework::showArrows),
    intField("integrator", &Framework::integrator),
    intField("windowWidth", &Framework::windowWidth),
    intField("windowHeight", &Framework::windowHeight),
    boolField("showFps", &Framework::showFps),
    boolField("showBackground", &Framework::showBackground),
    boolField("animate", &Framework::animate),
    boolField("equidistantGrid", &Framework::equidistantGrid),
    intField("textureWidth", &Framework::textureWidth),
    intField("textureHeight", &Framework::textureHeight),
    intField("arrowCountX", &Framework::arrowCountX),
    intField("arrowCountY", &Framework::arrowCountY),
    floatField("arrowSize", &Framework::arrowSize),
    floatField("animationSpeed", &Framework::animationSpeed),
    floatField("dtest", &Framework::dtest),
    floatField("dsep", &Framework::dsep),
    // Above kMaxSeedGridSize the computation lowers it, with a line in the log.
    intFieldIn("seedGridSize", &Framework::seedGridSize, 1, std::numeric_limits<int>::max()),
    intFieldIn("lineSteps", &Framework::lineSteps, 1, kMaxLineSteps),
    floatField("streamlineAlpha", &Framework::streamlineAlpha),
    intField("backgroundChannel", &Framework::backgroundChannel),
    floatField("zoom", &Framework::zoom),
    intField("currentTimeStep", &Framework::currentTimeStep),
    intField("rangeMode", &Framework::rangeMode),
    floatField("rangeMin", &Framework::rangeMin),
    floatField("rangeMax", &Framework::rangeMax),
    boolField("showLegend", &Framework::showLegend),
    boolField("showProbe", &Framework::showProbe),
    intFieldIn("movieFps", &Framework::movieFps, kMinMovieFps, kMaxMovieFps),
    intFieldIn("frameCap", &Framework::frameCap, 0, kMaxFrameCap),
    intFieldIn("memoryBudget", &Framework::memoryBudget, 1, std::numeric_limits<int>::max()),
    boolField("backgroundMesh", &Framework::backgroundMesh),
    boolField("fitView", &Framework::fitView),
    boolField("lineBlend", &Framework::lineBlend),
    // Unsteady flow: times, integration, live particles, pathlines, streaklines, FTLE.
    positiveFloatField("stepTime", &Framework::stepTime),
    positiveFloatField("particleTolerance", &Framework::particleTolerance),
    floatField("particleStep", &Framework::particleStep),
    boolField("showParticles", &Framework::showParticles),
    intFieldIn("particleCount", &Framework::particleCount, 1, kMaxParticles),
    intFieldIn("particleAge", &Framework::particleAge, 1, kMaxParticleAge),
    intFieldIn("particleTrail", &Framework::particleTrail, 2, kMaxTrail),
    boolField("showPathlines", &Framework::showPathlines),
    boolField("showStreaklines", &Framework::showStreaklines),
    intFieldIn("seedSource", &Framework::seedSource, 0, 1),
    floatField("rakeStartX", &Framework::rakeStartX),
    floatField("rakeStartY", &Framework::rakeStartY),
    floatField("rakeEndX", &Framework::rakeEndX),
    floatField("rakeEndY", &Framework::rakeEndY),
    intFieldIn("rakeCount", &Framework::rakeCount, 1, kMaxRakeSeeds),
    floatField("pathStart", &Framework::pathStart),
    floatField("pathEnd", &Framework::pathEnd),
    positiveFloatField("releaseInterval", &Framework::releaseInterval),
    floatField("ftleStart", &Framework::ftleStart),
    floatField("ftleDuration", &Framework::ftleDuration),
};

} // namespace

// Splits at the first 'x': "201x101" gives ni 201 and nj 101. Both outputs keep their old values
// when the text is refused.
bool parseFtleResolution(const std::string& text, int& ni, int& nj) {
  const std::string::size_type x = text.find('x');
  // Neither side of the 'x' may be empty. With at most 11 characters in all, a number has at most
  // 9 digits, which fits even a 32-bit long, so strtol below needs no overflow check.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || text.size() > 11)
    return false;
  long parts[2];
  const std::string words[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int k = 0; k < 2; ++k) {
    // Digits only: strtol by itself would take a sign or leading blanks and stop quietly at a
    // second 'x', reading the "30x4" of "20x30x4" as 30.
    if (words[k].find_first_not_of("0123456789") != std::string::npos)
      return false;
    parts[k] = std::strtol(words[k].c_str(), nullptr, 10);
    if (parts[k] < 2 || parts[k] > kMaxFtleResolution)
      return false;
  }
  // The limit on each side does not bound the grid as a whole, so the product has a limit of its
  // own.
  if (parts[0] * parts[1] > kMaxFtlePoints)
    return false;
  ni = static_cast<int>(parts[0]);
  nj = static_cast<int>(parts[1]);
  return true;
}

namespace {

bool parseInteger(const std::string& text, int& out) {
  // For an empty text strtol would leave `end` at the terminator and return 0, which would pass
  // the test below as a valid number.
  if (text.empty())
    return false;
  // strtol sets errno on overflow but never clears it; a value left by an earlier call would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be used up, so "12px" is refused. The explicit bounds are those of a
  // 32-bit int, needed where long is wider; the lower one is written as a subtraction because
  // 2147483648 does not fit a 32-bit long.
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L)
    return false;
  out = static_cast<int>(v);
  return true;
}

bool parseFloat(const std::string& text, float& out) {
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  // strtof reads "inf" and "nan" as valid numbers without setting errno, so they are refused here
  // by value.
  if (errno != 0 || *end != '\0' || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

// Exactly four spellings count, in lower case; "True" or "yes" is refused and leaves `out` alone.
bool parseBoolean(const std::string& text, bool& out) {
  if (text == "1" || text == "true") {
    out = true;
  } else if (text == "0" || text == "false") {
    out = false;
  } else {
    return false;
  }
  return true;
}

// Three numbers separated by commas: --set streamlineColor=1,0.5,0. With `unit` each must lie
// in 0..1.
bool parseColour(const std::string& name, const std::string& value, bool unit, float (&out)[3], std::string& error) {
  // Collected apart from `out`, so that a bad third number does not leave a colour half changed.
  float rgb[3];
  std::string rest = value;
  for (int k = 0; k < 3; ++k) {
    std::string::size_type comma = rest.find(',');
    // The last part takes all that remains: for "1,0.5,0" the parts are "1", "0.5" and "0", while
    // "1,0.5,0,9" ends with "0,9", which parseFloat refuses. Without a comma substr returns the
    // whole rest, and the next test then rejects it.
    std::string part = k < 2 ? rest.substr(0, comma) : rest;
    if ((k < 2 && comma == std::string::npos) || !parseFloat(part, rgb[k])) {
      error = name + " takes three numbers separated by commas, not '" + value + "'";
      return false;
    }
    if (unit && (rgb[k] < 0.0f || rgb[k] > 1.0f)) {
      error = name + " takes three numbers from 0 to 1, not '" + value + "'";
      return false;
    }
    if (k < 2)
      rest = rest.substr(comma + 1);
  }
  for (int k = 0; k < 3; ++k)
    out[k] = rgb[k];
  return true;
}

} // namespace

bool setFrameworkField(Framework& fw, const std::string& name, const std::string& value, std::string& error) {
  if (name == "streamlineColor")
    return parseColour(name, value, false, fw.streamlineColor, error);
  if (name == "noDataColor")
    return parseColour(name, value, true, fw.noDataColor, error);
  if (name == "colormap") {
    // Looked up before it is stored, so an unknown name is refused here and the old map stays.
    if (findColormap(value) == nullptr) {
      error = "unknown colour map '" + value + "' (one of: " + colormapNames() + ")";
      return false;
    }
    fw.colormap = value;
    return true;
  }
  if (name == "ftleResolution") {
    int ni = 0, nj = 0;
    if (!parseFtleResolution(value, ni, nj)) {
      error = "ftleResolution takes NIxNJ, each from 2 to " + std::to_string(kMaxFtleResolution) + " and at most " +
              std::to_string(kMaxFtlePoints) + " points in all (e.g. 201x101), not '" + value + "'";
      return false;
    }
    fw.ftleResolutionX = ni;
    fw.ftleResolutionY = nj;
    return true;
  }
  // Only checks: a good value falls through to the table row of the same name, which parses it
  // again and stores it.
  if (name == "rangeMode") {
    int mode = -1;
    if (!parseInteger(value, mode) || mode < kRangePerStep || mode > kRangeFixed) {
      error = "rangeMode takes 0 (per time step), 1 (whole dataset) or 2 (fixed), not '" + value + "'";
      return false;
    }
  }
  for (const FieldEntry& field : kFields) {
    if (name != field.name)
      continue;
    bool ok = false;
    switch (field.kind) {
    case Kind::Integer: {
      int number = 0;
      ok = parseInteger(value, number);
      // Returns at once to keep its own message; the general "bad value" text below is for values
      // that do not parse. For example, seedSource=2 parses but lies outside 0 to 1.
      if (ok && field.low < field.high && (number < field.low || number > field.high)) {
        error = name + " must be between " + std::to_string(field.low) + " and " + std::to_string(field.high) +
                ", not " + value;
        return false;
      }
      if (ok)
        fw.*field.integer = number;
      break;
    }
    case Kind::Float: {
      float number = 0.0f;
      ok = parseFloat(value, number);
      if (ok && field.positive && !(number > 0.0f)) {
        error = name + " must be above 0, not " + value;
        return false;
      }
      if (ok)
        fw.*field.real = number;
      break;
    }
    case Kind::Boolean:
      // Parses straight into the member, which works because parseBoolean writes nothing when it
      // fails.
      ok = parseBoolean(value, fw.*field.flag);
      break;
    }
    if (!ok)
      error = "bad value '" + value + "' for field " + name;
    // A spacing the user gives is kept by every load.
    if (ok && field.real == &Framework::dsep)
      fw.dsepChosen = true;
    // In integer and boolean rows `real` is null and matches neither member. The flags make
    // deriveSpacing keep the given value; with dsep 0.6 chosen alone, it sets dtest to 0.6 * 5 / 6
    // = 0.5.
    if (ok && field.real == &Framework::dtest)
      fw.dtestChosen = true;
    return ok;
  }
  error = "unknown field '" + name + "'";
  return false;
}

// The table supplies its own names; the four appended ones have no row and are handled by name in
// setFrameworkField, so another such setting must be added here by hand. rangeMode has a row and
// is not repeated.
std::string settableFieldNames() {
  std::string names;
  for (const FieldEntry& field : kFields)
    names += std::string(field.name) + " ";
  return names + "streamlineColor noDataColor colormap ftleResolution";
}
