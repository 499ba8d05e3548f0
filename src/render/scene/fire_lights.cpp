/*
 * Gathers the point lights of explosions, animated objects, projectiles and fires for each frame,
 * and builds the flame sprites of the wisps. rebuild_effect_emitters fills the fire sources from a
 * scene. update_effects then advances the shared clock, ages the flashes, turns each source into a
 * weighted candidate and keeps the strongest. build_flame_sprites reads the same clock and
 * sources, so it belongs after update_effects if flames and light are to match within a frame.
 * Colours averaged from pictures are cached in LightEffects, which spares reading the files again.
 */
#include "render/scene/fire_lights.h"

#include <algorithm>
#include <cmath>

#include "assets/image_resample.h"
#include "assets/layout.h"
#include "assets/picture_file.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/step_math.h"
#include "render/effect_shape_cache.h"

namespace kr::render::scene {

namespace {

constexpr float kTwoPi = 6.2831855f;
// The golden angle in radians, about 137.5 degrees. Its multiples spread around the circle without
// falling together, so neighbouring wisps and flames get well separated phases.
constexpr float kGoldenAngle = 2.399963f;
constexpr RgbColour kFlashColour{1.0f, 0.55f, 0.2f};
// Light-colour pictures are averaged down to fit this many pixels a side.
constexpr std::uint32_t kThumbnailEdge = 32;
constexpr std::size_t kFlamesPerWisp = 8;

// The sign is kept: 1.25 gives 0.25 and -1.25 gives -0.25. Lantern phases can therefore be
// negative, which does no harm as they only go into sines.
float frac(float v) {
    return v - std::trunc(v);
}

float max3(float a, float b, float c) {
    return std::max(a, std::max(b, c));
}

// The shared flicker of a wisp's flames and light, 0.6..1.0.
float wisp_flicker(float t, float phase) {
    return (platform::sin(1.3f * t + phase) * 0.5f + 0.5f) * 0.4f + 0.6f;
}

// The folder and the file name decide together, ignoring ASCII case: "Halloween/Lantern_big.dts"
// counts, while the same file in another folder does not.
bool is_lantern(const std::filesystem::path& shape) {
    return to_ascii_lower(shape.parent_path().filename().string()) == "halloween" &&
           starts_with_ignore_ascii_case(shape.stem().string(), "lantern");
}

std::optional<FireSource> lantern_source(const StaticCaster& placement) {
    const std::shared_ptr<const assets::Shape> shape = effect_shape(placement.shape);
    if (!shape) {
        return std::nullopt;
    }
    const assets::Box3& box = shape->bounds;
    // The light sits in the middle of the bounds across x and y, and slightly below the middle in
    // height.
    const float local[3] = {box.min.x + 0.5f * (box.max.x - box.min.x),
                            box.min.y + 0.5f * (box.max.y - box.min.y),
                            box.min.z + 0.45f * (box.max.z - box.min.z)};
    const Mat4f& m = placement.transform;
    float position[3];
    for (std::size_t k = 0; k < 3; ++k) {
        // The matrix is stored by columns: three axes from 0, 4 and 8, then the position from 12.
        // The result is the light's place in the world.
        position[k] = m[k] * local[0] + m[4 + k] * local[1] + m[8 + k] * local[2] + m[12 + k];
    }
    // The length of the first axis stands for the whole scale. The clamp keeps the radius below
    // between 3.5 and 24.5 however the shape is placed.
    const float scale = std::clamp(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 0.5f, 3.5f);
    FireSource source;
    source.kind = kLanternFire;
    source.x = position[0];
    source.y = position[1];
    source.z = position[2];
    source.radius = 7.0f * scale;
    // The phase is scattered from the position, so lanterns in different places flicker out of
    // step while the same placement gets the same phase on every rebuild.
    source.phase =
        kTwoPi * frac(platform::sin(12.9898f * position[0] + 78.233f * position[1]) * 43758.547f);
    return source;
}

// The picture of `file` as 8-bit RGBA shrunk to fit within 32 x 32, keeping
// its aspect ratio, through the shared resampler's area-weighted triangle
// filter; none when the file does not read or decode.
std::optional<assets::RgbaImage> read_thumbnail(const std::filesystem::path& file) {
    Result<std::string> bytes = platform::read_whole_file(file);
    if (!bytes.ok()) {
        return std::nullopt;
    }
    const std::string& text = *bytes;
    Result<assets::Picture> decoded =
        assets::decode_picture({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!decoded.ok() || decoded->width == 0 || decoded->height == 0) {
        return std::nullopt;
    }
    // The widths are 64-bit so that the multiplications by the edge length below cannot overflow
    // for large pictures.
    const std::uint64_t w = decoded->width;
    const std::uint64_t h = decoded->height;
    std::uint64_t tw = w;
    std::uint64_t th = h;
    if (w > kThumbnailEdge || h > kThumbnailEdge) {
        if (w >= h) {
            tw = kThumbnailEdge;
            // The shorter side is rounded to the nearest pixel: 1000 x 300 gives (300 * 32 + 500)
            // / 1000 = 10. A very flat picture such as 2048 x 16 would round to 0, which the lower
            // bound raises to 1. Pictures that already fit are not enlarged.
            th = std::clamp<std::uint64_t>((h * kThumbnailEdge + w / 2) / w, 1, kThumbnailEdge);
        } else {
            th = kThumbnailEdge;
            tw = std::clamp<std::uint64_t>((w * kThumbnailEdge + h / 2) / h, 1, kThumbnailEdge);
        }
    }
    return assets::resample_to_rgba8(*decoded, static_cast<std::uint32_t>(tw),
                                     static_cast<std::uint32_t>(th),
                                     assets::ResampleFilter::triangle);
}

float channel(std::uint8_t v) {
    return static_cast<float>(v) / 255.0f;
}

// The colour an explosion's picture lights with: its bright pixels weighed
// by brightness squared and alpha, the strongest channel scaled to 1.
RgbColour explosion_colour(LightEffects& effects, const std::filesystem::path& texture) {
    // The lookup uses the path as given, before any image file is resolved, so a hit costs no file
    // access.
    if (const auto hit = effects.explosion_colours.find(texture);
        hit != effects.explosion_colours.end()) {
        return hit->second;
    }
    RgbColour colour = kFlashColour;
    std::error_code error;
    std::optional<std::filesystem::path> file;
    // The error_code overload makes a failed file query count as "not a file" instead of throwing.
    // Names without an extension, such as those start_flash builds, go to resolve_image_path.
    if (texture.has_extension() && std::filesystem::is_regular_file(texture, error)) {
        file = texture;
    } else {
        file = assets::resolve_image_path(texture);
    }
    if (file) {
        if (const std::optional<assets::RgbaImage> thumb = read_thumbnail(*file)) {
            float sum[3] = {0, 0, 0};
            for (std::size_t i = 0; i + 3 < thumb->pixels.size(); i += 4) {
                const float r = channel(thumb->pixels[i]);
                const float g = channel(thumb->pixels[i + 1]);
                const float b = channel(thumb->pixels[i + 2]);
                const float bright = max3(r, g, b);
                // Squaring favours bright pixels: at full alpha, one with brightness 0.5 weighs a
                // quarter of one with brightness 1.
                const float w = bright * bright * channel(thumb->pixels[i + 3]);
                sum[0] += w * r;
                sum[1] += w * g;
                sum[2] += w * b;
            }
            // Dividing by the strongest sum makes the total weight irrelevant: sums of 4, 2 and 1
            // give 1, 0.5 and 0.25. A black or fully transparent picture has no usable sum and
            // keeps the flash colour, which also avoids a division by zero.
            const float m = max3(sum[0], sum[1], sum[2]);
            if (m > 0.0001f) {
                colour = {sum[0] / m, sum[1] / m, sum[2] / m};
            }
        }
    }
    // The fallback is stored as well, so a picture that cannot be read is not tried again for each
    // explosion.
    effects.explosion_colours.emplace(texture, colour);
    return colour;
}

// The alpha-weighted mean colour of one animation frame's picture; black
// when it does not read.
RgbColour frame_colour(const std::filesystem::path& file) {
    const std::optional<assets::RgbaImage> thumb = read_thumbnail(file);
    if (!thumb) {
        return {0, 0, 0};
    }
    float sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i + 3 < thumb->pixels.size(); i += 4) {
        const float a = channel(thumb->pixels[i + 3]);
        for (std::size_t c = 0; c < 3; ++c) {
            sum[c] += a * channel(thumb->pixels[i + c]);
        }
    }
    // The division is by the number of pixels, not by the summed alpha, so transparency dims the
    // result: opaque red over half the picture gives a red of 0.5. The lower bound of 1 covers an
    // image with no pixels.
    const float count =
        static_cast<float>(std::max<std::size_t>(thumb->pixels.size() / 4, std::size_t{1}));
    return {sum[0] / count, sum[1] / count, sum[2] / count};
}

const std::vector<RgbColour>& material_frame_colours(LightEffects& effects,
                                                     const std::string& shape_path,
                                                     const std::string& material) {
    // The material name is lowered so that spellings differing in case share one entry; the shape
    // path is used as it stands.
    std::pair<std::string, std::string> key{shape_path, to_ascii_lower(material)};
    if (const auto hit = effects.frame_colours.find(key); hit != effects.frame_colours.end()) {
        return hit->second;
    }
    std::vector<RgbColour> colours;
    if (const auto frames = ifl_frame_textures(shape_path, material)) {
        // A picture listed several times is read once.
        std::map<std::filesystem::path, RgbColour> read;
        colours.reserve(frames->size());
        for (const IflFrameTexture& frame : *frames) {
            if (!frame.image) {
                // A frame without a picture still takes its place as black, so positions in this
                // list stay equal to frame numbers.
                colours.push_back({0, 0, 0});
                continue;
            }
            auto found = read.find(*frame.image);
            if (found == read.end()) {
                found = read.emplace(*frame.image, frame_colour(*frame.image)).first;
            }
            colours.push_back(found->second);
        }
    }
    // An empty list is cached too when the material has no frames. The returned reference points
    // into the cache, and frame_light_colour finishes with it before asking for the next material.
    return effects.frame_colours.emplace(std::move(key), std::move(colours)).first->second;
}

// The summed colour of the frames the instance's animated materials show,
// 30 frames a second.
RgbColour frame_light_colour(LightEffects& effects, const DynamicInstance& instance,
                             const InstanceLighting& lighting) {
    RgbColour sum{0, 0, 0};
    for (const IflState& material : lighting.material_times) {
        const std::vector<RgbColour>& frames =
            material_frame_colours(effects, instance.shape, material.material);
        if (frames.empty()) {
            continue;
        }
        // A clock that is no finite number shows the first frame.
        const float shown = std::floor(std::max(material.time, 0.0f) * 30.0f);
        // The remainder is taken before the conversion, since a very large clock might not fit the
        // integer type. At 1.25 seconds with 10 frames, floor(37.5) is 37 and the index is 7.
        const std::size_t index =
            std::isfinite(shown)
                ? static_cast<std::size_t>(
                      std::fmod(static_cast<double>(shown), static_cast<double>(frames.size())))
                : 0;
        for (std::size_t c = 0; c < 3; ++c) {
            sum[c] += frames[index][c];
        }
    }
    return sum;
}

// The first entry with the name wins. The pointer leads into the caller's table and is used only
// while that flash is being set up.
const ExplosionParams* find_explosion(std::span<const ExplosionParams> table,
                                      const std::string& name) {
    for (const ExplosionParams& entry : table) {
        if (equals_ignore_ascii_case(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

LightFlash start_flash(LightEffects& effects, const ExplosionStart& start,
                       std::span<const ExplosionParams> table) {
    // These values stay in force for an explosion that is not in the table; a known one has its
    // colour, lifetime and size adjusted below.
    LightFlash flash{start.x,         start.y, start.z + 1.0f, kFlashColour[0], kFlashColour[1],
                     kFlashColour[2], 7.0f,    0.4f,           0.45f,           0.0f};
    const ExplosionParams* entry = find_explosion(table, start.name);
    if (entry == nullptr) {
        return flash;
    }
    // An end size that is NaN counts as not given, which leaves the start size alone to decide.
    const float g = std::isnan(entry->end_size) ? entry->start_size
                                                : std::max(entry->start_size, entry->end_size);
    const float duration = entry->duration_ms / 1000.0f;
    float h = g;
    std::optional<std::filesystem::path> picture;
    if (entry->kind == ExplosionKind::Shape && entry->resource_path) {
        const std::shared_ptr<const assets::Shape> shape = effect_shape(*entry->resource_path);
        const float o = shape ? 2.0f * shape->radius : 0.0f;
        // `o` is the shape's diameter, and the scaled diameter counts only above 30. Radius 10 at
        // scale 2 gives 40, a large flash; radius 5 at scale 2 gives 20, so `h` stays at the bare
        // scale of 2 and the flash is a small one.
        h = o * g > 30.0f ? o * g : g;
        std::filesystem::path name = entry->resource_path->stem();
        if (!name.empty()) {
            // The name stays a path: a narrow string would pass it through
            // the Windows code page.
            name += "01";
            // For "fx/boom.dts" this names "fx/boom01" with no extension; explosion_colour finds
            // the image file that belongs to it.
            picture = entry->resource_path->parent_path() / name;
        }
    } else if (entry->kind == ExplosionKind::Texture && entry->resource_path) {
        picture = *entry->resource_path;
    }
    if (picture) {
        const RgbColour c = explosion_colour(effects, *picture);
        // The fixed share of the flash colour keeps some warmth in the light whatever the
        // picture's hue.
        flash.r = 0.6f * c[0] + 0.4f * kFlashColour[0];
        flash.g = 0.6f * c[1] + 0.4f * kFlashColour[1];
        flash.b = 0.6f * c[2] + 0.4f * kFlashColour[2];
    }
    // A duration of 0.1 seconds gives 0.45 and one of 1 second gives 1.15. The lower bound also
    // keeps the division by the lifetime in update_effects away from zero.
    flash.lifetime = std::max(duration, 0.3f) + 0.15f;
    // With `h` at 40 the radius is 24, while anything from 5 up to 20 is raised to 12. In the
    // small case `h` equals `g`, so the radius runs from 4.9 to 9.1.
    if (h > 5.0f) {
        flash.z = start.z + 3.0f;
        flash.radius = std::clamp(0.6f * h, 12.0f, 25.0f);
        flash.intensity = 1.4f;
    } else {
        flash.radius = 7.0f * std::clamp(g, 0.7f, 1.3f);
    }
    return flash;
}

// A point c2 * along + c3 of the instance's transform.
std::array<float, 3> along_up(const Mat4& m, float along) {
    // The axis is not normalised, so an enlarged instance also lifts its light higher.
    return {m[8] * along + m[12], m[9] * along + m[13], m[10] * along + m[14]};
}

void add_instance_light(LightEffects& effects, const DynamicInstance& instance,
                        const InstanceLighting& lighting, std::vector<LightCandidate>& out) {
    // The leading 0 is the weight, which update_effects works out once all candidates are known.
    const auto add = [&out](const std::array<float, 3>& at, float radius, const RgbColour& c) {
        out.push_back({0.0f, at[0], at[1], at[2], radius, c[0], c[1], c[2]});
    };
    switch (lighting.light_kind) {
        case 1: {
            const bool electro = std::any_of(
                instance.shown.begin(), instance.shown.end(),
                [](const std::string& name) { return equals_ignore_ascii_case(name, "electro"); });
            // This kind gives light only while its "electro" object is among the shown ones, so
            // the light follows the visibility in the pose.
            if (!electro) {
                return;
            }
            const RgbColour c = frame_light_colour(effects, instance, lighting);
            // Only the brightness of the frames is used here; the bluish tint is fixed. A
            // brightness of 0.4 gives 0.75, 0.85 and 1.0.
            const float m = std::max(max3(c[0], c[1], c[2]), 0.0f);
            const std::shared_ptr<const assets::Shape> shape =
                effect_shape(assets::text_to_path(instance.shape));
            add(along_up(instance.model, 2.5f), shape ? shape->radius + 4.0f : 10.0f,
                {0.75f * m * 2.5f, 0.85f * m * 2.5f, m * 2.5f});
            return;
        }
        case 2: {
            RgbColour c = frame_light_colour(effects, instance, lighting);
            // Frames with more blue than red are given a fixed blue of the same peak: (0.2, 0.3,
            // 0.8) becomes (0.2, 0.4, 0.8). Other frames keep their own hue.
            if (c[2] > c[0]) {
                const float m = max3(c[0], c[1], c[2]);
                c = {0.25f * m, 0.5f * m, m};
            }
            add(along_up(instance.model, 1.5f), 7.0f, {c[0] * 0.9f, c[1] * 0.9f, c[2] * 0.9f});
            return;
        }
        case 3: {
            const RgbColour c = frame_light_colour(effects, instance, lighting);
            add(along_up(instance.model, 1.0f), 4.5f, {c[0] * 0.25f, c[1] * 0.25f, c[2] * 0.25f});
            return;
        }
        // Overlays arrive with kind 0 and add nothing, so a prop with an overlay is not lit twice.
        default:
            return;
    }
}

float distance(float x, float y, float z, const std::array<float, 3>& camera) {
    const float dx = x - camera[0];
    const float dy = y - camera[1];
    const float dz = z - camera[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void add_fire_light(const FireSource& fire, float t, const std::array<float, 3>& camera,
                    std::vector<LightCandidate>& out) {
    const float p = fire.phase;
    float x = fire.x;
    float y = fire.y;
    float z = fire.z;
    // A wisp's light drifts around its resting place, each axis at its own speed so the path does
    // not look like a simple loop. The flames in build_flame_sprites stay around the resting
    // place.
    if (fire.kind == kWispFire) {
        x += 0.8f * platform::sin(0.31f * t + p);
        y += 0.8f * platform::cos(2.0f * p + 0.27f * t);
        z += 0.45f * platform::sin(3.0f * p + 0.9f * t);
    }
    // Larger fires are seen from further away. With radius 7 the light is full up to 55 units from
    // the camera and gone at 85; radius 14 doubles both distances. Smaller radii count as 7.
    const float s = std::max(fire.radius / 7.0f, 1.0f);
    const float fade =
        1.0f -
        std::clamp((distance(x, y, z, camera) - 55.0f * s) / (85.0f * s - 55.0f * s), 0.0f, 1.0f);
    // Written as a negated comparison so that a fade that is NaN is dropped too.
    if (!(fade > 0.0f)) {
        return;
    }
    float flicker = 0.0f;
    float green = 0.0f;
    if (fire.kind == kWispFire) {
        flicker = wisp_flicker(t, p);
        green = 0.42f;
    } else {
        // The two waves move the lantern's brightness between 0.72 and 1.0.
        flicker = 0.86f + 0.1f * platform::sin(7.3f * t + p) * platform::sin(2.0f * p + 3.1f * t) +
                  0.04f * platform::sin(3.0f * p + 17.0f * t);
        green = 0.45f;
    }
    // Squaring the fade softens its far end: halfway through, at 0.5, a quarter of the light
    // remains.
    const float intensity = flicker * fade * fade;
    out.push_back({0.0f, x, y, z, fire.radius, intensity, green * intensity, 0.1f * intensity});
}

}  // namespace

void rebuild_effect_emitters(LightEffects& effects, const RenderScene& scene,
                             const std::filesystem::path& asset_dir) {
    // Only the fire sources start afresh; the clock, running flashes and cached colours carry on.
    effects.fire_sources.clear();
    for (const StaticCaster& placement : scene.static_shapes) {
        if (!is_lantern(placement.shape)) {
            continue;
        }
        if (const std::optional<FireSource> lantern = lantern_source(placement)) {
            effects.fire_sources.push_back(*lantern);
        }
    }
    for (std::size_t n = 0; n < scene.embers.size(); ++n) {
        const Ember& ember = scene.embers[n];
        FireSource wisp;
        wisp.kind = kWispFire;
        wisp.size = ember.size;
        wisp.x = ember.position[0];
        wisp.y = ember.position[1];
        wisp.z = ember.position[2];
        wisp.radius = 6.0f * std::clamp(ember.size, 0.5f, 2.0f);
        // The phase follows from the ember's place in the list, so reordering the embers changes
        // how each wisp moves.
        wisp.phase = static_cast<float>(n) * kGoldenAngle;
        effects.fire_sources.push_back(wisp);
    }
    effects.ember_texture = asset_dir / "models/effects/ember.png";
}

std::vector<SpriteInstance> build_flame_sprites(const LightEffects& effects) {
    const float t = effects.time;
    const std::string texture = assets::path_to_text(effects.ember_texture);
    std::vector<SpriteInstance> sprites;
    for (const FireSource& fire : effects.fire_sources) {
        // Lanterns share the source list but have no flames to draw, as their shape is already in
        // the scene.
        if (fire.kind != kWispFire) {
            continue;
        }
        const float c = fire.size.value_or(1.0f);
        const float p = fire.phase;
        const float flicker = wisp_flicker(t, p);
        for (std::size_t j = 0; j < kFlamesPerWisp; ++j) {
            const float a = static_cast<float>(j) * kGoldenAngle + p;
            // The rise cycle, 0..1 over and over.
            const float u = frac(0.37f * a + 0.25f * t);
            // `u` completes a cycle in 4 seconds and starts at a different point for each flame.
            // Over one rise the flame also turns by 0.7 radians around the wisp.
            const float b = a + 0.7f * u;
            // Each flame keeps its own distance from the centre, between 0.6 and 1.8 times the
            // wisp's size.
            const float q = (std::fabs(platform::sin(1.7f * a)) * 1.2f + 0.6f) * c;
            SpriteInstance sprite;
            sprite.texture_path = texture;
            // The flame fades out as it rises, so the jump back to the bottom when `u` wraps
            // begins from an invisible sprite. At u = 0.5 and size 1 it stands 3 units up at half
            // the flicker's alpha, with a size of 0.3.
            sprite.colour = {1.0f, 1.0f, 1.0f, (1.0f - u) * flicker};
            sprite.orientation = static_cast<std::uint32_t>(SpriteOrientation::CameraFacing);
            sprite.position = {fire.x + platform::cos(b) * q, fire.y + platform::sin(b) * q,
                               fire.z + 6.0f * c * u};
            sprite.size = 0.4f * c * (1.0f - 0.5f * u);
            sprite.rotation = 0.4f * t + p;
            sprite.offset = 0.0f;
            sprite.additive = true;
            sprites.push_back(std::move(sprite));
        }
    }
    return sprites;
}

const std::vector<PointLight>& update_effects(LightEffects& effects, float dt,
                                              const EffectsFrameInput& input,
                                              const std::array<float, 3>& camera, float strength) {
    effects.time += dt;
    const float t = effects.time;
    // Running flashes age before the new ones join, so a flash that starts in this frame is not
    // aged by it.
    for (LightFlash& flash : effects.flashes) {
        flash.age += dt;
    }
    // What remains has an age below its lifetime, which keeps the fade below above zero. The
    // negated test also removes a flash whose lifetime or age is NaN.
    std::erase_if(effects.flashes,
                  [](const LightFlash& flash) { return !(flash.lifetime > flash.age); });
    for (const ExplosionStart& start : input.explosions) {
        effects.flashes.push_back(start_flash(effects, start, input.explosion_table));
    }

    std::vector<LightCandidate> candidates;
    // Each source adds at most one candidate, so this reservation is an upper bound.
    candidates.reserve(effects.flashes.size() + input.instances.size() + input.projectiles.size() +
                       effects.fire_sources.size());
    for (const LightFlash& flash : effects.flashes) {
        const float life = flash.age / flash.lifetime;
        // The fourth power holds the flash bright and then drops it quickly: 0.94 of the intensity
        // is left at half its life, but only 0.34 at nine tenths.
        const float k = (1.0f - life * life * life * life) * flash.intensity;
        candidates.push_back(
            {0.0f, flash.x, flash.y, flash.z, flash.radius, flash.r * k, flash.g * k, flash.b * k});
    }
    // An instance is lit through the lighting entry at its own index, so the loop ends with the
    // shorter list.
    const std::size_t instances = std::min(input.instances.size(), input.lighting.size());
    for (std::size_t i = 0; i < instances; ++i) {
        add_instance_light(effects, input.instances[i], input.lighting[i], candidates);
    }
    for (const ProjectileLight& projectile : input.projectiles) {
        if (projectile.sprite || projectile.emitter.empty()) {
            continue;
        }
        // The factor moves between 0.6 and 1.0, and the projectile's number shifts the wave so
        // that several in flight do not flicker together.
        const float f =
            platform::cos(23.0f * t) *
                (0.2f * platform::sin(static_cast<float>(projectile.projectile) + 37.0f * t)) +
            0.8f;
        candidates.push_back({0.0f, projectile.x, projectile.y, projectile.z, 3.0f, 0.15f * f,
                              0.0825f * f, 0.03f * f});
    }
    // Fires must be added last, since every candidate from this index on is ranked as a fire
    // below.
    const std::size_t first_fire = candidates.size();
    for (const FireSource& fire : effects.fire_sources) {
        add_fire_light(fire, t, camera, candidates);
    }

    // A strength that is no number counts as none.
    const float scale = strength > 0.0f ? std::min(strength, 2.0f) : 0.0f;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        LightCandidate& c = candidates[i];
        c.r *= scale;
        c.g *= scale;
        c.b *= scale;
        const float d = distance(c.x, c.y, c.z, camera);
        // The negative weight marks a light too far from the camera for removal by the filter
        // below.
        if (d > c.radius + 160.0f) {
            c.weight = -1.0f;
            continue;
        }
        // The strongest channel is scaled by nearness: full weight at the light itself, half at a
        // distance of one radius, a quarter at three radii.
        c.weight = max3(c.r, c.g, c.b) * c.radius / (d + c.radius);
        if (i >= first_fire) {
            // Only the ranking is lowered, not the colour, so that many fires do not crowd out
            // flashes and power-ups when places run short.
            c.weight /= 4.0f;
        }
    }
    // Black lights and NaN weights go as well; with a strength of 0 this empties the list.
    std::erase_if(candidates, [](const LightCandidate& c) { return !(c.weight > 0.0001f); });
    // Equal weights keep the order in which they were added, so the choice at the limit does not
    // depend on the sort.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const LightCandidate& a, const LightCandidate& b) { return a.weight > b.weight; });

    effects.lights.clear();
    const std::size_t kept = std::min(candidates.size(), kMaxPointLights);
    for (std::size_t i = 0; i < kept; ++i) {
        const LightCandidate& c = candidates[i];
        effects.lights.push_back({{c.x, c.y, c.z}, c.radius, {c.r, c.g, c.b}});
    }
    // The list lives in `effects` and is refilled by the next call, so a caller that needs it
    // longer has to copy it.
    return effects.lights;
}

}  // namespace kr::render::scene
