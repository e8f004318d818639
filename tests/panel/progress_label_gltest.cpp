// The panel's progress bar, built by the real panel under X: its label, however long the stage
// name, is drawn inside the bar and nowhere else (the panel behind the bar is not redrawn, so
// anything drawn beyond it would stay there).

// GoogleTest and the panel before fl_draw.H, whose X headers define None.
#include <gtest/gtest.h>

#include "panel/tarnix_dlg.h"
#include "tests/support/fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Progress.H>
#include <FL/fl_draw.H>

namespace {

Fl_Progress* progressBarOf(Fl_Group& group) {
  for (int k = 0; k < group.children(); ++k) {
    if (auto* bar = dynamic_cast<Fl_Progress*>(group.child(k)))
      return bar;
    if (auto* inner = dynamic_cast<Fl_Group*>(group.child(k))) {
      if (Fl_Progress* bar = progressBarOf(*inner))
        return bar;
    }
  }
  return nullptr;
}

TEST(ProgressLabel, EveryStageFitsInsideTheBarAndIsClippedToIt) {
  Fl::w();             // opens the display, which measuring text needs
  FL_NORMAL_SIZE = 11; // as the program sets it
  CTarnixDlg panel;
  Fl_Progress* bar = progressBarOf(panel);
  ASSERT_NE(bar, nullptr);
  for (const char* stage : {"Loading time steps", "Building background textures", "Calculating streamlines"}) {
    SCOPED_TRACE(stage);
    panel.showProgress(stage, 100, 200);
    ASSERT_NE(bar->label(), nullptr);
    fl_font(bar->labelfont(), bar->labelsize());
    EXPECT_LE(fl_width(bar->label()), bar->w() - 4) << bar->label() << " at size " << bar->labelsize();
    EXPECT_TRUE(bar->align() & FL_ALIGN_CLIP);
    EXPECT_TRUE(bar->align() & FL_ALIGN_INSIDE);
  }
}

} // namespace
