/*
 * Turns control points into a table of RGBA values by linear interpolation between neighbours.
 * fillTransferTable does not sort: the points must already ascend, as sortControlPoints leaves
 * them, with front and back enclosing them. Entries that no segment covers keep their previous
 * contents.
 */
#include "colormap/transfer_function.h"

#include <utility>

void sortControlPoints(std::vector<ControlPoint>& points) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t k = i + 1; k < n; ++k) {
      if (points[i].position > points[k].position)
        std::swap(points[i], points[k]);
    }
  }
}

void fillTransferTable(const std::vector<ControlPoint>& points, const ControlPoint& front, const ControlPoint& back,
                       float (&table)[kTransferEntries][4]) {
  std::vector<ControlPoint> framed;
  framed.reserve(points.size() + 2);
  framed.push_back(front);
  framed.insert(framed.end(), points.begin(), points.end());
  framed.push_back(back);

  for (std::size_t i = 0; i + 1 < framed.size(); ++i) {
    const ControlPoint& p0 = framed[i];
    const ControlPoint& p1 = framed[i + 1];
    // Of two points at one position, the first ends the segment before and the second starts the
    // one after, which makes a sharp step.
    if (p1.position <= p0.position)
      continue; // an empty or reversed segment writes nothing
    const float span = static_cast<float>(p1.position - p0.position);
    const float start[4] = {static_cast<float>(p0.red), static_cast<float>(p0.green), static_cast<float>(p0.blue),
                            static_cast<float>(p0.alpha)};
    const float slope[4] = {(p1.red - p0.red) / span, (p1.green - p0.green) / span, (p1.blue - p0.blue) / span,
                            (p1.alpha - p0.alpha) / span};
    // The end point is left to the next segment, so the back point's own entry is not written. Red
    // 0 at 10 and 200 at 20 give entry 13 the value 60 / 255.
    for (int t = 0; p0.position + t < p1.position; ++t) {
      const int entry = p0.position + t;
      // Points come from the editor within 0..100; anything else must not reach past the table.
      if (entry < 0 || entry >= kTransferEntries)
        continue;
      for (int c = 0; c < 4; ++c)
        table[entry][c] = (start[c] + static_cast<float>(t) * slope[c]) / 255.0f;
    }
  }
}
