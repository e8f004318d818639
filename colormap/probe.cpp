#include "colormap/probe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colormap/background.h"
#include "colormap/bar_geometry.h"
#include "colormap/range_mode.h"
#include "dataset/dataset.h"
#include "dataset/domain_box.h"

namespace {

constexpr int kSpeedChannel = 5;

float valueAt(const Dataset& dataset, int channel, int timeStep, int vertex) {
  const Channel* c = storedChannel(dataset, channel, timeStep);
  return c != nullptr ? c->values[vertex] : 0.0f;
}

} // namespace

void screenToData(const ProbeView& view, int px, int py, double& x, double& y) {
  const double width = std::max(view.width, 1);
  const double height = std::max(view.height, 1);
  // Normalised device coordinates of the pixel's centre.
  const double nx = 2.0 * (px + 0.5) / width - 1.0;
  const double ny = 1.0 - 2.0 * (py + 0.5) / height;
  // Half the visible height of the data plane, eyeHeight below the eye.
  const double half = view.eyeHeight * std::tan(kFieldOfViewDegrees * 0.5 * M_PI / 180.0);
  const double right = nx * half * width / height; // world -X
  const double up = ny * half;                     // world +Z
  const double worldX = view.cameraX - right;
  const double worldZ = view.cameraZ + up;
  x = view.centerX - worldX;
  y = worldZ + view.centerY;
}

bool probeAt(Dataset& dataset, int timeStep, double x, double y, ProbeReading& reading) {
  Grid& grid = dataset.grid;
  if (!grid.hasVertices() || storedChannel(dataset, 0, timeStep) == nullptr)
    return false;
  const DomainBox box = domainBox(grid);
  const double x0 = std::min(box.xmin, box.xmax), x1 = std::max(box.xmin, box.xmax);
  const double y0 = std::min(box.ymin, box.ymax), y1 = std::max(box.ymin, box.ymax);
  if (!(x0 <= x && x <= x1 && y0 <= y && y <= y1))
    return false;
  const int vertex = grid.nearestVertex(static_cast<float>(x), static_cast<float>(y), 0.0f);
  reading.x = x;
  reading.y = y;
  reading.vertex = vertex;
  reading.velocityX = valueAt(dataset, 0, timeStep, vertex);
  reading.velocityY = valueAt(dataset, 1, timeStep, vertex);
  reading.pressure = valueAt(dataset, kPressureChannel, timeStep, vertex);
  reading.temperature = valueAt(dataset, kTemperatureChannel, timeStep, vertex);
  reading.speed = valueAt(dataset, kSpeedChannel, timeStep, vertex);
  return true;
}

std::vector<std::string> probeLines(const ProbeReading& r) {
  char line[128];
  std::vector<std::string> lines;
  std::snprintf(line, sizeof line, "x %.4g  y %.4g", r.x, r.y);
  lines.push_back(line);
  std::snprintf(line, sizeof line, "Pressure %.5g", r.pressure);
  lines.push_back(line);
  std::snprintf(line, sizeof line, "Temperature %.5g", r.temperature);
  lines.push_back(line);
  std::snprintf(line, sizeof line, "speed %.5g", r.speed);
  lines.push_back(line);
  std::snprintf(line, sizeof line, "velocity (%.4g, %.4g)", r.velocityX, r.velocityY);
  lines.push_back(line);
  return lines;
}
