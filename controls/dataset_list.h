#pragma once

#include <string>
#include <vector>

class Framework;

// The names the dataset list offers from `directory`: every entry except "." and ".." and names
// containing ".ini", files and directories alike, sorted by name so the list reads the same on
// every file system. Names too long to form a dataset path are left out and reported in
// `skipped`. An unreadable directory gives an empty list.
std::vector<std::string> listDatasetNames(const char* directory, std::vector<std::string>* skipped = nullptr);

// Fills fw.datasetEntries from fw.datDirectory once per process (numbered from 1) and sets
// datasetListFilled, also when nothing was found. Logs a line for each name left out.
void fillDatasetList(Framework& fw);

// Index into fw.datasetEntries of the entry called `name`; -1 when there is none.
int findDatasetEntry(const Framework& fw, const std::string& name);
