#pragma once

struct DomainBox;

// Texts drawn over the frame, after the transfer-function bars.

// The colour legend above the colour bar: the background scalar's name, the range mode, and its
// values in data units at the bar's ends and at round ticks between. Lines and letters are drawn
// in the bars' plane, so they keep their place and grow with the window as the bars do.
void drawLegend();

// The probe in the window's top-left corner: the data position under the mouse and the values at
// its nearest vertex at the time step shown, while the mouse is over the domain box. Also records
// the reading in framework.probeText.
void drawProbe(const DomainBox& box);
