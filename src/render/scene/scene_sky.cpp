/*
 * Reads the sun, the sky faces, the sky sprites and the fog from mission objects, and builds the
 * box the sky is drawn on. Sun and fog start from defaults that usable fields replace one by one.
 * The face list runs from a field to a joined path, to the file's bytes, to its lines, and a
 * failure on the way ends in an empty list. The box builder and the horizon count depend on each
 * other: the lower wall halves come last, so that they can be cut off the end. Only the fog reader
 * writes into the scene; the others return their result.
 */
#include "render/scene/scene_sky.h"

#include <cmath>
#include <string>

#include "assets/field_list.h"
#include "assets/layout.h"
#include "game/angles.h"
#include "platform/file_read.h"
#include "platform/step_math.h"
#include "render/scene/scene_fields.h"
#include "ron/reader.h"

namespace kr::render::scene {

namespace {

// `v` must hold at least three numbers; callers check the size first.
Vec3f first_three(const std::vector<float>& v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

SunLight read_scene_sun(const assets::FieldRecord* sun_object) {
    Vec3f direction{0.0f, 0.70710677f, -0.70710677f};
    Vec3f color{0.7f, 0.7f, 0.7f};
    Vec3f ambient{0.3f, 0.3f, 0.3f};
    if (sun_object) {
        // The direction needs exactly three numbers, while the two colours below also accept more
        // and use the first three. A field that does not fit leaves its own default and does not
        // affect the others.
        if (const auto v = vector_field(*sun_object, "direction"); v.size() == 3) {
            direction = first_three(v);
        }
        if (const auto v = vector_field(*sun_object, "color"); v.size() >= 3) {
            color = first_three(v);
        }
        if (const auto v = vector_field(*sun_object, "ambient"); v.size() >= 3) {
            ambient = first_three(v);
        }
    }
    return make_sun_light(direction, color, ambient);
}

std::vector<std::filesystem::path> read_sky_face_list(const std::filesystem::path& list_path,
                                                      std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `<=` lets a last line without a newline through: for "a\nb" the starts are 0 and 2, then 4,
    // which is past the size of 3 and ends the loop. At start == size the substring is empty and
    // adds nothing. Reading stops at the fifth line with text, so whatever follows in the list is
    // ignored.
    while (start <= text.size() && lines.size() < 5) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = ron::trim_white_space(line);
        if (!line.empty()) {
            lines.emplace_back(line);
        }
        start = end + 1;
    }
    const std::filesystem::path folder = list_path.parent_path();
    if (lines.size() < 5 || folder.empty()) {
        return {};
    }
    std::vector<std::filesystem::path> faces;
    for (const std::string& line : lines) {
        // A refused name still takes its place, as a missing file would.
        faces.push_back(join_below(folder, line).value_or(folder / "?"));
    }
    return faces;
}

std::vector<std::filesystem::path> sky_face_paths(const assets::FieldRecord* sky_object,
                                                  const std::filesystem::path& root,
                                                  const std::filesystem::path& base,
                                                  LineSink* lines) {
    if (!sky_object) {
        return {};
    }
    const auto name = assets::find_field_value(*sky_object, "material_list");
    if (!name) {
        return {};
    }
    const auto joined = join_scene_path(root, base, *name);
    // A refused join becomes an error result, so it shares the warning below with an unreadable
    // file. This is also what makes `*joined` valid after the check: good bytes exist only when
    // there was a path.
    Result<std::string> bytes =
        joined ? platform::read_whole_file(*joined) : Result<std::string>(err("refused path"));
    if (!bytes.ok()) {
        if (lines) {
            // Without a joined path the raw field text is named instead.
            lines->write_line("warning: sky list not found: " +
                              (joined ? assets::path_to_text(*joined) : std::string(*name)));
        }
        return {};
    }
    // The converted text is a temporary that lives until the call returns. That is long enough, as
    // the lines are copied into strings.
    return read_sky_face_list(*joined, assets::latin1_to_string(*bytes));
}

std::vector<SkySpriteEntry> parse_sky_sprites(std::string_view text) {
    std::vector<SkySpriteEntry> sprites;
    std::size_t start = 0;
    // Counts accepted sprites, not entries, so a malformed entry does not use up one of the two
    // places.
    while (start <= text.size() && sprites.size() < 2) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::vector<std::string_view> words;
        assets::for_each_white_space_word(text.substr(start, end - start),
                                          [&](std::string_view w) { words.push_back(w); });
        // Moved on before the checks, because both `continue` statements would otherwise read the
        // same entry forever.
        start = end + 1;
        // An image name with a blank in it splits into two words, which makes five, and the entry
        // is skipped.
        if (words.size() != 4) {
            continue;
        }
        const auto az = assets::parse_float_word(words[1]);
        const auto el = assets::parse_float_word(words[2]);
        const auto size = assets::parse_float_word(words[3]);
        if (!az || !el || !size) {
            continue;
        }
        const float a = *az * game::kDegToRad;
        const float e = *el * game::kDegToRad;
        SkySpriteEntry sprite;
        sprite.image = std::string(words[0]);
        // Azimuth 0 looks along +y and grows towards +x, and elevation lifts towards +z: 90 and 0
        // give about (1, 0, 0), while elevation 90 gives about (0, 0, 1) for any azimuth.
        sprite.direction = {platform::sin(a) * platform::cos(e),
                            platform::cos(a) * platform::cos(e), platform::sin(e)};
        sprite.angular_size = *size * game::kDegToRad;
        sprites.push_back(std::move(sprite));
    }
    return sprites;
}

// Nine quads of six vertices make the 54: four upper wall halves and the top are the first 30,
// four lower halves the last 24. Keep this order, as sky_vertices_above_horizon trims only from
// the end.
std::vector<SkyVertex> build_sky_box() {
    std::vector<SkyVertex> out;
    out.reserve(kSkyBoxVertices);
    const auto quad = [&](const SkyVertex(&c)[4]) {
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            out.push_back(c[i]);
        }
    };
    // Top edge ends of the walls at +y, +x, -y and -x, in that order. The wall's index is also the
    // face number stored in its vertices; the top has number 4.
    static constexpr Vec3f kRing[4][2] = {
        {{-1, 1, 0}, {1, 1, 0}},
        {{1, 1, 0}, {1, -1, 0}},
        {{1, -1, 0}, {-1, -1, 0}},
        {{-1, -1, 0}, {-1, 1, 0}},
    };
    // Each wall in two halves split at the horizon, where its direction and
    // its v are both halfway: the halves lie in the wall's plane and carry
    // its own linear direction and v, so together they shade what the
    // whole wall did, and the halves below can be left out.
    const auto wall_half = [&](std::uint32_t k, float z_top, float z_bottom, float v_top,
                               float v_bottom) {
        const Vec3f& a = kRing[k][0];
        const Vec3f& b = kRing[k][1];
        const SkyVertex c[4] = {
            {{a[0], a[1], z_top}, {0.0f, v_top}, k},
            {{b[0], b[1], z_top}, {1.0f, v_top}, k},
            {{b[0], b[1], z_bottom}, {1.0f, v_bottom}, k},
            {{a[0], a[1], z_bottom}, {0.0f, v_bottom}, k},
        };
        quad(c);
    };
    for (std::uint32_t k = 0; k < 4; ++k) {
        wall_half(k, 1.0f, 0.0f, 0.0f, 0.5f);
    }
    // The edge with v = 0 lies at y = 1 and meets the upper edge of wall 0, with u running the
    // same way on both.
    const SkyVertex top[4] = {
        {{-1, -1, 1}, {0, 1}, 4},
        {{1, -1, 1}, {1, 1}, 4},
        {{1, 1, 1}, {1, 0}, 4},
        {{-1, 1, 1}, {0, 0}, 4},
    };
    quad(top);
    for (std::uint32_t k = 0; k < 4; ++k) {
        wall_half(k, 0.0f, -1.0f, 0.5f, 1.0f);
    }
    return out;
}

std::size_t sky_vertices_above_horizon(std::span<const SkyVertex> vertices) {
    // Rounded down to whole triangles, so the loop can step back by three without running below
    // zero.
    std::size_t first_below = vertices.size() - vertices.size() % 3;
    // A triangle goes only when all three corners are at or below 0, and the first one that
    // reaches above ends the search. For the box, 54 drops by eight triangles to 30, where the
    // top's corners at z = 1 stop it.
    while (first_below >= 3 && vertices[first_below - 1].dir[2] <= 0.0f &&
           vertices[first_below - 2].dir[2] <= 0.0f && vertices[first_below - 3].dir[2] <= 0.0f) {
        first_below -= 3;
    }
    return vertices.size() % 3 == 0 ? first_below : vertices.size();
}

void read_scene_fog(const assets::FieldRecord* sky_object, RenderScene& scene) {
    // Set before the object is looked at, so a scene without a sky still gets complete fog values
    // and no volumes from an earlier read.
    scene.fog_color = {0.7f, 0.7f, 0.7f, 0.7f};
    scene.visible_distance = 500.0f;
    scene.fog_distance = 100.0f;
    scene.fog_volumes.clear();
    if (!sky_object) {
        return;
    }
    const auto color = vector_field(*sky_object, "fog_color");
    if (color.size() >= 4) {
        scene.fog_color = {color[0], color[1], color[2], color[3]};
    } else if (color.size() == 3) {
        // Three numbers mean full alpha, whereas a missing colour keeps the default with 0.7.
        scene.fog_color = {color[0], color[1], color[2], 1.0f};
    }
    scene.visible_distance = number_field(*sky_object, "visible_distance", 500.0f);
    scene.fog_distance = number_field(*sky_object, "fog_distance", 100.0f);
    for (const char* key : {"fog_volume1", "fog_volume2", "fog_volume3"}) {
        const auto v = vector_field(*sky_object, key);
        // Keeps a volume only when its first number is above 1 and its third above its second:
        // "200 0 50" is taken, "0 0 0" and "200 50 50" are not. The list closes up over skipped
        // ones, so an index in it does not tell which key it came from.
        if (v.size() == 3 && v[0] > 1.0f && v[2] > v[1]) {
            scene.fog_volumes.push_back({v[0], v[1], v[2]});
        }
    }
}

}  // namespace kr::render::scene
