#pragma once

#include <string>
#include <vector>

// Where code below the Framework sends the lines meant for the user's message log. The display's
// thread passes a sink that forwards to Framework::log; work on another thread collects its
// lines, and the display's thread logs them when it takes the results.
class LogSink {
public:
  virtual ~LogSink() = default;
  virtual void log(const std::string& line) = 0;
};

// Keeps the lines in the order they came, for the caller to pass on.
class CollectedLog : public LogSink {
public:
  void log(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};
