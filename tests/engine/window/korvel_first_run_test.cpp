// The graphics a first start chooses, as a user starts it: `korvel` with a
// fresh HOME (no settings.ron) on the development assets, under Xvfb on
// Mesa's llvmpipe, showing a built-in mission in the viewer. The console's
// renderer line tells the passes the frame is drawn with; the user folder's
// settings.ron what the next start begins from. Runs under `xvfb-run -a`
// (tests/engine/CMakeLists.txt).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/window/scene_layers.h"
#include "render/render_settings.h"
#include "shell/settings_convert.h"
#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/korvel_window_run.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

// Generous: the frames share a busy machine's software rasteriser.
constexpr auto kRunLimit = 300s;

const std::string kCheapLine =
    "Renderer: post stage off, ambient occlusion off, dynamic shadows off, glass off, HDR off, "
    "bloom 0, normal maps on, anisotropy 1";
constexpr const char* kFirstStartLine = "First start on llvmpipe";

class KorvelFirstRun : public test::KorvelWindowRun {
protected:
    // One start in the run's fresh HOME, the viewer on kr2_5 marked at its
    // third frame as `name` and left with Escape; its console.
    std::string start_viewer(const std::string& name) {
        fs::create_directories(run_ / "home");
        auto window = std::make_unique<test::KorvelProcess>(window_start(
            {"--assets", dev().string(), "--mission", "kr2_5"},
            {"wait 3 frames", "mark " + mark(name).string(), "wait 2 frames", "key Escape"},
            {"HOME=" + (run_ / "home").string()}));
        EXPECT_EQ(window->wait_exit(kRunLimit), std::optional<int>(0)) << err();
        return out();
    }
    std::optional<shell::Settings> saved() const {
        auto settings = shell::load_settings_file(read_text(fresh_user_folder() / "settings.ron"));
        EXPECT_TRUE(settings.ok()) << settings.error();
        return settings.ok() ? std::optional<shell::Settings>(*settings) : std::nullopt;
    }
    // What the settings file makes the renderer with; an absent key would
    // read as every effect on.
    static render::RenderSettings in_force(const shell::Settings& settings) {
        return read_render_settings(shell::settings_to_vars(settings),
                                    render::all_effects_render_settings({}));
    }
};

TEST_F(KorvelFirstRun, AFreshHomeOnLlvmpipeDrawsTheCheapSetAndKeepsIt) {
    const std::string first = start_viewer("first");
    EXPECT_NE(first.find(kFirstStartLine), std::string::npos) << first;
    EXPECT_NE(first.find(kCheapLine), std::string::npos) << first;
    EXPECT_EQ(first.find("Renderer: post stage on"), std::string::npos) << first;
    const std::optional<shell::Settings> settings = saved();
    ASSERT_TRUE(settings);
    EXPECT_EQ(in_force(*settings), render::cheap_render_settings());
    EXPECT_EQ(settings->graphics.hdr, std::optional<bool>(false));

    // The next start has settings.ron: nothing is chosen again, and the
    // frame is drawn the same way.
    const std::string second = start_viewer("second");
    EXPECT_EQ(second.find(kFirstStartLine), std::string::npos) << second;
    EXPECT_NE(second.find(kCheapLine), std::string::npos) << second;
    const test::Mark a = test::read_mark(mark("first"));
    const test::Mark b = test::read_mark(mark("second"));
    ASSERT_TRUE(a.picture && b.picture);
    EXPECT_EQ(test::share_changed(*a.picture, *b.picture, 16), 0.0);
}

TEST_F(KorvelFirstRun, APlayersOwnGraphicsSurviveTheNextStart) {
    start_viewer("cheap");
    std::optional<shell::Settings> settings = saved();
    ASSERT_TRUE(settings);
    // The player turns HDR, the glass and high ambient occlusion on.
    settings->graphics.hdr = true;
    settings->graphics.glass_jar = true;
    settings->graphics.ssao = 2;
    std::ofstream(fresh_user_folder() / "settings.ron", std::ios::binary)
        << shell::save_settings_file(*settings, shell::kSettingsHeader);

    const std::string next = start_viewer("chosen");
    EXPECT_EQ(next.find(kFirstStartLine), std::string::npos) << next;
    EXPECT_NE(next.find("Renderer: post stage on, ambient occlusion high, dynamic shadows off, "
                        "glass on, HDR on, bloom 0, normal maps on, anisotropy 1"),
              std::string::npos)
        << next;
    // The frame shows it: from the same camera, where two starts with the
    // same settings draw the same picture, ambient occlusion and the tone
    // mapping change some 5 % of the points (the shaded ground under and
    // beside the shapes, the bright sky).
    const test::Mark cheap = test::read_mark(mark("cheap"));
    const test::Mark chosen = test::read_mark(mark("chosen"));
    ASSERT_TRUE(cheap.picture && chosen.picture);
    EXPECT_GT(test::share_changed(*cheap.picture, *chosen.picture, 16), 0.02);
    // And the shut-down wrote the choice back.
    const std::optional<shell::Settings> after = saved();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->graphics.hdr, std::optional<bool>(true));
    EXPECT_EQ(after->graphics.ssao, std::optional<std::uint8_t>(2));
}

}  // namespace
}  // namespace kr::engine
