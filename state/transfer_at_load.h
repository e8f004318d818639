#pragma once

class Framework;

// After a load, which empties both point lists: the colour bar from the preset fw.colormap, then
// both bars from the --transfer file when one was given (fw.startColorPoints, fw.startAlphaPoints).
void setLoadTransferPoints(Framework& fw);
