/*
 * Draws the name tags, the lag icon and the radar from one HudView record and keeps no state
 * between frames. Tags pass an opacity filter, are sorted nearest first, laid out and boxed, and
 * place_name_tags then lets nearer ones claim space before farther ones. Texts, anchors, boxes and
 * placements share the index of the sorted tag list, so nothing may be dropped from one of them
 * alone. Radar blips go through radar_point onto a 128-point square, which is then scaled and
 * shifted to the screen corner.
 */
#include "menu/hud_tags.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace kr::menu {
namespace {

// ---- Name tags ----

constexpr float kTagTextSize = 16.0f;
// The box around a tag's text: 5 left and right, 2 above and below.
constexpr float kTagMarginX = 5.0f;
constexpr float kTagMarginY = 2.0f;
// Boxes closer than this count as overlapping.
constexpr float kTagGap = 1.0f;
// A moved box ends this far above the lowest top it met.
constexpr float kTagLift = 2.0f;
constexpr int kMaxTagMoves = 3;
// A box that would rise further than this many of its heights is hidden.
constexpr float kMaxTagRise = 2.5f;
// A tag moved up further than this gets a line down to its anchor.
constexpr float kLeaderMinRise = 3.0f;
constexpr float kTagMinOpacity = 0.01f;

// ---- Lag icon and radar ----

constexpr const char* kLagIcon = "ui/hud/lagicon.png";
constexpr const char* kRadarBase = "ui/hud/radar_base.png";
constexpr float kLagIconRight = 58.0f;
constexpr float kLagIconBottom = 238.0f;
constexpr float kLagIconHeight = 40.0f;
// The radar's top-left corner lies this far in from the right and bottom
// edges; blips are placed on a 128-point radar and scaled to its height.
constexpr float kRadarInset = 194.0f;
constexpr float kRadarHeight = 176.0f;
constexpr std::uint32_t kRadarUnit = 128;
constexpr float kRadarScale = kRadarHeight / static_cast<float>(kRadarUnit);
constexpr Rgba kBlipShadow{0, 0, 0, 150};

// The comparisons are inclusive, so boxes exactly kTagGap apart still overlap. kTagLift must stay
// larger than kTagGap, or a box just lifted off another would count as blocked by it again.
bool overlaps(const Rect& box, const Rect& placed) {
    return box.y1 >= placed.y0 - kTagGap && box.x1 >= placed.x0 - kTagGap &&
           box.x0 <= placed.x1 + kTagGap && box.y0 <= placed.y1 + kTagGap;
}

// Touching counts.
bool meets(const Rect& box, const Rect& screen) {
    return box.x1 >= screen.x0 && box.x0 <= screen.x1 && box.y1 >= screen.y0 && box.y0 <= screen.y1;
}

// Nearest first; a distance that is no number sorts after every other, so
// the sort's order stays strict.
float sort_distance(float distance) {
    return std::isnan(distance) ? std::numeric_limits<float>::infinity() : distance;
}

}  // namespace

// Greedy: a box is tested against those already placed, which do not move again. With four equal
// boxes at y 100 to 120, the second ends at 78 to 98 and the third at 56 to 76; the fourth would
// reach 34, a rise of 66 against the limit of 2.5 * 20 = 50, and is hidden.
std::vector<TagPlacement> place_name_tags(std::span<const Rect> boxes) {
    std::vector<TagPlacement> out;
    out.reserve(boxes.size());
    std::vector<Rect> placed;
    placed.reserve(boxes.size());
    for (const Rect& start : boxes) {
        Rect box = start;
        const float height = start.y1 - start.y0;
        bool visible = false;
        for (int moves = 0;; ++moves) {
            bool blocked = false;
            float lowest_top = 0.0f;
            for (const Rect& p : placed) {
                if (overlaps(box, p)) {
                    // y grows downwards, so the smallest top clears all boxes met in this pass.
                    // The first hit is taken as it is, because the initial 0 could win the
                    // minimum. The new spot may meet other boxes, hence another pass.
                    lowest_top = blocked ? std::min(lowest_top, p.y0) : p.y0;
                    blocked = true;
                }
            }
            if (!blocked) {
                visible = true;
                break;
            }
            // Checked after the overlap test, so the position reached by the last permitted move
            // still gets its chance.
            if (moves == kMaxTagMoves) {
                break;
            }
            box.y1 = lowest_top - kTagLift;
            box.y0 = box.y1 - height;
            if (start.y0 - box.y0 > kMaxTagRise * height) {
                break;
            }
        }
        if (visible) {
            // Hidden boxes are not recorded and so block no later tag, but they still get an
            // output entry to keep the indices aligned.
            placed.push_back(box);
        }
        out.push_back({visible, box});
    }
    return out;
}

Point radar_point(const RadarParams& params, std::uint32_t a, std::uint32_t b, float heading,
                  Point offset) {
    const float u = offset.x;
    const float v = offset.y;
    const float range = params.range;
    const float d2 = u * u + v * v;
    const float range2 = range * range;
    // Clamping the squared distance pins blips beyond the range to the rim instead of dropping
    // them.
    const float d2c = std::isnan(range2) ? d2 : std::min(d2, range2);
    // Halving the exponent makes up for the squared distance. With a = 128, range 100, power 0.5
    // and scale 1, a blip at 25 lands at about 64 * 0.5 = 32. The 0.01 keeps the base above zero
    // for a blip right on the player, where a negative power would give infinity.
    const float radius =
        static_cast<float>(a) *
        (std::pow(d2c + 0.01f, params.power / 2.0f) / std::pow(range, params.power)) * 0.5f *
        params.scale;
    // With u as the first argument, angle 0 points along +v, which is drawn upwards, and grows
    // clockwise. Offset (10, 0) is 90 degrees, to the right; a heading of 90 turns it straight up.
    const float angle = (std::atan2(u, v) * 57.29578f - heading) * 0.017453292f;
    const float cx = static_cast<float>(a / 2) - static_cast<float>(params.inset_x);
    const float cy = static_cast<float>(b / 2) - static_cast<float>(params.inset_y);
    return {cx + std::sin(angle) * radius, cy - std::cos(angle) * radius};
}

void draw_name_tags(Painter& painter, const HudView& view) {
    const float ppp = painter.pixels_per_point();
    const Rect screen = painter.screen();

    std::vector<const NameTag*> tags;
    for (const NameTag& tag : view.name_tags) {
        // An opacity that is not a number fails this test too, so such a tag is left out.
        if (tag.opacity > kTagMinOpacity) {
            tags.push_back(&tag);
        }
    }
    // Stable, so tags at equal distance keep the view's order, which decides who keeps its spot.
    std::stable_sort(tags.begin(), tags.end(), [](const NameTag* x, const NameTag* y) {
        return sort_distance(x->distance) < sort_distance(y->distance);
    });

    std::vector<LaidOutText> texts;
    std::vector<Point> anchors;
    std::vector<Rect> boxes;
    texts.reserve(tags.size());
    anchors.reserve(tags.size());
    boxes.reserve(tags.size());
    for (const NameTag* tag : tags) {
        texts.push_back(
            lay_out_hud_text(painter, tag->text, FontFamily::game, kTagTextSize, tag->colour));
        // Tag positions are in physical pixels, while boxes and the screen rectangle are in
        // points.
        const Point anchor{tag->position[0] / ppp, tag->position[1] / ppp};
        const float half_w = (texts.back().width + 2.0f * kTagMarginX) / 2.0f;
        const float half_h = (texts.back().height + 2.0f * kTagMarginY) / 2.0f;
        anchors.push_back(anchor);
        boxes.push_back(
            {anchor.x - half_w, anchor.y - half_h, anchor.x + half_w, anchor.y + half_h});
    }
    const std::vector<TagPlacement> placed = place_name_tags(boxes);

    // Farthest first, so the nearest lies on top.
    for (std::size_t k = tags.size(); k-- > 0;) {
        const Rect& box = placed[k].box;
        // Tested on the final box, after placement, so a tag outside the screen can still push
        // others up.
        if (!placed[k].visible || !meets(box, screen)) {
            continue;
        }
        const float o = tags[k]->opacity;
        const Rgba colour = tags[k]->colour;
        const Point anchor = anchors[k];
        const float centre_x = (box.x0 + box.x1) / 2.0f;
        // Boxes start centred on their anchor, so this difference is how far placement raised the
        // tag.
        if (anchor.y - (box.y0 + box.y1) / 2.0f > kLeaderMinRise) {
            painter.line({centre_x, box.y1}, anchor, 1.0f, fade(colour, 0.55f * o));
        }
        hud_plate(painter, box, fade(kHudPlateFill, 0.85f * o));
        painter.rect_filled({box.x0 + 4.0f, box.y1 - 2.0f, box.x1 - 4.0f, box.y1},
                            fade(colour, 0.9f * o));
        hud_text(painter, box.x0 + kTagMarginX, box.y0 + kTagMarginY, texts[k], o);
    }
}

void draw_lag_icon(Painter& painter, HudTextures& textures, const HudView& view) {
    if (!view.lagging) {
        return;
    }
    const Rect screen = painter.screen();
    hud_image(painter, textures, kLagIcon, screen.x1 - kLagIconRight, screen.y1 - kLagIconBottom,
              kLagIconHeight);
}

void draw_radar(Painter& painter, HudTextures& textures, const HudView& view) {
    if (!view.radar) {
        return;
    }
    const RadarView& radar = *view.radar;
    const Rect screen = painter.screen();
    const Point q{screen.x1 - kRadarInset, screen.y1 - kRadarInset};
    const float size = static_cast<float>(radar.params.blip_size) * kRadarScale;
    // The floor keeps dots visible at small sizes: blip_size 4 gives 5.5 and a radius of 1.1,
    // raised to 1.8.
    const float dot_radius = std::max(0.2f * size, 1.8f);
    const float ring_radius = 0.42f * size;
    for (const RadarBlip& blip : radar.blips) {
        if (!blip.shown) {
            continue;
        }
        const Point p = radar_point(radar.params, kRadarUnit, kRadarUnit, radar.heading,
                                    {blip.offset[0], blip.offset[1]});
        // The scale is 176 / 128 = 1.375, so radar point (64, 64) lands 88 points in from q on
        // both axes.
        const Point at{q.x + kRadarScale * p.x, q.y + kRadarScale * p.y};
        if (blip.ring) {
            painter.circle(at, ring_radius, 3.0f, kBlipShadow);
            painter.circle(at, ring_radius, 1.5f, blip.colour);
        } else {
            painter.circle_filled(at, dot_radius + 0.8f, kBlipShadow);
            painter.circle_filled(at, dot_radius, blip.colour);
        }
    }
    // Drawn after the blips, so the base image lies over them.
    hud_image(painter, textures, kRadarBase, q.x, q.y, kRadarHeight);
}

}  // namespace kr::menu
