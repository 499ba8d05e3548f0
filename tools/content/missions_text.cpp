/*
 * Builds the mission file and the menus' map list as text, line by line from top to bottom.
 * mission_text opens the nested groups, lets the small writers add one object each at the indent
 * level they are given, and closes the groups in reverse order. Computed coordinates, colours and
 * distances go through num, so they share one format. The wind and the weighted power-up picks
 * draw from the caller's Rng in the order they are written, so moving those blocks changes the
 * result for a given seed.
 */
#include "missions_text.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "missions_field.h"
#include "text_lines.h"

namespace kr::content::missions {

namespace {

// At most `decimals` places, no trailing zeros, never "-0": always a plain
// number that the mission reader accepts.
std::string num(double v, int decimals = 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Zeros are trimmed only behind a decimal point; with no places asked for, 100 would otherwise
    // shrink to 1. With four places, 2.5 goes from "2.5000" to "2.5", and 100 from "100.0000"
    // through "100." to "100".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    // A tiny negative such as -0.00001 prints as "-0.0000" and is trimmed to "-0" by now.
    if (s == "-0") {
        s = "0";
    }
    return s;
}

std::string tuple(std::initializer_list<double> values, int decimals = 4) {
    std::string out = "(";
    bool first = true;
    for (double v : values) {
        out += first ? "" : ", ";
        out += num(v, decimals);
        first = false;
    }
    return out + ")";
}

// The braced list selects the initializer_list overload above, so this does not call itself.
std::string tuple(const std::array<double, 3>& v, int decimals = 4) {
    return tuple({v[0], v[1], v[2]}, decimals);
}

std::string tuple(const std::array<double, 4>& v, int decimals = 4) {
    return tuple({v[0], v[1], v[2], v[3]}, decimals);
}

// Nothing is escaped here: a quote or backslash in the text must already be in the form the reader
// expects.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The header line names a mission by its id in capitals.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return text;
}

using Text = TextLines;

// Where an object stands and which way it faces.
void write_pose(Text& t, int in, const Placed& p) {
    // Writes no scale, unlike write_fixed_pose, so each caller adds its own. The rotation is an
    // axis followed by an angle: `heading` turns the object about z.
    t.line(in, "position: " + tuple({p.x, p.y, p.z}) + ",");
    t.line(in, "rotation: " + tuple({0, 0, 1, p.heading}) + ",");
}

// The transform of an object that is not placed: only its position counts.
void write_fixed_pose(Text& t, int in, const std::string& position) {
    t.line(in, "position: " + position + ",");
    t.line(in, "rotation: (1, 0, 0, 0),");
    t.line(in, "scale: (1, 1, 1),");
}

// The power-up test map keeps the lock flags a converted mission carries.
void write_lock(Text& t, int in, bool locks, const char* value) {
    // The value is written as a quoted string, not as a bare true or false. Without `locks` the
    // key is left out altogether.
    if (locks) {
        t.line(in, std::string("locked: \"") + value + "\",");
    }
}

void write_spawn(Text& t, int in, const Placed& p, bool locks) {
    t.line(in, "SpawnPoint(");
    write_pose(t, in + 1, p);
    t.lines(in + 1, {"scale: (1, 1, 1),", "def: \"SpawnSphereMarker\",", "radius: 1,",
                     "sphere_weight: 100,", "indoor_weight: 100,", "outdoor_weight: 100,",
                     "lock_count: 0,", "homing_count: 0,"});
    write_lock(t, in + 1, locks, "false");
    t.line(in, "),");
}

void write_placed(Text& t, int in, const char* tag, const std::string& name, const Placed& p,
                  const std::string& def) {
    t.line(in, std::string(tag) + "(");
    t.line(in + 1, "name: " + quoted(name) + ",");
    write_pose(t, in + 1, p);
    t.line(in + 1, "scale: (1, 1, 1),");
    t.line(in + 1, "def: " + quoted(def) + ",");
    t.line(in + 1, "light_boost: 0,");
    t.line(in, "),");
}

void write_prop(Text& t, int in, const Placed& p) {
    t.line(in, "Prop(");
    write_pose(t, in + 1, p);
    t.line(in + 1, "scale: " + tuple({p.scale, p.scale, p.scale}, 3) + ",");
    t.line(in + 1, "shape: " + quoted(p.what) + ",");
    t.line(in + 1, "tree_lighting: 0,");
    t.line(in + 1, "light_boost: 0,");
    t.line(in, "),");
}

}  // namespace

std::string mission_text(const Plan& plan, const Layout& l, Rng& rng) {
    Text t;
    t.line(0, "// Mission " + upper(plan.id) + ", Korvel's own map: generated.");
    for (const std::string& d : plan.description) {
        t.line(0, "// " + d);
    }
    t.line(0, "// See kr_assets::data::mission for the keys and their forms.");
    t.line(0, "#![enable(implicit_some)]");
    t.line(0, "#![enable(unwrap_variant_newtypes)]");
    t.line(0, "(");
    if (!plan.defs.empty()) {
        t.line(1, "defs: [");
        for (const std::string& d : plan.defs) {
            // Each def goes in unquoted, so it must already be a complete value in the file's
            // syntax; only the comma is added.
            t.line(2, d + ",");
        }
        t.line(1, "],");
    }
    t.line(1, "objects: [");
    t.line(2, "Group(");
    t.line(3, "name: \"MissionGroup\",");
    t.line(3, "music_track: " + quoted(plan.music) + ",");
    t.line(3, "children: [");
    // The level of the objects inside MissionGroup. It has to agree with the literal levels that
    // open the group above and close it at the end.
    const int in = 4;
    const bool locks = plan.converted_style_locks;

    t.line(in, "Info(");
    t.line(in + 1, "name: \"MissionInfo\",");
    t.line(in + 1, "display_name: " + quoted(plan.display_name) + ",");
    t.line(in + 1, "desc0: " + quoted(plan.desc0) + ",");
    if (plan.gravity) {
        t.line(in + 1, "gravity: " + *plan.gravity + ",");
    }
    t.line(in, "),");

    const double half = plan.area / 2;
    t.line(in, "MissionArea(");
    t.line(in + 1, "name: \"MissionArea\",");
    // The first two numbers are a corner and the last two the full size, centred on the origin: an
    // area of 1000 gives (-500, -500, 1000, 1000).
    t.line(in + 1, "area: " + tuple({-half, -half, plan.area, plan.area}) + ",");
    t.line(in + 1, "flight_ceiling: 200,");
    t.line(in + 1, "flight_ceiling_range: 0,");
    t.line(in + 1, "floor: " + std::to_string(plan.floor) + ",");
    write_lock(t, in + 1, locks, "false");
    t.line(in, "),");

    t.line(in, "Sky(");
    t.line(in + 1, "name: \"Sky\",");
    write_fixed_pose(t, in + 1, "(0, 0, 0)");
    t.line(in + 1, "material_list: " + quoted(plan.sky_list) + ",");
    t.line(in + 1, "visible_distance: " + num(plan.visible) + ",");
    t.line(in + 1, "use_sky_textures: 1,");
    t.line(in + 1, "render_bottom_texture: 0,");
    t.line(in + 1, "sky_solid_color: " + tuple(plan.solid) + ",");
    t.line(in + 1, "fog_distance: " + num(plan.fog_distance) + ",");
    t.line(in + 1, "fog_color: " + tuple(plan.fog) + ",");
    t.line(in + 1, "fog_volume1: " + tuple(plan.fog_volume1) + ",");
    t.line(in + 1, "fog_volume2: (0, 0, 0),");
    t.line(in + 1, "fog_volume3: (0, 0, 0),");
    for (int i = 1; i <= 3; ++i) {
        t.line(in + 1, "fog_volume_color" + std::to_string(i) + ": (128, 128, 128, 0),");
    }
    // A braced list is evaluated left to right, so the x wind is drawn before the y wind. Both
    // draws come before the power-up picks further down, which depend on them through the state of
    // `rng`.
    t.line(in + 1, "wind_velocity: " + tuple({rng.between(-1, 1), rng.between(-1, 1), 0}, 2) + ",");
    t.lines(in + 1,
            {"wind_effect_precipitation: 0,", "no_render_bans: 0,", "cloud_height_per0: 0.35,",
             "cloud_height_per1: 0.25,", "cloud_height_per2: 0.2,", "cloud_speed1: 0.0001,",
             "cloud_speed2: 0.0002,", "cloud_speed3: 0.0003,"});
    if (plan.sky_sprites) {
        t.line(in + 1, "sky_sprites: " + quoted(*plan.sky_sprites) + ",");
    }
    write_lock(t, in + 1, locks, "true");
    t.line(in, "),");

    // The light travels away from the sun.
    const double az = plan.sun_azimuth * std::numbers::pi / 180;
    const double el = plan.sun_elevation * std::numbers::pi / 180;
    t.line(in, "Sun(");
    write_fixed_pose(t, in + 1, "(0, 0, 0)");
    // Azimuth is measured from +y towards +x, and the signs are flipped to point away from the
    // sun. An azimuth of 90 at elevation 0 gives (-1, 0, 0), and an elevation of 30 gives a z of
    // -0.5. The vector has length 1 before rounding.
    t.line(
        in + 1,
        "direction: " +
            tuple({-std::sin(az) * std::cos(el), -std::cos(az) * std::cos(el), -std::sin(el)}, 5) +
            ",");
    t.line(in + 1, "color: " + tuple(plan.sun_color, 6) + ",");
    t.line(in + 1, "ambient: " + tuple(plan.ambient, 6) + ",");
    write_lock(t, in + 1, locks, "true");
    t.line(in, "),");

    t.line(in, "Terrain(");
    t.line(in + 1, "name: \"Terrain\",");
    write_fixed_pose(t, in + 1,
                     plan.style == Style::flat ? "(-512, -512, 0)" : "(-1024, -1024, 0)");
    // This name and the macro picture's must match the files write_mission creates. Both places
    // test plan.macro, so the picture is named only when it is written.
    t.line(in + 1, "terrain_file: " + quoted("missions/" + plan.id + ".ter") + ",");
    t.line(in + 1, "detail_texture: " + quoted(plan.detail) + ",");
    if (plan.macro) {
        t.line(in + 1, "macro_texture: " + quoted("missions/" + plan.id + "_macro.png") + ",");
    }
    t.line(in + 1, "square_size: 8,");
    t.line(in + 1, "tile: 0,");
    t.line(in + 1, "block_shift: " + std::to_string(kShift) + ",");
    write_lock(t, in + 1, locks, "false");
    t.line(in, "),");

    t.line(in, "Group(");
    t.line(in + 1, "name: \"PlayerDropPoints\",");
    t.line(in + 1, "children: [");
    // The pairs hold pointers because the elements of an initializer list are copies; the point
    // lists themselves are not copied. A team without points still gets its group, with no
    // children.
    for (const auto& [team, points] : {std::pair{"Green", &l.green}, std::pair{"Blue", &l.blue}}) {
        t.line(in + 2, "Group(");
        t.line(in + 3, "name: " + quoted(std::string(team) + "PlayerDropPoints") + ",");
        t.line(in + 3, "children: [");
        for (const Placed& p : *points) {
            write_spawn(t, in + 4, p, locks);
        }
        t.line(in + 3, "],");
        t.line(in + 2, "),");
    }
    t.line(in + 1, "],");
    t.line(in, "),");

    for (const Placed& p : l.props) {
        write_prop(t, in, p);
    }
    int pad = 0;
    for (const Placed& p : l.boosts) {
        ++pad;
        // Defs are dealt out in turn: with two of them, Pad1 and Pad3 get the first and Pad2 the
        // second. The list must not be empty when there are boosts, as its size is the divisor.
        const std::string& def = plan.boost_defs[std::size_t(pad - 1) % plan.boost_defs.size()];
        write_placed(t, in, "Boost", "Pad" + std::to_string(pad), p, def);
    }
    int pup = 0;
    for (const Placed& p : l.power_ups) {
        ++pup;
        // The flat map goes through the kinds in order, ignoring their weights and drawing nothing
        // from `rng`. Other maps make one weighted pick for each power-up, in layout order, so
        // adding or reordering power-ups can change the kinds of those after them.
        const std::string def =
            plan.style == Style::flat
                ? plan.power_up_defs[std::size_t(pup - 1) % plan.power_up_defs.size()].first
                : pick_weighted(rng, plan.power_up_defs);
        write_placed(t, in, "PowerUp", "PowerUp" + std::to_string(pup), p, def);
    }
    for (const Placed& p : l.wisps) {
        // The fields are pairs of strings, so the position is one string with spaces between its
        // numbers, not a tuple.
        t.line(in, "Other(class: \"Wisp\", fields: [(\"position\", \"" + num(p.x) + " " + num(p.y) +
                       " " + num(p.z) + "\"), (\"size\", \"1\"), (\"kind\", \"ember\")]),");
    }
    if (plan.style == Style::flat) {
        // Where the practice ball goes back to after a goal.
        t.line(in, "Group(");
        t.line(in + 1, "name: \"PracticeBall\",");
        t.line(in + 1, "children: [");
        t.line(in + 2, "Info(");
        t.line(in + 3, "name: \"PracticeBallStart\",");
        t.line(in + 3, "extra: [(\"position\", \"0 0 101\"), (\"rotation\", \"1 0 0 0\")],");
        t.line(in + 2, "),");
        t.line(in + 1, "],");
        t.line(in, "),");
    }
    t.line(3, "],");
    t.line(2, "),");
    t.line(1, "],");
    t.line(0, ")");
    return t.str();
}

std::string catalog_text() {
    Text t;
    t.line(0, "// The menus' map list: which missions are maps, in which order, and the");
    t.line(0, "// world of each (1 green, 2 blue, 3 red, 4 the Moon, 0 a special map).");
    t.line(0, "// A map's name comes from its MissionInfo and its music from its");
    t.line(0, "// MissionGroup, unless an entry gives `name` or `music`. `hidden` names");
    t.line(0, "// mission files that are not maps of the list. Every other missions/*.ron");
    t.line(0, "// follows the listed maps, by world and then by id. A mod may add a");
    t.line(0, "// missions/catalog.ron of its own; the copies are merged.");
    t.line(0, "#![enable(implicit_some)]");
    t.line(0, "(");
    t.line(1, "missions: [");
    for (int world = 1; world <= 4; ++world) {
        // Worlds 1 to 3 list five maps each and world 4 lists two: 17 ids from kr1_1 to kr4_2.
        // They are spelled out here, not read from the plans, so a renamed plan needs the same
        // change here.
        const int count = world == 4 ? 2 : 5;
        for (int i = 1; i <= count; ++i) {
            t.line(2, "(id: \"kr" + std::to_string(world) + "_" + std::to_string(i) +
                          "\", world: " + std::to_string(world) + "),");
        }
    }
    t.line(2, "(id: \"poweruptest\", world: 0),");
    t.line(1, "],");
    t.line(1, "hidden: [\"greenbrain\", \"bluebrain\", \"redbrain\", \"target\"],");
    t.line(0, ")");
    return t.str();
}

}  // namespace kr::content::missions
