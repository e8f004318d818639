#include "exchange/scene_export.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "dataset/dataset.h"
#include "streamlines/streamline_store.h"
#include "streamlines/vtk_export.h"

// The appended data is written as it lies in memory and declared little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the scene files declare little-endian data");

namespace {

namespace fs = std::filesystem;

// Vertices interleaved per write when the velocity components are gathered into one array.
constexpr std::size_t kChunkVertices = 1 << 14;

// One VTK XML file with raw appended data: elements are collected with the offsets of their
// arrays, then the header, the elements and the data are written in one pass.
class AppendedFile {
public:
  using Writer = std::function<bool(std::FILE*)>;

  // Adds a <DataArray> element whose `bytes` bytes `write` will put into the appended block.
  void array(const std::string& indent, const char* type, const char* name, int components, std::uint64_t bytes,
             Writer write) {
    char element[256];
    std::snprintf(element, sizeof element,
                  "%s<DataArray type=\"%s\"%s%s%s NumberOfComponents=\"%d\" format=\"appended\" offset=\"%" PRIu64
                  "\"/>\n",
                  indent.c_str(), type, name[0] != '\0' ? " Name=\"" : "", name, name[0] != '\0' ? "\"" : "",
                  components, offset_);
    xml += element;
    offset_ += sizeof(std::uint64_t) + bytes;
    sizes_.push_back(bytes);
    writers_.push_back(std::move(write));
  }

  std::string xml; // elements between the file's header and the appended data

  // Writes the whole file; false on any failed write.
  bool write(std::FILE* out, const char* type) const {
    std::fprintf(out,
                 "<?xml version=\"1.0\"?>\n<VTKFile type=\"%s\" version=\"1.0\" byte_order=\"LittleEndian\" "
                 "header_type=\"UInt64\">\n",
                 type);
    std::fputs(xml.c_str(), out);
    std::fputs("  <AppendedData encoding=\"raw\">\n   _", out);
    for (std::size_t k = 0; k < writers_.size(); ++k) {
      const std::uint64_t bytes = sizes_[k];
      if (std::fwrite(&bytes, sizeof bytes, 1, out) != 1 || !writers_[k](out))
        return false;
    }
    std::fputs("\n  </AppendedData>\n</VTKFile>\n", out);
    return std::ferror(out) == 0;
  }

private:
  std::uint64_t offset_ = 0;
  std::vector<std::uint64_t> sizes_;
  std::vector<Writer> writers_;
};

template <typename T> AppendedFile::Writer rawWriter(const T* data, std::size_t count) {
  return [data, count](std::FILE* out) { return count == 0 || std::fwrite(data, sizeof(T), count, out) == count; };
}

// Files and directories written so far; removed again when a later write fails (directories
// only when they are empty then, so nothing that was there before goes).
class WrittenFiles {
public:
  ~WrittenFiles() {
    if (kept_)
      return;
    for (const std::string& path : paths_)
      removePartialFile(path);
    for (auto dir = directories_.rbegin(); dir != directories_.rend(); ++dir) {
      std::error_code ignored;
      fs::remove(*dir, ignored);
    }
  }
  void add(const std::string& path) { paths_.push_back(path); }
  // Creates `dir` and the directories above it that are missing, noting each one created.
  bool createDirectories(const fs::path& dir, std::error_code& failure) {
    if (dir.empty() || fs::is_directory(dir, failure))
      return true;
    if (!createDirectories(dir.parent_path(), failure) || !fs::create_directory(dir, failure))
      return false;
    directories_.push_back(dir.string());
    return true;
  }
  void keep() { kept_ = true; }

private:
  std::vector<std::string> paths_;
  std::vector<std::string> directories_;
  bool kept_ = false;
};

bool writeFile(const std::string& path, const AppendedFile& file, const char* type, WrittenFiles& written,
               long long& bytes, std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  written.add(path);
  bool ok = file.write(out, type);
  const int writeErrno = errno;
  const long size = std::ftell(out);
  if (std::fclose(out) != 0)
    ok = false;
  if (!ok) {
    error = "cannot write '" + path + "': " + std::strerror(writeErrno != 0 ? writeErrno : EIO);
    return false;
  }
  bytes += size;
  return true;
}

std::string stepFileName(const char* prefix, int step, const char* extension) {
  char name[64];
  std::snprintf(name, sizeof name, "%s_%05d.%s", prefix, step, extension);
  return name;
}

// `text` with the characters that end or open XML markup in an attribute written as entities.
std::string xmlAttribute(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
    case '&':
      escaped += "&amp;";
      break;
    case '<':
      escaped += "&lt;";
      break;
    case '>':
      escaped += "&gt;";
      break;
    case '"':
      escaped += "&quot;";
      break;
    default:
      escaped += c;
    }
  }
  return escaped;
}

// The point-array name of file scalar `channel` (3 .. channelCount - 2).
std::string scalarName(int channel) {
  if (channel == 3)
    return "pressure";
  if (channel == 4)
    return "temperature";
  return "scalar" + std::to_string(channel);
}

AppendedFile gridFile(const Dataset& dataset, int t, std::vector<float>& chunk) {
  const Grid& grid = dataset.grid;
  const std::size_t count = static_cast<std::size_t>(grid.vertexCount());
  const int magnitude = dataset.channelCount - 1;
  AppendedFile file;
  char extent[128];
  std::snprintf(extent, sizeof extent, "0 %d 0 %d 0 0", grid.sizeI - 1, grid.sizeJ - 1);
  file.xml += std::string("  <StructuredGrid WholeExtent=\"") + extent + "\">\n    <Piece Extent=\"" + extent +
              "\">\n      <PointData Vectors=\"velocity\" Scalars=\"" + (magnitude > 3 ? "pressure" : "speed") +
              "\">\n";
  const std::string indent = "        ";
  const float* u = dataset.series[0][t]->values.get();
  const float* v = dataset.series[1][t]->values.get();
  const float* w = dataset.series[2][t]->values.get();
  file.array(indent, "Float32", "velocity", 3, 3 * sizeof(float) * count, [=, &chunk](std::FILE* out) {
    chunk.resize(3 * kChunkVertices);
    for (std::size_t first = 0; first < count; first += kChunkVertices) {
      const std::size_t n = std::min(kChunkVertices, count - first);
      for (std::size_t k = 0; k < n; ++k) {
        chunk[3 * k] = u[first + k];
        chunk[3 * k + 1] = v[first + k];
        chunk[3 * k + 2] = w[first + k];
      }
      if (std::fwrite(chunk.data(), sizeof(float), 3 * n, out) != 3 * n)
        return false;
    }
    return true;
  });
  for (int c = 3; c < magnitude; ++c)
    file.array(indent, "Float32", scalarName(c).c_str(), 1, sizeof(float) * count,
               rawWriter(dataset.series[c][t]->values.get(), count));
  file.array(indent, "Float32", "speed", 1, sizeof(float) * count,
             rawWriter(dataset.series[magnitude][t]->values.get(), count));
  file.xml += "      </PointData>\n      <Points>\n";
  file.array(indent, "Float32", "", 3, 3 * sizeof(float) * count, rawWriter(grid.vertices.get(), 3 * count));
  file.xml += "      </Points>\n    </Piece>\n  </StructuredGrid>\n";
  return file;
}

// The polylines of one step with their cell arrays, as flat arrays the file writes from.
struct StepLines {
  std::vector<float> points;
  std::vector<std::int64_t> connectivity;
  std::vector<std::int64_t> offsets;
  std::vector<std::int32_t> method;
  std::vector<std::int32_t> timestep;
  std::vector<std::int32_t> line;
};

AppendedFile linesFile(const StepLines& lines) {
  AppendedFile file;
  char piece[256];
  std::snprintf(piece, sizeof piece,
                "  <PolyData>\n    <Piece NumberOfPoints=\"%zu\" NumberOfVerts=\"0\" NumberOfLines=\"%zu\" "
                "NumberOfStrips=\"0\" NumberOfPolys=\"0\">\n",
                lines.points.size() / 3, lines.offsets.size());
  file.xml += piece;
  file.xml += "      <CellData Scalars=\"method\">\n";
  const std::string indent = "        ";
  const std::pair<const char*, const std::vector<std::int32_t>*> cellArrays[] = {
      {"method", &lines.method}, {"timestep", &lines.timestep}, {"line", &lines.line}};
  for (const auto& [name, values] : cellArrays)
    file.array(indent, "Int32", name, 1, sizeof(std::int32_t) * values->size(),
               rawWriter(values->data(), values->size()));
  file.xml += "      </CellData>\n      <Points>\n";
  file.array(indent, "Float32", "", 3, sizeof(float) * lines.points.size(),
             rawWriter(lines.points.data(), lines.points.size()));
  file.xml += "      </Points>\n      <Lines>\n";
  file.array(indent, "Int64", "connectivity", 1, sizeof(std::int64_t) * lines.connectivity.size(),
             rawWriter(lines.connectivity.data(), lines.connectivity.size()));
  file.array(indent, "Int64", "offsets", 1, sizeof(std::int64_t) * lines.offsets.size(),
             rawWriter(lines.offsets.data(), lines.offsets.size()));
  file.xml += "      </Lines>\n    </Piece>\n  </PolyData>\n";
  return file;
}

// The exported lines sorted into steps 1..steps (entry t - 1 for step t).
std::vector<StepLines> linesByStep(const StreamlineStore& store, int steps) {
  std::vector<StepLines> byStep(static_cast<std::size_t>(steps));
  for (const ExportedLine& exported : exportedLines(store)) {
    if (exported.timestep < 1 || exported.timestep > steps)
      continue;
    StepLines& lines = byStep[static_cast<std::size_t>(exported.timestep - 1)];
    for (const Point3& p : exported.line->points) {
      lines.connectivity.push_back(static_cast<std::int64_t>(lines.points.size() / 3));
      lines.points.insert(lines.points.end(), {p.x, p.y, p.z});
    }
    lines.offsets.push_back(static_cast<std::int64_t>(lines.points.size() / 3));
    lines.method.push_back(exported.method);
    lines.timestep.push_back(exported.timestep);
    lines.line.push_back(exported.index);
  }
  return byStep;
}

} // namespace

bool writeScene(const Dataset& dataset, const StreamlineStore& store, const std::string& dir, const std::string& name,
                std::string& error, SceneCounts* counts, void (*progress)(int done, int total)) {
  const int steps = std::min(dataset.stepCount, dataset.storedSteps());
  if (steps < 1 || !dataset.grid.hasVertices() || dataset.channelCount < 4) {
    error = "the dataset has no time step to export";
    return false;
  }
  const std::string stepDir = dir + "/" + name;
  WrittenFiles written;
  std::error_code failure;
  if (!written.createDirectories(fs::path(stepDir).lexically_normal(), failure)) {
    error = "cannot create the directory '" + stepDir +
            "': " + (failure ? failure.message() : std::string("a file is in the way"));
    return false;
  }

  SceneCounts total;
  std::string collection = "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"1.0\" "
                           "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n  <Collection>\n";
  const std::vector<StepLines> lines = linesByStep(store, steps);
  std::vector<float> chunk;
  for (int t = 0; t < steps; ++t) {
    const std::string gridName = stepFileName("grid", t + 1, "vts");
    const std::string linesName = stepFileName("lines", t + 1, "vtp");
    if (!writeFile(stepDir + "/" + gridName, gridFile(dataset, t, chunk), "StructuredGrid", written, total.bytes,
                   error) ||
        !writeFile(stepDir + "/" + linesName, linesFile(lines[t]), "PolyData", written, total.bytes, error))
      return false;
    const std::string step = std::to_string(t + 1);
    collection +=
        "    <DataSet timestep=\"" + step + "\" part=\"0\" file=\"" + xmlAttribute(name + "/" + gridName) + "\"/>\n";
    collection +=
        "    <DataSet timestep=\"" + step + "\" part=\"1\" file=\"" + xmlAttribute(name + "/" + linesName) + "\"/>\n";
    total.lines += static_cast<long>(lines[t].offsets.size());
    if (progress != nullptr)
      progress(t + 1, steps);
  }
  collection += "  </Collection>\n</VTKFile>\n";

  // The collection goes last: a scene whose .pvd is there is complete.
  const std::string pvdPath = dir + "/" + name + ".pvd";
  std::FILE* out = std::fopen(pvdPath.c_str(), "w");
  if (out == nullptr) {
    error = "cannot write '" + pvdPath + "': " + std::strerror(errno);
    return false;
  }
  written.add(pvdPath);
  bool ok = std::fputs(collection.c_str(), out) >= 0;
  if (std::fclose(out) != 0 || !ok) {
    error = "cannot write '" + pvdPath + "': the write failed";
    return false;
  }
  total.bytes += static_cast<long long>(collection.size());
  total.steps = steps;
  written.keep();
  if (counts != nullptr)
    *counts = total;
  return true;
}
