#pragma once

// base/: the small types and utilities every layer uses: Point3, bounded formatting into fixed
// buffers, progress reports, the log sink, the stopwatch, files written aside and put in place.
// May include: nothing of the program's other folders.

// A position in the dataset's world units. The data plane is z = 0; z is carried along as the
// files and the streamline records hold it.
struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
