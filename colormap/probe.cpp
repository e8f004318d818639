/*
 * Turns a window pixel into a data position, reads the channels at the grid vertex nearest to it
 * and words the result for display. screenToData undoes the frame's projection, probeAt checks a
 * position against the domain box and fills a ProbeReading, and probeLines works from that reading
 * alone, without the dataset.
 */
#include "colormap/probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "colormap/bar_geometry.h"
#include "colormap/range_mode.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"

namespace {

// A channel that is not stored reads as 0; NaN, which valueLine words as "no data", comes only
// from the stored values.
float valueAt(const Dataset& dataset, int channel, int timeStep, int vertex) {
  const Channel* c = storedChannel(dataset, channel, timeStep);
  return c != nullptr ? c->values[vertex] : 0.0f;
}

// "Name value", or "Name no data".
std::string valueLine(const char* name, float value) {
  char line[128];
  if (std::isnan(value))
    std::snprintf(line, sizeof line, "%s no data", name);
  else
    std::snprintf(line, sizeof line, "%s %.5g", name, value);
  return line;
}

} // namespace

void screenToData(const ProbeView& view, int px, int py, double& x, double& y) {
  // At least 1, so that a window of no size divides by nothing smaller.
  const double width = std::max(view.width, 1);
  const double height = std::max(view.height, 1);
  // Normalised device coordinates of the pixel's centre.
  const double nx = 2.0 * (px + 0.5) / width - 1.0;
  // Pixel rows count downwards and ny upwards: with a height of 600, row 0 gives about 0.998 and
  // row 599 about -0.998.
  const double ny = 1.0 - 2.0 * (py + 0.5) / height;
  // Half the visible height of the data plane, eyeHeight below the eye.
  const double half = view.eyeHeight * std::tan(kFieldOfViewDegrees * 0.5 * M_PI / 180.0);
  const double right = nx * half * width / height; // world -X
  const double up = ny * half;                     // world +Z
  const double worldX = view.cameraX - right;
  const double worldZ = view.cameraZ + up;
  const double scale = view.scale > 0.0f ? view.scale : 1.0;
  // Solves worldX = (centerX - x) * scale for x, which is mirrored while y is not: centre 5, scale
  // 2 and worldX 4 give x = 3.
  x = view.centerX - worldX / scale;
  y = worldZ / scale + view.centerY;
}

bool probeAt(Dataset& dataset, int timeStep, double x, double y, ProbeReading& reading) {
  Grid& grid = dataset.grid;
  if (!grid.hasVertices() || storedChannel(dataset, 0, timeStep) == nullptr)
    return false;
  const DomainBox box = domainBox(grid);
  const double x0 = std::min(box.xmin, box.xmax), x1 = std::max(box.xmin, box.xmax);
  const double y0 = std::min(box.ymin, box.ymax), y1 = std::max(box.ymin, box.ymax);
  // Put as a negated "inside" test so that a NaN coordinate is refused too.
  if (!(x0 <= x && x <= x1 && y0 <= y && y <= y1))
    return false;
  const int vertex = grid.nearestVertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
  reading.x = x;
  reading.y = y;
  reading.vertex = vertex;
  reading.velocityX = valueAt(dataset, 0, timeStep, vertex);
  reading.velocityY = valueAt(dataset, 1, timeStep, vertex);
  const ChannelRoles roles = channelRoles(dataset);
  // A negative role marks a scalar the dataset lacks; probeLines then leaves its line out.
  reading.hasPressure = roles.pressure >= 0;
  reading.hasTemperature = roles.temperature >= 0;
  reading.pressure = reading.hasPressure ? valueAt(dataset, roles.pressure, timeStep, vertex) : 0.0f;
  reading.temperature = reading.hasTemperature ? valueAt(dataset, roles.temperature, timeStep, vertex) : 0.0f;
  reading.speed = valueAt(dataset, roles.speed, timeStep, vertex);
  return true;
}

std::vector<std::string> probeLines(const ProbeReading& r) {
  char line[128];
  std::vector<std::string> lines;
  std::snprintf(line, sizeof line, "x %.4g  y %.4g", r.x, r.y);
  lines.push_back(line);
  if (r.hasPressure)
    lines.push_back(valueLine("Pressure", r.pressure));
  if (r.hasTemperature)
    lines.push_back(valueLine("Temperature", r.temperature));
  lines.push_back(valueLine("speed", r.speed));
  if (std::isnan(r.velocityX) || std::isnan(r.velocityY))
    lines.emplace_back("velocity no data");
  else {
    std::snprintf(line, sizeof line, "velocity (%.4g, %.4g)", r.velocityX, r.velocityY);
    lines.push_back(line);
  }
  return lines;
}
