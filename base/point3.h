#pragma once

// A position in the dataset's world units. The data plane is z = 0; z is carried along as the
// files and the streamline records hold it.
struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
