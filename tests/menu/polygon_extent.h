#pragma once

#include <algorithm>
#include <vector>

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

// The top colour of a progress bar's fill.
inline constexpr menu::Rgba kBarFillTop = menu::opaque(0xB5A441);

// The boxes of the progress bars' gold fills.
inline std::vector<menu::Rect> bar_fills(const RecordingPainter& painter) {
    std::vector<menu::Rect> out;
    for (const MeshCall& mesh : painter.calls_of<MeshCall>()) {
        const bool gold =
            std::any_of(mesh.vertices.begin(), mesh.vertices.end(),
                        [](const menu::MeshVertex& v) { return v.colour == kBarFillTop; });
        if (!gold) {
            continue;
        }
        menu::Rect r{mesh.vertices[0].pos.x, mesh.vertices[0].pos.y, mesh.vertices[0].pos.x,
                     mesh.vertices[0].pos.y};
        for (const menu::MeshVertex& v : mesh.vertices) {
            r = {std::min(r.x0, v.pos.x), std::min(r.y0, v.pos.y), std::max(r.x1, v.pos.x),
                 std::max(r.y1, v.pos.y)};
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace kr::test
