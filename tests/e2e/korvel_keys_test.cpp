// The program-wide keys as a player presses them, end to end: `korvel` on
// the development assets under Xvfb, with a window manager (openbox) and
// without one, its keys and clicks pressed into the window through the X
// server's test extension, as a keyboard and a mouse would. Ctrl+P saves
// the next screenshot, the frame the window shows, on the first start's
// New-player dialog, the main menu, Settings and in a game; Alt+Enter
// switches the main menu between full screen and a window; the dialog's
// name still takes every printable key typed, the console's too, and
// Escape and Enter still cancel and create. The first start's setup screen
// (an asset folder without game data, a fresh HOME) takes the same keys:
// Ctrl+P, Alt+Enter and Ctrl+Q, while its path box takes what is typed.
// The script of the window only waits for the test's files and takes marks.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "import/install_lookup.h"
#include "support/png_decode.h"
#include "support/window_marks.h"
#include "x_shown_window.h"

namespace kr::engine {
namespace {

using test::listing;
using test::Mark;
using test::ShownWindow;

constexpr const char* kSaved = "Screenshot saved: ";

class KorvelKeys : public test::KorvelMarkedRun {
protected:
    // Keys pressed into the window, each chord after the one before.
    void press(const std::vector<std::string>& chords) const {
        std::string error;
        EXPECT_TRUE(test::press_keys("Korvel", chords, error)) << error;
    }
    // A left click where the mark painted `text`, a few pixels into its
    // glyphs: the pointer goes there first and the click follows once the
    // window has drawn frames with the pointer over it (the mark `hover`).
    void click_text(const Mark& mark, const std::string& text, const std::string& hover) {
        const std::optional<test::MarkText> t = mark.find(text);
        ASSERT_TRUE(t) << listing(mark);
        const int x = static_cast<int>(t->x) + 8;
        const int y = static_cast<int>(t->y) + 8;
        std::string error;
        ASSERT_TRUE(test::point_window("Korvel", x, y, error)) << error;
        go(hover);
        (void)marked(hover + "_shown", false);
        ASSERT_TRUE(test::click_window("Korvel", x, y, error)) << error;
    }

    std::optional<ShownWindow> shown() const {
        std::string error;
        std::optional<ShownWindow> window = test::shown_window("Korvel", error);
        EXPECT_TRUE(window) << error;
        return window;
    }

    // Ctrl+P pressed: the console says where the next screenshot went,
    // the `count`th of the run, and the file is the frame as the X server
    // shows the window. The file's path.
    std::string expect_screenshot(std::size_t count) {
        const std::size_t from = out_before_;
        press({"Control_L+p"});
        if (!wait_for_text(*window_, run_ / "out.txt", kSaved, kMarkLimit, from)) {
            ADD_FAILURE() << "no screenshot line\n" << logs();
            return {};
        }
        const std::string log = out();
        const std::size_t at = log.find(kSaved, from);
        const std::size_t end = log.find('\n', at);
        std::string line =
            log.substr(at + std::string(kSaved).size(), end - at - std::string(kSaved).size());
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        // The path in the system's own form, one separator throughout: under
        // Wine a drive's path with backslashes, though the user folder was
        // given with slashes.
        if (under_wine()) {
            EXPECT_TRUE(line.size() > 2 && line[1] == ':') << line;
        }
        EXPECT_EQ(line.find(under_wine() ? '/' : '\\'), std::string::npos) << line;
        const std::string path = path_from_window(line).string();
        out_before_ = end;
        char name[32];
        std::snprintf(name, sizeof name, "screenshot_%05zu.png", count);
        EXPECT_TRUE(path.ends_with(std::string("screenshots/") + name)) << path;
        const std::optional<test::DecodedPicture> saved = test::decode_png(test::read_text(path));
        const std::optional<ShownWindow> window = shown();
        EXPECT_TRUE(saved) << path;
        EXPECT_TRUE(window);
        if (saved && window) {
            EXPECT_EQ(saved->width, window->width);
            EXPECT_EQ(saved->height, window->height);
            // The frame shown, but for a caret's blink or a hover's glow.
            EXPECT_GT(test::share_as_shown(*window, *saved), 0.9)
                << "of the points as shown, screenshot " << count;
            // And a screen, not a cleared frame that a blank window matches.
            std::set<std::uint32_t> colours;
            for (int y = 0; y < saved->height; y += 8) {
                for (int x = 0; x < saved->width; x += 8) {
                    const std::uint8_t* p = saved->at(x, y);
                    colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
                }
            }
            EXPECT_GT(colours.size(), 20u) << path;
        }
        return path;
    }

    // Alt+Enter pressed: the window fills the screen (`full`), or is a
    // window again: the 1280 x 720 one without a window manager; with one,
    // a framed window smaller than the screen (openbox now and then keeps
    // the window at the desktop's size on leaving full screen). Then the
    // mark STEP_shown is the window's frame, at its size.
    Mark expect_switched(bool full, const std::string& step) {
        const char* wm = std::getenv("KR_TEST_WINDOW_MANAGER");
        const bool window_manager = wm != nullptr && *wm != '\0';
        const auto reached = [&](const ShownWindow& w) {
            const bool fills = w.width == w.screen_width && w.height == w.screen_height;
            if (full || fills) {
                return full && fills;
            }
            return window_manager ? w.width <= 1280 || w.height < w.screen_height
                                  : w.width == 1280 && w.height == 720;
        };
        press({"Alt_L+Return"});
        // The window manager, or the game without one, gets there.
        std::optional<ShownWindow> window;
        const auto until = std::chrono::steady_clock::now() + kMarkLimit;
        while (std::chrono::steady_clock::now() < until) {
            std::string error;
            window = test::shown_window("Korvel", error);
            if (window && reached(*window)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(window && reached(*window))
            << (window ? std::to_string(window->width) + " x " + std::to_string(window->height)
                       : std::string("no window"));
        go(step);
        Mark mark = marked(step + "_shown");
        const std::optional<ShownWindow> now = shown();
        EXPECT_TRUE(mark.picture && now);
        if (mark.picture && now) {
            EXPECT_EQ(mark.picture->width, now->width);
            EXPECT_EQ(mark.picture->height, now->height);
        }
        return mark;
    }

    // How many screenshot lines the console has written.
    std::size_t saved_lines() const {
        const std::string log = out();
        std::size_t count = 0;
        for (std::size_t at = log.find(kSaved); at != std::string::npos;
             at = log.find(kSaved, at + 1)) {
            ++count;
        }
        return count;
    }

    // The script's last wait ends: the window closes.
    void quits() {
        go("end");
        EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    }

    std::size_t out_before_ = 0;
};

// The steps of a script that waits for the test at each of `steps`: the
// test's file STEP, then a few frames for the keys to arrive, then the
// mark STEP_shown; at the end the file "end" closes the window.
std::vector<std::string> waiting_script(const std::vector<std::string>& steps) {
    std::vector<std::string> s = {"move 1 1", "wait 10 frames", "mark start"};
    for (const std::string& step : steps) {
        s.insert(s.end(), {"wait file " + step, "wait 5 frames", "mark " + step + "_shown"});
    }
    s.insert(s.end(), {"wait file end", "close"});
    return s;
}

// A first start opens the New-player dialog by itself: Ctrl+P saves the
// dialog as shown and types nothing; letters, digits, the blank, the
// console's key and its shifted tilde all go to the name; Escape closes the
// dialog; New player opens it again and Enter creates the player typed.
TEST_F(KorvelKeys, NewPlayerDialogTakesWhatIsTypedAndCtrlPSavesIt) {
    write_user_settings(menu_user_settings());
    window_ = start_window(
        dev(), {}, waiting_script({"typed", "cancelled", "new", "reopened", "created"}), {});
    const Mark start = marked("start", false);
    ASSERT_TRUE(start.shows("New player") && start.shows("Create")) << listing(start) << logs();

    expect_screenshot(1);
    press({"Shift_L+k", "o", "r", "grave", "Shift_L+grave", "1", "space", "Shift_L+z"});
    go("typed");
    const Mark typed = marked("typed_shown", false);
    EXPECT_TRUE(typed.shows("Kor`~1 Z")) << listing(typed);
    EXPECT_TRUE(typed.shows("Create")) << listing(typed);

    press({"Escape"});
    go("cancelled");
    const Mark cancelled = marked("cancelled_shown", false);
    EXPECT_FALSE(cancelled.shows("Create")) << listing(cancelled);

    // The empty list takes no keys: the button opens the dialog.
    click_text(cancelled, "New player", "new");
    go("reopened");
    const Mark reopened = marked("reopened_shown", false);
    EXPECT_TRUE(reopened.shows("Create")) << listing(reopened);
    EXPECT_FALSE(reopened.shows("Kor`~1 Z")) << listing(reopened);

    press({"Shift_L+t", "e", "s", "t", "e", "r", "Return"});
    go("created");
    const Mark created = marked("created_shown", false);
    EXPECT_FALSE(created.shows("Create")) << listing(created);
    quits();
    EXPECT_NE(test::read_text(run_ / "user" / "players.ron").find("\"Tester\""), std::string::npos);
    // One screenshot: no key typed into the name reached a binding.
    EXPECT_EQ(out().find(kSaved, out().find(kSaved) + 1), std::string::npos) << logs();
}

// Ctrl+P on the main menu and on Settings saves each menu as shown, and in
// a quick match the next one; Escape still leaves Settings and Down and
// Enter still start Quick play from the main menu.
TEST_F(KorvelKeys, CtrlPSavesTheMainMenuSettingsAndAGame) {
    ASSERT_TRUE(write_menu_user("Tester"));
    window_ = start_window(
        dev(), {},
        waiting_script({"menu", "options", "settings", "back", "down", "play", "game", "paused"}),
        {});
    (void)marked("start", false);
    press({"Escape"});
    go("menu");
    const Mark menu = marked("menu_shown", false);
    ASSERT_TRUE(menu.shows("Quick play")) << listing(menu) << logs();
    expect_screenshot(1);

    click_text(menu, "Options", "options");
    go("settings");
    const Mark settings = marked("settings_shown", false);
    ASSERT_TRUE(settings.shows("Resolution") && settings.shows("Apply")) << listing(settings);
    expect_screenshot(2);

    press({"Escape"});
    go("back");
    const Mark back = marked("back_shown", false);
    ASSERT_TRUE(back.shows("Quick play")) << listing(back);

    press({"Down"});
    go("down");
    (void)marked("down_shown", false);
    const std::size_t from = out().size();
    press({"Return"});
    go("play");
    for (const char* begun : {"*** Initial Control Object", "Scene built: "}) {
        ASSERT_TRUE(wait_for_text(*window_, run_ / "out.txt", begun, kMarkLimit, from)) << logs();
    }
    go("game");
    const Mark game = marked("game_shown", false);
    EXPECT_TRUE(game.title.starts_with("Korvel - ")) << game.title;
    // Paused, the local match stands still: the frame saved is the frame
    // the window goes on showing, however long the look at it takes.
    press({"Escape"});
    go("paused");
    const Mark paused = marked("paused_shown", false);
    ASSERT_TRUE(paused.shows("Paused")) << listing(paused);
    // The client's start counts its screenshots afresh; the name taken
    // is the next free one.
    expect_screenshot(3);
    quits();
}

// Alt+Enter on the main menu fills the screen with the window, and again
// gives back a window. The menu stays where it was and the frame is the
// window's each time.
TEST_F(KorvelKeys, AltEnterSwitchesTheMainMenuToFullScreenAndBack) {
    ASSERT_TRUE(write_menu_user("Tester"));
    window_ = start_window(dev(), {}, waiting_script({"menu", "full", "windowed"}), {});
    (void)marked("start", false);
    press({"Escape"});
    go("menu");
    ASSERT_TRUE(marked("menu_shown", false).shows("Quick play")) << logs();
    for (const bool full : {true, false}) {
        const Mark mark = expect_switched(full, full ? "full" : "windowed");
        EXPECT_TRUE(mark.shows("Quick play")) << listing(mark);
    }
    quits();
}

class KorvelKeysSetup : public KorvelKeys {
protected:
    // A fresh HOME and an asset folder without game data: the first start's
    // setup screen, its locate page up at the mark "start".
    Mark start_setup(const std::vector<std::string>& steps) {
        std::filesystem::create_directories(no_data_);
        window_ = start_fresh_window(no_data_, waiting_script(steps));
        Mark start = marked("start", false);
        EXPECT_EQ(start.title, "Korvel - game data") << logs();
        EXPECT_TRUE(start.shows("Varnath folder") && start.shows("Import")) << listing(start);
        return start;
    }
    const std::filesystem::path no_data_ = run_ / "no_data";
};

// Ctrl+P on the setup screen saves screenshot_00001.png and then _00002 in
// the fresh user folder, each the screen as shown, with the game's console
// line, and types nothing into the path box; the path box still takes every
// printable key, the console's tilde too, and Enter still imports what was
// typed (the import's answer shows). Ctrl+Q quits as the game does.
TEST_F(KorvelKeysSetup, CtrlPSavesTheScreenAndCtrlQQuits) {
    (void)start_setup({"typed", "refused"});
    const std::string first = expect_screenshot(1);
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::equivalent(
        first, fresh_user_folder() / "screenshots" / "screenshot_00001.png", ec))
        << first;

    const std::string typed_path = "K`~1";
    press({"Shift_L+k", "grave", "Shift_L+grave", "1", "F1"});
    (void)expect_screenshot(2);
    go("typed");
    const Mark typed = marked("typed_shown", false);
    EXPECT_TRUE(typed.shows(typed_path)) << listing(typed);

    press({"Return"});
    go("refused");
    const Mark refused = marked("refused_shown", false);
    EXPECT_TRUE(refused.shows(typed_path)) << listing(refused);
    const Result<std::filesystem::path> lookup = import::find_install(typed_path);
    ASSERT_FALSE(lookup);
    // A line of the answer, painted now and not before.
    EXPECT_TRUE(std::any_of(refused.texts.begin(), refused.texts.end(),
                            [&](const auto& t) {
                                return !typed.shows(t.text) && t.text.size() > 10 &&
                                       lookup.error().find(t.text) != std::string::npos;
                            }))
        << listing(refused) << "\n"
        << lookup.error();

    press({"Control_L+q"});
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    // Two screenshots: no key typed into the path reached a binding.
    EXPECT_EQ(saved_lines(), 2u) << logs();
}

// Alt+Enter on the setup screen fills the screen with it and gives back a
// window, the page as it was each time: the Enter of the chord never
// reaches the page, whose Enter would import the empty path.
TEST_F(KorvelKeysSetup, AltEnterSwitchesToFullScreenAndBack) {
    const Mark start = start_setup({"full", "windowed"});
    std::set<std::string> shown_before;
    for (const test::MarkText& t : start.texts) {
        shown_before.insert(t.text);
    }
    for (const bool full : {true, false}) {
        const Mark mark = expect_switched(full, full ? "full" : "windowed");
        std::set<std::string> shown_now;
        for (const test::MarkText& t : mark.texts) {
            shown_now.insert(t.text);
        }
        EXPECT_EQ(shown_now, shown_before) << listing(mark);
    }
    quits();
}

}  // namespace
}  // namespace kr::engine
