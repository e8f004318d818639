#pragma once

class Framework;

// The display's side of a load whose later time steps are read in the background
// (Framework::loadDataset with inBackground): everything here runs on the display's thread.

// How far the reading of the loaded dataset's time steps has come.
struct ReadingProgress {
  int read = 0;         // steps read
  int total = 0;        // steps to read
  bool running = false; // the reader thread is still at work
};

// Passes on what the reader thread of fw.dataset produced since the last call: its trace to
// standard output, its errors to the error stream, its lines to the message log; once the reading
// has ended, the lines that close the load (or say why it stopped).
ReadingProgress passOnReading(Framework& fw);

// Whether the time steps of fw.dataset are still being read.
bool datasetReading(const Framework& fw);

// Starts the reading of fw.dataset's time steps again where a cancel stopped it (a load that was
// refused keeps the dataset shown, whose reading it had cancelled). Nothing when the reading had
// ended otherwise (complete, failed or out of memory) or still runs.
void resumeReading(Framework& fw);

// Stops the reading of fw.dataset's time steps, if it runs, waits for the thread and passes on
// what it produced. The steps read so far stay.
void stopReading(Framework& fw);
