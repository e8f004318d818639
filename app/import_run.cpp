#include <signal.h>
#include <sys/wait.h>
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

volatile sig_atomic_t importerPid = 0;

void passOnSignal(int number) {
  if (importerPid > 0)
    ::kill(importerPid, number);
}

std::string findImporter() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string program;
  if (n > 0)
    program.assign(self, static_cast<std::size_t>(n));
#ifdef TARNIX_SOURCE_DIR
  const std::string sourceDir = TARNIX_SOURCE_DIR;
#else
  const std::string sourceDir;
#endif
  for (const std::string& candidate : importerCandidates(program, sourceDir)) {
    if (isFile(candidate))
      return candidate;
  }
  return "";
}

} // namespace

std::vector<std::string> importerCandidates(const std::string& programPath, const std::string& sourceDir) {
  // Only absolute places: the working directory may be any folder, and a script there is not ours.
  std::vector<std::string> candidates;
  const std::string::size_type slash = programPath.rfind('/');
  if (!programPath.empty() && programPath[0] == '/' && slash != std::string::npos)
    candidates.push_back(programPath.substr(0, slash) + "/../" + kScript);
  if (!sourceDir.empty() && sourceDir[0] == '/')
    candidates.push_back(sourceDir + "/" + kScript);
  return candidates;
}

int runImport(const CommandLine& commandLine) {
  const std::string script = findImporter();
  if (script.empty()) {
    std::fprintf(stderr, "tarnix: the importer %s was found neither beside the program nor in its source tree\n",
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
  // The importer runs as a child, so that an end it could not report itself (a crash inside a
  // library) still gets its one line.
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "tarnix import: cannot start the importer: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::execv(kPython, argv.data());
    std::fprintf(stderr, "tarnix import: cannot start the importer with %s: %s\n", kPython, std::strerror(errno));
    std::fflush(stderr);
    ::_exit(127);
  }
  // Ctrl-C reaches the importer from the terminal, and it cleans up before it ends: this process
  // waits for it. A termination meant for this process is passed on to it.
  importerPid = child;
  struct sigaction pass {};
  pass.sa_handler = passOnSignal;
  ::sigemptyset(&pass.sa_mask);
  ::sigaction(SIGTERM, &pass, nullptr);
  ::signal(SIGINT, SIG_IGN);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "tarnix import: lost the importer: %s\n", std::strerror(errno));
      return 1;
    }
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  const int number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::fprintf(stderr,
               "tarnix import: the importer ended with signal %d (%s); dat/ keeps what it had, and what the "
               "import left is removed by the next import of the name\n",
               number, ::strsignal(number));
  return 128 + number;
}
