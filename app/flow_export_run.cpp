/*
 * Runs the pathline, streakline and FTLE exports from loading to the closing report line. They
 * share one path: load the dataset into the global framework, build a FlowData on it, resolve the
 * requested times against the field, compute in memory, then hand the result to writeOutput. The
 * order matters, because FlowData reads framework.dataset, which has to be loaded by then, and
 * refusals must come before the output is opened.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "base/output_file.h"
#include "base/timer.h"
#include "compute/flow_computation.h"
#include "compute/flow_settings.h"
#include "dataset/dataset.h"
#include "flow/flow_export.h"
#include "flow/seed_file.h"
#include "state/framework.h"

// The exports of the unsteady flow: no window; load dat/NAME, trace, write one file. A refusal
// (seeds, times, lattice) is one line on standard error with status 2, before anything is
// written; a failed write is status 1 and leaves nothing under the file's name.

namespace {

// Belongs before writeOutput, since the message promises that nothing was written. The reason is
// passed without prefix or newline.
int refuse(const std::string& reason) {
  std::fprintf(stderr, "tarnix: %s; nothing was written\n", reason.c_str());
  return 2;
}

// Writes the file through an OutputFile: complete, or not at all.
template <typename Write> int writeOutput(const std::string& path, Write write) {
  // write is called once with the open stream and returns false on failure. The file counts as
  // written after commit succeeds, so a commit that fails gives status 1 too, even though the
  // writer reported success.
  OutputFile file(path);
  std::string error;
  if (!file.open(error)) {
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  if (!write(file.stream())) {
    file.abandon();
    std::fprintf(stderr, "tarnix: cannot write '%s': the write failed\n", path.c_str());
    return 1;
  }
  if (!file.commit(error)) {
    std::fprintf(stderr, "tarnix: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int countEnds(const std::vector<PathEnd>& ends, PathEnd which) {
  int n = 0;
  for (PathEnd end : ends)
    n += end == which ? 1 : 0;
  return n;
}

// "; 2 left the domain, 1 met a cell without data" for the particles that stopped early.
std::string stoppedText(const std::vector<PathEnd>& ends) {
  // Goes through the three early ends in a fixed order and skips those with no particle. With 2
  // LeftDomain, 0 NoData and 3 StepLimit, the first part opens with "; " because text is still
  // empty, and the second follows after ", ". If none occurred the result is empty and the report
  // line ends without it.
  std::string text;
  for (PathEnd end : {PathEnd::LeftDomain, PathEnd::NoData, PathEnd::StepLimit}) {
    const int n = countEnds(ends, end);
    if (n > 0)
      text += (text.empty() ? "; " : ", ") + std::to_string(n) + " " + pathEndName(end);
  }
  return text;
}

// The seeds and the loaded flow that the pathline and streakline exports share. 0 when both are
// there, else the exit status.
int loadSeedsAndData(const CommandLine& commandLine, std::vector<Seed>& seeds) {
  // The seeds come first, so a bad seed file is refused without waiting for the dataset to load.
  // The two failures differ in status: 2 for the seeds, 1 for the data, where loadNamedDataset has
  // already printed the reason.
  std::string error;
  if (!readSeedFile(commandLine.seeds, seeds, error))
    return refuse(error);
  if (!loadNamedDataset(commandLine.load))
    return 1;
  return 0;
}

} // namespace

int runPathlineExport(const CommandLine& commandLine) {
  std::vector<Seed> seeds;
  if (const int status = loadSeedsAndData(commandLine, seeds); status != 0)
    return status;
  // loadNamedDataset ran with its default of no reader threads, so reading is over by now and no
  // background reader has to be stopped on the returns below.
  const FlowData flow(*framework.dataset);
  PathSpan span;
  // An empty reason means that span is filled in and usable. The false asks for a pathline span;
  // the streakline export passes true and also uses span.interval.
  if (const std::string reason = resolvePathSpan(framework, flow.field, false, static_cast<int>(seeds.size()), span);
      !reason.empty())
    return refuse(reason);
  // Started after loading, so the seconds reported cover tracing and writing but not reading the
  // dataset.
  Timer timer;
  timer.start();
  std::vector<Pathline> lines;
  computePathlines(flow.field, flowIntegration(framework, flow.field), seeds, span.start, span.end, lines);
  const std::string title =
      "tarnix pathlines of " + commandLine.load + " from t = " + timeText(span.start) + " to " + timeText(span.end);
  const std::string& path = commandLine.exportPathlines;
  if (const int status = writeOutput(path, [&](std::FILE* out) { return writePathlinesVtk(lines, title, out); });
      status != 0)
    return status;
  std::vector<PathEnd> ends;
  std::size_t points = 0;
  for (const Pathline& line : lines) {
    ends.push_back(line.end);
    points += line.points.size();
  }
  std::printf("- %zu pathlines with %zu points from t = %s to %s written to '%s' (%.2f s)%s.\n", lines.size(), points,
              timeText(span.start).c_str(), timeText(span.end).c_str(), path.c_str(), timer.elapsed(),
              stoppedText(ends).c_str());
  return 0;
}

int runStreaklineExport(const CommandLine& commandLine) {
  std::vector<Seed> seeds;
  if (const int status = loadSeedsAndData(commandLine, seeds); status != 0)
    return status;
  const FlowData flow(*framework.dataset);
  PathSpan span;
  if (const std::string reason = resolvePathSpan(framework, flow.field, true, static_cast<int>(seeds.size()), span);
      !reason.empty())
    return refuse(reason);
  Timer timer;
  timer.start();
  std::vector<Streakline> lines;
  // Unlike the pathline call, this one also takes the release interval, which comes back in the
  // title and the report.
  computeStreaklines(flow.field, flowIntegration(framework, flow.field), seeds, span.start, span.end, span.interval,
                     lines);
  const std::string title = "tarnix streaklines of " + commandLine.load + " released every " + timeText(span.interval) +
                            " from t = " + timeText(span.start) + " to " + timeText(span.end);
  const std::string& path = commandLine.exportStreaklines;
  if (const int status = writeOutput(path, [&](std::FILE* out) { return writeStreaklinesVtk(lines, title, out); });
      status != 0)
    return status;
  std::vector<PathEnd> ends;
  // A streakline carries a list of ends where a pathline has one, so the lists are joined. The
  // particle count printed is the total over the lines: 3 lines with 10 ends each are reported as
  // 30 particles.
  for (const Streakline& line : lines)
    ends.insert(ends.end(), line.ends.begin(), line.ends.end());
  std::printf("- %zu streaklines of %zu particles released every %s from t = %s to %s written to '%s' (%.2f s)%s.\n",
              lines.size(), ends.size(), timeText(span.interval).c_str(), timeText(span.start).c_str(),
              timeText(span.end).c_str(), path.c_str(), timer.elapsed(), stoppedText(ends).c_str());
  return 0;
}

int runFtleExport(const CommandLine& commandLine) {
  if (!loadNamedDataset(commandLine.load))
    return 1;
  const FlowData flow(*framework.dataset);
  FtleRequest request;
  if (const std::string reason = resolveFtle(framework, flow.field, flow.field.firstTime(), request); !reason.empty())
    return refuse(reason);
  Timer timer;
  timer.start();
  // The same lattice goes to the computation and to the writer, so the values and the points they
  // belong to stay matched.
  const FtleLattice lattice = ftleLattice(flow.field, request.ni, request.nj);
  std::vector<float> ftle;
  computeFtle(flow.field, flowIntegration(framework, flow.field), lattice, request.start, request.duration, ftle);
  const std::string& path = commandLine.exportFtle;
  if (const int status = writeOutput(path, [&](std::FILE* out) { return writeFtleVts(lattice, ftle, out); });
      status != 0)
    return status;
  float low = 0.0f, high = 0.0f;
  // The result decides whether low and high may be shown; without a finite value the report says
  // that no point has data.
  const bool any = finiteRange(ftle, low, high);
  // The sign of the duration gives the direction, positive being forward. The joined range text is
  // a temporary that lives until printf returns, so its c_str() stays valid for the call.
  std::printf("- %s FTLE on %d x %d points from t = %s over %s written to '%s' (%.2f s); %s.\n",
              request.duration > 0 ? "Forward" : "Backward", lattice.ni, lattice.nj, timeText(request.start).c_str(),
              timeText(request.duration).c_str(), path.c_str(), timer.elapsed(),
              any ? ("values " + timeText(low) + " to " + timeText(high)).c_str() : "no point has data");
  return 0;
}
