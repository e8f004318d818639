/*
 * Builds the about box on the stack and runs FLTK's event loop until it is hidden. The OK button
 * and the window share one callback, which hides the window and so ends the loop in DoModal().
 */
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include "controls/control_conversions.h"
#include "panel/about_dlg.h"

namespace {

void closeAbout(Fl_Widget* widget, void*) {
  // The callback gets the window itself from the close box or Escape, but the button from OK,
  // whose enclosing window is then looked up.
  Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
  window->hide();
}

Fl_Widget* place(Fl_Widget* widget) {
  widget->labelsize(FL_NORMAL_SIZE);
  return widget;
}

} // namespace

void CAboutDlg::DoModal() {
  // Dialog units as the about box was laid out: 235 x 55.
  PixelRect size = dialogToPixels({0, 0, 235, 55});
  PixelRect icon = dialogToPixels({11, 17, 20, 20});
  PixelRect line1 = dialogToPixels({40, 10, 130, 10});
  PixelRect line2 = dialogToPixels({40, 25, 130, 10});
  PixelRect ok = dialogToPixels({178, 7, 50, 16});

  // The window's constructor makes it the current group: widgets created before end() become its
  // children, and it deletes them when DoModal() returns.
  Fl_Window window(size.width, size.height, "Info über Tarnix");
  auto* glyph = new Fl_Box(icon.x, icon.y, icon.width, icon.height, "T");
  glyph->box(FL_ROUND_UP_BOX);
  glyph->color(FL_DARK_BLUE);
  glyph->labelcolor(FL_WHITE);
  glyph->labelfont(FL_HELVETICA_BOLD);
  auto* version = place(new Fl_Box(line1.x, line1.y, line1.width, line1.height, "Tarnix Version 1.0"));
  version->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* about = place(new Fl_Box(line2.x, line2.y, line2.width, line2.height, "Visualiser of 2-D flow datasets"));
  about->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* button = place(new Fl_Return_Button(ok.x, ok.y, ok.width, ok.height, "OK"));
  button->callback(closeAbout);
  window.callback(closeAbout);
  window.end();
  // Set before show(), as FLTK requires for it to take effect.
  window.set_modal();
  window.show();
  while (window.shown())
    Fl::wait();
}
