#pragma once

#include <string>
#include <vector>

struct Dataset;

// The probe: the data position under the mouse and the values at its nearest vertex, at the time
// step shown.

// What the frame's camera and projection are made of (render/frame.cpp and reshape()):
// a window of width x height pixels, a 45 degree vertical field of view, the eye at (cameraX,
// eyeHeight, cameraZ) looking straight down with world +Z up on the screen, and a data point (x, y)
// drawn at world ((centerX - x) * scale, 0, (y - centerY) * scale).
struct ProbeView {
  int width = 800;
  int height = 600;
  float cameraX = 0.0f;
  float cameraZ = 0.0f;
  float eyeHeight = 20.0f; // camera height times zoom
  float centerX = 0.0f;    // domain box centre, data units
  float centerY = 0.0f;
  float scale = 1.0f; // world units per data unit
};

// The data point drawn at the centre of window pixel (px, py), GLUT's pixel coordinates (origin
// top-left, y downwards).
void screenToData(const ProbeView& view, int px, int py, double& x, double& y);

// What the probe shows.
struct ProbeReading {
  double x = 0.0; // position under the mouse, data units
  double y = 0.0;
  int vertex = -1;          // nearest grid vertex
  bool hasPressure = false; // the dataset has the scalar (channelRoles)
  bool hasTemperature = false;
  float pressure = 0.0f; // NaN: no data at the vertex
  float temperature = 0.0f;
  float speed = 0.0f;
  float velocityX = 0.0f;
  float velocityY = 0.0f;
};

// Reads the values at the vertex nearest to (x, y) at time step index `timeStep` (0-based). False
// when (x, y) lies outside the domain box or the step is not stored. Moves the grid's search
// cursor.
bool probeAt(Dataset& dataset, int timeStep, double x, double y, ProbeReading& reading);

// The lines shown in the window's corner: the position, the scalars the dataset has, the speed and
// the velocity; a value that is not a number reads "no data".
std::vector<std::string> probeLines(const ProbeReading& reading);
