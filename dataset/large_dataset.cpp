#include "dataset/large_dataset.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "dataset/dataset_writer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kA = 0.1;        // gyre amplitude of the classic domain
constexpr double kEpsilon = 0.25; // oscillation of the dividing line
constexpr double kScale = 10.0;   // m per unit of the classic [0, 2] x [0, 1] domain
constexpr double kDensity = 1025.0;
constexpr double kSouth = 289.15; // K at y = 0
constexpr double kNorth = 277.15; // K at y = 10
constexpr int kRecord = 5;        // u, v, w, pressure, temperature

double xOf(const LargeDataset& shape, int i) {
  return 2.0 * i / (shape.sizeI - 1); // classic units
}
double yOf(const LargeDataset& shape, int j) {
  return 1.0 * j / (shape.sizeJ - 1);
}
double oscillation(const LargeDataset& shape, int t) {
  return kEpsilon * std::sin(2.0 * kPi * t / shape.steps);
}

// What depends on x alone at one time: sin and cos of pi f, and df/dx.
struct Column {
  double sinF, cosF, slope;
};
Column columnOf(const LargeDataset& shape, int t, int i) {
  const double s = oscillation(shape, t);
  const double x = xOf(shape, i);
  const double f = s * x * x + (1.0 - 2.0 * s) * x;
  return {std::sin(kPi * f), std::cos(kPi * f), 2.0 * s * x + (1.0 - 2.0 * s)};
}
// What depends on y alone: sin and cos of pi y, and the gradient's temperature.
struct Row {
  double sinY, cosY, temperature;
};
Row rowOf(const LargeDataset& shape, int j) {
  const double y = yOf(shape, j);
  return {std::sin(kPi * y), std::cos(kPi * y), kSouth + (kNorth - kSouth) * y};
}

// The record from the two tables' entries; the only arithmetic per vertex.
void recordOf(const Column& c, const Row& r, float* out) {
  const double amplitude = kPi * kA * kScale; // velocities scaled with the lengths
  out[0] = static_cast<float>(-amplitude * c.sinF * r.cosY);
  out[1] = static_cast<float>(amplitude * c.cosF * r.sinY * c.slope);
  out[2] = 0.0f;
  // cos(2a) + cos(2b) = 2 - 2 sin^2 a - 2 sin^2 b
  out[3] = static_cast<float>(kDensity * amplitude * amplitude / 4.0 *
                              (2.0 - 2.0 * c.sinF * c.sinF - 2.0 * r.sinY * r.sinY));
  // The gradient bent by the stream function: warm water is carried north in the gyres.
  out[4] = static_cast<float>(r.temperature + 2.0 * c.sinF * r.sinY);
}

} // namespace

bool writeLargeDataset(const std::string& root, const LargeDataset& shape) {
  if (shape.sizeI < 2 || shape.sizeJ < 2 || shape.steps < 1) {
    std::cerr << "make_demo_data: " << shape.name << " needs at least 2 x 2 vertices and one time step" << std::endl;
    return false;
  }
  const std::string dir = root + "/" + shape.name;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  const std::string base = dir + "/" + shape.name;
  const std::size_t vertices = static_cast<std::size_t>(shape.sizeI) * static_cast<std::size_t>(shape.sizeJ);
  std::vector<float> grid(vertices * 3);
  for (int j = 0; j < shape.sizeJ; ++j) {
    for (int i = 0; i < shape.sizeI; ++i) {
      float* v = &grid[(static_cast<std::size_t>(j) * shape.sizeI + i) * 3];
      v[0] = static_cast<float>(kScale * xOf(shape, i));
      v[1] = static_cast<float>(kScale * yOf(shape, j));
      v[2] = 0.0f;
    }
  }
  if (error || !writeGridFile(base + ".gri", shape.sizeI, shape.sizeJ, 2, shape.steps, grid)) {
    std::cerr << "make_demo_data: cannot write " << base << ".gri: " << std::strerror(errno) << std::endl;
    return false;
  }
  grid = std::vector<float>();

  std::vector<Row> rows(static_cast<std::size_t>(shape.sizeJ));
  for (int j = 0; j < shape.sizeJ; ++j)
    rows[static_cast<std::size_t>(j)] = rowOf(shape, j);
  std::vector<Column> columns(static_cast<std::size_t>(shape.sizeI));
  std::unique_ptr<float[]> records(new float[vertices * kRecord]);
  for (int t = 0; t < shape.steps; ++t) {
    for (int i = 0; i < shape.sizeI; ++i)
      columns[static_cast<std::size_t>(i)] = columnOf(shape, t, i);
    float* out = records.get();
    for (int j = 0; j < shape.sizeJ; ++j) {
      for (int i = 0; i < shape.sizeI; ++i, out += kRecord)
        recordOf(columns[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(j)], out);
    }
    const std::string name = timeStepFileName(base, static_cast<unsigned>(t));
    std::FILE* file = std::fopen(name.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(records.get(), sizeof(float), vertices * kRecord, file) == vertices * kRecord;
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      std::cerr << "make_demo_data: cannot write " << name << ": " << std::strerror(errno) << std::endl;
      return false;
    }
  }
  return true;
}
