#pragma once

#include "framework/framework.h"

// Loading a dataset directory: Framework::loadDataset (declared in framework/framework.h) and
// Dataset::loadTimeStep (dataset/dataset.h) live in dataset/loader.cpp.

// Forms the relative directory "dat/<name>/" of a dataset list entry into `out`. A name that
// does not fit the buffer is refused with one line on the error stream, and `out` is then empty.
bool formatDatasetPath(const char* name, char (&out)[kPathBufferSize]);

// Name of the grid file ("*.gri") of the dataset directory `directory`: of the matching entries
// the enumeration returns, the last one. False, with the reason on the error stream, when the
// directory cannot be read or holds no grid file.
bool findGridFile(const char* directory, std::string& name);
