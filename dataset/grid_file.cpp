#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "dataset/file_length.h"
#include "dataset/grid.h"

// The vertex data are read as they lie in the file: little-endian floats.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "grid files hold little-endian floats");

namespace {

constexpr char kMagic[] = "SN4DB";

// strtol into an int, refusing text that is no number or does not fit.
bool parseInt(const char*& cursor, int& value) {
  char* end = nullptr;
  errno = 0;
  long parsed = std::strtol(cursor, &end, 10);
  if (end == cursor || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  cursor = end;
  return true;
}

void reportBadGrid(const char* fileName, const char* reason) {
  std::cerr << "+ Error reading grid file:" << fileName << ": " << reason << std::endl;
}

} // namespace

int parseGridHeader(const char* block, GridHeader& header) {
  // The text ends at the first NUL within the block or at its end.
  char text[kGridHeaderSize + 1];
  std::memcpy(text, block, kGridHeaderSize);
  text[kGridHeaderSize] = '\0';
  if (std::strncmp(text, kMagic, sizeof kMagic - 1) != 0)
    return 0;
  const char* cursor = text + sizeof kMagic - 1;
  int* numbers[] = {&header.sizeI, &header.sizeJ, &header.sizeK, &header.channelCount, &header.stepCount};
  int parsed = 0;
  for (int* number : numbers) {
    if (!parseInt(cursor, *number))
      return parsed;
    ++parsed;
  }
  char* end = nullptr;
  float value = std::strtof(cursor, &end);
  if (end == cursor)
    return parsed;
  header.value = value;
  return parsed + 1;
}

bool Grid::readGrid(const char* header, std::FILE* file, const char* fileName) {
  // The header, the sizes and the file's length are checked before anything changes: a failed
  // check leaves the grid as it was, and sizes never disagree with the vertex array.
  GridHeader parsed;
  const int values = parseGridHeader(header, parsed);
  if (values < 3) {
    reportBadGrid(fileName, values == 0 && std::strncmp(header, kMagic, sizeof kMagic - 1) != 0
                                ? "the header does not start with \"SN4DB\"."
                                : "the header lacks one of the sizes.");
    return false;
  }
  std::cout << "Dimensions: " << parsed.sizeI << " x " << parsed.sizeJ << " x " << parsed.sizeK << std::endl;
  if (parsed.sizeK != 1) {
    std::cerr << "Invalid Z dimension value." << std::endl;
    return false;
  }
  if (parsed.sizeI <= 0 || parsed.sizeJ <= 0) {
    reportBadGrid(fileName, "both sizes must be at least 1.");
    return false;
  }
  const std::int64_t count = static_cast<std::int64_t>(parsed.sizeI) * parsed.sizeJ;
  if (count > INT_MAX) {
    reportBadGrid(fileName, "more vertices than a grid can hold.");
    return false;
  }

  // The vertex data must be in the file before memory is taken for them.
  const std::int64_t available = bytesLeft(file);
  if (available < 0) {
    reportBadGrid(fileName, "its length cannot be determined.");
    return false;
  }
  const std::int64_t recordSize = 3 * sizeof(float);
  if (available < count * recordSize) {
    std::cerr << "+ Error reading grid file." << std::endl << std::endl;
    return false;
  }
  // The loader reads the same grid file for every time step: then the vertices are read into
  // the array they replace, which takes no new memory. A read error after the length check
  // there leaves part of the array reread, at the sizes that still match it.
  const bool sameLayout = vertices != nullptr && sizeI == parsed.sizeI && sizeJ == parsed.sizeJ;
  std::unique_ptr<float[]> fresh;
  // Memory that cannot be had is no fault of the file: std::bad_alloc goes to the loader, which
  // abandons the whole load.
  if (!sameLayout)
    fresh.reset(new float[3 * count]);
  float* target = sameLayout ? vertices.get() : fresh.get();
  if (std::fread(target, recordSize, count, file) != static_cast<std::size_t>(count)) {
    std::cerr << "+ Error reading grid file." << std::endl << std::endl;
    return false;
  }

  const bool wasFlipped = flipped;
  sizeI = parsed.sizeI;
  sizeJ = parsed.sizeJ;
  if (!sameLayout)
    vertices = std::move(fresh);
  flipped = false;
  const float* first = vertex(0);
  const float* last = vertex(static_cast<int>(count - 1));
  for (int axis = 0; axis < 3; ++axis) {
    minCorner[axis] = first[axis];
    maxCorner[axis] = last[axis];
    extent[axis] = maxCorner[axis] - minCorner[axis];
  }
  // In i-fastest order vertex sizeI - 1 ends the bottom row; lying above the middle of the y
  // range, the first row of the file runs upwards instead: j is the fastest index.
  if (vertex(sizeI - 1)[1] > (minCorner[1] + maxCorner[1]) * 0.5f) {
    flipped = true;
    std::cout << "Flipped Y and X dimensions." << std::endl;
  }
  std::cout << "X Boundaries: " << minCorner[0] << " ... " << maxCorner[0] << std::endl;
  std::cout << "Y Boundaries: " << minCorner[1] << " ... " << maxCorner[1] << std::endl;

  // Rereading the same file keeps the search cursor; a different layout starts it afresh so
  // that it never stands outside the index ranges.
  if (!sameLayout || wasFlipped != flipped) {
    cursorI = 0;
    cursorJ = 0;
    cursorIndex = 0;
    previousIndex = -1;
  }
  return true;
}
