/*
 * Scans a data directory into the sorted, numbered entries the panel offers. fillDatasetList does
 * this once, guarded by datasetListFilled, and findDatasetEntry searches the stored result, so it
 * returns -1 for every name until the list has been filled.
 */
#include "controls/dataset_list.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>

#include "state/framework.h"

namespace {

// "dat/" + name + "/" must fit a path buffer with its terminating NUL.
bool fitsDatasetPath(const std::string& name) {
  // The 5 counts "dat/" and the closing slash; the strict comparison leaves one byte for the NUL.
  return name.size() + 5 < static_cast<std::size_t>(kPathBufferSize);
}

} // namespace

std::vector<std::string> listDatasetNames(const char* directory, std::vector<std::string>* skipped) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory);
  if (dir == nullptr)
    return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The match is anywhere in the name, so "a.ini.bak" is dropped too, without being reported in
    // `skipped`.
    if (name == "." || name == ".." || name.find(".ini") != std::string::npos)
      continue;
    if (!fitsDatasetPath(name)) {
      if (skipped != nullptr)
        skipped->push_back(name);
      continue;
    }
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void fillDatasetList(Framework& fw) {
  if (fw.datasetListFilled)
    return;
  std::vector<std::string> skipped;
  std::vector<std::string> names = listDatasetNames(fw.datDirectory, &skipped);
  for (const std::string& name : names) {
    DatasetEntry entry;
    // Taken before the push, so the entry at index k gets number k + 1.
    entry.number = static_cast<int>(fw.datasetEntries.size()) + 1;
    entry.name = name;
    fw.datasetEntries.push_back(entry);
  }
  for (const std::string& name : skipped) {
    std::string line = "Dataset name too long, not listed: " + name.substr(0, 40) + "...";
    fw.log(line.c_str());
  }
  fw.datasetListFilled = true;
}

int findDatasetEntry(const Framework& fw, const std::string& name) {
  for (std::size_t k = 0; k < fw.datasetEntries.size(); ++k) {
    if (fw.datasetEntries[k].name == name)
      return static_cast<int>(k);
  }
  return -1;
}
