#include "controls/stdout_redirect.h"

#include <fstream>
#include <iostream>

namespace {

// Allocated and never destroyed while std::cout may point at it: static destructors run in an
// order that could close it before the stream's last flush at exit.
std::filebuf* openFile = nullptr;

} // namespace

bool redirectStdoutToFile(const char* fileName) {
  // Whatever a previous redirection holds goes out before the file is emptied again.
  std::cout.flush();
  auto* file = new std::filebuf;
  if (file->open(fileName, std::ios::out | std::ios::trunc) == nullptr) {
    delete file;
    return false;
  }
  std::cout.rdbuf(file);
  std::cout.clear();
  if (openFile != nullptr) {
    openFile->close();
    delete openFile;
  }
  openFile = file;
  return true;
}

void restoreStdout(std::streambuf* saved) {
  std::cout.flush();
  std::cout.rdbuf(saved); // clears the state, or sets badbit for a null buffer
  if (openFile != nullptr) {
    openFile->close();
    delete openFile;
    openFile = nullptr;
  }
}

bool createEmptyFile(const char* fileName, std::streambuf* saved) {
  if (!redirectStdoutToFile(fileName))
    return false;
  restoreStdout(saved);
  return true;
}
