#include "dataset/loader.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "base/bounded_format.h"
#include "base/progress.h"
#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "dataset/file_length.h"
#include "dataset/regular_file.h"

// Time-step files are read as they lie on disk: little-endian floats.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "time-step files hold little-endian floats");

namespace {

// The scan only asks whether the next numbered file is there to be read.
bool fileOpens(const std::string& name) {
  return isReadableRegularFile(name.c_str());
}

void reportBadGrid(const std::string& gridName, const std::string& reason) {
  std::cerr << "+ Error reading grid file:" << gridName << ": " << reason << std::endl;
}

} // namespace

bool formatDatasetPath(const char* name, char (&out)[kPathBufferSize]) {
  if (name == nullptr)
    name = "";
  if (boundedFormat(out, "dat/%s/", name))
    return true;
  std::cerr << "+ Error: a dataset name of " << std::strlen(name) << " characters is too long; at most "
            << kPathBufferSize - 1 - static_cast<int>(std::strlen("dat//")) << " fit." << std::endl;
  return false;
}

bool findGridFile(const char* directory, std::string& name) {
  name.clear();
  const char* where = directory != nullptr && directory[0] != '\0' ? directory : ".";
  DIR* listing = ::opendir(where);
  if (listing == nullptr) {
    std::cerr << "+ Error: cannot read the dataset directory " << where << ": " << std::strerror(errno) << std::endl;
    return false;
  }
  // Every match replaces the one before: the last entry the enumeration returns is taken.
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
      continue;
    // Only a regular file can be read; a directory or a named pipe of that name is passed over.
    if (::fnmatch("*.gri", entry->d_name, 0) == 0 &&
        isReadableRegularFile((std::string(where) + "/" + entry->d_name).c_str()))
      name = entry->d_name;
  }
  ::closedir(listing);
  if (name.empty()) {
    std::cerr << "+ Error: no grid file (*.gri) in the dataset directory " << where << std::endl;
    return false;
  }
  return true;
}

bool Framework::loadDataset(const char* path) {
  colorPoints.clear();
  alphaPoints.clear();
  seedPoints.clear();
  dataset.reset(); // the previous dataset goes first, so two never share memory
  dataset = std::make_unique<Dataset>();
  Dataset& data = *dataset;

  std::string directory = path != nullptr ? path : "";
  if (!directory.empty() && directory.back() != '/')
    directory += '/';
  std::string gridName;
  const bool haveGrid = findGridFile(directory.c_str(), gridName);
  // The base name is the grid file's name up to its first dot.
  const std::string basePath = directory + gridName.substr(0, gridName.find('.'));

  log("Loading Timefiles...");
  int stored = 0;
  unsigned t = 0;
  try {
    for (; haveGrid; ++t) {
      if (t == 47)
        log("Lkj");
      if (!fileOpens(timeStepFileName(basePath, t)))
        break;
      if (t >= static_cast<unsigned>(kMaxTimeSteps)) {
        char message[kPathBufferSize];
        boundedFormat(message, "Only the first %d time steps were loaded; the dataset has more.", kMaxTimeSteps);
        log(message);
        break;
      }
      data.loadingStep = static_cast<int>(t);
      if (!data.loadTimeStep(basePath.c_str()))
        break;
      data.addMagnitudeChannel();
      data.storeTimeStep(static_cast<int>(t));
      ++stored;
      reportProgress("Loading time steps", stored, data.stepCount > stored ? data.stepCount : stored);
    }
  } catch (const std::bad_alloc&) {
    // A dataset larger than the memory: what was read goes again at once, and the caller keeps
    // what it showed before.
    dataset = std::make_unique<Dataset>();
    char message[kPathBufferSize];
    boundedFormat(message, "+ Error: not enough memory for time step %u of %s; nothing was loaded.", t,
                  directory.c_str());
    std::cerr << message << std::endl;
    return false;
  }
  data.stepBuffer.reset();
  data.stepBufferSize = 0;
  // A header that announces no time step at all says nothing about how many there are: the
  // files that were read are shown, and the log says why.
  if (data.stepCount < 1 && stored > 0) {
    char message[kPathBufferSize];
    boundedFormat(message, "The grid header announces %d time steps; the %d found are shown.", data.stepCount, stored);
    log(message);
    data.stepCount = stored;
  }
  // The display shows stepCount time steps and expects a stored record for each of them.
  if (data.stepCount > data.storedSteps())
    data.stepCount = data.storedSteps();
  if (data.stepCount < 0)
    data.stepCount = 0;

  log("Creating channels...");
  log("Loaded");
  log("Creating velocity vector...");
  return true;
}

bool Dataset::loadTimeStep(const char* basePath) {
  // Cut an extension off the file-name part of the base path; a dot in a directory name stays.
  std::string base = basePath != nullptr ? basePath : "";
  const std::size_t slash = base.rfind('/');
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    base.erase(dot);

  const std::string gridName = base + ".gri";
  std::cout << "- Loading grid file '" << gridName << "' ... " << std::endl;
  std::FILE* gridFile = openRegularFile(gridName.c_str());
  if (gridFile == nullptr) {
    std::cerr << "+ Error loading grid file:" << gridName << std::endl << std::endl;
    return false;
  }
  char header[kGridHeaderSize];
  if (std::fread(header, 1, sizeof header, gridFile) != sizeof header) {
    std::fclose(gridFile);
    reportBadGrid(gridName, "shorter than its 40-byte header.");
    return false;
  }
  if (!grid.readGrid(header, gridFile, gridName.c_str())) {
    std::fclose(gridFile);
    return false;
  }
  std::fclose(gridFile);

  GridHeader numbers;
  if (parseGridHeader(header, numbers) < 6) {
    reportBadGrid(gridName, "the header lacks the channel count, the time-step count or its last number.");
    return false;
  }
  const int fileChannels = numbers.channelCount;
  // Standard output of the process itself, apart from the stream that a load redirects.
  std::printf("Channels: %d\nTimesteps: %d\n", fileChannels, numbers.stepCount);
  if (fileChannels < 0 || fileChannels > kMaxFileChannels) {
    reportBadGrid(gridName, std::to_string(fileChannels) + " scalar channels per vertex; 0 to " +
                                std::to_string(kMaxFileChannels) + " are supported.");
    return false;
  }

  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%.5u.dat", static_cast<unsigned>(loadingStep));
  const std::string dataName = base + suffix;
  std::FILE* dataFile = openRegularFile(dataName.c_str());
  if (dataFile == nullptr) {
    std::cerr << "+ Error loading dat file:" << dataName << std::endl << std::endl;
    return false;
  }
  const int stride = fileChannels + 3;
  const std::int64_t count = static_cast<std::int64_t>(grid.vertexCount()) * stride;
  // One block read of the whole time step, once the file is known to hold it.
  bool complete = bytesLeft(dataFile) >= count * static_cast<std::int64_t>(sizeof(float));
  if (complete && stepBufferSize < count) {
    stepBuffer.reset(); // the old buffer goes first; std::bad_alloc abandons the load
    stepBufferSize = 0;
    stepBuffer.reset(new float[count]);
    stepBufferSize = count;
  }
  complete = complete && stepBufferSize >= count &&
             std::fread(stepBuffer.get(), sizeof(float), count, dataFile) == static_cast<std::size_t>(count);
  std::fclose(dataFile);
  if (!complete) {
    std::cerr << "+ Error reading dat file:" << dataName << std::endl << std::endl;
    return false;
  }

  // Channel c lands in slot c: every slot is free between time steps.
  if (!createFilledChannels(stepBuffer.get(), stride)) {
    // Only when a caller left slots in use; nothing of this step is created then.
    std::cerr << "+ Error: no free channel slots for " << dataName << std::endl;
    return false;
  }
  stepCount = numbers.stepCount;
  channelCount = stride;
  return true;
}
