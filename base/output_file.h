#pragma once

#include <cstdio>
#include <string>
#include <utility>

// A file written aside and put in place only when it is complete. The bytes go to a hidden
// temporary file in the same folder as `path` (".NAME.XXXXXX.part"), and commit() renames it over
// `path` in one step. Until then an earlier file at `path` stays as it was; a failed or abandoned
// write leaves nothing under `path` and removes its temporary file. A process killed while writing
// leaves only the hidden temporary file, never a partial file under `path`.
class OutputFile {
public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  ~OutputFile(); // abandons a write that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file and opens it for writing. False with "cannot write 'PATH': REASON"
  // in `error` (the reason is the system's, e.g. "No such file or directory").
  bool open(std::string& error);
  // The stream to write to; null before open() and after commit() or abandon().
  std::FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }
  // Flushes and syncs the temporary file, so that a full disk shows before anything is put in
  // place. False with a one-line reason in `error`; the file is then abandoned.
  bool finish(std::string& error);
  // Flushes, syncs and closes the temporary file and renames it to `path`. False with a one-line
  // reason in `error` when any of that failed (a full disk shows here); the temporary file is then
  // removed and `path` keeps what it held.
  bool commit(std::string& error);
  // Closes and removes the temporary file; `path` keeps what it held.
  void abandon();

private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
};
