#include "menu/hud_tags.h"

namespace kr::menu {

std::vector<TagPlacement> place_name_tags(std::span<const Rect> boxes) {
    return std::vector<TagPlacement>(boxes.size());
}

Point radar_point(const RadarParams&, std::uint32_t, std::uint32_t, float, Point) {
    return {};
}

void draw_name_tags(Painter&, const HudView&) {}

void draw_lag_icon(Painter&, HudTextures&, const HudView&) {}

void draw_radar(Painter&, HudTextures&, const HudView&) {}

}  // namespace kr::menu
