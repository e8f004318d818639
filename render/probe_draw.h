#pragma once

struct DomainBox;

// The probe in the window's top-left corner (render/probe_draw.cpp), drawn over the frame last:
// the data position under the mouse and the values at its nearest vertex at the time step shown,
// while the mouse is over the domain box. Also records the reading in framework.probeText.
void drawProbe(const DomainBox& box);
