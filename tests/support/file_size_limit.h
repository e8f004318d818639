#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/fixture.h"

// While it lives, no file this process writes grows past `bytes`: a write beyond fails with EFBIG
// ("File too large") as a full disk fails one with ENOSPC, and SIGXFSZ is ignored so that the
// write returns its error instead of ending the process.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
};

// Every path below `dir` (hidden ones too) with the bytes of its files ("<dir>" for a folder):
// what must stay exactly as it was after a failure.
inline std::map<std::string, std::string> treeContents(const std::string& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    contents[name] = entry.is_directory() ? std::string("<dir>") : readWholeFile(entry.path().string());
  }
  return contents;
}
