#pragma once

#include <string>
#include <vector>

#include "base/log_sink.h"

// The time of each time step. A dataset directory may hold kStepTimesFile beside its grid file:
// one number per time step, in step order, strictly increasing, separated by white space (blanks,
// tabs, line ends). Without it, step k is at time k x stepTime.
constexpr const char* kStepTimesFile = "times.txt";

// Largest times file read, in bytes: kMaxStepTimesBytes, or kStepTimeBytes a step when that is more
// (far more than a number and its blanks need), so a wrong file (a time-step file renamed, a
// device) is refused before anything is allocated for it.
constexpr long kMaxStepTimesBytes = 1 << 20;
constexpr long kStepTimeBytes = 80;

// The times of `count` steps: from `directory`/times.txt when it is there and holds exactly
// `count` strictly increasing finite numbers, otherwise k x stepTime. A file that is there but
// cannot be used gets one line in `log` naming the file, the line and the reason, and the steps
// then use stepTime. No file at all is not an error and logs nothing.
std::vector<double> readStepTimes(const std::string& directory, int count, double stepTime, LogSink& log);

// The times of `count` steps stepTime apart, from 0.
std::vector<double> evenStepTimes(int count, double stepTime);

// A time as times.txt holds it: the fewest digits (15 to 17) that read back as the same double.
std::string stepTimeText(double t);

// Writes the times into `directory`/times.txt, one per line (stepTimeText). False when the file
// cannot be written.
bool writeStepTimes(const std::string& directory, const std::vector<double>& times);
