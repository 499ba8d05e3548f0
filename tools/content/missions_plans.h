#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What each built-in mission is to be: its world's look, its ground, its sky
// and sun, and how many of each object it holds. The generator grows the
// terrain, the layout and the files from a plan and its seed alone.
namespace kr::content::missions {

enum class Style { green, blue, red, moon_base, moon_wreck, flat };

// One prop shape a map may scatter, its share of the props and its sizes.
struct Palette {
    std::string shape;
    double weight;
    double min_scale, max_scale;
};

struct Plan {
    std::string id;
    std::string display_name;
    std::vector<std::string> description;  // header lines
    std::string desc0;
    std::string music;
    std::optional<std::string> gravity;
    double area = 256;
    int floor = 90;
    std::uint64_t seed = 1;
    Style style = Style::green;
    std::array<std::string, 8> materials;
    std::string detail;
    bool macro = true;
    // Sky
    std::string sky_list;
    std::optional<std::string> sky_sprites;
    std::array<double, 4> solid{};
    std::array<double, 4> fog{};
    double visible = 900, fog_distance = 400;
    std::array<double, 3> fog_volume1{0, 0, 0};
    // Sun: azimuth and elevation of the sun, in degrees.
    double sun_azimuth = 135, sun_elevation = 40;
    std::array<double, 4> sun_color{}, ambient{};
    // Objects
    int spawns_per_team = 8;
    int props = 0, power_ups = 0, boosts = 0, wisps = 0;
    std::vector<Palette> prop_palette;
    std::vector<std::pair<std::string, double>> power_up_defs;
    std::vector<std::string> boost_defs;
    std::vector<std::string> defs;  // entries of `defs`, written as they stand
    bool converted_style_locks = false;
};

// The six built-in missions, in the order they are written.
std::vector<Plan> plans();

}  // namespace kr::content::missions
