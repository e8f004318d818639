#pragma once

#include <streambuf>

// Standard output into a file for the length of a load ("ok.txt"), and back.

// Opens `fileName` for writing (created or emptied) and makes it the destination of std::cout
// (its state cleared). Returns false, leaving std::cout as it was, when the file cannot be opened.
bool redirectStdoutToFile(const char* fileName);

// Makes `saved` the destination of std::cout again (state cleared; bad when `saved` is null) and
// closes the file of the last redirection. A file still in use when the process ends (the first
// load never returns) is flushed by the stream's own shutdown.
void restoreStdout(std::streambuf* saved);

// Creates `fileName` empty, as "Close" does with "cancel.txt": a redirection that is undone at once.
bool createEmptyFile(const char* fileName, std::streambuf* saved);
