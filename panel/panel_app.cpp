#include "panel/panel_app.h"

#include <FL/Fl.H>

#include <cstdio>
#include <string>

#include "panel/tarnix_dlg.h"
#include "state/framework.h"
#include "state/window_size.h"

namespace {

struct PendingLoad {
  CTarnixDlg* panel;
  std::string name;
};

void loadAtStart(void* data) {
  auto* pending = static_cast<PendingLoad*>(data);
  pending->panel->loadByName(pending->name);
}

} // namespace

int CTarnixApp::InitInstance(const std::string& load) {
  Fl::scheme("gtk+");
  FL_NORMAL_SIZE = 11;
  Fl::get_system_colors();

  // A size given with --set is checked against the screen as "Apply" checks a typed one: the
  // display window opens at that size with the first load.
  const std::string problem = windowSizeProblem(framework.windowWidth, framework.windowHeight, Fl::w(), Fl::h());
  if (!problem.empty()) {
    std::fprintf(stderr, "tarnix: %s.\n", problem.c_str());
    return 2;
  }

  // The panel lives until the process ends: "Close" and the display window end it with exit().
  static CTarnixDlg* panel = new CTarnixDlg();
  panel->applyControlDefaults();
  panel->show();

  static PendingLoad pending{panel, load};
  if (!load.empty())
    Fl::add_timeout(0.0, loadAtStart, &pending);

  Fl::run();
  return 0;
}

int runPanel(const std::string& load) {
  CTarnixApp app;
  return app.InitInstance(load);
}
