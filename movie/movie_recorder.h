#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log_sink.h"
#include "movie/movie_writer.h"

// A movie recorded while the display goes on drawing (movie/movie_recorder.cpp): the caller hands
// over each frame's pixels and goes on; a thread of the recorder's own encodes them in order. A
// few frames may wait; when the encoder is slower than the display, add() waits for a place, so
// no frame is dropped and the memory stays bounded. Every method is for one thread, the caller's;
// only the encoding runs on the recorder's thread.
class MovieRecorder {
public:
  // Frames that may wait for the encoder.
  static constexpr std::size_t kWaitingFrames = 3;

  MovieRecorder() = default;
  ~MovieRecorder(); // cancels a recording that was not finished
  MovieRecorder(const MovieRecorder&) = delete;
  MovieRecorder& operator=(const MovieRecorder&) = delete;

  // Opens the movie (MovieWriter::open, on the caller's thread: its refusal and its log line come
  // at once) and starts the encoding thread. False with a one-line reason; nothing is then written.
  bool start(const std::string& path, const MovieSettings& settings, LogSink& log, std::string& error);
  // Hands over one frame (RgbaFrame's layout: width x height RGBA, bottom row first unless topDown).
  // False with the reason when the encoding has failed; the recording is then over, its movie
  // abandoned.
  bool add(std::vector<unsigned char> rgba, int width, int height, bool topDown, std::string& error);
  // Waits for the frames handed over, completes the movie and gives it its name. False with a
  // one-line reason when that failed or nothing was recorded.
  bool finish(std::string& error);
  // Stops at once: the frames waiting are dropped and the movie abandoned.
  void cancel();

  bool running() const { return thread_.joinable(); }
  // Frames encoded so far (they lag the frames handed over by at most kWaitingFrames and the one
  // being encoded).
  long framesWritten() const;
  long framesAdded() const { return added_; }
  MovieSize size() const { return writer_.size(); }
  MovieFormat format() const { return writer_.format(); }

private:
  struct Frame {
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
    bool topDown = false;
  };
  void encodeFrames();
  // Ends the thread: with `drop` the frames waiting are not encoded.
  void stopThread(bool drop);

  MovieWriter writer_; // the thread's alone while it runs
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> waiting_; // guarded by mutex_
  bool ending_ = false;       // guarded: no frame follows
  bool dropping_ = false;     // guarded: stop without encoding what waits
  bool failed_ = false;       // guarded: the encoding failed; failure_ says why
  std::string failure_;       // guarded
  long written_ = 0;          // guarded
  long added_ = 0;            // the caller's count
};
