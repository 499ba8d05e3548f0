/*
 * Draws each mission off screen with two groups of settings and compares the brightness of single
 * pixels. place_box first searches the scene for a spot and a turn where the comparison means
 * something, and returns the pixels to read along with the pose. The test makes one dynamic
 * instance of that pose, uploads it and draws. With every effect on, it uploads the same box again
 * without its shadow and draws a second picture, so a ground pixel is compared with itself and not
 * with other ground.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "render/device_setup.h"
#include "render/dynamic_draw.h"
#include "render/dynamic_set.h"
#include "render/frame.h"
#include "render/mission_shot.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/light_map.h"
#include "render/scene/mission_scene.h"
#include "render/world_passes.h"
#include "support/dts_writer.h"
#include "support/headless_gpu.h"
#include "support/render_shapes.h"
#include "support/shadow_spots.h"
#include "support/temp_dir.h"

// The built-in missions drawn as korvel_shot draws them (the mission scene,
// the picture's camera), with a moving box of our own set on the ground in
// view: its side towards the sun is brighter than its side away from it,
// and with every effect on its shadow darkens the ground away from the sun
// and leaves the ground towards the sun as it was.
namespace kr::render {
namespace {

using gpu::TextureFormat;

// The target's size, the projection's aspect ratio and the pixel lookups all use these two, so a
// point projects to the pixel it is drawn at.
constexpr std::uint32_t kW = 160;
constexpr std::uint32_t kH = 120;
// Used for both the renderer and the target texture, which have to agree.
constexpr TextureFormat kFormat = TextureFormat::rgba8unorm_srgb;
// The box: the test cube (edge 2) scaled to an edge of 4 m.
constexpr float kScale = 2.0f;
// The unscaled cube reaches 1 from its centre, so its half edge after scaling equals the scale
// itself: 1 × 2 = 2 m.
constexpr float kHalf = kScale;

using test::add;
using test::dot;
using test::Pixel;
using test::scaled;
using test::unit;
using test::V3;

struct Picture {
    std::vector<std::uint8_t> bytes;
    double brightness(int x, int y) const { return test::brightness(bytes, kW, x, y); }
};

std::optional<Pixel> project(const Mat4& view_proj, const V3& p) {
    return test::project(view_proj, p, kW, kH);
}

bool inside_picture(const Pixel& p) {
    return test::inside_picture(p, kW, kH);
}

// A box standing on the mission's ground, turned about z, with what the
// test looks at: the centres of its visible side faces most and least
// towards the sun, and a ground point in its shadow with its mirror on the
// sun's side.
struct Placement {
    V3 centre{};
    float yaw = 0.0f;
    float light = 0.0f;
    Pixel lit_face;
    Pixel dark_face;
    // Both ground points are set together or not at all. They may be empty when place_box was not
    // asked for a shadow.
    std::optional<Pixel> shadowed_ground;
    std::optional<Pixel> sunny_ground;
};

// Column-major: the turned and scaled axes fill the first three columns and the centre goes in 12
// to 14. At a yaw of 90 degrees the box's x axis becomes (0, 2, 0).
Mat4 box_model(const Placement& p) {
    const float c = std::cos(p.yaw) * kScale;
    const float s = std::sin(p.yaw) * kScale;
    Mat4 m = kIdentity;
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[10] = kScale;
    m[12] = p.centre[0];
    m[13] = p.centre[1];
    m[14] = p.centre[2];
    return m;
}

// The first spot ahead of the camera, in the sun, where both faces, the
// shadowed ground and its mirror show in the picture clear of the box.
std::optional<Placement> place_box(const scene::RenderScene& world, const Renderer& r,
                                   const RenderView& view, bool with_shadow) {
    const scene::TerrainView terrain{world.terrain, world.square_size, world.terrain_origin};
    const ViewCamera camera{view.position, view.yaw, view.pitch};
    // Takes near and far from the renderer and the rest from the view being drawn, so the renderer
    // has to exist before a spot is sought.
    const Mat4 vp = view_projection(camera, float(kW) / float(kH), r.near, r.far, view.fov);
    const V3 toward_sun = unit({world.toward_sun[0], world.toward_sun[1], world.toward_sun[2]});
    // The shadow settings have a say in this direction, so ground points are traced along it and
    // not along the reversed sun direction.
    const V3 d = test::shadow_direction(toward_sun, r.settings.graphics.shadows);
    // Yaw 0 looks along +y and grows towards +x; across is then +x, to the right. Pitch is left
    // out, so the distances below are measured level.
    const V3 forward{std::sin(view.yaw), std::cos(view.yaw), 0.0f};
    const V3 across{forward[1], -forward[0], 0.0f};
    // The order is a preference, as the first spot that passes is returned: 30 m straight ahead,
    // then the sides at that distance, then the other distances.
    for (const float distance : {30.0f, 24.0f, 20.0f, 34.0f, 18.0f, 38.0f}) {
        for (const float side : {0.0f, -8.0f, 8.0f, -16.0f, 16.0f}) {
            Placement p;
            const V3 at = add(add(view.position, scaled(forward, distance)), scaled(across, side));
            const float ground = scene::terrain_height_at(terrain, at[0], at[1]);
            // The height is sampled under the centre alone, so on a slope one edge of the base may
            // sink in while the other stands clear.
            p.centre = {at[0], at[1], ground + kHalf};
            p.light = scene::terrain_light_level_at(world, at[0], at[1]);
            // The box takes its light from this ground, so a dim spot is dropped before the search
            // for a turn.
            if (p.light < 0.2f) {
                continue;
            }
            const V3 to_camera = unit(add(view.position, scaled(p.centre, -1.0f)));
            // The turn that shows two side faces lit as differently as can be.
            float best = 0.0f;
            V3 lit{};
            V3 dark{};
            // A square looks the same after a quarter turn, so 90 steps of one degree cover every
            // pose.
            for (int degrees = 0; degrees < 90; ++degrees) {
                const float yaw = float(degrees) * 0.017453292f;
                // Both start outside the possible range of 0 to 1, so the first visible face sets
                // most and least alike.
                float most = -1.0f;
                float least = 2.0f;
                V3 most_n{};
                V3 least_n{};
                for (int k = 0; k < 4; ++k) {
                    const float a = yaw + float(k) * 1.5707964f;
                    const V3 n{std::cos(a), std::sin(a), 0.0f};
                    // A cosine of 0.35 is about 70 degrees: faces turned away, or seen more
                    // edge-on than that, give too little picture to read.
                    if (dot(n, to_camera) < 0.35f) {
                        continue;
                    }
                    // Faces turned from the sun count as 0 and not as negative, so two unlit faces
                    // show no contrast.
                    const float sun = std::max(dot(n, toward_sun), 0.0f);
                    if (sun > most) {
                        most = sun;
                        most_n = n;
                    }
                    if (sun < least) {
                        least = sun;
                        least_n = n;
                    }
                }
                // With just one visible face most equals least, and the difference of 0 never
                // replaces best.
                if (most - least > best) {
                    best = most - least;
                    p.yaw = yaw;
                    lit = most_n;
                    dark = least_n;
                }
            }
            // Sun values of 0.8 and 0.2 differ by 0.6 and pass; 0.5 and 0.2 do not.
            if (best < 0.4f) {
                continue;
            }
            const float c = std::cos(p.yaw);
            const float s = std::sin(p.yaw);
            // Has the same centre, yaw and half edges as box_model gives the drawn box, so the
            // hiding test matches the picture.
            const test::TurnedBox box{p.centre, {c, s, 0.0f}, {kHalf, kHalf, kHalf}};
            auto hidden_by_box = [&](const V3& q) { return box.hides(view.position, q); };
            // Ground points under the shadow of the box's top face, each with
            // its mirror through the box's axis on the sun's side.
            const auto lit_px = project(vp, add(p.centre, scaled(lit, kHalf)));
            const auto dark_px = project(vp, add(p.centre, scaled(dark, kHalf)));
            std::optional<Pixel> shadow_px;
            std::optional<Pixel> sunny_px;
            // a and b are fractions of the half edge along the box's own axes, turned by the yaw.
            // The top's centre is tried first; 0.6 is 1.2 m off it, still inside the edge.
            for (const float a : {0.0f, 0.6f, -0.6f}) {
                for (const float b : {0.0f, 0.6f, -0.6f}) {
                    const V3 ray = test::shadow_on_ground(
                        terrain,
                        {p.centre[0] + (c * a - s * b) * kHalf,
                         p.centre[1] + (s * a + c * b) * kHalf, p.centre[2] + kHalf},
                        d);
                    // Reflects the point through the box's vertical axis: with the centre at x =
                    // 10, a shadow at 13 has its mirror at 7. The height is sampled afresh because
                    // the ground need not be level.
                    const float mx = 2.0f * p.centre[0] - ray[0];
                    const float my = 2.0f * p.centre[1] - ray[1];
                    const V3 sunny{mx, my, scene::terrain_height_at(terrain, mx, my)};
                    const auto q = project(vp, ray);
                    const auto m = project(vp, sunny);
                    // Keeps the first pair of which both points are usable; one good point alone
                    // is no use to the comparison.
                    if (!shadow_px && q && m && inside_picture(*q) && inside_picture(*m) &&
                        !hidden_by_box(ray) && !hidden_by_box(sunny)) {
                        shadow_px = q;
                        sunny_px = m;
                    }
                }
            }
            // Testing shadow_px is enough for the pair, since sunny_px is assigned with it.
            if (!lit_px || !dark_px || (with_shadow && !shadow_px)) {
                continue;
            }
            p.lit_face = *lit_px;
            p.dark_face = *dark_px;
            p.shadowed_ground = shadow_px;
            p.sunny_ground = sunny_px;
            return p;
        }
    }
    return std::nullopt;
}

class MissionPictureTest : public test::TempDirTest,
                           public testing::WithParamInterface<const char*> {
protected:
    RenderShared shared_;
    // The test cube, light grey, beside its texture.
    std::string write_box() {
        std::vector<std::uint8_t> texels;
        for (int i = 0; i < 16; ++i) {
            texels.insert(texels.end(), {200, 200, 200, 255});
        }
        // The last argument is the row length in bytes: 4 texels of 4 bytes.
        EXPECT_TRUE(
            stbi_write_png((dir_ / "red.png").string().c_str(), 4, 4, 4, texels.data(), 16));
        write(dir_ / "box.dts", test::write_dts(test::red_cube_shape()).bytes);
        return (dir_ / "box.dts").string();
    }
};

// Each call gets a fresh target, so nothing of an earlier picture remains. The instances have to
// be uploaded before it.
Picture draw(Renderer& r, test::HeadlessGpu& g, const RenderView& view) {
    gpu::Texture target = create_capture_texture(g.device, "output", kW, kH, kFormat);
    EXPECT_TRUE(render_frame(r, {g.device, g.queue, target.create_view(), kW, kH}, view, 0.0f));
    return {read_texture_pixels(g.device, g.queue, target, kW, kH, kFormat)};
}

TEST_P(MissionPictureTest, LitSideBrighterThanShadowedAndTheBoxShadowFallsAwayFromTheSun) {
    KR_HEADLESS_GPU(g);
    const std::string box = write_box();
    {
        const char* mission = GetParam();
        const auto built = scene::build_mission_scene(KR_BUILTIN_DIR, mission, shared_);
        ASSERT_TRUE(built.ok()) << built.error();
        const scene::RenderScene& world = built->scene;
        const RenderView view = mission_shot_view(world);
        for (const bool all_effects : {false, true}) {
            SCOPED_TRACE(all_effects ? "every effect" : "first-run settings");
            const RenderSettings settings = all_effects
                                                ? all_effects_render_settings(g.adapter.info())
                                                : default_render_settings(g.adapter.info());
            auto made = create_renderer(g.device, g.queue, kFormat, renderer_scene_of(world),
                                        settings, shared_);
            ASSERT_TRUE(made.ok()) << made.error();
            Renderer& r = *made;
            // The shadow pair is demanded just for the pass that compares ground; the first-run
            // pass accepts a spot without one.
            const auto p = place_box(world, r, view, all_effects);
            ASSERT_TRUE(p.has_value()) << "no spot in view for the box";

            // As the engine sets a moving shape: its light is the ground's.
            DynamicInstance instance;
            instance.shape = box;
            instance.model = box_model(*p);
            instance.light = p->light;
            InstanceState casts;
            casts.casts_shadow = true;
            // The two spans run in parallel, one state for each instance.
            build_dynamic_instances_default(r, g.queue, std::span(&instance, 1),
                                            std::span(&casts, 1));
            const Picture shadowed = draw(r, g, view);

            const double lit = shadowed.brightness(p->lit_face.x, p->lit_face.y);
            const double dark = shadowed.brightness(p->dark_face.x, p->dark_face.y);
            // A margin of 10 keeps small differences from passing: 112 against 105 fails, 120
            // against 105 passes.
            EXPECT_GT(lit, dark + 10.0)
                << "lit face at (" << p->lit_face.x << ", " << p->lit_face.y << "), the other at ("
                << p->dark_face.x << ", " << p->dark_face.y << ")";
            if (!all_effects) {
                continue;
            }
            // Checks that the flag made the box a caster, so a failure here is told apart from a
            // shadow that is drawn wrongly.
            ASSERT_EQ(r.dynamic_sets[0].casters.size(), 1u);
            InstanceState no_shadow;
            // Replaces the first upload with the same pose and light, leaving the shadow flag as
            // the one thing changed between the pictures.
            build_dynamic_instances_default(r, g.queue, std::span(&instance, 1),
                                            std::span(&no_shadow, 1));
            const Picture plain = draw(r, g, view);
            // Both are filled here, because place_box was called with with_shadow true and
            // returned a spot.
            const Pixel& s = *p->shadowed_ground;
            const Pixel& u = *p->sunny_ground;
            // The shadow must take away more than a fifth: ground at 100 without it has to read
            // below 80. The mirrored point may move by 3 at most.
            EXPECT_LT(shadowed.brightness(s.x, s.y), plain.brightness(s.x, s.y) * 0.8)
                << "the ground in the shadow at (" << s.x << ", " << s.y << ")";
            EXPECT_NEAR(shadowed.brightness(u.x, u.y), plain.brightness(u.x, u.y), 3.0)
                << "the ground towards the sun at (" << u.x << ", " << u.y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltInMissions, MissionPictureTest,
                         testing::Values("kr1_5", "kr2_5", "kr3_5", "kr4_1", "kr4_2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so a mission name with a hyphen would need changing here.
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace kr::render
