#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "base/log_sink.h"

struct Channel;
struct Dataset;
struct Grid;

// Reading a dataset directory: the grid, the count of its time-step files, and the time steps
// themselves, in order, into the dataset's series. Nothing here knows who shows the dataset: the
// lines for the message log go to a LogSink, the trace of each step to whoever reads it.

// Forms the relative directory "dat/<name>/" of a dataset list entry into `out` (`size` bytes).
// A name that does not fit is refused with one line on the error stream, and `out` is then empty.
bool formatDatasetPath(const char* name, char* out, std::size_t size);
template <std::size_t N> bool formatDatasetPath(const char* name, char (&out)[N]) {
  return formatDatasetPath(name, static_cast<char*>(out), N);
}

// Name of the grid file ("*.gri") of the dataset directory `directory`: of the matching entries
// the enumeration returns, the last one. False, with the reason on the error stream, when the
// directory cannot be read or holds no grid file.
bool findGridFile(const char* directory, std::string& name);

// What the opening of a dataset directory found.
struct DatasetFiles {
  std::string directory;      // as given, with a closing '/'
  std::string basePath;       // directory and base name: the time steps are "<basePath>.NNNNN.dat"
  int stride = 0;             // floats per vertex record of a time-step file (channels + 3)
  int headerSteps = 0;        // time steps the grid header announces
  int found = 0;              // time-step files 0 .. found - 1 are read: there, regular, long enough, within the budget
  int onDisk = 0;             // time-step files there, regular and long enough (found, or more beyond the budget)
  long long stepBytes = 0;    // memory one time step takes once read (its channels and the velocity magnitude)
  long long budgetBytes = -1; // the memory budget the count was held to; -1: none
  bool overBudget = false;    // not even one time step fits in the budget: nothing is read
};

// No memory budget: openDatasetFiles counts every time-step file.
constexpr long long kNoMemoryBudget = -1;

// The one line that says why a dataset's steps were not all loaded for the memory budget (when
// files.onDisk > files.found), or why none was (files.overBudget); empty otherwise.
std::string memoryBudgetText(const DatasetFiles& files);

// Opens the dataset directory `path`: finds and reads the grid file (with its trace on standard
// output) and counts the time-step files from what the directory holds, by their lengths alone,
// without reading them. The count ends at the first index whose file is missing or no regular
// file, and at a file too short for the grid (its name goes to the error stream as a failed
// read). Of those, the steps read are the first ones whose memory together stays within
// `budgetBytes` (kNoMemoryBudget: all). Sizes the dataset's series for them and sets
// data.stepCount: the header's count, lowered to the steps read; a header that announces no time
// step gives the steps read. False, with the reason on the error stream, when nothing can be read,
// and false with files.overBudget (and nothing on the error stream) when one step is more than the
// budget; files.found is 0 then.
bool openDatasetFiles(Dataset& data, const char* path, DatasetFiles& files, long long budgetBytes = kNoMemoryBudget);

// Where the reading of time steps sends what it produces, besides the log lines: the trace of a
// step (what standard output showed when steps were read one by one), and the error text of a
// step that could not be read. Called on the reading thread, once per step tried.
class StepReadListener : public LogSink {
public:
  virtual void stepRead(int t, const std::string& trace, const std::string& errors) = 0;
};

// How a run of readTimeSteps ended.
enum class StepReadEnd {
  Complete,    // every step of the run was read
  Failed,      // a file could not be read (gone, shorter, I/O error): the steps before it stay
  OutOfMemory, // the memory ran out for a step: the steps before it stay
  Cancelled,   // the flag was raised: the steps before it stay
};

struct StepReadResult {
  StepReadEnd end = StepReadEnd::Complete;
  int next = 0; // the first step not read
};

// Reads time steps first .. last - 1 (last <= files.found) into the series of `data`
// (storeReadStep), each complete before it counts, and logs what the dataset's reading logs on
// the way ("Lkj" on reaching index 47, the memory budget's limit at the end of the files). A
// large file is read in chunks; `cancel` (may be null) is checked before each step and between
// the chunks. With `threads` above 1 that many threads read at once, each every threads-th step;
// the listener is then told step by step in order, from one thread at a time, as the reading in
// order tells it, and the result is the same (steps read past the first that failed are not
// counted).
StepReadResult readTimeSteps(Dataset& data, const DatasetFiles& files, int first, int last, StepReadListener& out,
                             const std::atomic<bool>* cancel, int threads = 1);

// Reads time-step file t of `files` into channels[0 ..] (makeStepChannels, without its trace)
// on the calling thread, for a dataset that reads its steps on demand. Returns the channels made;
// 0 when the file cannot be read (`error` says so in one line) or `cancel` (may be null) was raised
// (`error` empty).
int readStepFile(const Grid& grid, const DatasetFiles& files, int t, std::unique_ptr<Channel>* channels,
                 std::string& error, const std::atomic<bool>* cancel);

// The log lines that close a load whose reading stored `stored` steps: the count the header
// announced when it said nothing usable, then "Creating channels...", "Loaded" and "Creating
// velocity vector...".
void logLoadEnd(const DatasetFiles& files, int stored, LogSink& log);
