// The materials of a shape: texture layers, animated frame lists and the
// slots the vertices take their timeline and flags from.
#include <charconv>
#include <string>

#include "assets/dts_sequence.h"
#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "render/shape_mesh_set.h"

namespace kr::render {

namespace {

constexpr std::uint32_t kGlassNameFlag = kVertexGlass;

// Either sign is enough: a name that marks a frame list, or the material flag.
bool is_animated(const assets::ShapeMaterial& m) {
    return assets::is_ifl_material(m.name) || (m.flags & kMaterialAnimated) != 0;
}

// Splits at runs of white space, so "  a.bmp  3 " gives "a.bmp" and "3". The results are views
// into the line and must not outlive its text.
std::vector<std::string_view> tokens_of(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_ascii_space(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !is_ascii_space(line[i])) {
            ++i;
        }
        // Trailing spaces leave an empty run at the end of the line, which must not become a
        // token.
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
    return out;
}

// A missing, malformed or zero count shows the frame once.
std::uint32_t tick_count(std::string_view text) {
    // from_chars does not accept a leading plus, so "+3" needs it removed to read as 3.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole token has to be a number: "3x" stops early, "-2" does not parse as unsigned and
    // 5000000000 overflows, so each of them counts as 1. The result is thus at least 1.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || v == 0) {
        return 1;
    }
    return v;
}

// Lower-casing the name and folding "." and ".." lets different spellings share a layer:
// "Wall.BMP" and "./wall.bmp" in one directory give the same key. The directory's own case is
// kept.
std::string texture_key(const std::filesystem::path& dir, std::string_view name) {
    return (dir / assets::text_to_path(to_ascii_lower(name))).lexically_normal().generic_string();
}

}  // namespace

// The order of the tests decides mixed flags: additive wins over translucent, and the blend
// variant counts only for a translucent material.
SurfaceKind surface_kind_of(std::uint32_t flags) {
    if ((flags & kMaterialAdditive) != 0) {
        return SurfaceKind::Additive;
    }
    if ((flags & (kMaterialTranslucent | kMaterialTranslucentToo)) != 0) {
        return (flags & kMaterialBlendVariant) != 0 ? SurfaceKind::BlendedVariant
                                                    : SurfaceKind::Blended;
    }
    return SurfaceKind::Opaque;
}

// Layer 0 is the default texture and timeline entry 0 points at it. Later code relies on this by
// using 0 for any texture it can't find. Textures and texture_paths run in parallel, so the
// default gets an empty path.
ShapeSetBuild start_shape_set(ShapeLoadHost& host, std::size_t placement_count) {
    ShapeSetBuild b;
    b.set.textures.push_back(host.default_texture());
    b.set.texture_paths.push_back(std::nullopt);
    b.set.timeline.push_back(0);
    b.set.placements.resize(placement_count);
    return b;
}

// There are three outcomes: an error for a list that lasts too long, an empty optional for text
// without frames, and otherwise a list with at least one frame.
Result<std::optional<std::vector<IflFrame>>> parse_ifl_frames(std::string_view bytes) {
    const std::string text = assets::latin1_to_string(bytes);
    std::vector<IflFrame> frames;
    // The sum is 64 bits wide because a single count can be as large as 4294967295, and a 32-bit
    // sum could wrap past the limit check.
    std::uint64_t ticks = 0;
    std::size_t line_number = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\n');
        std::string_view line = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        // Counted before blank lines are skipped, so that the number in the error matches the
        // file.
        ++line_number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto tokens = tokens_of(line);
        if (tokens.empty()) {
            continue;
        }
        frames.push_back({std::string(tokens[0]), tokens.size() > 1 ? tick_count(tokens[1]) : 1});
        // Every tick is a timeline entry: the sum is checked before any is
        // made.
        ticks += frames.back().ticks;
        if (ticks > kMaxIflTicks) {
            return err("line " + std::to_string(line_number) + ": the frames last more than " +
                       std::to_string(kMaxIflTicks) + " ticks");
        }
    }
    if (frames.empty()) {
        return std::optional<std::vector<IflFrame>>{};
    }
    return std::optional{std::move(frames)};
}

// Tries the name as given, then with ".ifl" added, so "flame" also finds "flame.ifl". A file that
// is missing or can't be read gives an empty optional, like one without frames; only a list
// refused by parse_ifl_frames is an error, with the path put in front.
Result<std::optional<std::vector<IflFrame>>> read_ifl_frames(const std::filesystem::path& dir,
                                                             std::string_view file_name) {
    auto file = assets::resolve_asset_path(dir / assets::text_to_path(file_name));
    if (!file) {
        file =
            assets::resolve_asset_path(dir / assets::text_to_path(std::string(file_name) + ".ifl"));
    }
    if (!file) {
        return std::optional<std::vector<IflFrame>>{};
    }
    auto bytes = platform::read_whole_file(*file);
    if (!bytes.ok()) {
        return std::optional<std::vector<IflFrame>>{};
    }
    auto frames = parse_ifl_frames(*bytes);
    if (!frames) {
        return err(assets::path_to_text(*file) + ": " + frames.error());
    }
    return frames;
}

// Asks the host only and adds no layer to a build, unlike shape_texture_layer.
std::optional<SharedPixels> find_registered_texture(ShapeLoadHost& host,
                                                    const std::filesystem::path& dir,
                                                    std::string_view name) {
    const auto file = host.texture_file(dir, name);
    if (!file) {
        return std::nullopt;
    }
    return host.decoded_texture(*file);
}

// Gives the layer of a texture, adding it on first use. Only successes are remembered, so a name
// that fails is looked up again on the next call. The build must come from start_shape_set, which
// takes layer 0.
std::optional<std::uint32_t> shape_texture_layer(ShapeSetBuild& build, ShapeLoadHost& host,
                                                 const std::filesystem::path& dir,
                                                 std::string_view name) {
    const std::string key = texture_key(dir, name);
    if (auto it = build.layer_by_key.find(key); it != build.layer_by_key.end()) {
        return it->second;
    }
    const auto file = host.texture_file(dir, name);
    if (!file) {
        return std::nullopt;
    }
    auto handle = host.decoded_texture(*file);
    if (!handle) {
        return std::nullopt;
    }
    // The size before the push is the index of the new layer. The path is pushed along with it to
    // keep both lists the same length.
    const auto layer = static_cast<std::uint32_t>(build.set.textures.size());
    build.set.textures.push_back(std::move(*handle));
    build.set.texture_paths.push_back(*file);
    build.layer_by_key.emplace(key, layer);
    return layer;
}

// Appends the material's frames to the shared timeline and returns the range they fill. If the
// timeline holds one entry and the frames are layer 1 for 2 ticks and layer 2 for 1, it becomes 0,
// 1, 1, 2, with start 1 and length 3.
ShapeMaterialSlot resolve_shape_texture(ShapeSetBuild& build, ShapeLoadHost& host,
                                        const std::filesystem::path& dir,
                                        const std::filesystem::path& shape_path,
                                        std::uint32_t index,
                                        const assets::ShapeMaterial& material) {
    auto& timeline = build.set.timeline;
    const auto start = static_cast<std::uint32_t>(timeline.size());
    const bool animated = is_animated(material);
    const std::string file_name = assets::material_file_name(material.name);
    bool framed = false;
    if (animated) {
        const auto frames = read_ifl_frames(dir, file_name);
        if (!frames) {
            // A refused list leaves framed false, so the material goes on to be treated as a
            // single texture.
            host.warn("warning: " + frames.error() + "\n");
        } else if (*frames) {
            framed = true;
            for (const IflFrame& f : **frames) {
                // A missing frame shows the default texture; the list itself
                // was found, so this is not worth a line.
                const std::uint32_t layer =
                    shape_texture_layer(build, host, dir, f.name).value_or(0);
                // One entry per tick means a frame is found by plain indexing, with no search
                // through durations.
                timeline.insert(timeline.end(), f.ticks, layer);
            }
        }
    }
    // This adds exactly one entry even when the texture is missing, so a slot's length is at least
    // 1 on both paths.
    if (!framed) {
        auto layer = shape_texture_layer(build, host, dir, file_name);
        if (!layer) {
            host.warn("warning: " + assets::path_to_text(shape_path) + ": texture " +
                      material.name + " not found\n");
        }
        timeline.push_back(layer.value_or(0));
    }
    // Only materials 0 to 15 can have a slot of their own; an animated material at 16 gets
    // kNoIflSlot. The flag or name decides this, not whether a list was found.
    const std::uint32_t ifl_slot = animated && index < 16 ? index : kNoIflSlot;
    ShapeMaterialSlot slot;
    slot.timeline_start = start;
    slot.timeline_length = static_cast<std::uint32_t>(timeline.size()) - start;
    // The slot number is stored from bit 8 up: material 3 contributes 0x300, and the flags are
    // combined with it.
    slot.flags = (ifl_slot << 8) |
                 ((material.flags & kMaterialSelfIlluminated) != 0 ? kVertexSelfIlluminated : 0) |
                 (equals_ignore_ascii_case(material.name, "brainglass") ? kGlassNameFlag : 0);
    slot.kind = surface_kind_of(material.flags);
    return slot;
}

// Makes the same choices as resolve_shape_texture but only collects paths, without decoding or
// warning. Keep the two in step. Textures without a file are left out, and one used twice is
// listed twice.
std::vector<std::filesystem::path> collect_shape_texture_paths(
    ShapeLoadHost& host, const std::filesystem::path& shape_path, const assets::Shape& shape) {
    std::vector<std::filesystem::path> out;
    if (!shape_path.has_parent_path()) {
        return out;
    }
    const std::filesystem::path dir = shape_path.parent_path();
    const auto add = [&](std::string_view name) {
        if (auto file = host.texture_file(dir, name)) {
            out.push_back(std::move(*file));
        }
    };
    for (const auto& m : shape.materials) {
        const std::string file_name = assets::material_file_name(m.name);
        std::optional<std::vector<IflFrame>> frames;
        if (is_animated(m)) {
            // A refused list is reported when the shape is built.
            auto read = read_ifl_frames(dir, file_name);
            // After an error frames stays empty, so the plain file name is added, the same
            // fallback as when the shape is built.
            if (read) {
                frames = std::move(*read);
            }
        }
        if (frames) {
            for (const IflFrame& f : *frames) {
                add(f.name);
            }
        } else {
            add(file_name);
        }
    }
    return out;
}

}  // namespace kr::render
