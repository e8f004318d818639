/*
 * Keeps a few fixed colour tables in static storage and turns them into interpolated colours or
 * editable control points. A table is wrapped with its row count in a preset, and the presets sit
 * in one list that both the lookup by name and the list of names walk. Sampling for the bar goes
 * through colormapPoints, which calls colormapColor once per position and rounds the result to
 * bytes. The interpolation relies on the rows having rising values, since it searches for the
 * segment from the front.
 */
#include "colormap/colormap_presets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The bar without points: white at 0, black at 100.
const ColormapRow kGrey[] = {{0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};

// viridis (van der Walt and Smith, 2015; CC0): every eighth entry of the published 256-entry
// table and its last, at value index / 255.
const ColormapRow kViridis[] = {
    {0.0f / 255, 0.267004f, 0.004874f, 0.329415f},   {8.0f / 255, 0.277018f, 0.050344f, 0.375715f},
    {16.0f / 255, 0.282327f, 0.094955f, 0.417331f},  {24.0f / 255, 0.282884f, 0.135920f, 0.453427f},
    {32.0f / 255, 0.278826f, 0.175490f, 0.483397f},  {40.0f / 255, 0.270595f, 0.214069f, 0.507052f},
    {48.0f / 255, 0.258965f, 0.251537f, 0.524736f},  {56.0f / 255, 0.244972f, 0.287675f, 0.537260f},
    {64.0f / 255, 0.229739f, 0.322361f, 0.545706f},  {72.0f / 255, 0.214298f, 0.355619f, 0.551184f},
    {80.0f / 255, 0.199430f, 0.387607f, 0.554642f},  {88.0f / 255, 0.185556f, 0.418570f, 0.556753f},
    {96.0f / 255, 0.172719f, 0.448791f, 0.557885f},  {104.0f / 255, 0.160665f, 0.478540f, 0.558115f},
    {112.0f / 255, 0.149039f, 0.508051f, 0.557250f}, {120.0f / 255, 0.137770f, 0.537492f, 0.554906f},
    {128.0f / 255, 0.127568f, 0.566949f, 0.550556f}, {136.0f / 255, 0.120565f, 0.596422f, 0.543611f},
    {144.0f / 255, 0.120638f, 0.625828f, 0.533488f}, {152.0f / 255, 0.132268f, 0.655014f, 0.519661f},
    {160.0f / 255, 0.157851f, 0.683765f, 0.501686f}, {168.0f / 255, 0.196571f, 0.711827f, 0.479221f},
    {176.0f / 255, 0.246070f, 0.738910f, 0.452024f}, {184.0f / 255, 0.304148f, 0.764704f, 0.419943f},
    {192.0f / 255, 0.369214f, 0.788888f, 0.382914f}, {200.0f / 255, 0.440137f, 0.811138f, 0.340967f},
    {208.0f / 255, 0.515992f, 0.831158f, 0.294279f}, {216.0f / 255, 0.595839f, 0.848717f, 0.243329f},
    {224.0f / 255, 0.678489f, 0.863742f, 0.189503f}, {232.0f / 255, 0.762373f, 0.876424f, 0.137064f},
    {240.0f / 255, 0.845561f, 0.887322f, 0.099702f}, {248.0f / 255, 0.926106f, 0.897330f, 0.104071f},
    {255.0f / 255, 0.993248f, 0.906157f, 0.143936f},
};

// Diverging cool to warm (Moreland, "Diverging Color Maps for Scientific Visualization", 2009):
// the published 33-entry table, blue through grey to red, for signed quantities.
const ColormapRow kCoolWarm[] = {
    {0.0f, 0.2298057f, 0.298717966f, 0.753683153f},      {0.03125f, 0.26623388f, 0.353094838f, 0.801466763f},
    {0.0625f, 0.30386891f, 0.406535296f, 0.84495867f},   {0.09375f, 0.342804478f, 0.458757618f, 0.883725899f},
    {0.125f, 0.38301334f, 0.50941904f, 0.917387822f},    {0.15625f, 0.424369608f, 0.558148092f, 0.945619588f},
    {0.1875f, 0.46666708f, 0.604562568f, 0.968154911f},  {0.21875f, 0.509635204f, 0.648280772f, 0.98478814f},
    {0.25f, 0.552953156f, 0.688929332f, 0.995375608f},   {0.28125f, 0.596262162f, 0.726149107f, 0.999836203f},
    {0.3125f, 0.639176211f, 0.759599947f, 0.998151185f}, {0.34375f, 0.681291281f, 0.788964712f, 0.990363227f},
    {0.375f, 0.722193294f, 0.813952739f, 0.976574709f},  {0.40625f, 0.761464949f, 0.834302879f, 0.956945269f},
    {0.4375f, 0.798691636f, 0.849786142f, 0.931688648f}, {0.46875f, 0.833466556f, 0.860207984f, 0.901068838f},
    {0.5f, 0.865395197f, 0.86541021f, 0.865395561f},     {0.53125f, 0.897787179f, 0.848937047f, 0.820880546f},
    {0.5625f, 0.924127593f, 0.827384882f, 0.774508472f}, {0.59375f, 0.944468518f, 0.800927443f, 0.726736146f},
    {0.625f, 0.958852946f, 0.769767752f, 0.678007945f},  {0.65625f, 0.96732803f, 0.734132809f, 0.628751763f},
    {0.6875f, 0.969954137f, 0.694266682f, 0.579375448f}, {0.71875f, 0.966811177f, 0.650421156f, 0.530263762f},
    {0.75f, 0.958003065f, 0.602842431f, 0.481775914f},   {0.78125f, 0.943660866f, 0.551750968f, 0.434243684f},
    {0.8125f, 0.923944917f, 0.49730856f, 0.387970225f},  {0.84375f, 0.89904617f, 0.439559467f, 0.343229596f},
    {0.875f, 0.869186849f, 0.378313092f, 0.300267182f},  {0.90625f, 0.834620542f, 0.312874446f, 0.259301199f},
    {0.9375f, 0.795631745f, 0.24128379f, 0.220525627f},  {0.96875f, 0.752534934f, 0.157246067f, 0.184115123f},
    {1.0f, 0.705673158f, 0.01555616f, 0.150232812f},
};

// Black to white: the usual grey scale, the reverse of the bar without points.
const ColormapRow kBlackWhite[] = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};

// Taking the array by reference lets the compiler deduce N, so rowCount follows the table when
// rows are added or removed. The preset keeps only a pointer to the rows, so a table must outlive
// it, as the constant arrays above do.
template <std::size_t N>
ColormapPreset preset(const char* name, const char* description, const ColormapRow (&rows)[N]) {
  return {name, description, rows, static_cast<int>(N)};
}

} // namespace

const std::vector<ColormapPreset>& colormapPresets() {
  // Built on the first call and constant afterwards, so pointers to its elements, such as
  // findColormap returns, stay valid while the program runs.
  static const std::vector<ColormapPreset> presets = {
      preset("grey", "white to black, the bar without points", kGrey),
      preset("viridis", "perceptually uniform sequential (van der Walt and Smith)", kViridis),
      preset("coolwarm", "diverging blue to red (Moreland)", kCoolWarm),
      preset("blackwhite", "black to white", kBlackWhite),
  };
  return presets;
}

const ColormapPreset* findColormap(const std::string& name) {
  for (const ColormapPreset& p : colormapPresets()) {
    // Compares the text, not the pointers; the match is exact, including upper and lower case.
    if (name == p.name)
      return &p;
  }
  return nullptr;
}

std::string colormapNames() {
  std::string names;
  for (const ColormapPreset& p : colormapPresets())
    names += (names.empty() ? "" : " ") + std::string(p.name);
  return names;
}

void colormapColor(const ColormapPreset& preset, float v, float rgb[3]) {
  // The NaN test comes first because clamp would pass a NaN through, and it would then reach all
  // three colour components.
  v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
  int k = 0;
  // Stops at the first segment whose upper row is not below v, or at the last segment. For viridis
  // at v = 0.05, row 1 (8 / 255) is below v and row 2 (16 / 255) is not, so k = 1 and f below is
  // (12.75 - 8) / 8, about 0.59.
  while (k + 2 < preset.rowCount && preset.rows[k + 1].value < v)
    ++k;
  const ColormapRow& a = preset.rows[k];
  // The min keeps a table of a single row inside its bounds: b is then a itself, the span 0 and
  // the colour that row's.
  const ColormapRow& b = preset.rows[std::min(k + 1, preset.rowCount - 1)];
  const float span = b.value - a.value;
  const float f = span > 0.0f ? std::clamp((v - a.value) / span, 0.0f, 1.0f) : 0.0f;
  rgb[0] = a.red + (b.red - a.red) * f;
  rgb[1] = a.green + (b.green - a.green) * f;
  rgb[2] = a.blue + (b.blue - a.blue) * f;
}

std::vector<ControlPoint> colormapPoints(const ColormapPreset& preset, int spacing) {
  std::vector<ControlPoint> points;
  if (std::strcmp(preset.name, "grey") == 0)
    return points;
  // A spacing of 0 or less would keep the loop below from ever reaching 100.
  spacing = std::clamp(spacing, 1, 100);
  // Position 100 is included even when spacing does not divide it: a spacing of 30 gives 0, 30,
  // 60, 90, 100.
  for (int position = 0;; position += spacing) {
    position = std::min(position, 100);
    float rgb[3];
    colormapColor(preset, static_cast<float>(position) / 100.0f, rgb);
    // Rounds to nearest instead of truncating: blackwhite at position 50 gives 0.5 * 255 = 127.5,
    // stored as 128.
    auto byte = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    points.push_back({byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255, position});
    // The loop's only exit; without it the min above would yield 100 again and again.
    if (position == 100)
      break;
  }
  return points;
}
