#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "movie/frame_encoder.h"

namespace {

// The folder of the running program, with a closing '/'; empty when it cannot be told.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "";
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash + 1);
}

struct Loaded {
  const MovieCodecs* codecs = nullptr;
  std::string error;
};

Loaded load() {
  Loaded loaded;
  const std::string folder = programFolder();
  if (folder.empty()) {
    loaded.error = "the movie codecs cannot be found: the program's own folder is unknown";
    return loaded;
  }
  // Only the program's folder and the one above it: never a folder the working directory or the
  // environment names, so no one else's module is loaded.
  const std::vector<std::string> candidates = {folder + kCodecsModule, folder + "../" + kCodecsModule};
  std::string reasons;
  for (const std::string& candidate : candidates) {
    if (::access(candidate.c_str(), F_OK) != 0)
      continue;
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* reason = ::dlerror();
      reasons = reason != nullptr ? reason : candidate;
      continue;
    }
    using Entry = const MovieCodecs* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, kCodecsEntry));
    if (entry == nullptr || (loaded.codecs = entry()) == nullptr) {
      reasons = candidate + " is no movie codecs module";
      continue;
    }
    return loaded;
  }
  loaded.error = reasons.empty() ? std::string("the movie codecs (") + kCodecsModule + ") are not beside the program"
                                 : "the movie codecs cannot be loaded: " + reasons;
  return loaded;
}

} // namespace

const MovieCodecs* movieCodecs(std::string& error) {
  // Loaded once: the module stays until the program ends.
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (loaded.codecs == nullptr)
    error = loaded.error;
  return loaded.codecs;
}
