#include "dataset/step_reader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "base/thread_start.h"
#include "dataset/dataset.h"

// Collects what readTimeSteps reports, under the reader's lock, so that the owner's thread can
// take it at any time.
class StepReader::Collector : public StepReadListener {
public:
  explicit Collector(StepReader& reader) : reader_(reader) {}
  void log(const std::string& line) override {
    std::lock_guard<std::mutex> lock(reader_.mutex_);
    reader_.pending_.log.push_back(line);
  }
  void stepRead(int, const std::string& trace, const std::string& errors) override {
    std::unique_lock<std::mutex> lock(reader_.mutex_);
    reader_.pending_.trace += trace;
    reader_.pending_.errors += errors;
    if (reader_.slowness_.count() > 0)
      reader_.cancelled_.wait_for(lock, reader_.slowness_, [this] { return reader_.cancel_.load(); });
  }

private:
  StepReader& reader_;
};

namespace {

// The nice value of the thread that passes over a streamed dataset's steps (higher: yields more).
constexpr int kStreamPassNice = 10;

} // namespace

StepReader::StepReader(Dataset& data) : data_(data) {}

StepReader::~StepReader() {
  cancel();
  join();
}

void StepReader::start(const DatasetFiles& files, int first, int threads) {
  join();
  files_ = files;
  first_ = first;
  threads_ = threads < 1 ? 1 : threads;
  cancel_.store(false);
  const char* slow = std::getenv("TARNIX_SLOW_READ_MS");
  const long milliseconds = slow != nullptr ? std::strtol(slow, nullptr, 10) : 0;
  slowness_ = std::chrono::milliseconds(milliseconds > 0 && milliseconds <= 10000 ? milliseconds : 0);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = Output{};
    pending_.total = files.found;
    finished_ = false;
    endTold_ = false;
  }
  // Every series array exists before the thread writes entries of it and others read them.
  data_.prepareSeries(data_.channelCount);
  data_.beginReading(files.found);
  std::string error;
  if (!startThread(
          thread_, [this] { run(); }, error)) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.log.push_back("The time steps after the first cannot be read: no thread could be started (" + error +
                             ").");
      pending_.end = StepReadEnd::Failed;
      finished_ = true;
    }
    data_.endReading();
  }
}

StepReadEnd StepReader::end() {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_ ? pending_.end : StepReadEnd::Complete;
}

void StepReader::cancel() {
  cancel_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_.notify_all();
  }
  data_.wakeWaiters();
}

void StepReader::join() {
  if (thread_.joinable())
    thread_.join();
}

StepReader::Output StepReader::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  Output taken = std::move(pending_);
  pending_ = Output{};
  pending_.total = taken.total;
  pending_.end = taken.end;
  taken.read = data_.readSteps();
  taken.running = !finished_;
  taken.ended = finished_ && !endTold_;
  endTold_ = finished_;
  return taken;
}

void StepReader::run() {
  Collector out(*this);
  StepReadResult result;
  int threads = threads_;
  if (data_.streamed()) {
    // The pass over a streamed dataset's steps only keeps their ranges: it runs on one thread and
    // yields the processor to the workers that compute the steps about to be shown.
    threads = 1;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kStreamPassNice);
  }
  try {
    result = readTimeSteps(data_, files_, first_, files_.found, out, &cancel_, threads);
  } catch (const std::bad_alloc&) {
    result.end = StepReadEnd::OutOfMemory;
  } catch (...) {
    // Nothing may end the process through this thread: the steps read so far stay.
    result.end = StepReadEnd::Failed;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    pending_.end = result.end;
  }
  // Waiters for steps that will not come are told so only after the result is recorded.
  data_.endReading();
}
