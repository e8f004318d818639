// libFuzzer target: the text files of the unsteady flow, read from any bytes as a seed file and
// as a dataset's times.txt. The readers must refuse bad input in one line without reading past
// a buffer, and what they accept must be usable: finite seeds, strictly increasing finite times,
// exactly one per step.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "dataset/step_times.h"
#include "flow/seed_file.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string directory = makeScratch(true);
  const std::string path = directory + kStepTimesFile;
  if (directory.empty() || !writeScratch(path, data, size))
    return 0;

  std::vector<Seed> seeds;
  std::string error;
  if (readSeedFile(path, seeds, error)) {
    if (seeds.empty() || !error.empty())
      std::abort();
    for (const Seed& seed : seeds)
      if (!std::isfinite(seed.x) || !std::isfinite(seed.y))
        std::abort();
  } else if (!seeds.empty() || error.empty() || error.find('\n') != std::string::npos) {
    std::abort();
  }

  // As many steps as the input has bytes' worth, and a few counts around it.
  for (int count : {1, 3, static_cast<int>(size % 64) + 1}) {
    CollectedLog log;
    const std::vector<double> times = readStepTimes(directory, count, 0.5, log);
    if (static_cast<int>(times.size()) != count || log.lines.size() > 1)
      std::abort();
    for (std::size_t k = 0; k < times.size(); ++k)
      if (!std::isfinite(times[k]) || (k > 0 && !(times[k] > times[k - 1])))
        std::abort();
  }
  return 0;
}
