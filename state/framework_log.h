#pragma once

#include <string>

#include "base/log_sink.h"
#include "state/framework.h"

// The sink the display's thread hands to code below the Framework: each line goes to
// Framework::log (the panel's Output box, or standard error without a panel).
class FrameworkLog : public LogSink {
public:
  explicit FrameworkLog(Framework& fw) : fw_(fw) {}
  void log(const std::string& line) override { fw_.log(line.c_str()); }

private:
  Framework& fw_;
};
