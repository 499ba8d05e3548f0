// The window as a player sees it, end to end: `korvel` on the development
// assets under Xvfb, with a window manager (openbox) and without one, driven
// by the SDL events of its test input script, the frame of each mark
// compared with what the X server shows of the window. Whatever size the
// window really has, the frame is drawn at that size and the whole menu
// canvas is in it, and a click where a button shows lands on it; --windowed
// starts a window; Apply switches the window mode at once; a window of the
// desktop's size stays on the screen, and the Resolution row offers smaller
// windows.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_convert.h"
#include "shell/settings_record.h"
#include "shell/vars.h"
#include "support/window_marks.h"
#include "x_shown_window.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using test::listing;
using test::Mark;
using test::ShownWindow;

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;
// The Display tab's rows: Resolution's arrows, the Window row's segments
// ("Fullscreen", "Borderless", "Windowed"); Apply under the panel.
constexpr float kResolutionLeftX = 416.0f;
constexpr float kResolutionRightX = 856.0f;
constexpr float kResolutionY = 210.0f;
constexpr float kFullscreenX = 476.0f;
constexpr float kWindowedX = 796.0f;
constexpr float kWindowRowY = 262.0f;
constexpr float kDetailRowY = 314.0f;
constexpr float kApplyX = 1140.0f;
constexpr float kButtonY = 671.0f;
// A chosen segment's gold dot stands left of its label: its radius, and
// the gap to the label.
constexpr float kSegmentDotRadius = 4.91f;
constexpr float kSegmentDotGap = 8.0f;

// How the menu's canvas fits a frame of that size.
float canvas_zoom(int width, int height) {
    return std::max(std::min(static_cast<float>(width) / kCanvasWidth,
                             static_cast<float>(height) / kCanvasHeight),
                    0.5f);
}

struct Place {
    float x = 0.0f;
    float y = 0.0f;
};

// A caption's place on the canvas, from where a frame of `zoom` painted it:
// a few points into its glyphs.
std::optional<Place> caption_place(const Mark& mark, const std::string& text, float zoom) {
    const std::optional<test::MarkText> t = mark.find(text);
    if (!t) {
        return std::nullopt;
    }
    return Place{t->x / zoom + 8.0f, t->y / zoom + 8.0f};
}

// Whether the segment `label` of the row at canvas y `row_y` is the chosen
// one: its gold dot painted left of the label, where the others show only a
// ring.
::testing::AssertionResult segment_chosen(const Mark& mark, const std::string& label, float row_y,
                                          float zoom) {
    for (const test::MarkText& t : mark.texts) {
        if (t.text == label && t.y <= row_y * zoom && t.y >= (row_y - 24.0f) * zoom) {
            const float dot_x = t.x / zoom - kSegmentDotGap - kSegmentDotRadius;
            return test::gold_face_at(mark, dot_x, row_y, zoom) << " (the dot of " << label << ")";
        }
    }
    return ::testing::AssertionFailure() << "no \"" << label << "\" on the row at " << row_y << "\n"
                                         << listing(mark);
}
::testing::AssertionResult window_segment_chosen(const Mark& mark, const std::string& label,
                                                 float zoom) {
    return segment_chosen(mark, label, kWindowRowY, zoom);
}

std::vector<std::string> to_main_menu() {
    return {"move 1 1", "wait 10 frames", "key Escape", "wait 5 frames"};
}

class KorvelWindowSize : public test::KorvelMarkedRun {
protected:
    // The user folder of a player who has used the menu, with `change` made
    // to its settings (windowed at 1280 x 720 before it).
    template <typename Change>
    void write_user(Change change) {
        ASSERT_TRUE(write_menu_user("Tester"));
        auto settings = shell::load_settings_file(test::read_text(run_ / "user" / "settings.ron"));
        ASSERT_TRUE(settings.ok());
        change(*settings);
        write_user_settings(*settings);
    }

    shell::Settings saved_settings() const {
        auto settings = shell::load_settings_file(test::read_text(run_ / "user" / "settings.ron"));
        EXPECT_TRUE(settings.ok());
        return settings.ok() ? *settings : shell::Settings{};
    }

    // What the X server shows of the window now.
    std::optional<ShownWindow> shown() const {
        std::string error;
        std::optional<ShownWindow> window = test::shown_window("Korvel", error);
        EXPECT_TRUE(window) << error;
        return window;
    }

    // The mark's frame is the window's size and is what the window shows:
    // the whole canvas is in the window. The window as shown.
    std::optional<ShownWindow> expect_frame_fills_window(const Mark& mark) {
        const std::optional<ShownWindow> window = shown();
        EXPECT_TRUE(mark.picture) << logs();
        if (!window || !mark.picture) {
            return window;
        }
        EXPECT_EQ(mark.picture->width, window->width) << logs();
        EXPECT_EQ(mark.picture->height, window->height) << logs();
        if (mark.picture->width != window->width || mark.picture->height != window->height) {
            return window;
        }
        EXPECT_GT(test::share_as_shown(*window, *mark.picture), 0.9) << "of the points as drawn";
        return window;
    }

    // Set by the test's registration when openbox manages the screen.
    static bool window_manager() {
        const char* wm = std::getenv("KR_TEST_WINDOW_MANAGER");
        return wm != nullptr && *wm != '\0';
    }

    // Where "Options" stands on the main menu's canvas, read once off a
    // short run in a 1280 x 720 window.
    std::optional<Place> options_place() {
        static std::optional<Place> place;
        if (place) {
            return place;
        }
        write_user([](shell::Settings&) {});
        std::vector<std::string> s = to_main_menu();
        s.insert(s.end(), {"mark probe", "close"});
        window_ = start_window(dev(), {}, s, {});
        const Mark probe = marked("probe", false);
        EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
        place = caption_place(probe, "Options", 1.0f);
        EXPECT_TRUE(place) << listing(probe) << logs();
        return place;
    }

    // A click at a canvas point in a window whose canvas has `zoom`.
    static void click(std::vector<std::string>& s, Place at, float zoom) {
        test::add_click(s, at.x, at.y, zoom);
        s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 5 frames"});
    }
    // A mark the test reads the window at, the script held until it has.
    static void mark_held(std::vector<std::string>& s, const std::string& name) {
        s.insert(s.end(), {"mark " + name, "wait file " + name + "_read"});
    }

    // korvel started with `args` up to the main menu and closed there: the
    // window as shown at the menu, its frame held against it
    // (expect_frame_fills_window); `settle` frames are waited first.
    std::optional<ShownWindow> main_menu_window(const std::vector<std::string>& args,
                                                int settle = 0) {
        std::vector<std::string> s = to_main_menu();
        if (settle > 0) {
            s.push_back("wait " + std::to_string(settle) + " frames");
        }
        mark_held(s, "main");
        s.push_back("close");
        window_ = start_window(dev(), args, s, {});
        const std::optional<ShownWindow> window = expect_frame_fills_window(marked("main"));
        go("main_read");
        EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
        return window;
    }
};

void full_screen_settings(shell::Settings& settings) {
    settings.video.full_screen = true;
    settings.video.window_mode = "fullscreen";
}

// Full screen asked for: the window fills the screen, made so by the window
// manager or, without one, by the game itself; the frame is the window's,
// and Options clicked where it shows on the window opens Settings.
TEST_F(KorvelWindowSize, FullScreenAskedTheFrameIsTheWindowsAndClicksLand) {
    const std::optional<Place> options = options_place();
    ASSERT_TRUE(options);
    write_user(full_screen_settings);
    const std::optional<ShownWindow> window = main_menu_window({});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, window->screen_width);
    EXPECT_EQ(window->height, window->screen_height);

    // Again, Options clicked where the window shows it.
    const float zoom = canvas_zoom(window->width, window->height);
    std::vector<std::string> s = to_main_menu();
    click(s, *options, zoom);
    mark_held(s, "settings");
    s.push_back("close");
    window_ = start_window(dev(), {}, s, {});
    const Mark settings = marked("settings");
    EXPECT_TRUE(settings.shows("Resolution") && settings.shows("Apply")) << listing(settings);
    expect_frame_fills_window(settings);
    go("settings_read");
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
}

// --windowed starts a window at the settings' size over full-screen
// settings, and the console says so.
TEST_F(KorvelWindowSize, WindowedSwitchStartsAWindow) {
    write_user(full_screen_settings);
    const std::optional<ShownWindow> window = main_menu_window({"--windowed"});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, 1280);
    EXPECT_EQ(window->height, 720);
    EXPECT_NE(out().find("Video mode 1280x720x32 windowed"), std::string::npos) << logs();
    // The settings are the player's: the switch is for this start only.
    EXPECT_EQ(saved_settings().video.full_screen, std::optional<bool>(true));
}

// In a 1280 x 720 window: the Resolution row shows the window's size (a
// first start's profile stores 800 x 600 as the play size) and offers the
// usual smaller windows; Fullscreen applied switches the window at once to
// fill the screen; Windowed applied brings the 1280 x 720 window back; the
// frame the window's each time.
TEST_F(KorvelWindowSize, ApplySwitchesTheWindowModeAtOnce) {
    const std::optional<Place> options = options_place();
    ASSERT_TRUE(options);
    write_user([](shell::Settings&) {});
    std::vector<std::string> s = to_main_menu();
    click(s, *options, 1.0f);
    s.push_back("mark display");
    click(s, {kResolutionLeftX, kResolutionY}, 1.0f);
    s.push_back("mark smaller");
    click(s, {kResolutionLeftX, kResolutionY}, 1.0f);
    s.push_back("mark smallest");
    click(s, {kResolutionRightX, kResolutionY}, 1.0f);
    click(s, {kResolutionRightX, kResolutionY}, 1.0f);
    s.push_back("mark back");
    click(s, {kFullscreenX, kWindowRowY}, 1.0f);
    click(s, {kApplyX, kButtonY}, 1.0f);
    s.push_back("wait 30 frames");
    mark_held(s, "full");
    const float full_zoom = canvas_zoom(1920, 1080);
    click(s, *options, full_zoom);
    click(s, {kWindowedX, kWindowRowY}, full_zoom);
    click(s, {kApplyX, kButtonY}, full_zoom);
    s.push_back("wait 30 frames");
    mark_held(s, "windowed");
    s.push_back("close");
    window_ = start_window(dev(), {}, s, {});

    // The window's size; the left arrow steps to the smaller windows, the
    // right one back.
    for (const auto& [name, size] :
         {std::pair{"display", "1280 x 720"}, std::pair{"smaller", "1024 x 768"},
          std::pair{"smallest", "800 x 600"}, std::pair{"back", "1280 x 720"}}) {
        const Mark step = marked(name, false);
        EXPECT_TRUE(step.shows(size)) << name << "\n" << listing(step);
    }

    const std::optional<ShownWindow> full = expect_frame_fills_window(marked("full"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->x, 0);
    EXPECT_EQ(full->y, 0);
    EXPECT_EQ(full->width, full->screen_width);
    EXPECT_EQ(full->height, full->screen_height);
    EXPECT_EQ(saved_settings().video.full_screen, std::optional<bool>(true));
    go("full_read");

    const std::optional<ShownWindow> windowed = expect_frame_fills_window(marked("windowed"));
    ASSERT_TRUE(windowed);
    EXPECT_EQ(windowed->width, 1280);
    EXPECT_EQ(windowed->height, 720);
    EXPECT_EQ(saved_settings().video.full_screen, std::optional<bool>(false));
    go("windowed_read");
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
}

// The Display tab shows the window in force, not the settings' figures
// where they differ: full screen shows the screen's size (the play size
// stays 1280 x 720 for a later window) with "Fullscreen" chosen; the same
// settings started with --windowed show the window, "Windowed" chosen.
TEST_F(KorvelWindowSize, TheDisplayTabShowsTheWindowInForce) {
    const std::optional<Place> options = options_place();
    ASSERT_TRUE(options);
    write_user(full_screen_settings);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool full;
        const char* chosen;
        const char* not_chosen;
    };
    const Case kCases[] = {
        {"full", {}, true, "Fullscreen", "Windowed"},
        {"windowed", {"--windowed"}, false, "Windowed", "Fullscreen"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const float zoom = c.full ? canvas_zoom(1920, 1080) : 1.0f;
        std::vector<std::string> s = to_main_menu();
        click(s, *options, zoom);
        mark_held(s, c.name);
        s.push_back("close");
        window_ = start_window(dev(), c.args, s, {});
        const Mark display = marked(c.name);
        const std::optional<ShownWindow> window = expect_frame_fills_window(display);
        ASSERT_TRUE(window);
        const std::string size = c.full ? std::to_string(window->screen_width) + " x " +
                                              std::to_string(window->screen_height) + "  (desktop)"
                                        : "1280 x 720";
        EXPECT_TRUE(display.shows(size)) << size << "\n" << listing(display) << logs();
        EXPECT_TRUE(window_segment_chosen(display, c.chosen, zoom));
        EXPECT_FALSE(window_segment_chosen(display, c.not_chosen, zoom));
        go(std::string(c.name) + "_read");
        EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    }
}

// A first start on the software rasteriser: the graphics start cheap with
// the Detail row at "Low", so that an Apply of another resolution alone
// keeps the shadows off (Low's preset has none) rather than bringing the
// slow frame back.
TEST_F(KorvelWindowSize, AFirstStartOnTheCpuAppliesAResolutionWithoutShadows) {
    const std::optional<Place> options = options_place();
    ASSERT_TRUE(options);
    fs::remove_all(run_ / "user");
    fs::create_directories(run_ / "user");
    // The new-player dialog of a first start, named; the main menu.
    std::vector<std::string> s = {"move 1 1",      "wait 10 frames", "text Ann",
                                  "wait 5 frames", "key Return",     "wait 5 frames"};
    const float zoom = canvas_zoom(1920, 1080);
    click(s, *options, zoom);
    mark_held(s, "display");
    click(s, {kResolutionLeftX, kResolutionY}, zoom);
    click(s, {kApplyX, kButtonY}, zoom);
    s.push_back("wait 30 frames");
    mark_held(s, "applied");
    s.push_back("close");
    window_ = start_window(dev(), {}, s, {});

    const Mark display = marked("display");
    EXPECT_TRUE(segment_chosen(display, "Low", kDetailRowY, zoom)) << logs();
    EXPECT_FALSE(segment_chosen(display, "High", kDetailRowY, zoom));
    go("display_read");

    const Mark applied = marked("applied", false);
    EXPECT_FALSE(applied.shows("Apply")) << listing(applied);
    const shell::Settings settings = saved_settings();
    // Apply wrote the smaller size ...
    ASSERT_TRUE(settings.video.sim_resolution) << logs();
    EXPECT_LT(settings.video.sim_resolution->width, 1920u);
    // ... and the detail level shown, whose preset has no shadows.
    EXPECT_EQ(settings.video.detail_level, std::optional<std::uint8_t>(0));
    const shell::Vars stored = shell::settings_to_vars(settings);
    EXPECT_EQ(shell::get_setting_f32(stored, "shapes.shadow_detail", -1.0f), 0.0f);
    EXPECT_EQ(settings.graphics.shadows, std::optional<std::uint8_t>(0));
    go("applied_read");
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
}

// A window asked for at the desktop's size stays on the screen with its
// frame: smaller than the screen by the window manager's frame (under Wine
// by the Windows frame, title bar and borders, which openbox's stands for),
// its title bar on the screen.
TEST_F(KorvelWindowSize, DesktopSizedWindowStaysOnTheScreen) {
    write_user([](shell::Settings& settings) {
        settings.video.shell_resolution = shell::Resolution{1920, 1080, 32};
    });
    const std::optional<ShownWindow> window = main_menu_window({}, 20);
    ASSERT_TRUE(window);
    EXPECT_GE(window->x, 0);
    EXPECT_GE(window->y, 0);
    EXPECT_LE(window->x + window->width, window->screen_width);
    EXPECT_LE(window->y + window->height, window->screen_height);
    if (window_manager() || under_wine()) {
        EXPECT_LT(window->width, window->screen_width);
        EXPECT_LT(window->height, window->screen_height);
        // Room above the window for its title bar.
        EXPECT_GT(window->y, 0);
    }
}

}  // namespace
}  // namespace kr::engine
