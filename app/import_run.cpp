#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/run_modes.h"

// The importer is a Python program: VTK's and NetCDF's own readers are at home there (see
// tarnix_import.py). It runs with the interpreter the Debian packages python3-vtk9 and
// python3-netcdf4 install into, whatever else PATH offers.
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kScript = "exchange/tarnix_import.py";

bool isFile(const std::string& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

// The importer next to the program's source tree: above the build directory the program was
// started from, in the source tree it was built from, or in the working directory.
std::string findImporter() {
  std::vector<std::string> candidates;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    std::string dir = self;
    dir.erase(dir.rfind('/'));
    candidates.push_back(dir + "/../" + kScript);
  }
#ifdef TARNIX_SOURCE_DIR
  candidates.push_back(std::string(TARNIX_SOURCE_DIR) + "/" + kScript);
#endif
  candidates.push_back(kScript);
  for (const std::string& candidate : candidates) {
    if (isFile(candidate))
      return candidate;
  }
  return "";
}

} // namespace

int runImport(const CommandLine& commandLine) {
  const std::string script = findImporter();
  if (script.empty()) {
    std::fprintf(stderr, "tarnix: the importer %s was found neither beside the program nor in the working directory\n",
                 kScript);
    return 1;
  }
  // The arguments go over as they are, one by one: no shell sees them.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("python3"));
  argv.push_back(const_cast<char*>(script.c_str()));
  argv.push_back(const_cast<char*>("--program"));
  argv.push_back(const_cast<char*>("tarnix import"));
  for (const std::string& argument : commandLine.importArguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(kPython, argv.data());
  std::fprintf(stderr, "tarnix: cannot start the importer with %s: %s\n", kPython, std::strerror(errno));
  return 1;
}
