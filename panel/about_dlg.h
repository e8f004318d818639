#pragma once

// The about box: "Info über Tarnix" (panel/about_dlg.cpp).
class CAboutDlg {
public:
  // Shows the box modally until OK (or Escape, or its close box).
  static void DoModal();
};
