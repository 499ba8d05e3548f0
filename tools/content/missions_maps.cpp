// Draws a top-down picture of each built-in mission, for a person checking a
// map: the ground shaded by height and slope, north up, the play area
// outlined, green and blue spawn points, power-ups (yellow), pads (magenta)
// and props (black).
//
//   missions_maps <builtin folder> <output folder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/data/mission.h"
#include "assets/terrain.h"
#include "content_files.h"
#include "platform/file_read.h"

namespace {

namespace fs = std::filesystem;
using namespace kr::assets;

constexpr int kScale = 4;  // pixels a terrain square

// A failed read becomes an exception that names the path; `main` prints it and ends the run.
std::string slurp(const fs::path& path) {
    auto bytes = kr::platform::read_whole_file(path);
    if (!bytes.ok()) {
        throw std::runtime_error(path.string() + ": " + bytes.error());
    }
    return std::move(*bytes);
}

// The position is in world units, the radius in pixels of the picture.
struct Mark {
    double x, y;
    std::array<std::uint8_t, 3> colour;
    int radius;
};

// What `draw` needs from the mission. The defaults stand when the mission lacks the object:
// without an area the outline shrinks to a single pixel at the world's centre.
struct Gathered {
    std::vector<Mark> marks;
    std::array<double, 4> area{};  // x, y, width, height
    double square = 8;
};

// Text that doesn't start with a number makes `stod` throw, which ends the run like any other
// error.
double number(const NumberText& n) {
    return std::stod(n.text());
}

// Walks the object tree depth first. `group` is the name of the nearest enclosing group only, and
// a spawn point takes its team colour from it, so spawns have to sit directly in a group with
// "Blue" in its name to be drawn blue.
void gather(const std::vector<MissionObject>& objects, const std::string& group, Gathered& out) {
    for (const MissionObject& object : objects) {
        std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                // The branches are chosen at compile time because the object types don't share the
                // same fields. A type that no branch names is passed over.
                if constexpr (std::is_same_v<T, Group>) {
                    gather(o.children, o.name, out);
                } else if constexpr (std::is_same_v<T, MissionArea>) {
                    if (o.area) {
                        for (std::size_t i = 0; i < 4; ++i) {
                            out.area[i] = number((*o.area)[i]);
                        }
                    }
                } else if constexpr (std::is_same_v<T, Terrain>) {
                    if (o.square_size) {
                        out.square = number(*o.square_size);
                    }
                } else if constexpr (std::is_same_v<T, SpawnPoint> || std::is_same_v<T, Prop> ||
                                     std::is_same_v<T, PowerUp> || std::is_same_v<T, Boost>) {
                    if (!o.position) {
                        // This leaves the visitor, not `gather`, so the objects after it are still
                        // read.
                        return;
                    }
                    // Black with radius 1 is the look of a prop; the other kinds overwrite it
                    // below.
                    Mark m{number((*o.position)[0]), number((*o.position)[1]), {0, 0, 0}, 1};
                    if constexpr (std::is_same_v<T, SpawnPoint>) {
                        m.colour = group.find("Blue") != std::string::npos
                                       ? std::array<std::uint8_t, 3>{40, 90, 255}
                                       : std::array<std::uint8_t, 3>{30, 220, 40};
                        m.radius = 4;
                    } else if constexpr (std::is_same_v<T, PowerUp>) {
                        m.colour = {255, 230, 0};
                        m.radius = 3;
                    } else if constexpr (std::is_same_v<T, Boost>) {
                        m.colour = {240, 0, 220};
                        m.radius = 3;
                    }
                    out.marks.push_back(m);
                }
            },
            static_cast<const MissionObject::Variant&>(object));
    }
}

void draw(const fs::path& ter, const fs::path& ron, const fs::path& png) {
    const std::string bytes = slurp(ter);
    auto terrain = read_terrain_file(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!terrain.ok()) {
        throw std::runtime_error(ter.string() + ": " + terrain.error());
    }
    auto mission = parse_mission(slurp(ron));
    if (!mission.ok()) {
        throw std::runtime_error(ron.string() + ": " + mission.error());
    }
    Gathered g;
    gather(mission->objects, "", g);

    // A shift of 8 gives 256 squares a side and a picture 1024 pixels wide.
    const int side = 1 << terrain->block_shift;
    const int size = side * kScale;
    // The block is centred on the world's origin: 256 squares of 8 start at -1024.
    const double origin = -0.5 * side * g.square;
    double lo = 1e9, hi = -1e9;
    for (std::uint16_t h : terrain->heights) {
        // Heights are stored in steps of 1/32, so a stored 3200 is 100.
        lo = std::min(lo, h / 32.0);
        hi = std::max(hi, h / 32.0);
    }
    std::vector<std::uint8_t> pixels(std::size_t(size) * size * 3);
    // Drops pixels outside the picture, so marks and outlines may run over its edge without a
    // check by the caller.
    auto put = [&](int px, int py, std::array<std::uint8_t, 3> c) {
        if (px >= 0 && py >= 0 && px < size && py < size) {
            std::copy(c.begin(), c.end(), &pixels[(std::size_t(py) * size + px) * 3]);
        }
    };
    // Row 0 of the picture is the north edge.
    auto to_pixel = [&](double wx, double wy) {
        // With 256 squares of 8, the world's centre lands on column 512 and row 511.
        return std::pair{int(std::lround((wx - origin) / g.square * kScale)),
                         size - 1 - int(std::lround((wy - origin) / g.square * kScale))};
    };
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Each terrain square fills a block of 4 by 4 pixels with one colour. The row is
            // flipped here as in `to_pixel`, or the marks would not match the ground.
            const int cx = px / kScale;
            const int cy = (size - 1 - py) / kScale;
            const double h = terrain_height_at_cell(*terrain, cx, cy);
            const double dx = terrain_height_at_cell(*terrain, cx + 1, cy) -
                              terrain_height_at_cell(*terrain, cx - 1, cy);
            const double dy = terrain_height_at_cell(*terrain, cx, cy + 1) -
                              terrain_height_at_cell(*terrain, cx, cy - 1);
            // On a level block `hi` equals `lo`; the fixed 0.5 avoids a division by zero and gives
            // an even tone of 145.
            const double t = hi > lo ? (h - lo) / (hi - lo) : 0.5;
            // Lit from the north-west.
            const double shade = std::clamp(1.0 + 0.06 * (-dx + dy), 0.55, 1.35);
            const double base = 60 + 170 * t;
            const auto c = [&](double k) {
                // Clamped before the cast, as 230 * 1.35 is about 310 and does not fit in a byte.
                return std::uint8_t(std::clamp(base * k * shade, 0.0, 255.0));
            };
            put(px, py, {c(0.95), c(1.0), c(0.9)});
        }
    }
    // The play area's outline.
    const auto [ax0, ay0] = to_pixel(g.area[0], g.area[1]);
    const auto [ax1, ay1] = to_pixel(g.area[0] + g.area[2], g.area[1] + g.area[3]);
    for (int x = std::min(ax0, ax1); x <= std::max(ax0, ax1); ++x) {
        put(x, ay0, {255, 60, 60});
        put(x, ay1, {255, 60, 60});
    }
    for (int y = std::min(ay0, ay1); y <= std::max(ay0, ay1); ++y) {
        put(ax0, y, {255, 60, 60});
        put(ax1, y, {255, 60, 60});
    }
    // Drawn last, so that marks cover the ground and the outline; where two overlap, the later
    // object in the mission wins.
    for (const Mark& m : g.marks) {
        const auto [px, py] = to_pixel(m.x, m.y);
        for (int y = -m.radius; y <= m.radius; ++y) {
            for (int x = -m.radius; x <= m.radius; ++x) {
                // Keeps the disc out of the square: radius 1 gives a cross of 5 pixels, radius 4
                // gives 49.
                if (x * x + y * y <= m.radius * m.radius) {
                    put(px + x, py + y, m.colour);
                }
            }
        }
    }
    kr::content::write_png(png, size, size, 3, pixels);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: missions_maps <builtin folder> <output folder>\n");
        return 2;
    }
    // The first mission that fails stops the run with status 1, and pictures already written stay.
    // Wrong arguments give 2.
    try {
        const fs::path missions = fs::path(argv[1]) / "missions";
        const fs::path out = argv[2];
        // These ids have to match those in `plans()`, since they name the files to read. A new
        // mission must be added here by hand.
        for (const char* id : {"kr1_5", "kr2_5", "kr3_5", "kr4_1", "kr4_2", "poweruptest"}) {
            draw(missions / (std::string(id) + ".ter"), missions / (std::string(id) + ".ron"),
                 out / (std::string(id) + "_map.png"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "missions_maps: %s\n", e.what());
        return 1;
    }
    return 0;
}
