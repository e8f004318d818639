/*
 * Carries a background reader's output to the display's thread and turns the way the reading ended
 * into log lines. passOnReading does the work: it takes the pending output, writes it out, and
 * once the end is reported joins the thread and logs the outcome. stopReading forces that end by
 * cancelling first, and resumeReading starts the reader again from the count of steps the dataset
 * already holds.
 */
#include "compute/step_reading.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "base/bounded_format.h"
#include "dataset/dataset.h"
#include "dataset/dataset_writer.h"
#include "dataset/loader.h"
#include "dataset/step_reader.h"
#include "state/framework.h"
#include "state/framework_log.h"

bool datasetReading(const Framework& fw) {
  return fw.dataset != nullptr && fw.dataset->reader != nullptr && fw.dataset->reading();
}

ReadingProgress passOnReading(Framework& fw) {
  ReadingProgress progress;
  Dataset* data = fw.dataset.get();
  if (data == nullptr || !data->reader)
    return progress;
  StepReader& reader = *data->reader;
  StepReader::Output out = reader.take();
  if (!out.trace.empty())
    std::cout << out.trace << std::flush;
  if (!out.errors.empty())
    std::cerr << out.errors << std::flush;
  for (const std::string& line : out.log)
    fw.log(line.c_str());
  progress.read = out.read;
  progress.total = out.total;
  progress.running = out.running;
  // Until the reader reports its end, a call passes on output and counts only; the join and the
  // closing lines below wait for it.
  if (!out.ended)
    return progress;

  reader.join();
  const DatasetFiles& files = reader.files();
  char message[kPathBufferSize];
  switch (out.end) {
  case StepReadEnd::Complete:
    break;
  // The count of steps read doubles as the zero-based index of the file that failed: with 5 read,
  // files 0 to 4 are in and the name is built for index 5.
  case StepReadEnd::Failed:
    if (data->streamed()) {
      // The steps are read as they are shown: only the pass for the ranges stops here.
      boundedFormat(message, "%s could not be read; the whole dataset's range covers the %d time steps before it.",
                    timeStepFileName(files.basePath, static_cast<unsigned>(out.read)).c_str(), out.read);
      fw.log(message);
      break;
    }
    // The file's name, not a number: the log and the display count steps differently.
    if (!boundedFormat(message, "%s could not be read; the %d time steps before it are shown.",
                       timeStepFileName(files.basePath, static_cast<unsigned>(out.read)).c_str(), out.read))
      boundedFormat(message, "A time-step file could not be read; the %d time steps before it are shown.", out.read);
    fw.log(message);
    break;
  case StepReadEnd::OutOfMemory:
    boundedFormat(message, "+ Error: not enough memory for time step %d of %s; the %d before it are shown.", out.read,
                  files.directory.c_str(), out.read);
    fw.log(message);
    return progress;
  case StepReadEnd::Cancelled:
    if (data->streamed()) {
      boundedFormat(message,
                    "Reading cancelled: the whole dataset's range covers the %d of %d time steps read; every step "
                    "is still shown.",
                    out.read, out.total);
      fw.log(message);
      return progress;
    }
    boundedFormat(message, "Reading cancelled: %d of %d time steps read; the others are not shown.", out.read,
                  out.total);
    fw.log(message);
    return progress;
  }
  // Complete and failed readings get here; out of memory and cancelled have returned with their
  // own line as the last one.
  FrameworkLog sink(fw);
  logLoadEnd(files, out.read, sink);
  return progress;
}

void stopReading(Framework& fw) {
  Dataset* data = fw.dataset.get();
  if (data == nullptr || !data->reader)
    return;
  // Cancel comes before join, which would otherwise wait for the remaining steps. Passing on after
  // the join picks up what the thread produced while stopping.
  data->reader->cancel();
  data->reader->join();
  passOnReading(fw);
}

void resumeReading(Framework& fw) {
  Dataset* data = fw.dataset.get();
  if (data == nullptr || !data->reader || data->reading())
    return;
  StepReader& reader = *data->reader;
  // A cancel can come when every step found is already in; then nothing is left to start.
  if (reader.end() != StepReadEnd::Cancelled || data->readSteps() >= reader.files().found)
    return;
  // With 5 steps held, reading starts at index 5, which the message counts from one as step 6.
  reader.start(reader.files(), data->readSteps());
  char message[kPathBufferSize];
  boundedFormat(message, "Reading resumed at time step %d of %d.", data->readSteps() + 1, reader.files().found);
  fw.log(message);
}
