/*
 * Sets the FLTK look, shows the panel and runs the event loop, with an optional first load by name
 * queued for the loop.
 */
#include <FL/Fl.H>

#include <string>

#include "framework/command_line.h"
#include "framework/run_modes.h"
#include "panel/tarnix_dlg_ui.h"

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

int CTarnixApp::InitInstance(const CommandLine& commandLine) {
  Fl::scheme("gtk+");
  FL_NORMAL_SIZE = 11;
  Fl::get_system_colors();

  // The panel lives until the process ends: "Close" and the display window end it with exit().
  static CTarnixDlg* panel = new CTarnixDlg();
  panel->applyControlDefaults();
  panel->show();

  static PendingLoad pending{panel, commandLine.load};
  // The zero timeout fires from within Fl::run(), so the load starts after show(); the callback
  // gets only the address of pending, which is static and outlives this call.
  if (!commandLine.load.empty())
    Fl::add_timeout(0.0, loadAtStart, &pending);

  Fl::run();
  return 0;
}

int runPanel(const CommandLine& commandLine, int, char**) {
  CTarnixApp app;
  return app.InitInstance(commandLine);
}
