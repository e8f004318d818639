#include "dataset/loader.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/bounded_format.h"
#include "base/thread_start.h"
#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "dataset/file_length.h"
#include "dataset/regular_file.h"

// Time-step files are read as they lie on disk: little-endian floats.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "time-step files hold little-endian floats");

namespace {

// Floats read from a time-step file between two looks at the cancel flag: 4 MB.
constexpr std::int64_t kReadChunk = std::int64_t{1} << 20;
// The index at which the reading logs "Lkj", as it always has.
constexpr int kLkjIndex = 47;

void reportBadGrid(const std::string& gridName, const std::string& reason) {
  std::cerr << "+ Error reading grid file:" << gridName << ": " << reason << std::endl;
}

// Reads the grid file "<basePath>.gri" into data.grid and its header into `numbers`, with the
// trace a grid read writes. False, with the reason on the error stream, when it cannot be used.
bool readGridFile(Dataset& data, const std::string& basePath, GridHeader& numbers) {
  const std::string gridName = basePath + ".gri";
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
  if (!data.grid.readGrid(header, gridFile, gridName.c_str())) {
    std::fclose(gridFile);
    return false;
  }
  std::fclose(gridFile);

  if (parseGridHeader(header, numbers) < 6) {
    reportBadGrid(gridName, "the header lacks the channel count, the time-step count or its last number.");
    return false;
  }
  // Standard output of the process itself, apart from the stream that a load redirects.
  std::printf("Channels: %d\nTimesteps: %d\n", numbers.channelCount, numbers.stepCount);
  std::fflush(stdout);
  if (numbers.channelCount < 0 || numbers.channelCount > kMaxFileChannels) {
    reportBadGrid(gridName, std::to_string(numbers.channelCount) + " scalar channels per vertex; 0 to " +
                                std::to_string(kMaxFileChannels) + " are supported.");
    return false;
  }
  return true;
}

// Length in bytes of the regular file `name`; -1 when it is missing, unreadable or of another kind.
std::int64_t regularFileLength(const std::string& name) {
  struct stat info;
  if (!isReadableRegularFile(name.c_str()) || ::stat(name.c_str(), &info) != 0)
    return -1;
  return static_cast<std::int64_t>(info.st_size);
}

// The block read of time-step files, kept between the steps of one run so that each step does not
// take (and page in) fresh memory.
struct StepBuffer {
  std::unique_ptr<float[]> floats;
  std::int64_t size = 0;
};

enum class StepStatus { Read, Failed, Cancelled };

bool raised(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Reads time step t: the whole file in chunks into `buffer`, then its channels into `channels`
// (`made` of them). Nothing is made unless the file is complete.
StepStatus readStepChannels(const Grid& grid, const DatasetFiles& files, int t, StepBuffer& buffer,
                            std::unique_ptr<Channel>* channels, int& made, std::ostream& trace, std::ostream& errors,
                            const std::atomic<bool>* cancel) {
  made = 0;
  const std::string dataName = timeStepFileName(files.basePath, static_cast<unsigned>(t));
  std::FILE* dataFile = openRegularFile(dataName.c_str());
  if (dataFile == nullptr) {
    errors << "+ Error loading dat file:" << dataName << "\n\n";
    return StepStatus::Failed;
  }
  const std::int64_t count = static_cast<std::int64_t>(grid.vertexCount()) * files.stride;
  bool complete = bytesLeft(dataFile) >= count * static_cast<std::int64_t>(sizeof(float));
  if (complete && buffer.size < count) {
    buffer.floats.reset(); // the old buffer goes first
    buffer.size = 0;
    buffer.floats.reset(new float[count]);
    buffer.size = count;
  }
  for (std::int64_t at = 0; complete && at < count; at += kReadChunk) {
    if (raised(cancel)) {
      std::fclose(dataFile);
      return StepStatus::Cancelled;
    }
    const std::int64_t length = count - at < kReadChunk ? count - at : kReadChunk;
    complete = std::fread(buffer.floats.get() + at, sizeof(float), static_cast<std::size_t>(length), dataFile) ==
               static_cast<std::size_t>(length);
  }
  std::fclose(dataFile);
  if (!complete) {
    errors << "+ Error reading dat file:" << dataName << "\n\n";
    return StepStatus::Failed;
  }
  made = makeStepChannels(grid, buffer.floats.get(), files.stride, channels, trace);
  return StepStatus::Read;
}

// Reads time step t into the series of `data`. Nothing of the step stays in the dataset unless it
// is complete.
StepStatus readTimeStep(Dataset& data, const DatasetFiles& files, int t, StepBuffer& buffer, std::ostream& trace,
                        std::ostream& errors, const std::atomic<bool>* cancel) {
  std::unique_ptr<Channel> channels[kChannelSlots];
  int made = 0;
  const StepStatus status = readStepChannels(data.grid, files, t, buffer, channels, made, trace, errors, cancel);
  if (status == StepStatus::Read)
    data.storeReadStep(t, channels, made);
  return status;
}

} // namespace

int readStepFile(const Grid& grid, const DatasetFiles& files, int t, std::unique_ptr<Channel>* channels,
                 std::string& error, const std::atomic<bool>* cancel) {
  error.clear();
  // One block buffer per thread: the threads that read steps on demand keep theirs between steps.
  thread_local StepBuffer buffer;
  std::ostringstream trace;
  std::ostringstream errors;
  int made = 0;
  const StepStatus status = readStepChannels(grid, files, t, buffer, channels, made, trace, errors, cancel);
  if (status == StepStatus::Failed)
    error = "cannot read " + timeStepFileName(files.basePath, static_cast<unsigned>(t));
  return status == StepStatus::Read ? made : 0;
}

bool formatDatasetPath(const char* name, char* out, std::size_t size) {
  if (name == nullptr)
    name = "";
  if (boundedFormat(out, size, "dat/%s/", name))
    return true;
  std::cerr << "+ Error: a dataset name of " << std::strlen(name) << " characters is too long; at most "
            << static_cast<long>(size) - 1 - static_cast<long>(std::strlen("dat//")) << " fit." << std::endl;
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

bool openDatasetFiles(Dataset& data, const char* path, DatasetFiles& files, long long budgetBytes) {
  files = DatasetFiles{};
  files.directory = path != nullptr ? path : "";
  if (!files.directory.empty() && files.directory.back() != '/')
    files.directory += '/';
  std::string gridName;
  if (!findGridFile(files.directory.c_str(), gridName))
    return false;
  // The base name is the grid file's name up to its first dot.
  files.basePath = files.directory + gridName.substr(0, gridName.find('.'));
  // Without a first time step there is nothing to read, and the grid is not looked at.
  if (!isReadableRegularFile(timeStepFileName(files.basePath, 0).c_str()))
    return false;
  GridHeader numbers;
  if (!readGridFile(data, files.basePath, numbers))
    return false;
  files.stride = numbers.channelCount + 3;
  files.headerSteps = numbers.stepCount;

  const std::int64_t vertices = data.grid.vertexCount();
  const std::int64_t fileBytes = vertices * files.stride * static_cast<std::int64_t>(sizeof(float));
  // In memory a step is a channel per float of the record, and the velocity magnitude.
  files.stepBytes = vertices * (files.stride + 1) * static_cast<std::int64_t>(sizeof(float));
  files.budgetBytes = budgetBytes;
  for (int t = 0; t < std::numeric_limits<int>::max(); ++t) {
    const std::string name = timeStepFileName(files.basePath, static_cast<unsigned>(t));
    const std::int64_t length = regularFileLength(name);
    if (length < 0)
      break;
    if (length < fileBytes) {
      std::cerr << "+ Error reading dat file:" << name << std::endl << std::endl;
      break;
    }
    files.onDisk = t + 1;
  }
  files.found = files.onDisk;
  if (budgetBytes >= 0 && files.stepBytes > 0) {
    const long long fit = budgetBytes / files.stepBytes;
    files.overBudget = files.onDisk > 0 && fit < 1;
    files.found = static_cast<int>(std::min<long long>(files.onDisk, fit));
  }
  data.reserveSteps(files.found);
  data.stepCount = files.headerSteps < 1 || files.headerSteps > files.found ? files.found : files.headerSteps;
  return files.found > 0;
}

std::string memoryBudgetText(const DatasetFiles& files) {
  const auto megabytes = [](long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
  char text[320];
  if (files.overBudget) {
    std::snprintf(text, sizeof text,
                  "a time step of %s takes %.1f MB, more than the memory budget of %.0f MB (set memoryBudget)",
                  files.directory.c_str(), megabytes(files.stepBytes), megabytes(files.budgetBytes));
    return text;
  }
  if (files.onDisk <= files.found)
    return "";
  std::snprintf(text, sizeof text,
                "Only the first %d of %d time steps fit in the memory budget of %.0f MB (%.1f MB each); set "
                "memoryBudget for more.",
                files.found, files.onDisk, megabytes(files.budgetBytes), megabytes(files.stepBytes));
  return text;
}

namespace {

// Reads steps first .. last - 1 one after another on this thread, as readTimeSteps does.
StepReadResult readInOrder(Dataset& data, const DatasetFiles& files, int first, int last, StepReadListener& out,
                           const std::atomic<bool>* cancel) {
  StepBuffer buffer;
  StepReadResult result;
  for (int t = first;; ++t) {
    result.next = t;
    if (t == kLkjIndex)
      out.log("Lkj");
    if (t >= last || t >= files.found)
      return result;
    if (raised(cancel)) {
      result.end = StepReadEnd::Cancelled;
      return result;
    }
    std::ostringstream trace;
    std::ostringstream errors;
    StepStatus status = StepStatus::Failed;
    try {
      status = readTimeStep(data, files, t, buffer, trace, errors, cancel);
    } catch (const std::bad_alloc&) {
      // What the step took goes at once; the caller says what is kept.
      buffer = StepBuffer{};
      out.stepRead(t, trace.str(), "");
      result.end = StepReadEnd::OutOfMemory;
      return result;
    }
    out.stepRead(t, trace.str(), errors.str());
    if (status != StepStatus::Read) {
      result.end = status == StepStatus::Cancelled ? StepReadEnd::Cancelled : StepReadEnd::Failed;
      return result;
    }
  }
}

// Steps read on several threads at once, each thread taking every n-th step. What the steps
// report reaches the listener as the reading in order would give it: step by step in order, up to
// and including the first step that failed; the steps after that one are not told and not counted
// as read (the dataset counts only steps whose predecessors are all read).
class ParallelSteps {
public:
  ParallelSteps(Dataset& data, const DatasetFiles& files, int first, int last, StepReadListener& out,
                const std::atomic<bool>* cancel)
      : data_(data), files_(files), first_(first), last_(last), out_(out), cancel_(cancel),
        reports_(static_cast<std::size_t>(last - first)), next_(first), stopAt_(last) {}

  StepReadResult run(int threads) {
    std::vector<std::thread> helpers;
    for (int lane = 1; lane < threads; ++lane) {
      std::thread helper;
      std::string error;
      // A lane that cannot start is left out; the lanes that run share its steps.
      if (!startThread(
              helper, [this, lane] { readLane(lane); }, error))
        break;
      helpers.push_back(std::move(helper));
    }
    {
      // Every lane waits for the count of lanes that run, so the steps of one that could not
      // start are shared out too.
      std::lock_guard<std::mutex> lock(mutex_);
      lanes_ = static_cast<int>(helpers.size()) + 1;
    }
    lanesKnown_.notify_all();
    readLane(0);
    for (std::thread& helper : helpers)
      helper.join();
    StepReadResult result;
    result.next = stopAt_;
    result.end = stopAt_ < last_ ? end_ : StepReadEnd::Complete;
    // The reading in order says "Lkj" on reaching its index, also where it ends.
    if (result.end == StepReadEnd::Complete && last_ == kLkjIndex)
      out_.log("Lkj");
    return result;
  }

private:
  struct Report {
    bool done = false;
    std::string trace;
    std::string errors;
  };

  // Lane `lane` of the lanes that run reads steps first + lane, first + lane + lanes, ...
  void readLane(int lane) {
    StepBuffer buffer;
    const int lanes = waitForLaneCount();
    for (int t = first_ + lane; t < last_; t += lanes) {
      if (t > stopped())
        return;
      std::ostringstream trace;
      std::ostringstream errors;
      StepStatus status = StepStatus::Failed;
      StepReadEnd end = StepReadEnd::Failed;
      if (raised(cancel_)) {
        status = StepStatus::Cancelled;
      } else {
        try {
          status = readTimeStep(data_, files_, t, buffer, trace, errors, cancel_);
        } catch (const std::bad_alloc&) {
          buffer = StepBuffer{};
          end = StepReadEnd::OutOfMemory;
        } catch (...) {
          end = StepReadEnd::Failed;
        }
      }
      if (status == StepStatus::Cancelled)
        end = StepReadEnd::Cancelled;
      report(t, status == StepStatus::Read, end, trace.str(), end == StepReadEnd::OutOfMemory ? "" : errors.str());
      if (status != StepStatus::Read)
        return;
    }
  }

  int waitForLaneCount() {
    std::unique_lock<std::mutex> lock(mutex_);
    lanesKnown_.wait(lock, [this] { return lanes_ > 0; });
    return lanes_;
  }

  int stopped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopAt_;
  }

  // Records what step t gave and passes on, in order, every report that is complete.
  void report(int t, bool read, StepReadEnd end, std::string trace, std::string errors) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read && t < stopAt_) {
      stopAt_ = t;
      end_ = end;
    }
    Report& slot = reports_[static_cast<std::size_t>(t - first_)];
    slot.done = true;
    slot.trace = std::move(trace);
    slot.errors = std::move(errors);
    while (next_ < last_ && next_ <= stopAt_ && reports_[static_cast<std::size_t>(next_ - first_)].done) {
      if (next_ == kLkjIndex)
        out_.log("Lkj");
      Report& ready = reports_[static_cast<std::size_t>(next_ - first_)];
      // A step cancelled before it began has nothing to tell, as in the reading in order.
      if (!(next_ == stopAt_ && end_ == StepReadEnd::Cancelled && ready.trace.empty() && ready.errors.empty()))
        out_.stepRead(next_, ready.trace, ready.errors);
      ready = Report{};
      ++next_;
    }
  }

  Dataset& data_;
  const DatasetFiles& files_;
  const int first_;
  const int last_;
  StepReadListener& out_;
  const std::atomic<bool>* cancel_;
  std::mutex mutex_;
  std::condition_variable lanesKnown_;
  std::vector<Report> reports_;
  int next_;   // the next step whose report goes to the listener
  int stopAt_; // the first step that was not read (last_ while none)
  StepReadEnd end_ = StepReadEnd::Complete;
  int lanes_ = 0;
};

} // namespace

StepReadResult readTimeSteps(Dataset& data, const DatasetFiles& files, int first, int last, StepReadListener& out,
                             const std::atomic<bool>* cancel, int threads) {
  last = std::min(last, files.found);
  StepReadResult result;
  if (threads <= 1 || last - first < 2) {
    result = readInOrder(data, files, first, last, out, cancel);
  } else {
    // The series arrays exist before several threads store into them.
    data.prepareSeries(files.stride + 1);
    ParallelSteps steps(data, files, first, last, out, cancel);
    result = steps.run(threads);
  }
  if (result.end == StepReadEnd::Complete && result.next >= files.found && files.onDisk > files.found)
    out.log(memoryBudgetText(files));
  return result;
}

void logLoadEnd(const DatasetFiles& files, int stored, LogSink& log) {
  // A header that announces no time step at all says nothing about how many there are: the
  // files that were read are shown, and the log says why.
  if (files.headerSteps < 1 && stored > 0) {
    char message[160];
    std::snprintf(message, sizeof message, "The grid header announces %d time steps; the %d found are shown.",
                  files.headerSteps, stored);
    log.log(message);
  }
  log.log("Creating channels...");
  log.log("Loaded");
  log.log("Creating velocity vector...");
}
