#pragma once

class Framework;

// Seeds clicked into the display window: while the seeds of pathlines and streaklines are the
// clicked ones (seedSource 1) and either is shown, a left click that does not drag (press and
// release within kClickSlop pixels of each other, outside the transfer-function bars) adds a
// seed at the data point under the mouse, inside the domain box.
constexpr int kClickSlop = 3;

// The press at (pressX, pressY) and the release at (x, y), window pixels. True when a seed was
// added to fw.clickedSeeds.
bool clickSeed(Framework& fw, int pressX, int pressY, int x, int y);
