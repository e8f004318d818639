#pragma once

#include <string>
#include <vector>

#include "colormap/control_point.h"

// Both transfer functions (the user's colour and alpha points) in a small text file:
//
//   tarnix-transfer 1
//   # kind position red green blue alpha
//   color 50 255 0 0 255
//   alpha 30 255 255 255 128
//
// The first line names the format; then one point per line, position 0..100 and the four
// components 0..255 as whole numbers, so a file read back gives exactly the points written.
// Blank lines and lines starting with '#' are skipped.

struct TransferFunctions {
  std::vector<ControlPoint> color;
  std::vector<ControlPoint> alpha;
};

constexpr const char* kTransferFileHeader = "tarnix-transfer 1";
constexpr int kMaxTransferPoints = 1000; // per list; the bars cannot show more anyway
constexpr long kMaxTransferFileBytes = 1 << 20;

// The file's text for `functions`.
std::string formatTransferFunctions(const TransferFunctions& functions);

// Reads `text`; on a fault returns false with "NAME:LINE: reason" in `error` (NAME is `fileName`)
// and leaves `out` unchanged.
bool parseTransferFunctions(const std::string& text, const std::string& fileName, TransferFunctions& out,
                            std::string& error);

// The same from a file; a file that cannot be read, or is larger than kMaxTransferFileBytes, gets
// "NAME: reason".
bool readTransferFile(const std::string& path, TransferFunctions& out, std::string& error);

// Writes the file (through a temporary file beside it, so an existing file is replaced whole or
// not at all). On failure returns false with "NAME: reason".
bool writeTransferFile(const std::string& path, const TransferFunctions& functions, std::string& error);
