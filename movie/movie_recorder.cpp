/*
 * Passes frames from the caller to an encoding thread through a queue of at most kWaitingFrames.
 * One condition variable serves both directions: it tells add() of a free place and encodeFrames()
 * of work or an ending. The caller opens, finishes or abandons the movie only while no thread
 * runs, so writer_ needs no lock of its own.
 */
#include "movie/movie_recorder.h"

#include <string>
#include <utility>

MovieRecorder::~MovieRecorder() {
  cancel();
}

bool MovieRecorder::start(const std::string& path, const MovieSettings& settings, LogSink& log, std::string& error) {
  cancel();
  if (!writer_.open(path, settings, log, error))
    return false;
  waiting_.clear();
  ending_ = false;
  dropping_ = false;
  failed_ = false;
  failure_.clear();
  written_ = 0;
  added_ = 0;
  thread_ = std::thread(&MovieRecorder::encodeFrames, this);
  return true;
}

bool MovieRecorder::add(std::vector<unsigned char> rgba, int width, int height, bool topDown, std::string& error) {
  if (!running()) {
    error = "no movie is being recorded";
    return false;
  }
  // Dividing instead of multiplying cannot overflow: 1,920,000 bytes / 4 / 800 gives the 600 rows
  // a picture of 800 x 600 needs.
  if (width < 1 || height < 1 || rgba.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
    error = "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels without its pixels";
    return false;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || waiting_.size() < kWaitingFrames; });
    // After a failure the encoding thread has returned, so a frame queued now would never be
    // written.
    if (!failed_) {
      waiting_.push_back(Frame{std::move(rgba), width, height, topDown});
      ++added_;
      changed_.notify_all();
      return true;
    }
    error = failure_;
  }
  // Called after the lock is released: stopThread() takes mutex_ itself.
  stopThread(true);
  return false;
}

bool MovieRecorder::finish(std::string& error) {
  if (!running()) {
    error = "no movie is being recorded";
    return false;
  }
  stopThread(false);
  // Read without the mutex, as the thread has been joined.
  if (failed_) {
    error = failure_;
    return false;
  }
  return writer_.finish(error);
}

void MovieRecorder::cancel() {
  if (running())
    stopThread(true);
  writer_.abandon();
}

long MovieRecorder::framesWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

void MovieRecorder::stopThread(bool drop) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    dropping_ = drop;
    changed_.notify_all();
  }
  thread_.join();
  if (drop || failed_)
    writer_.abandon();
}

void MovieRecorder::encodeFrames() {
  for (;;) {
    Frame frame;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
      // After finish() the queue is emptied first; after cancel() the frames left in it are
      // skipped.
      if (dropping_ || (ending_ && waiting_.empty()))
        return;
      frame = std::move(waiting_.front());
      waiting_.pop_front();
      changed_.notify_all(); // a place is free
    }
    std::string error;
    // Encodes without holding the mutex, so add() can queue further frames meanwhile.
    const bool added = writer_.addFrame({frame.rgba.data(), frame.width, frame.height, frame.topDown}, error);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!added) {
      failed_ = true;
      failure_ = error;
      waiting_.clear();
      changed_.notify_all();
      return;
    }
    ++written_;
  }
}
