/*
 * Checks how the video settings become a display mode and how a mode is written back to them.
 * init_video_mode reads the resolution, logs the mode, has the profile checked and leaves the play
 * size equal to the window's, while set_video_mode changes the mode and stores the result. The
 * profile check and the detail preset are also called alone on prepared settings. Tables of cases
 * give each row a fresh HostContext or fresh settings, so no row sees what another wrote.
 */
#include "engine/console/video_mode.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

using shell::SettingValue;

class VideoMode : public ::testing::Test {
protected:
    // With echo off the lines are still gathered in the log, which is where the tests read them.
    VideoMode() { host.console.log.echo = false; }

    std::vector<std::string> log_texts() const {
        std::vector<std::string> texts;
        for (const ConsoleLine& line : host.console.log.lines) {
            texts.push_back(line.text);
        }
        return texts;
    }

    // Stores text even when it looks like a number, because the settings keep the text "4" and the
    // integer 4 apart.
    void set_text(const char* key, const char* text) {
        shell::set_setting_value(host.user.vars, key, SettingValue::Text{text});
    }

    HostContext host;
};

TEST_F(VideoMode, InitReadsTheResolutionAndKeepsTheModeWhenItHoldsNoTwoPositiveNumbers) {
    struct Case {
        const char* resolution;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t depth;
    };
    // Without two positive numbers in front the starting mode stays whole, so "0 768 24" does not
    // even pass on its depth. A missing depth gives 32 and a depth of 8 becomes 16. Blanks, tabs
    // and line breaks separate the numbers, and a fourth number is ignored.
    const Case kCases[] = {
        {"1024 768", 1024, 768, 32},
        {"1024 768 8", 1024, 768, 16},
        {"1024 768 16", 1024, 768, 16},
        {"1024 768 24", 1024, 768, 24},
        {"  1280\t1024 \n 32 ", 1280, 1024, 32},
        {"1024 768 24 99", 1024, 768, 24},
        {"0 768 24", 800, 600, 32},
        {"1024", 800, 600, 32},
        {"1024 -768", 800, 600, 32},
        {"1024x768", 800, 600, 32},
        {"wide high", 800, 600, 32},
        {"", 800, 600, 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.resolution);
        // The rows that keep the mode count on a new host's 800 by 600 at 32 bits. A shared host
        // would keep the size of the row before.
        HostContext fresh;
        fresh.console.log.echo = false;
        shell::set_setting_value(fresh.user.vars, "video.resolution",
                                 SettingValue::Text{c.resolution});
        init_video_mode(fresh.frame, fresh.user.vars, fresh.console.log, "Korvel test");
        EXPECT_EQ(fresh.frame.display.title, "Korvel test");
        EXPECT_EQ(fresh.frame.display.window, (DisplayMode{c.width, c.height}));
        EXPECT_EQ(fresh.frame.display.bit_depth, c.depth);
        // Both flags are set in every row, also where the text was refused and the starting mode
        // stays.
        EXPECT_TRUE(fresh.frame.video_mode_pending);
        EXPECT_TRUE(fresh.frame.video_initialised);
    }
}

TEST_F(VideoMode, InitLogsTheModeThenChecksTheProfile) {
    struct Case {
        const char* full_screen;
        const char* line;
    };
    // The setting is read as a number and 7 counts like 1. The text "no" is no number, so it reads
    // as 0 and gives a window.
    const Case kCases[] = {
        {"1", "Video mode 1024x768x32 fullscreen (OpenGL)"},
        {"7", "Video mode 1024x768x32 fullscreen (OpenGL)"},
        {"0", "Video mode 1024x768x32 windowed (OpenGL)"},
        {"no", "Video mode 1024x768x32 windowed (OpenGL)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.full_screen);
        HostContext fresh;
        fresh.console.log.echo = false;
        shell::set_setting_value(fresh.user.vars, "video.resolution",
                                 SettingValue::Text{"1024 768"});
        shell::set_setting_value(fresh.user.vars, "video.full_screen",
                                 SettingValue::Text{c.full_screen});
        init_video_mode(fresh.frame, fresh.user.vars, fresh.console.log, "Korvel");
        // The count is asserted because the lines are then read by index. The mode's line has to
        // come ahead of the first line of the profile check.
        ASSERT_GE(fresh.console.log.lines.size(), 2u);
        EXPECT_EQ(fresh.console.log.lines[0].text, c.line);
        EXPECT_EQ(fresh.console.log.lines[0].level, LogLevel::normal);
        EXPECT_EQ(fresh.console.log.lines[1].text, "Checking video card profiles...");
    }
}

// The play size the options show and Apply asks for is the size the window
// opens at, though a profile written afresh resets it to 800 x 600; a play
// size already the window's is left as it is written.
TEST_F(VideoMode, InitMakesThePlaySizeTheWindowsSize) {
    struct Case {
        const char* sim;
        bool profiled;
        const char* want;
    };
    // The first row has no profile, so one is written and its 800 by 600 must be overridden
    // afterwards to end at "1280 720 32". The second keeps its profile but differs from the window
    // in size, so it is replaced. The third differs only in depth, 24 against 32, and its text
    // stays.
    const Case kCases[] = {
        {"1280 720 32", false, "1280 720 32"},
        {"1024 768 32", true, "1280 720 32"},
        {"1280 720 24", true, "1280 720 24"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sim);
        HostContext fresh;
        fresh.console.log.echo = false;
        shell::set_setting_value(fresh.user.vars, "video.resolution",
                                 SettingValue::Text{"1280 720 32"});
        shell::set_setting_value(fresh.user.vars, "video.shell_resolution",
                                 SettingValue::Text{"1280 720 32"});
        shell::set_setting_value(fresh.user.vars, "video.sim_resolution",
                                 SettingValue::Text{c.sim});
        // All three entries have to match for the profile to be kept. With one of them different
        // it would be rewritten, and the third row's depth of 24 would be lost.
        if (c.profiled) {
            shell::set_setting_value(fresh.user.vars, "video.profile_version",
                                     SettingValue::Text{"4"});
            shell::set_setting_value(fresh.user.vars, "video.profiled_vendor",
                                     SettingValue::Text{std::string(kRendererMarker)});
            shell::set_setting_value(fresh.user.vars, "video.profiled_renderer",
                                     SettingValue::Text{std::string(kRendererMarker)});
        }
        init_video_mode(fresh.frame, fresh.user.vars, fresh.console.log, "Korvel");
        EXPECT_EQ(shell::get_setting_string(fresh.user.vars, "video.sim_resolution"), c.want);
        EXPECT_EQ(shell::get_setting_string(fresh.user.vars, "video.shell_resolution"),
                  "1280 720 32");
    }
}

TEST_F(VideoMode, SetKeepsANonPositiveSizeAndAShallowDepthButWritesTheModeBack) {
    // A size is taken whole or not at all, so 0 by 600 keeps 800 by 600, while the depth of 24 is
    // accepted on its own. The settings receive the resulting mode, not the numbers passed in.
    set_video_mode(host.frame, host.user.vars, 0, 600, 24, 2);
    EXPECT_EQ(host.frame.display.window, (DisplayMode{800, 600}));
    EXPECT_EQ(host.frame.display.bit_depth, 24u);
    EXPECT_FALSE(host.frame.display.full_screen);
    EXPECT_TRUE(host.frame.video_mode_pending);
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.resolution"), "800 600 24");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.full_screen"), "0");

    // A depth of 15 is too small and leaves the earlier 24, unlike at init, where 8 becomes 16.
    // The final 9 turns full screen on.
    set_video_mode(host.frame, host.user.vars, 1920, 1080, 15, 9);
    EXPECT_EQ(host.frame.display.window, (DisplayMode{1920, 1080}));
    EXPECT_EQ(host.frame.display.bit_depth, 24u);
    EXPECT_TRUE(host.frame.display.full_screen);
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.resolution"), "1920 1080 24");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.full_screen"), "1");

    // The width is positive but the height is not, so neither is taken. The final 2 keeps full
    // screen on here and kept it off in the first call: it means no change.
    set_video_mode(host.frame, host.user.vars, 1280, -1, 16, 2);
    EXPECT_EQ(host.frame.display.window, (DisplayMode{1920, 1080}));
    EXPECT_EQ(host.frame.display.bit_depth, 16u);
    EXPECT_TRUE(host.frame.display.full_screen);

    set_video_mode(host.frame, host.user.vars, 640, 480, 32, 0);
    EXPECT_FALSE(host.frame.display.full_screen);
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "video.resolution"), "640 480 32");
    // None of the four calls above writes to the log.
    EXPECT_TRUE(log_texts().empty());
}

TEST_F(VideoMode, AProfileOfThisRendererAtVersionFourIsKept) {
    // The version is an integer here and the names are in mixed case, and they still match. A
    // rewrite would turn detail level 0 into 2, so comparing all settings with the copy shows that
    // nothing was written.
    shell::set_setting_value(host.user.vars, "video.profile_version", SettingValue::Int{4});
    set_text("video.profiled_vendor", "WGPU");
    set_text("video.profiled_renderer", "Wgpu");
    set_text("video.detail_level", "0");
    const shell::Vars before = host.user.vars;
    check_video_profile(host.user.vars, host.console.log);
    EXPECT_EQ(log_texts(),
              (std::vector<std::string>{"Checking video card profiles...", "...up to date."}));
    EXPECT_EQ(host.user.vars, before);
}

TEST_F(VideoMode, AnOlderOrForeignProfileIsRewrittenWithTheLevelTwoPreset) {
    struct Case {
        const char* name;
        const char* version;
        const char* vendor;
        const char* renderer;
    };
    // Each row is wrong in one entry only, which shows that this entry alone causes a rewrite.
    // Version 4.5 is above 4 and still refused, so the number must be exactly 4 and is not rounded
    // down.
    const Case kCases[] = {
        {"version 3", "3", "wgpu", "wgpu"},
        {"another vendor", "4", "NVIDIA Corporation", "wgpu"},
        {"another renderer", "4", "wgpu", "GeForce"},
        {"version 4.5", "4.5", "wgpu", "wgpu"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HostContext fresh;
        fresh.console.log.echo = false;
        shell::set_setting_value(fresh.user.vars, "video.profile_version",
                                 SettingValue::Text{c.version});
        shell::set_setting_value(fresh.user.vars, "video.profiled_vendor",
                                 SettingValue::Text{c.vendor});
        shell::set_setting_value(fresh.user.vars, "video.profiled_renderer",
                                 SettingValue::Text{c.renderer});
        // The level and the play size start at values the rewrite has to replace, so the checks
        // cannot pass on what was already there.
        shell::set_setting_value(fresh.user.vars, "video.detail_level", SettingValue::Text{"0"});
        shell::set_setting_value(fresh.user.vars, "video.sim_resolution",
                                 SettingValue::Text{"1600 1200 32"});
        check_video_profile(fresh.user.vars, fresh.console.log);
        ASSERT_EQ(fresh.console.log.lines.size(), 2u);
        EXPECT_EQ(fresh.console.log.lines[1].text, "Updating video card profile.");
        // Looks the key up at each call, as fresh is captured by reference. An unset key gives an
        // empty optional, which fails the comparison instead of reading through a null pointer.
        const auto value = [&](const char* key) {
            const SettingValue* v = shell::find_setting_value(fresh.user.vars, key);
            return v ? std::optional<SettingValue>(*v) : std::nullopt;
        };
        EXPECT_EQ(value("opengl.max_texture_dim"), SettingValue(SettingValue::Int{512}));
        EXPECT_EQ(value("video.safe_mode_on"), SettingValue(SettingValue::Int{1}));
        EXPECT_EQ(value("video.sim_resolution"), SettingValue(SettingValue::Text{"800 600 32"}));
        // With the old level 0 the preset would give a screen error of 10. The 3 expected next
        // belongs to level 2.
        EXPECT_EQ(value("video.detail_level"), SettingValue(SettingValue::Int{2}));
        EXPECT_EQ(value("terrain.screen_error"), SettingValue(SettingValue::Int{3}));
        EXPECT_EQ(value("terrain.use_small"), SettingValue(SettingValue::Int{0}));
        // The version is written as text, and the check at the next start accepts it just as it
        // accepts the integer 4.
        EXPECT_EQ(value("video.profile_version"), SettingValue(SettingValue::Text{"4"}));
        EXPECT_EQ(value("video.profiled_vendor"), SettingValue(SettingValue::Text{"wgpu"}));
        EXPECT_EQ(value("video.profiled_renderer"), SettingValue(SettingValue::Text{"wgpu"}));

        // The profile now written is kept at the next start.
        fresh.console.log.lines.clear();
        check_video_profile(fresh.user.vars, fresh.console.log);
        EXPECT_EQ(fresh.console.log.lines.back().text, "...up to date.");
    }
}

TEST_F(VideoMode, DetailPresetFollowsTheDetailLevel) {
    struct Case {
        const char* level;
        // An empty optional means that the preset must leave the key unset. This field also
        // decides how many entries are expected at the end of the loop.
        std::optional<SettingValue> screen_error;
        std::optional<SettingValue> detail_adjust;
        std::optional<SettingValue> shadow_detail;
        std::optional<SettingValue> tex_detail;
    };
    // The level is compared as a number, so " 1.0" is level 1. It is neither rounded nor limited
    // to the known range: 1.5, 5 and -1 match no preset and write nothing.
    const Case kCases[] = {
        {"2", SettingValue::Int{3}, SettingValue::Int{1}, SettingValue::Float{0.5f},
         SettingValue::Int{0}},
        {"1", SettingValue::Int{4}, SettingValue::Float{0.9f}, SettingValue::Float{0.5f},
         SettingValue::Int{0}},
        {"0", SettingValue::Int{10}, SettingValue::Float{0.8f}, SettingValue::Float{0.0f},
         SettingValue::Int{1}},
        {" 1.0", SettingValue::Int{4}, SettingValue::Float{0.9f}, SettingValue::Float{0.5f},
         SettingValue::Int{0}},
        // A level that is no number reads as 0.
        {"low", SettingValue::Int{10}, SettingValue::Float{0.8f}, SettingValue::Float{0.0f},
         SettingValue::Int{1}},
        {"5", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        HostContext fresh;
        shell::set_setting_value(fresh.user.vars, "video.detail_level",
                                 SettingValue::Text{c.level});
        apply_detail_preset(fresh.user.vars);
        const auto value = [&](const char* key) {
            const SettingValue* v = shell::find_setting_value(fresh.user.vars, key);
            return v ? std::optional<SettingValue>(*v) : std::nullopt;
        };
        EXPECT_EQ(value("terrain.screen_error"), c.screen_error);
        EXPECT_EQ(value("shapes.detail_adjust"), c.detail_adjust);
        EXPECT_EQ(value("shapes.shadow_detail"), c.shadow_detail);
        EXPECT_EQ(value("terrain.tex_detail"), c.tex_detail);
        // A preset adds nine settings to the detail level, which makes ten entries. Without a
        // matching preset the level is the only one.
        EXPECT_EQ(fresh.user.vars.entries.size(), c.screen_error ? 10u : 1u);
    }
}

TEST_F(VideoMode, GetSettingNumberReadsNumbersAndTextsAsTheScriptsDo) {
    struct Case {
        const char* name;
        std::optional<SettingValue> value;
        double number;
    };
    // The long text is a 1 with 300 zeros. A double could hold 1e300, so the 0 comes from the
    // text's length and not from overflow. The float row expects 0.8f widened to double, which is
    // not the same number as 0.8.
    const Case kCases[] = {
        {"unset", std::nullopt, 0.0},
        {"text 4", SettingValue::Text{"4"}, 4.0},
        {"text abc", SettingValue::Text{"abc"}, 0.0},
        {"text 2.5 with blanks", SettingValue::Text{" 2.5 "}, 2.5},
        {"empty text", SettingValue::Text{""}, 0.0},
        {"long text", SettingValue::Text{"1" + std::string(300, '0')}, 0.0},
        {"negative integer", SettingValue::Int{-3}, -3.0},
        {"float", SettingValue::Float{0.8f}, static_cast<double>(0.8f)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        shell::Vars vars;
        if (c.value) {
            shell::set_setting_value(vars, "input.invert_mouse", *c.value);
        }
        // The key is stored in lower case and asked for in mixed case, so names match without
        // regard to case.
        EXPECT_EQ(get_setting_number(vars, "Input.Invert_Mouse"), c.number);
    }
}

}  // namespace
}  // namespace kr::engine
