#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/run_modes.h"
#include "compute/streamline_computation.h"
#include "dataset/dataset.h"
#include "dataset/loader.h"
#include "state/framework.h"
#include "streamlines/streamline_store.h"
#include "streamlines/vtk_export.h"

bool loadNamedDataset(const std::string& name) {
  char path[kPathBufferSize];
  if (!formatDatasetPath(name.c_str(), path)) {
    std::fprintf(stderr, "tarnix: the dataset name '%s' is too long\n", name.c_str());
    return false;
  }
  struct stat info;
  if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "tarnix: no dataset '%s' (no directory %s)\n", name.c_str(), path);
    return false;
  }
  if (!framework.loadDataset(path)) {
    std::fprintf(stderr, "tarnix: not enough memory to load the dataset '%s'\n", name.c_str());
    return false;
  }
  if (framework.dataset == nullptr || framework.dataset->stepCount < 1) {
    std::fprintf(stderr, "tarnix: the dataset '%s' has no time step that could be read\n", name.c_str());
    return false;
  }
  return true;
}

// tarnix --load NAME --export-streamlines FILE.vtk: loads dat/NAME, computes the streamlines of
// every time step with all three methods and writes them as one VTK file. No window is opened.
int runExport(const CommandLine& commandLine) {
  const std::string& name = commandLine.load;
  const std::string& file = commandLine.exportStreamlines;
  if (!loadNamedDataset(name))
    return 1;
  // Open the output before the long computation, so a bad path is reported at once.
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) {
    std::perror(("tarnix: cannot write '" + file + "'").c_str());
    return 1;
  }
  framework.timeStepCount = framework.dataset->stepCount;
  computeStreamlines();
  std::printf("- Streamlines calculated for %d time steps.\n", framework.timeStepCount);

  ExportCounts counts;
  bool written = writeStreamlinesVtk(*framework.streamlines, "tarnix streamlines of " + name, out, &counts);
  if (std::fclose(out) != 0)
    written = false;
  if (!written) {
    std::fprintf(stderr, "tarnix: cannot write '%s': the write failed\n", file.c_str());
    removePartialFile(file);
    return 1;
  }
  std::printf("- %ld streamlines with %ld points written to '%s'.\n", counts.lines, counts.points, file.c_str());
  return 0;
}
