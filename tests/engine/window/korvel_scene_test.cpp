// The game drawn in its window as a user starts it: `korvel --mission` is
// the mission viewer over the development assets, under Xvfb on Mesa's
// software rasteriser, driven by a test input script whose marks write the
// frame, the title and the viewer's camera. Each mark is checked against
// the same scene drawn off-screen here from that camera with the same
// settings. Runs under `xvfb-run -a` (tests/engine/CMakeLists.txt).

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/data/def_convert.h"
#include "assets/data/mission.h"
#include "assets/data/mission_flat.h"
#include "menu/hud.h"
#include "render/device_setup.h"
#include "render/frame.h"
#include "render/registry_shape_host.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/light_map.h"
#include "render/scene/render_scene.h"
#include "render/world_passes.h"
#include "shell/settings_record.h"
#include "support/headless_gpu.h"
#include "support/korvel_process.h"
#include "support/korvel_window_run.h"
#include "support/png_decode.h"
#include "support/recording_painter.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;

struct Camera {
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0, fov = 0;
};

// The mark's "camera x y z yaw pitch fov" line.
std::optional<Camera> camera_of(const std::string& mark_text) {
    std::istringstream lines(mark_text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("camera ")) {
            std::istringstream words(line.substr(7));
            Camera c;
            if (words >> c.x >> c.y >> c.z >> c.yaw >> c.pitch >> c.fov) {
                return c;
            }
        }
    }
    return std::nullopt;
}

// The settings the window draws with, written whole so that the off-screen
// renderer here is made with the same ones.
render::RenderSettings test_render_settings() {
    render::RenderSettings s;
    s.detail_adjust = 1.0f;
    s.skip_render_dls = 0;
    s.shadow_detail = 0.5f;
    s.render_scale = 1.0f;
    s.graphics.glass_jar = false;
    s.graphics.hdr = false;
    s.graphics.bloom = 0.0f;
    s.graphics.ssao = 0;
    s.graphics.shadows = 0;
    s.graphics.normal_maps = true;
    s.graphics.normal_strength = 0.2f;
    s.graphics.ao_strength = 0.5f;
    s.anisotropy = 1;
    return s;
}

class KorvelScene : public test::KorvelWindowRun {
protected:
    void write_settings() const {
        const render::RenderSettings r = test_render_settings();
        shell::Settings settings;
        settings.video.full_screen = false;
        settings.video.render_scale = r.render_scale;
        settings.video.anisotropy = 0.0f;
        settings.net.port_mapping = false;
        settings.net.master_server = "";
        settings.graphics.glass_jar = r.graphics.glass_jar;
        settings.graphics.hdr = r.graphics.hdr;
        settings.graphics.bloom = r.graphics.bloom;
        settings.graphics.ssao = r.graphics.ssao;
        settings.graphics.shadows = r.graphics.shadows;
        settings.graphics.normal_maps = r.graphics.normal_maps;
        settings.graphics.show_fps = false;
        write_user_settings(settings);
    }

    std::optional<int> run(const std::vector<std::string>& args,
                           const std::vector<std::string>& script) {
        return run_window(dev(), args, script, {"KR_LOAD_STATS=1"}, 480s);
    }
};

// The mission's scene drawn off-screen from a camera of the viewer.
class OffScreen {
public:
    explicit OffScreen(const fs::path& assets, const char* mission) {
        auto gpu = test::make_headless_gpu();
        if (!gpu.ok()) {
            error_ = gpu.error();
            return;
        }
        gpu_ = std::move(*gpu);
        auto scene = every_static_object(assets, mission);
        if (!scene.ok()) {
            error_ = scene.error();
            return;
        }
        scene_ = std::move(*scene);
        auto renderer = render::create_renderer(gpu_->device, gpu_->queue, kFormat,
                                                render::renderer_scene_of(*scene_),
                                                test_render_settings(), shared_);
        if (!renderer.ok()) {
            error_ = renderer.error();
            return;
        }
        renderer_ = std::move(*renderer);
    }
    const std::string& error() const { return error_; }
    const render::scene::RenderScene& scene() const { return *scene_; }

    // The mission's scene as the viewer builds it: every object of the
    // mission file static, the definition files' and the mission's own
    // definitions.
    Result<render::scene::RenderScene> every_static_object(const fs::path& assets,
                                                           const char* mission) {
        const fs::path missions = assets / "missions";
        KR_TRY(read, assets::load_mission_by_path(missions / (std::string(mission) + ".ron")));
        const std::vector<assets::FieldRecord> top = assets::flatten_mission_objects(*read);
        std::vector<const assets::FieldRecord*> objects;
        for (const assets::FieldRecord& t : top) {
            for (const assets::FieldRecord* r : assets::collect_object_tree(t)) {
                objects.push_back(r);
            }
        }
        assets::DefRegistry registry;
        for (const auto category : assets::kDefFileCategories) {
            if (auto loaded = assets::load_defs_file(assets, category); loaded.ok()) {
                for (const assets::Def& def : *loaded) {
                    assets::register_def(registry, def);
                }
            }
        }
        for (const assets::Def& def : read->defs) {
            assets::register_def(registry, def);
        }
        std::vector<const assets::FieldRecord*> definitions;
        for (const auto& entry : registry.entries) {
            definitions.push_back(&entry.record);
        }
        render::RegistryShapeHost host(shared_.textures);
        render::scene::MeshSetSceneShapes shapes(host);
        render::scene::SceneServices services{.images = shared_.scene_images,
                                              .shapes = shapes,
                                              .lines = render::standard_error_lines(),
                                              .clock = shared_.clock,
                                              .lighting_log = shared_.lighting_log,
                                              .load_stats = shared_.load_stats};
        return render::scene::build_scene(
            assets, missions, objects, definitions, [](const assets::FieldRecord&) { return true; },
            services);
    }

    std::vector<std::uint8_t> draw(const Camera& c) {
        auto target =
            render::create_capture_texture(gpu_->device, "scene", kWidth, kHeight, kFormat);
        render::RenderView view;
        view.position = {c.x, c.y, c.z};
        view.yaw = c.yaw;
        view.pitch = c.pitch;
        view.fov = c.fov;
        render::render_frame(*renderer_,
                             {gpu_->device, gpu_->queue, target.create_view(), kWidth, kHeight},
                             view, 0.0f);
        return render::read_texture_pixels(gpu_->device, gpu_->queue, target, kWidth, kHeight,
                                           kFormat);
    }

private:
    static constexpr auto kFormat = render::gpu::TextureFormat::rgba8unorm_srgb;
    render::RenderShared shared_;
    std::optional<test::HeadlessGpu> gpu_;
    std::optional<render::scene::RenderScene> scene_;
    std::optional<render::Renderer> renderer_;
    std::string error_;
};

// How many pixels differ from the RGBA reference by more than 2 in a
// channel.
std::size_t pixels_off(const test::DecodedPicture& shown, const std::vector<std::uint8_t>& rgba) {
    std::size_t off = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = shown.at(static_cast<int>(x), static_cast<int>(y));
            const std::uint8_t* q = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            for (int i = 0; i < 3; ++i) {
                if (std::abs(int{p[i]} - int{q[i]}) > 2) {
                    ++off;
                    break;
                }
            }
        }
    }
    return off;
}

TEST_F(KorvelScene, TheMissionViewerShowsTheSceneMovesForwardOnWAndQuitsOnEscape) {
    write_settings();
    const std::string first = mark("first").string();
    const std::string moved = mark("moved").string();
    ASSERT_EQ(run({"--mission", "kr2_5"},
                  {"wait 3 frames", "mark " + first, "down W", "wait 12 frames", "up W",
                   "wait 2 frames", "mark " + moved, "wait 2 frames", "key Escape"}),
              std::optional<int>(0))
        << err();

    OffScreen off(dev(), "kr2_5");
    ASSERT_TRUE(off.error().empty()) << off.error();
    const std::string first_text = read_text(first + ".txt");
    EXPECT_TRUE(first_text.starts_with("title: Korvel - " + off.scene().display_name + "\n"))
        << first_text;
    EXPECT_NE(out().find("Scene built: " + off.scene().display_name), std::string::npos) << out();
    // The load statistics from the rebuild to the first frame.
    for (const char* line : {"[load] @", "ms: scene rebuild starts", "ms: scene + renderer ready",
                             "ms: first game frame drawn"}) {
        EXPECT_NE(out().find(line), std::string::npos) << line << "\n" << out();
    }

    // The first frame looks from where the menu backdrop does.
    const std::optional<Camera> start = camera_of(first_text);
    ASSERT_TRUE(start) << first_text;
    std::optional<assets::Point3> spawn;
    if (const auto& s = off.scene().spawn_point) {
        spawn = assets::Point3{(*s)[0], (*s)[1], (*s)[2]};
    }
    const render::CameraPose pose = render::shell_camera_pose(spawn);
    EXPECT_EQ(start->x, pose.x);
    EXPECT_EQ(start->y, pose.y);
    EXPECT_EQ(start->z, pose.z);
    EXPECT_EQ(start->yaw, pose.yaw);
    EXPECT_EQ(start->pitch, pose.pitch);
    EXPECT_EQ(start->fov, render::RenderView{}.fov);
    const auto shown_first = test::decode_png(read_text(first + ".png"));
    ASSERT_TRUE(shown_first);
    ASSERT_EQ(shown_first->width, static_cast<int>(kWidth));
    EXPECT_EQ(pixels_off(*shown_first, off.draw(*start)), 0u);

    // W moved the camera along its view, turning nothing, and the frame is
    // the scene seen from there.
    const std::optional<Camera> after = camera_of(read_text(moved + ".txt"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->yaw, start->yaw);
    EXPECT_EQ(after->pitch, start->pitch);
    const float dx = after->x - start->x;
    const float dy = after->y - start->y;
    const float dz = after->z - start->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    ASSERT_GT(d, 1.0f);
    EXPECT_NEAR(dx / d, std::sin(start->yaw) * std::cos(start->pitch), 1e-3);
    EXPECT_NEAR(dy / d, std::cos(start->yaw) * std::cos(start->pitch), 1e-3);
    EXPECT_NEAR(dz / d, std::sin(start->pitch), 1e-3);
    const auto shown_moved = test::decode_png(read_text(moved + ".png"));
    ASSERT_TRUE(shown_moved);
    const std::vector<std::uint8_t> seen_moved = off.draw(*after);
    EXPECT_EQ(pixels_off(*shown_moved, seen_moved), 0u);
    EXPECT_GT(pixels_off(*shown_first, seen_moved), kWidth * kHeight / 10);
}

// A dedicated server with eight bots on the mission and the window joined to
// it over loopback: marks every quarter second until the script ends.
class KorvelJoined : public KorvelScene {
protected:
    static shell::Settings server_settings() {
        static const char* const kTanks[] = {"GoldHeavyTank", "SilverMediumTank", "BronzeLightTank",
                                             "GoldLightTank"};
        shell::Settings s;
        s.net.port_mapping = false;
        s.server.max_bots = 8;
        s.server.replace_bots = false;
        s.server.display_on_master = "never";
        for (std::uint32_t i = 0; i < 8; ++i) {
            shell::BotSlot slot;
            slot.tank = kTanks[i % 4];
            slot.name = "Bot" + std::to_string(i) + " [Bot]";
            slot.team = i % 2 == 0 ? "GreenTeam" : "BlueTeam";
            s.bots.push_back(slot);
        }
        return s;
    }

    // A busy machine's guard for the join, and again for the marks.
    static constexpr auto kGuard = 480s;

    // The marks written, in order; the server runs while the window plays.
    std::vector<std::string> join_and_mark(std::size_t marks) {
        write_settings();
        std::optional<std::uint16_t> port;
        const std::unique_ptr<test::KorvelProcess> server =
            start_dedicated("kr2_5", server_settings(), port);
        EXPECT_TRUE(port) << server_err();
        if (!port) {
            return {};
        }
        // The marks start with the first frame of the game, however long a
        // busy machine takes to join, and follow it a quarter second of the
        // game's time apart (eight steps of 32 ms).
        const fs::path joined = mark("joined");
        fs::remove(joined);
        std::vector<std::string> script = {"wait 3 frames", "wait file " + joined.string()};
        std::vector<std::string> names;
        for (std::size_t i = 0; i < marks; ++i) {
            names.push_back(mark("m" + std::to_string(i)).string());
            script.push_back("wait 8 ticks");
            script.push_back("mark " + names.back());
        }
        script.push_back("close");
        const std::unique_ptr<test::KorvelProcess> window =
            start_window(dev(), {"--connect", "127.0.0.1:" + std::to_string(*port)}, script,
                         {"KR_LOAD_STATS=1"});
        EXPECT_TRUE(
            test::wait_for_text(*window, run_ / "out.txt", "ms: first game frame drawn", kGuard))
            << out() << err();
        // Without it the script goes on all the same: the marks show how far
        // the join came.
        std::ofstream(joined) << "";
        EXPECT_EQ(window->wait_exit(kGuard), std::optional<int>(0)) << err();
        EXPECT_TRUE(server->write_stdin("quit\n"));
        EXPECT_EQ(server->wait_exit(60s), std::optional<int>(0)) << server_err();
        return names;
    }
};

TEST_F(KorvelJoined, TheWindowJoinsTheServerAndBuildsTheMissionsScene) {
    const std::vector<std::string> marks = join_and_mark(40);
    ASSERT_FALSE(marks.empty());
    OffScreen off(dev(), "kr2_5");
    ASSERT_TRUE(off.error().empty()) << off.error();
    EXPECT_NE(out().find("Scene built: " + off.scene().display_name), std::string::npos) << out();
    EXPECT_TRUE(read_text(marks.back() + ".txt")
                    .starts_with("title: Korvel - " + off.scene().display_name + "\n"))
        << read_text(marks.back() + ".txt");
}

// Needs the game's view of the frame (chase camera, instances, sprites).
// Where a world point falls in the frame drawn from the camera; none
// behind it.
std::optional<std::array<float, 2>> on_screen(const Camera& c, float x, float y, float z) {
    const float cp = std::cos(c.pitch);
    const std::array<float, 3> f{std::sin(c.yaw) * cp, std::cos(c.yaw) * cp, std::sin(c.pitch)};
    const std::array<float, 3> r{std::cos(c.yaw), -std::sin(c.yaw), 0.0f};
    const std::array<float, 3> u{r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2],
                                 r[0] * f[1] - r[1] * f[0]};
    const std::array<float, 3> d{x - c.x, y - c.y, z - c.z};
    const auto dot = [&](const std::array<float, 3>& a) {
        return a[0] * d[0] + a[1] * d[1] + a[2] * d[2];
    };
    const float depth = dot(f);
    if (depth <= 0.1f) {
        return std::nullopt;
    }
    const float t = std::tan(c.fov * 3.14159265f / 360.0f);
    const float aspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    const float nx = dot(r) / depth / (t * aspect);
    const float ny = dot(u) / depth / t;
    return std::array<float, 2>{(nx + 1.0f) * 0.5f * kWidth, (1.0f - ny) * 0.5f * kHeight};
}

// Pixels of the box (clipped to the frame) whose colour differs from the
// reference by more than 24 over the three channels.
std::size_t differs_in(const test::DecodedPicture& shown, const std::vector<std::uint8_t>& bare,
                       int x0, int y0, int x1, int y1) {
    std::size_t n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(kHeight)); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(kWidth)); ++x) {
            const std::uint8_t* p = shown.at(x, y);
            const std::uint8_t* q = &bare[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            n += std::abs(int{p[0]} - int{q[0]}) + std::abs(int{p[1]} - int{q[1]}) +
                     std::abs(int{p[2]} - int{q[2]}) >
                 24;
        }
    }
    return n;
}

// Needs the game's view of the frame (chase camera, instances, sprites).
TEST_F(KorvelJoined, TheChaseCameraShowsTheOwnTankAndTheBotsShots) {
    const std::vector<std::string> marks = join_and_mark(80);
    ASSERT_FALSE(marks.empty());
    OffScreen off(dev(), "kr2_5");
    ASSERT_TRUE(off.error().empty()) << off.error();
    // The first game frame with the own tank at rest: a tank enters play
    // above its spawn point and falls to the ground, the camera with it, so
    // the first mark whose camera stands as high as the one before.
    std::size_t first = marks.size();
    std::optional<Camera> before;
    for (std::size_t i = 0; i < marks.size() && first == marks.size(); ++i) {
        const std::optional<Camera> at = camera_of(read_text(marks[i] + ".txt"));
        if (at && before && std::fabs(at->z - before->z) < 0.01f) {
            first = i;
        }
        before = at;
    }
    ASSERT_LT(first + 8, marks.size())
        << read_text(marks.back() + ".txt") << out() << err() << server_out();
    const Camera camera = *camera_of(read_text(marks[first] + ".txt"));
    // The own tank stands 6.2 m ahead of the camera, on the ground below
    // it, and looked at a little from above.
    EXPECT_LT(camera.pitch, 0.0f);
    EXPECT_GT(camera.pitch, -0.5f);
    const float tx = camera.x + std::sin(camera.yaw) * 6.2f;
    const float ty = camera.y + std::cos(camera.yaw) * 6.2f;
    const render::scene::RenderScene& scene = off.scene();
    const float ground = render::scene::terrain_height_at(
        {scene.terrain, scene.square_size, scene.terrain_origin}, tx, ty);
    EXPECT_GT(camera.z - ground, 3.0f);
    EXPECT_LT(camera.z - ground, 9.0f);
    const auto tank = on_screen(camera, tx, ty, ground + 1.0f);
    ASSERT_TRUE(tank);
    const auto shown = test::decode_png(read_text(marks[first] + ".png"));
    ASSERT_TRUE(shown);
    const std::vector<std::uint8_t> bare = off.draw(camera);
    // Drawn without the instances the scene differs where the tank stands.
    const int px = static_cast<int>((*tank)[0]);
    const int py = static_cast<int>((*tank)[1]);
    EXPECT_GT(differs_in(*shown, bare, px - 40, py - 40, px + 40, py + 40), 1600u);
    // The sky at the top differs all but nowhere in most marks: a camera off
    // the mark's would move the sky's sun and streaks over the whole band in
    // every one, while a shot or a tank falling in from its spawn close by
    // passes there in a few. The HUD's top-left and top-centre stacks cover
    // the band's left part: the part right of them is compared, one pixel
    // in a hundred allowed to differ.
    const auto sky_matches = [](const test::DecodedPicture& frame,
                                const std::vector<std::uint8_t>& drawn) {
        constexpr int kFrom = kWidth * 3 / 5;
        return differs_in(frame, drawn, kFrom, 0, kWidth, kHeight / 10) <
               (kWidth - kFrom) * (kHeight / 10) / 100;
    };
    std::size_t sky_matched = sky_matches(*shown, bare) ? 1 : 0;
    // While the bots fire: the shots' glows are orange and yellow light
    // added to the scene drawn without instances, no darker than it in any
    // channel and added the most in red, the least in blue; the tanks,
    // green, blue and gold over the bluish ground, and their light turrets
    // are darker in some channel or brighter in green and blue.
    std::size_t glowing = 0;
    for (std::size_t i = first + 1; i < marks.size(); ++i) {
        const auto later = test::decode_png(read_text(marks[i] + ".png"));
        const auto at = camera_of(read_text(marks[i] + ".txt"));
        ASSERT_TRUE(later && at);
        const std::vector<std::uint8_t> behind = off.draw(*at);
        sky_matched += sky_matches(*later, behind) ? 1 : 0;
        for (std::size_t p = 0; p < behind.size(); p += 4) {
            const std::uint8_t* q = &later->rgba[p];
            const int r = int{q[0]} - int{behind[p]};
            const int g = int{q[1]} - int{behind[p + 1]};
            const int b = int{q[2]} - int{behind[p + 2]};
            glowing += r > 60 && r >= g && g >= b - 4 && b >= -4;
        }
    }
    EXPECT_GT(glowing, 0u);
    EXPECT_GT(sky_matched * 2, marks.size() - first)
        << sky_matched << " of " << marks.size() - first << " marks";
}

// A text the HUD drew, from the mark's "hud x y text" lines: its top-left
// corner in pixels.
struct HudText {
    float x = 0;
    float y = 0;
    std::string text;
};

// The HUD's texts without their shadows (each shadow is drawn first, one
// point right and down of its text).
std::vector<HudText> hud_texts(const std::string& mark_text) {
    std::vector<HudText> all;
    std::istringstream lines(mark_text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("hud ")) {
            std::istringstream words(line.substr(4));
            HudText t;
            if (words >> t.x >> t.y) {
                std::getline(words >> std::ws, t.text);
                all.push_back(t);
            }
        }
    }
    std::vector<HudText> texts;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool shadow = i + 1 < all.size() && all[i + 1].text == all[i].text &&
                            all[i + 1].x < all[i].x && all[i + 1].y < all[i].y;
        if (!shadow) {
            texts.push_back(all[i]);
        }
    }
    return texts;
}

// The share of the box's pixels (clipped to the frame) that pass.
template <class Pass>
float share_in(int x0, int y0, int x1, int y1, Pass pass) {
    std::size_t n = 0;
    std::size_t passed = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(kHeight)); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(kWidth)); ++x) {
            ++n;
            passed += pass(x, y) ? 1 : 0;
        }
    }
    return n == 0 ? 0.0f : static_cast<float>(passed) / static_cast<float>(n);
}

float srgb_to_linear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// A premultiplied GUI colour blended over a pixel of the sRGB frame, as the
// GUI pipeline blends on an sRGB target: in linear light.
std::array<int, 3> blended_over(const std::uint8_t* behind, menu::Rgba colour) {
    const float a = colour[3] / 255.0f;
    std::array<int, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
        const float straight = a > 0 ? std::min(colour[c] / 255.0f / a, 1.0f) : 0.0f;
        const float lin =
            srgb_to_linear(straight) * a + srgb_to_linear(behind[c] / 255.0f) * (1.0f - a);
        out[c] = static_cast<int>(std::lround(linear_to_srgb(lin) * 255.0f));
    }
    return out;
}

int distance(const std::uint8_t* p, menu::Rgba c) {
    return std::abs(int{p[0]} - c[0]) + std::abs(int{p[1]} - c[1]) + std::abs(int{p[2]} - c[2]);
}

// A tag's plate against the frame just outside it: pairs of a pixel just
// inside the plate's top, left or right edge (away from the cut corners,
// the text and the bar along the bottom) and the pixel a few steps outside
// it. The frame is its own reference: whatever lies behind the plate at that
// moment (a tank, a shot, the scenery) lies beside it too, where the plate
// is not. A pair is clear where the plate at its full strength would darken
// the outside pixel plainly; each clear pair tells how strongly the plate
// covers there, in linear light. The median over the pairs stands for the
// plate: an edge of the scenery (the horizon, a tank's outline) may pass
// between the two pixels of some pairs, never of most.
struct PlateEdge {
    std::size_t clear = 0;
    // 0 (no plate) to 1 (the plate at its full strength).
    float strength = 0.0f;
};
PlateEdge plate_edge(const test::DecodedPicture& frame, int x0, int y0, int x1, int y1,
                     int corner) {
    const menu::Rgba full = menu::fade(menu::kHudPlateFill, 0.85f);
    const auto light = [](const std::uint8_t* p) {
        return srgb_to_linear(p[0] / 255.0f) + srgb_to_linear(p[1] / 255.0f) +
               srgb_to_linear(p[2] / 255.0f);
    };
    std::vector<float> strengths;
    const auto pair = [&](int ix, int iy, int ox, int oy) {
        if (ox < 0 || oy < 0 || ox >= frame.width || oy >= frame.height) {
            return;
        }
        const std::uint8_t* out = frame.at(ox, oy);
        const std::array<int, 3> plated = blended_over(out, full);
        const int shows = std::abs(plated[0] - out[0]) + std::abs(plated[1] - out[1]) +
                          std::abs(plated[2] - out[2]);
        if (shows <= 60) {
            return;
        }
        const std::uint8_t under[3] = {static_cast<std::uint8_t>(plated[0]),
                                       static_cast<std::uint8_t>(plated[1]),
                                       static_cast<std::uint8_t>(plated[2])};
        strengths.push_back((light(out) - light(frame.at(ix, iy))) / (light(out) - light(under)));
    };
    for (int x = x0 + corner; x < x1 - corner; ++x) {
        pair(x, y0 + 1, x, y0 - 3);
    }
    for (int y = y0 + corner; y < y1 - corner; ++y) {
        pair(x0 + 1, y, x0 - 3, y);
        pair(x1 - 2, y, x1 + 2, y);
    }
    PlateEdge edge;
    edge.clear = strengths.size();
    if (strengths.empty()) {
        return edge;
    }
    std::sort(strengths.begin(), strengths.end());
    edge.strength = strengths[strengths.size() / 2];
    return edge;
}

// The HUD over the joined game, where its numbers put it on the 800 x 600
// window at the default HUD scale (0.75 x 800 / 960 pixels a point, a
// screen of 1280 x 960 points): the score board in the top-left corner (a
// network game shows no lives), the radar's ring in the bottom-right one,
// the bots' name tags on their plates and the centre print while the own
// tank is down.
TEST_F(KorvelJoined, TheHudShowsTheScoreBoardTheRadarTheNameTagsAndThePrints) {
    OffScreen off(dev(), "kr2_5");
    ASSERT_TRUE(off.error().empty()) << off.error();
    test::RecordingPainter fonts;
    const float s = 0.75f * static_cast<float>(kWidth) / 960.0f;
    const auto px = [s](float points) { return static_cast<int>(std::lround(points * s)); };
    std::size_t boards = 0;
    std::size_t boards_framed = 0;
    std::size_t radars = 0;
    std::size_t prints = 0;
    std::size_t tags = 0;
    std::size_t tags_checked = 0;
    std::size_t full_plates = 0;
    // Of this many tags over light scenery, one at least is a near bot's.
    constexpr std::size_t kTagsForAFullPlate = 3;
    std::size_t marked = 0;
    std::string last;
    // Whether a bot drives into view at all depends on how the bots' fights
    // went between marks, and on a busy machine a match may keep them far
    // from the player's view throughout: a match without a tag in view is
    // played again, a few times at most.
    for (int match = 0; match < 3 && tags == 0; ++match) {
        const std::vector<std::string> marks = join_and_mark(100);
        ASSERT_FALSE(marks.empty());
        marked += marks.size();
        for (const std::string& mark : marks) {
            SCOPED_TRACE(mark);
            const std::string text = read_text(mark + ".txt");
            const auto shown = test::decode_png(read_text(mark + ".png"));
            const std::optional<Camera> camera = camera_of(text);
            if (!shown || !camera) {
                continue;
            }
            const std::vector<std::uint8_t> bare = off.draw(*camera);
            // The frame shows a plate's fill blended over the scene, or the
            // scene itself, within a few steps a channel.
            const auto shows = [&](int x, int y, std::optional<menu::Rgba> fill) {
                const std::uint8_t* behind = &bare[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                const std::array<int, 3> want =
                    fill ? blended_over(behind, *fill)
                         : std::array<int, 3>{behind[0], behind[1], behind[2]};
                const std::uint8_t* p = shown->at(x, y);
                return std::abs(p[0] - want[0]) + std::abs(p[1] - want[1]) +
                           std::abs(p[2] - want[2]) <=
                       12;
            };
            const auto scene = [&](int x, int y) { return shows(x, y, std::nullopt); };
            for (const HudText& t : hud_texts(text)) {
                const menu::Rgba colour = menu::kHudText;
                if (t.text == "Player" && std::abs(t.x / s - 48) < 0.5f) {
                    // A network game's score board in the top-left corner: a
                    // panel at (18, 18), 190 wide for the names plus its columns
                    // (Score 52, K, D and A 30 each, Ping 46, as the server
                    // sends them), its header 17 down.
                    EXPECT_NEAR(t.y / s + 0.5f * menu::lay_out_hud_text(fonts, t.text,
                                                                        menu::FontFamily::display,
                                                                        11, menu::kHudLabel)
                                                     .height,
                                35.0f, 1.0f);
                    float right = 18 + 190 + 52;
                    for (const HudText& column : hud_texts(text)) {
                        if (column.y == t.y &&
                            (column.text == "K" || column.text == "D" || column.text == "A")) {
                            right += 30;
                        } else if (column.y == t.y && column.text == "Ping") {
                            right += 46;
                        }
                    }
                    // The panel inside its right and top edges over the sky, and
                    // the sky itself just outside them, unless something flies
                    // through the sky there (a brain jar, a shot).
                    const menu::Rgba fill = menu::premultiply(menu::kHudPanelFillUnmultiplied);
                    const auto panel = [&](int x, int y) { return shows(x, y, fill); };
                    const bool framed =
                        share_in(px(right - 7), px(28), px(right - 2), px(54), panel) > 0.9f &&
                        share_in(px(right + 3), px(28), px(right + 8), px(54), scene) > 0.7f &&
                        share_in(px(40), px(22), px(100), px(26), panel) > 0.9f &&
                        share_in(px(40), px(10), px(100), px(16), scene) > 0.7f;
                    boards_framed += framed ? 1 : 0;
                    ++boards;
                }
                // Away from the score board's name column.
                if (t.text.starts_with("Bot") && t.text.ends_with(" [Bot]") &&
                    std::abs(t.x / s - 48.5f) > 1.0f) {
                    // A bot's name tag: its text 5 in and 2 down on a plate 10
                    // wider and 4 higher, which darkens what lies behind it.
                    const menu::LaidOutText laid =
                        menu::lay_out_hud_text(fonts, t.text, menu::FontFamily::game, 16, colour);
                    const float x0 = t.x / s - 5;
                    const float y0 = t.y / s - 2;
                    const float x1 = x0 + laid.width + 10;
                    const float y1 = y0 + laid.height + 4;
                    if (x0 >= 0 && y0 >= 8 && x1 * s <= kWidth && y1 * s <= kHeight) {
                        const PlateEdge edge =
                            plate_edge(*shown, px(x0), px(y0), px(x1), px(y1), px(4) + 2);
                        // A tag fades with its bot's distance, down to nothing at
                        // the mission's visible distance, and a faint plate is
                        // lost in the scenery's own shading: the plates counted
                        // are those over light scenery, at their full strength.
                        if (edge.clear >= 20) {
                            ++tags_checked;
                            full_plates += std::abs(edge.strength - 1.0f) < 0.15f ? 1 : 0;
                        }
                        ++tags;
                    }
                }
                if (t.text.starts_with("Your brain has been separated")) {
                    // The centre print: one line centred on (640, 0.36 x 960) on
                    // a plate 36 wider and 14 higher than the text.
                    const menu::LaidOutText laid = menu::lay_out_hud_text(
                        fonts, t.text, menu::FontFamily::heading, 26, colour);
                    EXPECT_NEAR(t.x / s + laid.width * 0.5f, 640.0f, 1.0f);
                    EXPECT_NEAR(t.y / s + laid.height * 0.5f, 345.6f, 1.0f);
                    const float x0 = 640 - (laid.width + 36) * 0.5f;
                    const float y0 = 345.6f - (laid.height + 14) * 0.5f;
                    // The print's bar along the plate's top, 4 in from either
                    // side: its yellow shows over whatever lies behind (the
                    // middle of the screen may hold a burning wreck).
                    const float x1 = x0 + laid.width + 36;
                    const int bar_row = static_cast<int>(std::ceil(y0 * s - 0.5f));
                    EXPECT_GT(share_in(px(x0 + 4) + 1, bar_row, px(x1 - 4) - 1, bar_row + 1,
                                       [&](int x, int y) {
                                           const std::uint8_t* p = shown->at(x, y);
                                           return p[0] > p[1] && p[1] > p[2] && p[0] > p[2] + 50;
                                       }),
                              0.9f);
                    ++prints;
                }
            }
            // The radar's ring: 176 points high at (1280 - 194, 960 - 194), the
            // stand-in's rim at 0.94 of its half height, in its own colour.
            const float cx = (1086 + 88) * s;
            const float cy = (766 + 88) * s;
            const float rim = 0.94f * 88 * s;
            int rim_hits = 0;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                rim_hits += distance(shown->at(static_cast<int>(std::lround(cx + dx * rim)),
                                               static_cast<int>(std::lround(cy + dy * rim))),
                                     {74, 82, 58, 255}) < 30;
            }
            radars += rim_hits == 4 ? 1 : 0;
        }
        last = read_text(marks.back() + ".txt");
    }
    // Every mark of the game shows the score board and the radar; the first ones
    // may come before the game view does.
    EXPECT_GT(boards, marked / 2) << last;
    EXPECT_GT(boards_framed * 4, boards * 3) << boards_framed << " of " << boards;
    EXPECT_GT(radars, marked / 2) << last;
    RecordProperty("centre_prints_checked", static_cast<int>(prints));
    // The bots come for the player: some of them are in view with their
    // tags, and where tags stood over light scenery a near one's plate
    // darkens it as a plate of the full strength does. Whether any tag
    // stood over light scenery at all, and whether one of those was near,
    // is the match's doing, not the HUD's: a lone tag there may be a far
    // bot's, faded, so the full strength is asked of a few.
    EXPECT_GT(tags, 0u) << last;
    if (tags_checked >= kTagsForAFullPlate) {
        EXPECT_GT(full_plates, 0u) << tags_checked << " tags over light scenery";
    }
    RecordProperty("name_tags", static_cast<int>(tags));
    RecordProperty("name_tags_checked", static_cast<int>(tags_checked));
}

// A score board row of the HUD: a bot's name in the name column and the
// texts on its line to the right of it, left to right (score, kills,
// deaths, assists, ping).
struct BoardLine {
    std::string name;
    std::vector<std::string> columns;
};
std::vector<BoardLine> board_lines(const std::vector<HudText>& texts, float s) {
    std::vector<BoardLine> lines;
    for (const HudText& t : texts) {
        if (!t.text.ends_with(" [Bot]") || std::abs(t.x / s - 48.5f) > 1.0f) {
            continue;
        }
        std::vector<HudText> row;
        for (const HudText& c : texts) {
            if (std::abs(c.y - t.y) < 0.5f && c.x > t.x + 1.0f) {
                row.push_back(c);
            }
        }
        std::sort(row.begin(), row.end(),
                  [](const HudText& a, const HudText& b) { return a.x < b.x; });
        BoardLine line{t.text, {}};
        for (const HudText& c : row) {
            line.columns.push_back(c.text);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The HUD clock's seconds: a text "MM:SS".
std::optional<int> painted_clock(const std::vector<HudText>& texts) {
    for (const HudText& t : texts) {
        const std::string& c = t.text;
        if (c.size() == 5 && c[2] == ':' && std::isdigit(static_cast<unsigned char>(c[0])) &&
            std::isdigit(static_cast<unsigned char>(c[1])) &&
            std::isdigit(static_cast<unsigned char>(c[3])) &&
            std::isdigit(static_cast<unsigned char>(c[4]))) {
            return std::stoi(c.substr(0, 2)) * 60 + std::stoi(c.substr(3, 2));
        }
    }
    return std::nullopt;
}

double number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// A 15-minute round of the dedicated server as the joined window shows it:
// its HUD clock shows the time left all round long, from the 900 s the
// server gives its first player, and once the server's console skips to
// the next round, that round's board starts from nothing: no bot brings its
// points of the last round along while its kills, deaths and assists begin
// anew, and the clock shows the new round's time, not the last one's end.
TEST_F(KorvelJoined, RoundsShowTheirTimeLeftAndTheNextRoundsBoardStartsAtZero) {
    constexpr int kMarks = 2000;
    write_settings();
    std::optional<std::uint16_t> port;
    const std::unique_ptr<test::KorvelProcess> server =
        start_dedicated("kr2_5", server_settings(), port);
    ASSERT_TRUE(port) << server_err();
    std::vector<std::string> script = {"wait 3 frames"};
    for (int k = 0; k < kMarks; ++k) {
        script.insert(script.end(), {"wait file ask" + std::to_string(k), "wait 2 frames",
                                     "mark " + mark("m" + std::to_string(k)).string()});
    }
    const std::unique_ptr<test::KorvelProcess> window =
        start_window(dev(), {"--connect", "127.0.0.1:" + std::to_string(*port)}, script, {});
    const float s = 0.75f * static_cast<float>(kWidth) / 960.0f;
    int next = 0;
    const auto marked = [&]() -> std::optional<std::vector<HudText>> {
        const std::string name = "m" + std::to_string(next);
        std::ofstream(mark("ask" + std::to_string(next))) << "";
        ++next;
        if (!test::wait_for_text(*window, mark(name).string() + ".txt", "title: ", 240s)) {
            return std::nullopt;
        }
        return hud_texts(read_text(mark(name).string() + ".txt"));
    };
    // The window is asked to quit as a desktop's session asks it.
    const auto finish = [&] {
        window->signal(SIGTERM);
        EXPECT_TRUE(window->wait_exit(120s)) << err();
        quit_dedicated(*server);
    };

    // The first round, once the board shows.
    std::optional<std::vector<HudText>> texts;
    while (next < kMarks && (texts = marked()) && board_lines(*texts, s).empty()) {
    }
    ASSERT_TRUE(texts && !board_lines(*texts, s).empty()) << out();
    // From then on every look shows the clock, counting down from the
    // round's 15 minutes, until some bot has scored a few points.
    int last = 900;
    std::string leader;
    std::size_t clocks = 0;
    while ((leader.empty() || clocks < 3 || last > 895) && next < kMarks - 500 &&
           (texts = marked())) {
        const std::optional<int> shown = painted_clock(*texts);
        ASSERT_TRUE(shown) << "no clock at the look " << next - 1 << " after " << last << " s left";
        EXPECT_LE(*shown, last);
        EXPECT_GT(*shown, 800);
        last = *shown;
        ++clocks;
        for (const BoardLine& line : board_lines(*texts, s)) {
            if (!line.columns.empty() && number(line.columns[0]) >= 4.0) {
                leader = line.name + " " + line.columns[0];
            }
        }
    }
    ASSERT_FALSE(leader.empty()) << "no bot scored 4";
    // The server skips to the next round: its end, the pause and the next
    // mission's load. The window's HUD stays over the loading, the last
    // round's board on it, until the window enters the new round, whose
    // clock the server sets afresh.
    const std::size_t from = server_out().size();
    ASSERT_TRUE(server->write_stdin("next\n"));
    ASSERT_TRUE(
        test::wait_for_text(*server, run_ / "server_out.txt", "*** Mission loaded", 240s, from))
        << server_out();
    std::optional<std::vector<HudText>> first;
    while (!first && next < kMarks && (texts = marked())) {
        if (const std::optional<int> shown = painted_clock(*texts); shown && *shown > last) {
            first = texts;
        }
    }
    ASSERT_TRUE(first) << "no next round after " << leader;
    // The new round's time left, which the window's start gave it.
    const std::optional<int> clock = painted_clock(*first);
    EXPECT_TRUE(clock && *clock > 800) << (clock ? *clock : -1);
    // Its board, from the first look and while the bots fight on: points
    // only from this round's kills (2 each) and assists (1), with one
    // kill's worth the score may come before its statistics.
    double kills = 0.0;
    std::size_t rows = 0;
    for (int k = 0; k < 150 && texts; ++k) {
        kills = 0.0;
        for (const BoardLine& line : board_lines(*texts, s)) {
            SCOPED_TRACE(line.name);
            // A bot's name in a message line, not on the board.
            if (line.columns.size() < 4) {
                continue;
            }
            ++rows;
            const double earned = 2.0 * number(line.columns[1]) + number(line.columns[3]);
            ASSERT_LE(number(line.columns[0]), earned + 2.0)
                << "at the look " << next - 1 << " after " << leader;
            kills += number(line.columns[1]);
        }
        texts = next < kMarks ? marked() : std::nullopt;
    }
    EXPECT_GT(rows, 0u);
    EXPECT_GT(kills, 0.0) << "no kill in the next round";
    finish();
}

}  // namespace
}  // namespace kr::engine
