#include "render/transfer_bars.h"

#include "state/framework.h"

// The end points the bars are drawn with. They differ from the ones the transfer-function tables
// are sampled with only in the alpha of the colour bar's black end, which the bar does not show.
namespace {
constexpr ControlPoint kColorBarFront{255, 255, 255, 255, 0};
constexpr ControlPoint kColorBarBack{0, 0, 0, 0, 100};
constexpr ControlPoint kAlphaBarFront{0, 0, 0, 0, 0};
constexpr ControlPoint kAlphaBarBack{0, 0, 0, 0, 100};

void removeEnds(std::vector<ControlPoint>& points) {
  if (!points.empty())
    points.pop_back();
  if (!points.empty())
    points.erase(points.begin());
}
} // namespace

void addEndPoints() {
  framework.colorPoints.insert(framework.colorPoints.begin(), kColorBarFront);
  framework.colorPoints.push_back(kColorBarBack);
  framework.alphaPoints.insert(framework.alphaPoints.begin(), kAlphaBarFront);
  framework.alphaPoints.push_back(kAlphaBarBack);
}

void removeEndPoints() {
  removeEnds(framework.colorPoints);
  removeEnds(framework.alphaPoints);
}
