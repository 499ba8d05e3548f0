#include "engine/scene/mission_picture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/picture_file.h"
#include "platform/file_read.h"
#include "platform/panic.h"
#include "platform/step_math.h"
#include "render/device_setup.h"
#include "render/frame.h"
#include "render/mission_shot.h"
#include "render/render_settings.h"
#include "render/render_shared.h"
#include "render/renderer.h"
#include "render/scene/mission_scene.h"
#include "render/world_passes.h"
#include "support/dev_asset_dir.h"
#include "support/headless_gpu.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

assets::RgbaImage picture_of(std::uint32_t width, std::uint32_t height,
                             const std::vector<std::uint8_t>& greys) {
    assets::RgbaImage p{width, height, {}};
    for (const std::uint8_t g : greys) {
        p.pixels.insert(p.pixels.end(), {g, g, g, 7});
    }
    return p;
}

TEST(DownsampleGamma, AveragesInLinearLightAndIgnoresLeftovers) {
    struct Case {
        const char* name;
        std::uint32_t width, height, factor;
        std::vector<std::uint8_t> greys;
        std::uint32_t out_width, out_height;
        std::vector<std::uint8_t> out_greys;
    };
    const Case cases[] = {
        // 0.5^0.45454544 × 255 + 0.5 = 186.57, not the 128 of a plain mean.
        {"black and white", 2, 2, 2, {0, 255, 255, 0}, 1, 1, {186}},
        // The third column and row are left over.
        {"leftovers", 3, 3, 2, {0, 255, 9, 255, 0, 9, 9, 9, 9}, 1, 1, {186}},
        {"factor 1 keeps", 2, 1, 1, {3, 250}, 2, 1, {3, 250}},
        {"narrower than the factor", 1, 4, 2, {0, 0, 0, 0}, 0, 2, {}},
        {"lower than the factor", 4, 1, 2, {0, 0, 0, 0}, 2, 0, {}},
        {"one white of nine", 3, 3, 3, {255, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, {94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const assets::RgbaImage out =
            downsample_gamma(picture_of(c.width, c.height, c.greys), c.factor);
        EXPECT_EQ(out.width, c.out_width);
        EXPECT_EQ(out.height, c.out_height);
        ASSERT_EQ(out.pixels.size(), c.out_greys.size() * 4);
        for (std::size_t i = 0; i < c.out_greys.size(); ++i) {
            EXPECT_EQ(out.pixels[i * 4], c.out_greys[i]);
            EXPECT_EQ(out.pixels[i * 4 + 1], c.out_greys[i]);
            EXPECT_EQ(out.pixels[i * 4 + 2], c.out_greys[i]);
            EXPECT_EQ(out.pixels[i * 4 + 3], 255);
        }
    }
}

TEST(DownsampleGamma, KeepsEveryUniformValueAndEachChannelApart) {
    // A block of one value gives the value back: the table and the encoding
    // are each other's inverse within the rounding.
    for (int v = 0; v < 256; ++v) {
        const auto grey = static_cast<std::uint8_t>(v);
        const assets::RgbaImage out =
            downsample_gamma(picture_of(2, 2, {grey, grey, grey, grey}), 2);
        ASSERT_EQ(out.pixels[0], grey) << v;
    }
    // Red beside blue, twice: red and blue each half on.
    assets::RgbaImage p{2, 2, {255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0}};
    const assets::RgbaImage out = downsample_gamma(p, 2);
    ASSERT_EQ(out.width, 1u);
    EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{186, 0, 186, 255}));
}

// The encoding as written, computed the slow way.
std::uint8_t encode_as_written(float mean) {
    const float linear = mean > 0.0f ? mean : 0.0f;
    const float value = platform::pow(linear, 0.45454544f) * 255.0f + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

TEST(DownsampleGamma, EveryMeanOfTwoValuesEncodesAsTheFormulaDoes) {
    // Block (a, b): a and b on the top row, a xor b and 0 below, summed in
    // the reduction's order.
    constexpr std::uint32_t kSide = 512;
    assets::RgbaImage p{kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4, 0)};
    const auto set = [&](std::uint32_t x, std::uint32_t y, std::uint8_t v) {
        std::fill_n(p.pixels.begin() + (y * kSide + x) * 4, 3, v);
    };
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            set(b * 2, a * 2, static_cast<std::uint8_t>(a));
            set(b * 2 + 1, a * 2, static_cast<std::uint8_t>(b));
            set(b * 2, a * 2 + 1, static_cast<std::uint8_t>(a ^ b));
        }
    }
    const auto linear = [](std::uint32_t c) {
        return platform::pow(static_cast<float>(c) / 255.0f, 2.2f);
    };
    const assets::RgbaImage out = downsample_gamma(p, 2);
    int wrong = 0;
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            float sum = 0.0f;
            sum += linear(a);
            sum += linear(b);
            sum += linear(a ^ b);
            sum += linear(0);
            const std::uint8_t want = encode_as_written(sum / 4.0f);
            if (out.pixels[(a * 256 + b) * 4] != want && ++wrong < 5) {
                ADD_FAILURE() << a << ", " << b << ": " << int(out.pixels[(a * 256 + b) * 4])
                              << " for " << int(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(DownsampleGamma, A3057PixelRowAtFactor2Gives1528Columns) {
    assets::RgbaImage p{3057, 2, std::vector<std::uint8_t>(3057 * 2 * 4, 255)};
    // The last column is black: ignored, so the last result pixel stays white.
    for (std::uint32_t y = 0; y < 2; ++y) {
        std::fill_n(p.pixels.begin() + (y * 3057 + 3056) * 4, 3, 0);
    }
    const assets::RgbaImage out = downsample_gamma(p, 2);
    EXPECT_EQ(out.width, 1528u);
    EXPECT_EQ(out.height, 1u);
    EXPECT_EQ(out.pixels[1527 * 4], 255);
}

TEST(DownsampleGamma, AFactorOfZeroIsABrokenInvariant) {
    EXPECT_THROW((void)downsample_gamma(picture_of(2, 2, {0, 0, 0, 0}), 0), platform::Panic);
}

// The development asset set, with its missions' pictures written into it.
class MissionPictureFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { root_ = test::make_dev_asset_dir("mission_picture"); }
    static void TearDownTestSuite() { test::remove_dev_asset_dir(root_); }
#ifdef _WIN32
    // The pictures are drawn in a headless GL context of their own.
    void SetUp() override {
        if (!test::headless_gl_available()) {
            GTEST_SKIP() << test::kNoHeadlessGl;
        }
    }
#endif
    static fs::path root_;

    // Every mission of the set, by id.
    static std::vector<std::string> missions() {
        std::vector<std::string> ids;
        for (const auto& entry : fs::directory_iterator(root_ / "missions")) {
            const fs::path& p = entry.path();
            if (p.extension() == ".ron" && p.stem() != "catalog") {
                ids.push_back(p.stem().string());
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // korvel_shot's camera of the mission, as the mapping writes a camera.
    static PictureCamera camera_of(const std::string& mission) {
        render::RenderShared shared;
        auto built = render::scene::build_mission_scene(root_, mission, shared);
        EXPECT_TRUE(built.ok()) << built.error();
        if (!built.ok()) {
            return {};
        }
        const render::RenderView view = render::mission_shot_view(built->scene);
        constexpr float kToDegrees = 57.29578f;
        return {view.position[0],      view.position[1],        view.position[2],
                view.yaw * kToDegrees, view.pitch * kToDegrees, 90.0f};
    }
};
fs::path MissionPictureFiles::root_;

// A picture file as the import reads it back: its header and its pixels.
struct ReadBack {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    bool uniform = true;
};

ReadBack read_back(const fs::path& path) {
    ReadBack r;
    auto bytes = platform::read_whole_file(path);
    EXPECT_TRUE(bytes.ok()) << path;
    if (!bytes.ok()) {
        return r;
    }
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             bytes->size());
    const auto header = assets::read_picture_header(data);
    EXPECT_TRUE(header.has_value()) << path;
    auto decoded = assets::decode_picture(data);
    EXPECT_TRUE(decoded.ok()) << path;
    if (!header || !decoded.ok()) {
        return r;
    }
    r.width = header->width;
    r.height = header->height;
    r.channels = header->channels;
    const auto& rgba = std::get<std::vector<std::uint8_t>>(decoded->samples);
    for (std::size_t i = 4; i + 3 < rgba.size(); i += 4) {
        if (!std::equal(rgba.begin() + i, rgba.begin() + i + 3, rgba.begin())) {
            r.uniform = false;
            break;
        }
    }
    return r;
}

// The factor as kept, the target it draws into and the picture it gives.
TEST_F(MissionPictureFiles, TheFactorIsOneToFourAndTheCountLineIsWritten) {
    struct Case {
        std::uint32_t given, kept;
    };
    const PictureCamera camera = camera_of("poweruptest");
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{9, 4}}) {
        SCOPED_TRACE(c.given);
        testing::internal::CaptureStderr();
        auto p = create_picture_renderer(root_, "poweruptest", 1.0f, c.given != 1, c.given);
        const std::string lines = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_EQ(p->factor, c.kept);
        EXPECT_TRUE(p->targets.empty());
        // With animated objects off there are none to count.
        const std::string count = c.given != 1 ? std::to_string(p->instances.size()) : "0";
        EXPECT_NE(lines.find("poweruptest: " + count + " power-ups/pads\n"), std::string::npos)
            << lines;
        if (c.given != 1) {
            EXPECT_FALSE(p->instances.empty());
            EXPECT_EQ(p->instances.size(), p->lighting.size());
        } else {
            EXPECT_TRUE(p->instances.empty());
        }
        const fs::path out = root_ / ("factor" + std::to_string(c.given) + ".png");
        ASSERT_TRUE(render_mission_picture(*p, out, camera, 16, 8).ok());
        ASSERT_EQ(p->targets.size(), 1u);
        EXPECT_EQ(p->targets.begin()->first, std::make_pair(16 * c.kept, 8 * c.kept));
        const ReadBack r = read_back(out);
        EXPECT_EQ(r.width, 16u);
        EXPECT_EQ(r.height, 8u);
        EXPECT_EQ(r.channels, 3);
    }
}

TEST_F(MissionPictureFiles, FailuresAreReportedAsTexts) {
    auto missing = create_picture_renderer(root_, "no_such_mission", 1.0f, true, 2);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("no_such_mission"), std::string::npos) << missing.error();

    auto p = create_picture_renderer(root_, "kr1_1", 1.0f, true, 1);
    ASSERT_TRUE(p.ok()) << p.error();
    const PictureCamera camera = camera_of("kr1_1");
    const fs::path no_folder = root_ / "no_folder" / "kr1_1.png";
    Status written = render_mission_picture(*p, no_folder, camera, 64, 32);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().starts_with(no_folder.string() + ": ")) << written.error();
    Status jpeg = render_mission_picture(*p, root_ / "kr1_1.jpg", camera, 64, 32);
    ASSERT_FALSE(jpeg.ok());
    // Both pictures were of one size: one target serves them.
    EXPECT_EQ(p->targets.size(), 1u);
    EXPECT_FALSE(render_mission_picture(*p, root_ / "empty.png", camera, 0, 32).ok());
}

// The import's picture pass on a thread of its own, one hook call a picture,
// while this thread goes on drawing frames on the device of its own as the
// engine thread draws its window: every picture is a 1528 × 528 RGB PNG that
// shows something, and the frames go on meanwhile.
TEST_F(MissionPictureFiles, EveryMissionsPictureOnAThreadBesideTheWindowsFrames) {
    KR_HEADLESS_GPU(window);
    render::RenderShared shared;
    auto scene = render::scene::build_mission_scene(root_, "kr1_1", shared);
    ASSERT_TRUE(scene.ok()) << scene.error();
    constexpr auto kFormat = render::gpu::TextureFormat::rgba8unorm_srgb;
    auto renderer = render::create_renderer(window.device, window.queue, kFormat,
                                            render::renderer_scene_of(scene->scene), {}, shared);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    constexpr std::uint32_t kW = 96;
    constexpr std::uint32_t kH = 64;
    const render::gpu::Texture frame =
        render::create_capture_texture(window.device, "window", kW, kH, kFormat);
    const render::RenderView view = render::mission_shot_view(scene->scene);

    const std::vector<std::string> ids = missions();
    ASSERT_GE(ids.size(), 7u);  // the six built-in missions and the set's own
    std::vector<PictureCamera> cameras;
    for (const std::string& id : ids) {
        cameras.push_back(camera_of(id));
    }
    std::vector<std::string> errors(ids.size());
    std::atomic<bool> done = false;
    const auto started = std::chrono::steady_clock::now();
    std::thread import([&] {
        std::vector<std::string> warned;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            Status made = mission_picture_hook(root_, fs::path("missions") / (ids[i] + ".png"),
                                               ids[i], cameras[i], warned);
            if (!made.ok()) {
                errors[i] = made.error();
            }
        }
        done = true;
    });
    int frames = 0;
    do {
        EXPECT_TRUE(render::render_frame(
            *renderer, {window.device, window.queue, frame.create_view(), kW, kH}, view, 0.0f));
        ++frames;
    } while (!done);
    import.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "%zu mission pictures in %.1f s beside %d frames\n", ids.size(), seconds,
                 frames);
    const std::vector<std::uint8_t> last =
        render::read_texture_pixels(window.device, window.queue, frame, kW, kH, kFormat);
    EXPECT_FALSE(std::all_of(last.begin(), last.end(), [](std::uint8_t b) { return b == 0; }));

    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(errors[i], "");
        const ReadBack r = read_back(root_ / "missions" / (ids[i] + ".png"));
        EXPECT_EQ(r.width, kMissionPictureWidth);
        EXPECT_EQ(r.height, kMissionPictureHeight);
        EXPECT_EQ(r.channels, 3);
        EXPECT_FALSE(r.uniform);
    }
}

// The import's drawers: two sessions drawing at once on their own threads,
// each keeping its device and decoded textures from picture to picture,
// write byte for byte the pictures that a fresh session for each picture
// writes, and warn of the same textures.
TEST_F(MissionPictureFiles, TwoSessionsAtOnceWriteThePicturesOfAFreshSessionEach) {
#ifdef _WIN32
    // The pictures come out right under Wine too, but the process, its two
    // WGL contexts having drawn at once on their own threads, now and then
    // never ends after the test has passed (once in five runs): a hang in
    // Wine's ending of the process, not yet understood.
    GTEST_SKIP() << "under Wine the process now and then hangs at its end after two WGL "
                    "contexts drew at once";
#endif
    const std::vector<std::string> ids = missions();
    ASSERT_GE(ids.size(), 4u);
    fs::create_directories(root_ / "alone");
    fs::create_directories(root_ / "shared");
    std::vector<PictureCamera> cameras;
    for (const std::string& id : ids) {
        cameras.push_back(camera_of(id));
    }
    std::set<std::string> alone_warned;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::vector<std::string> warned;
        const Status made = mission_picture_hook(root_, fs::path("alone") / (ids[i] + ".png"),
                                                 ids[i], cameras[i], warned);
        EXPECT_TRUE(made.ok()) << ids[i] << ": " << made.error();
        alone_warned.insert(warned.begin(), warned.end());
    }

    std::atomic<std::size_t> next = 0;
    std::vector<std::string> errors(ids.size());
    std::vector<std::vector<std::string>> warned(2);
    std::vector<std::size_t> drawn(2, 0);
    const auto session_thread = [&](std::size_t s) {
        PictureSession session;
        for (std::size_t i = next++; i < ids.size(); i = next++) {
            const Status made = session.draw(root_, fs::path("shared") / (ids[i] + ".png"), ids[i],
                                             cameras[i], warned[s]);
            errors[i] = made.ok() ? "" : made.error();
            ++drawn[s];
        }
    };
    std::thread first(session_thread, 0);
    std::thread second(session_thread, 1);
    first.join();
    second.join();
    std::set<std::string> shared_warned;
    for (const auto& lines : warned) {
        shared_warned.insert(lines.begin(), lines.end());
    }
    EXPECT_EQ(shared_warned, alone_warned);
    EXPECT_EQ(drawn[0] + drawn[1], ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(errors[i], "");
        const auto alone = platform::read_whole_file(root_ / "alone" / (ids[i] + ".png"));
        const auto shared = platform::read_whole_file(root_ / "shared" / (ids[i] + ".png"));
        ASSERT_TRUE(alone.ok() && shared.ok());
        EXPECT_TRUE(*alone == *shared);
    }
}

}  // namespace
}  // namespace kr::engine
