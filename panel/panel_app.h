#pragma once

#include <string>

// The application object: shows the panel and runs the toolkit's loop.
class CTarnixApp {
public:
  // Returns the exit status once the panel's loop ends (in practice the process ends through
  // "Close" or the display window first).
  int InitInstance(const std::string& load);
};

// The interactive control panel, with dat/`load` loaded at once unless `load` is empty; returns
// the exit status.
int runPanel(const std::string& load);
