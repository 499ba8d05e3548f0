#pragma once

#include <algorithm>

#include "menu/painter.h"
#include "support/recording_painter.h"

namespace kr::test {

// The smallest rectangle that holds a drawn polygon: a plate's box.
inline menu::Rect polygon_extent(const PolygonCall& call) {
    menu::Rect r{call.points[0].x, call.points[0].y, call.points[0].x, call.points[0].y};
    for (const menu::Point& p : call.points) {
        r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
    }
    return r;
}

}  // namespace kr::test
