/*
 * Builds the background images of one time step in four stages: check the step, allocate the
 * scratch images, fill them from the dataset, upload them. Both builders share this path and
 * differ in the fill and the image size, which is the grid's own dimensions or the framework's
 * texture size. The scratch images stay allocated in the framework after the upload.
 */
#include "gpu/background_build.h"

#include <new>
#include <string>

#include "colormap/background.h"
#include "dataset/dataset.h"
#include "gpu/background_textures.h"
#include "gpu/gl_limits.h"
#include "state/framework.h"

namespace {

RangeSetting rangeSetting() {
  return {framework.rangeMode, framework.rangeMin, framework.rangeMax};
}

// The null test must come first, since the grid and series length are read through the pointer.
bool usableTimeStep(int t) {
  Dataset* dataset = framework.dataset.get();
  return dataset != nullptr && dataset->grid.hasVertices() && t >= 0 && t < dataset->seriesLength();
}

// Makes room for a width x height image in the scratch field of each scalar the dataset has (the
// other stays empty); on refusal releases the slots of time step t and logs why.
bool prepareScratchImages(int t, long long width, long long height) {
  std::string reason;
  // Tested before the allocation, so a refused size allocates nothing.
  bool fits = backgroundSizeFits(width, height, displayGlLimits().maxTextureSize, reason);
  if (fits) {
    const ChannelRoles roles = channelRoles(*framework.dataset);
    const std::size_t floats = static_cast<std::size_t>(width * height * kBackgroundTexelFloats);
    framework.pressurePixels.reset(roles.pressure >= 0 ? new (std::nothrow) float[floats] : nullptr);
    framework.temperaturePixels.reset(roles.temperature >= 0 ? new (std::nothrow) float[floats] : nullptr);
    // A null image is normal for a scalar the dataset lacks, so only a null with a role index of 0
    // or more counts as failed memory.
    if ((roles.pressure >= 0 && !framework.pressurePixels) ||
        (roles.temperature >= 0 && !framework.temperaturePixels)) {
      fits = false;
      reason = "background size " + std::to_string(width) + " x " + std::to_string(height) + " does not fit in memory";
    }
  }
  if (!fits) {
    // One image may have been allocated before the other failed, so both are dropped.
    framework.pressurePixels.reset();
    framework.temperaturePixels.reset();
    releaseBackgrounds(t);
    framework.log(("Background textures not built: " + reason).c_str());
  }
  return fits;
}

} // namespace

bool buildEquidistantBackground(int t) {
  // This exit logs nothing and leaves the slots alone, unlike a refused size.
  if (!usableTimeStep(t))
    return false;
  const Dataset& dataset = *framework.dataset;
  const int n1 = dataset.grid.dimX();
  const int n2 = dataset.grid.dimY();
  if (!prepareScratchImages(t, n1, n2))
    return false;
  const BackgroundFill fill = fillEquidistantBackground(dataset, t, framework.pressurePixels.get(),
                                                        framework.temperaturePixels.get(), rangeSetting());
  // The dimensions go in swapped because vertex (a, b) is texel a * n2 + b: on a 3 x 5 grid,
  // vertex (1, 2) is texel 7.
  uploadBackgrounds(t, n2, n1, framework.pressurePixels.get(), framework.temperaturePixels.get(), fill.pressureNoData,
                    fill.temperatureNoData);
  return true;
}

bool buildResampledBackground(int t) {
  if (!usableTimeStep(t))
    return false;
  const int width = framework.textureWidth;
  const int height = framework.textureHeight;
  if (!prepareScratchImages(t, width, height))
    return false;
  const BackgroundFill fill =
      fillResampledBackground(*framework.dataset, t, width, height, framework.pressurePixels.get(),
                              framework.temperaturePixels.get(), rangeSetting());
  // Height precedes width here too, matching the order used by the equidistant builder.
  uploadBackgrounds(t, height, width, framework.pressurePixels.get(), framework.temperaturePixels.get(),
                    fill.pressureNoData, fill.temperatureNoData);
  return true;
}
