#pragma once

// The HUD elements that show where other things are: the name tags over the
// tanks in view, placed so that they do not cover each other, the lag icon
// and the radar in the bottom-right corner. hud_ui draws them first.

#include <cstdint>
#include <span>
#include <vector>

#include "menu/hud.h"
#include "menu/hud_view.h"
#include "menu/painter.h"

namespace kr::menu {

// The placement of one tag's box.
struct TagPlacement {
    bool visible = false;
    // The final box; meaningless when hidden.
    Rect box;
    bool operator==(const TagPlacement&) const = default;
};

// One placement per box, in the same order; earlier boxes keep their place
// and later ones move up out of their way.
std::vector<TagPlacement> place_name_tags(std::span<const Rect> boxes);

// A blip's position on a radar of width a x height b points, turned by the
// heading (degrees).
Point radar_point(const RadarParams& params, std::uint32_t a, std::uint32_t b, float heading,
                  Point offset);

// The view's name tags.
void draw_name_tags(Painter& painter, const HudView& view);
// The lag icon when the view is lagging.
void draw_lag_icon(Painter& painter, HudTextures& textures, const HudView& view);
// The view's radar, when it has one.
void draw_radar(Painter& painter, HudTextures& textures, const HudView& view);

}  // namespace kr::menu
