#include "exchange/scene_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <vector>

#include "base/output_file.h"
#include "dataset/dataset.h"
#include "dataset/step_cache.h"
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

// Directories this export created (the scene's parent folder and those above it that were
// missing): removed again, when empty, unless the export succeeded.
class CreatedDirectories {
public:
  ~CreatedDirectories() {
    if (kept_)
      return;
    for (auto dir = directories_.rbegin(); dir != directories_.rend(); ++dir) {
      std::error_code ignored;
      fs::remove(*dir, ignored);
    }
  }
  // Creates `dir` and the directories above it that are missing, noting each one created.
  bool create(const fs::path& dir, std::error_code& failure) {
    if (dir.empty() || fs::is_directory(dir, failure))
      return true;
    if (!create(dir.parent_path(), failure) || !fs::create_directory(dir, failure))
      return false;
    directories_.push_back(dir.string());
    return true;
  }
  void keep() { kept_ = true; }

private:
  std::vector<std::string> directories_;
  bool kept_ = false;
};

// A hidden directory beside the scene, removed with all it holds unless released.
class HiddenDirectory {
public:
  ~HiddenDirectory() {
    if (!path_.empty()) {
      std::error_code ignored;
      fs::remove_all(path_, ignored);
    }
  }
  // Creates DIR/.NAME.XXXXXX; false with the errno in `failure`.
  bool create(const std::string& dir, const std::string& name, int& failure) {
    std::string pattern = dir + "/." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
      failure = errno;
      return false;
    }
    path_ = buffer.data();
    // mkdtemp makes the directory private; the scene gets the permissions of a new directory.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(path_.c_str(), 0777 & ~mask);
    return true;
  }
  const std::string& path() const { return path_; }
  void release() { path_.clear(); }

private:
  std::string path_;
};

// Whether `name` is the name of a file a scene writes into its step folder.
bool isSceneFileName(const std::string& name) {
  static const std::regex pattern("(grid_[0-9]{5}\\.vts|lines_[0-9]{5}\\.vtp)");
  return std::regex_match(name, pattern);
}

// Writes `file` to `path` and syncs it: a full disk shows here, before anything is put in place.
bool writeFile(const std::string& path, const AppendedFile& file, const char* type, long long& bytes,
               std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  errno = 0;
  bool ok = file.write(out, type) && std::fflush(out) == 0;
  int problem = ok ? 0 : (errno != 0 ? errno : EIO);
  const long size = std::ftell(out);
  if (ok && ::fsync(::fileno(out)) != 0) {
    ok = false;
    problem = errno;
  }
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    problem = errno != 0 ? errno : EIO;
  }
  if (!ok) {
    error = std::strerror(problem);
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

void addLine(StepLines& lines, const ExportedLine& exported) {
  for (const Point3& p : exported.line->points) {
    lines.connectivity.push_back(static_cast<std::int64_t>(lines.points.size() / 3));
    lines.points.insert(lines.points.end(), {p.x, p.y, p.z});
  }
  lines.offsets.push_back(static_cast<std::int64_t>(lines.points.size() / 3));
  lines.method.push_back(exported.method);
  lines.timestep.push_back(exported.timestep);
  lines.line.push_back(exported.index);
}

// The exported lines sorted into steps 1..steps (entry t - 1 for step t).
std::vector<StepLines> linesByStep(const StreamlineStore& store, int steps) {
  std::vector<StepLines> byStep(static_cast<std::size_t>(steps));
  for (const ExportedLine& exported : exportedLines(store)) {
    if (exported.timestep < 1 || exported.timestep > steps)
      continue;
    addLine(byStep[static_cast<std::size_t>(exported.timestep - 1)], exported);
  }
  return byStep;
}

// The exported lines of one step's three sets (Euler, Runge-Kutta, evenly spaced), in the order
// linesByStep gives that step's.
StepLines linesOfSets(const std::unique_ptr<StreamlineSet> (&sets)[3], int timestep) {
  static const int methods[3] = {kExportEuler, kExportRungeKutta, kExportEvenlySpaced};
  StepLines lines;
  for (int m = 0; m < 3; ++m) {
    if (!sets[m])
      continue;
    for (std::size_t k = 0; k < sets[m]->lines.size(); ++k) {
      if (sets[m]->lines[k]->points.size() >= 2)
        addLine(lines, {sets[m]->lines[k], methods[m], timestep, static_cast<int>(k)});
    }
  }
  return lines;
}

} // namespace

bool writeScene(const Dataset& dataset, const StreamlineStore& store, const std::string& dir, const std::string& name,
                std::string& error, SceneCounts* counts, void (*progress)(int done, int total),
                const std::atomic<bool>* stop, const SceneStepSets& stepSets) {
  const int steps = std::min(dataset.stepCount, dataset.storedSteps());
  if (steps < 1 || !dataset.grid.hasVertices() || dataset.channelCount < 4) {
    error = "the dataset has no time step to export";
    return false;
  }
  auto stopped = [stop] { return stop != nullptr && stop->load(); };
  const std::string stepDir = dir + "/" + name;
  const std::string pvdPath = dir + "/" + name + ".pvd";
  std::error_code failure;

  // What is in the way is refused before anything is written.
  if (fs::exists(fs::symlink_status(dir, failure)) && !fs::is_directory(dir, failure)) {
    error = "cannot write the scene into '" + dir + "': it is a file, not a folder";
    return false;
  }
  const fs::file_status stepStatus = fs::symlink_status(stepDir, failure);
  if (fs::exists(stepStatus)) {
    if (!fs::is_directory(stepStatus)) {
      error = "cannot write the scene: '" + stepDir + "' is in the way (not a folder)";
      return false;
    }
    // The scene's folder is replaced as a whole: it must hold nothing but an earlier scene.
    for (const fs::directory_entry& entry : fs::directory_iterator(stepDir, failure)) {
      const std::string entryName = entry.path().filename().string();
      if (!isSceneFileName(entryName) || !entry.is_regular_file(failure) || entry.is_symlink(failure)) {
        error = "cannot replace the scene '" + stepDir + "': it holds '" + entryName +
                "', which no scene writes; move it away first";
        return false;
      }
    }
  }
  const fs::file_status pvdStatus = fs::symlink_status(pvdPath, failure);
  if (fs::exists(pvdStatus) && !fs::is_regular_file(pvdStatus)) {
    error = "cannot write '" + pvdPath + "': something other than a file is in the way";
    return false;
  }

  CreatedDirectories created;
  if (!created.create(fs::path(dir).lexically_normal(), failure)) {
    error = "cannot create the directory '" + dir +
            "': " + (failure ? failure.message() : std::string("a file is in the way"));
    return false;
  }

  // The new scene is written aside: its step files into a hidden folder beside the old one, its
  // collection into a hidden file. Until both are complete, an earlier scene stays as it was.
  HiddenDirectory fresh;
  int problem = 0;
  if (!fresh.create(dir, name, problem)) {
    error = "cannot write the scene into '" + dir + "': " + std::strerror(problem);
    return false;
  }
  SceneCounts total;
  std::string collection = "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"1.0\" "
                           "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n  <Collection>\n";
  const std::vector<StepLines> lines = stepSets ? std::vector<StepLines>{} : linesByStep(store, steps);
  std::vector<float> chunk;
  const std::atomic<bool> never{false};
  for (int t = 0; t < steps; ++t) {
    if (stopped()) {
      error = "stopped";
      return false;
    }
    const std::string gridName = stepFileName("grid", t + 1, "vts");
    const std::string linesName = stepFileName("lines", t + 1, "vtp");
    StepLines computed;
    if (stepSets) {
      std::unique_ptr<StreamlineSet> sets[3];
      if (!stepSets(t, sets, error)) {
        if (stopped())
          error = "stopped";
        return false;
      }
      computed = linesOfSets(sets, t + 1);
    }
    const StepLines& stepLines = stepSets ? computed : lines[static_cast<std::size_t>(t)];
    // A streamed dataset's step stays while its grid file is written (and is read here first).
    StepPin pin;
    if (dataset.streamed()) {
      pin = StepPin(dataset, t, stop != nullptr ? *stop : never);
      if (!pin.ok()) {
        error = stopped() ? "stopped" : "cannot read time step " + std::to_string(t + 1) + ": " + pin.error();
        return false;
      }
    }
    std::string reason;
    if (!writeFile(fresh.path() + "/" + gridName, gridFile(dataset, t, chunk), "StructuredGrid", total.bytes, reason)) {
      error = "cannot write '" + stepDir + "/" + gridName + "': " + reason;
      return false;
    }
    if (!writeFile(fresh.path() + "/" + linesName, linesFile(stepLines), "PolyData", total.bytes, reason)) {
      error = "cannot write '" + stepDir + "/" + linesName + "': " + reason;
      return false;
    }
    const std::string step = std::to_string(t + 1);
    collection +=
        "    <DataSet timestep=\"" + step + "\" part=\"0\" file=\"" + xmlAttribute(name + "/" + gridName) + "\"/>\n";
    collection +=
        "    <DataSet timestep=\"" + step + "\" part=\"1\" file=\"" + xmlAttribute(name + "/" + linesName) + "\"/>\n";
    total.lines += static_cast<long>(stepLines.offsets.size());
    if (progress != nullptr)
      progress(t + 1, steps);
  }
  collection += "  </Collection>\n</VTKFile>\n";
  OutputFile pvd(pvdPath);
  if (!pvd.open(error))
    return false;
  if (std::fputs(collection.c_str(), pvd.stream()) < 0 || !pvd.finish(error)) {
    if (error.empty())
      error = "cannot write '" + pvdPath + "': " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  if (stopped()) {
    error = "stopped";
    return false;
  }

  // Everything is written: the old scene steps aside (its .pvd first, so that no collection ever
  // lists files of two scenes), the new folder takes its place, and the new .pvd comes last. A
  // scene whose .pvd is there is complete. If a rename fails, the old scene goes back.
  HiddenDirectory old;
  if (!old.create(dir, name, problem)) {
    error = "cannot write the scene into '" + dir + "': " + std::strerror(problem);
    return false;
  }
  const std::string oldPvd = old.path() + "/collection.pvd";
  const std::string oldSteps = old.path() + "/steps";
  const bool hadPvd = fs::exists(pvdStatus);
  const bool hadSteps = fs::exists(stepStatus);
  auto putBack = [&](int reason, const std::string& what) {
    if (hadSteps && !fs::exists(fs::symlink_status(stepDir, failure)))
      std::rename(oldSteps.c_str(), stepDir.c_str());
    if (hadPvd)
      std::rename(oldPvd.c_str(), pvdPath.c_str());
    error = "cannot put the scene in place (" + what + "): " + std::strerror(reason);
    return false;
  };
  if (hadPvd && std::rename(pvdPath.c_str(), oldPvd.c_str()) != 0)
    return putBack(errno, pvdPath);
  if (hadSteps && std::rename(stepDir.c_str(), oldSteps.c_str()) != 0)
    return putBack(errno, stepDir);
  if (std::rename(fresh.path().c_str(), stepDir.c_str()) != 0)
    return putBack(errno, stepDir);
  fresh.release();
  if (!pvd.commit(error)) {
    // The new steps go again, the old scene comes back whole.
    const std::string failed = error;
    std::error_code ignored;
    fs::remove_all(stepDir, ignored);
    putBack(EIO, pvdPath);
    error = failed;
    return false;
  }
  total.bytes += static_cast<long long>(collection.size());
  total.steps = steps;
  created.keep();
  if (counts != nullptr)
    *counts = total;
  return true;
}
