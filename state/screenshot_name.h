#pragma once

#include <functional>
#include <string>

// Screenshots: "MevraFramework%04d.png" in the working directory, numbers 0000 to 9998.

constexpr int kScreenshotNameSize = 1024;
constexpr int kLastScreenshotNumber = 9998;

// The first name whose file does not exist according to `exists`, trying 0 .. 9998; the name with
// 9998 when all are taken.
std::string findScreenshotName(const std::function<bool(const char* name)>& exists);
// The same with the file system of the working directory.
std::string findScreenshotName();
