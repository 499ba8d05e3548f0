// The windowed game as a user starts it: the built `korvel` under Xvfb on
// Mesa's software rasteriser, driven by a test input script (KR_TEST_INPUT)
// whose marks write the frame, the window's title and the texts painted; the
// files it leaves behind read afterwards. Runs under `xvfb-run -a`
// (tests/engine/CMakeLists.txt).

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/korvel_window_run.h"
#include "support/png_decode.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

// The PNG's header: 8 bits a sample, colour type 2 (RGB).
void expect_8_bit_rgb(const std::string& png) {
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(static_cast<unsigned char>(png[24]), 8u);
    EXPECT_EQ(static_cast<unsigned char>(png[25]), 2u);
}

class KorvelWindow : public test::KorvelWindowRun {
protected:
    // The user's settings: a window of the settings' size rather than the
    // whole screen, no port mapping asked of this machine's router, no
    // master servers, and the frame rate shown.
    void write_settings() const {
        shell::Settings settings;
        settings.video.full_screen = false;
        settings.net.port_mapping = false;
        settings.net.master_server = "";
        settings.graphics.show_fps = true;
        write_user_settings(settings);
    }

    // Runs korvel on `assets` with the script's lines until it ends; its exit
    // code, none when it outlives the guard.
    std::optional<int> run(const fs::path& assets, const std::vector<std::string>& script,
                           std::vector<std::string> args = {}) {
        return run_window(assets, std::move(args), script, {}, 180s);
    }
};

TEST_F(KorvelWindow, TheGameWindowShowsTheRateSavesScreenshotsAndItsSettingsOnClose) {
    write_settings();
    const std::string first = mark("first").string();
    const std::string counted = mark("counted").string();
    // The menu has the keys: the screenshot is taken in the mission viewer,
    // where the game has them, in the frame the mark writes too.
    const std::string shot = mark("shot").string();
    ASSERT_EQ(
        // The first frame's mark: a loaded machine can spend a second on
        // the first few frames, and the rate shows from then on.
        run(dev(), {"wait 1 frames", "mark " + first, "wait 2 frames",
                    // The rate is counted over a second of frames: the
                    // counter adds up the real time between the frames drawn
                    // until it reaches a second, so real time is its input
                    // and the wait is in real time. However slow the frames,
                    // the first drawn after the wait has counted more than
                    // the second, and the rate shows from it on.
                    "wait 1500 ms", "wait 3 frames", "mark " + counted, "wait 5 frames", "close"}),
        std::optional<int>(0))
        << err();
    ASSERT_EQ(run(dev(), {"wait 3 frames", "key ctrl+P", "mark " + shot, "wait 5 frames", "close"},
                  {"--mission", "kr1_1"}),
              std::optional<int>(0))
        << err();

    const std::optional<test::DecodedPicture> frame = test::decode_png(read_text(first + ".png"));
    ASSERT_TRUE(frame) << err();
    EXPECT_EQ(frame->width, 800);
    EXPECT_EQ(frame->height, 600);
    const std::string first_texts = read_text(first + ".txt");
    EXPECT_TRUE(first_texts.starts_with("title: Korvel\n")) << first_texts;
    // Until a second of frames is counted the rate reads " -- fps"; a first
    // frame that took a second already shows its rate (a sanitizer build on
    // a busy machine), so either is the counter.
    EXPECT_TRUE(first_texts.find(" -- fps\n") != std::string::npos ||
                std::regex_search(first_texts, std::regex(" [0-9]+ fps · [0-9.]+ ms\n")))
        << first_texts;
    EXPECT_TRUE(
        std::regex_search(read_text(counted + ".txt"), std::regex(" [0-9]+ fps · [0-9.]+ ms\n")))
        << read_text(counted + ".txt");

    const std::string png = read_text(run_ / "user" / "screenshots" / "screenshot_00001.png");
    expect_8_bit_rgb(png);
    const std::optional<test::DecodedPicture> saved = test::decode_png(png);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 800);
    EXPECT_EQ(saved->height, 600);
    // The frame the window showed, as the mark read it back.
    const std::optional<test::DecodedPicture> shown = test::decode_png(read_text(shot + ".png"));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, saved->width);
    std::size_t differing = 0;
    for (int y = 0; y < saved->height; ++y) {
        for (int x = 0; x < saved->width; ++x) {
            const std::uint8_t* p = saved->at(x, y);
            const std::uint8_t* q = shown->at(x, y);
            differing += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_NE(read_text(run_ / "user" / "logs" / "console.log").find("Screenshot saved: "),
              std::string::npos);

    const std::string settings = read_text(run_ / "user" / "settings.ron");
    ASSERT_FALSE(settings.empty());
    EXPECT_TRUE(shell::load_settings_file(settings).ok());

    // The next run takes the next free number.
    ASSERT_EQ(run(dev(), {"wait 3 frames", "key ctrl+P", "wait 5 frames", "close"},
                  {"--mission", "kr1_1"}),
              std::optional<int>(0))
        << err();
    expect_8_bit_rgb(read_text(run_ / "user" / "screenshots" / "screenshot_00002.png"));
    fs::remove_all(run_ / "user" / "screenshots");
}

TEST_F(KorvelWindow, AnAssetDirectoryWithoutGameDataOpensTheImportScreen) {
    const fs::path empty = run_ / "empty";
    fs::create_directories(empty);
    const std::string setup = mark("setup").string();
    ASSERT_EQ(run(empty, {"wait 3 frames", "mark " + setup, "wait 5 frames", "close"}),
              std::optional<int>(0))
        << err();
    EXPECT_TRUE(read_text(setup + ".txt").starts_with("title: Korvel - game data\n"))
        << read_text(setup + ".txt");
    const std::optional<test::DecodedPicture> frame = test::decode_png(read_text(setup + ".png"));
    ASSERT_TRUE(frame) << err();
    EXPECT_EQ(frame->width, 1280);
    EXPECT_EQ(frame->height, 720);
    // The locate page's steel covers the setup's black clear.
    const std::uint8_t* middle = frame->at(640, 360);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 0);
    // No game ran: nothing was saved.
    EXPECT_FALSE(fs::exists(run_ / "user" / "settings.ron"));
}

// A quit signal, as a desktop's session or a terminal sends it: a window
// whose thread answers saves its settings and ends well; one whose thread
// a driver holds for good (the script's freeze stands in for the driver)
// still ends, within the few seconds the game is given, saying why on
// standard error and in its log.
TEST_F(KorvelWindow, AQuitSignalEndsTheWindowSavedOrWhenHeldWithTheReason) {
    if (under_wine()) {
        GTEST_SKIP() << test::kNoSigterm;
    }
    const std::string kReason =
        "korvel: the game did not answer the quit request within 5 s; ending it\n";
    struct Case {
        const char* name;
        int signal_number;
        bool frozen;
        // An empty asset folder: the first start's setup screen, before
        // any game.
        bool setup = false;
    };
    const Case kCases[] = {
        {"answering SIGTERM", SIGTERM, false},
        {"frozen on SIGTERM", SIGTERM, true},
        {"frozen on SIGINT", SIGINT, true},
        {"setup screen on SIGTERM", SIGTERM, false, true},
    };
    const fs::path empty_assets = run_ / "EMPTY";
    fs::create_directories(empty_assets);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        write_settings();
        const std::string ready = mark("ready").string();
        fs::remove(ready + ".txt");
        const std::vector<std::string> script =
            c.frozen ? std::vector<std::string>{"wait 3 frames", "freeze"}
                     : std::vector<std::string>{"wait 3 frames", "mark " + ready};
        const std::unique_ptr<test::KorvelProcess> window =
            start_window(c.setup ? empty_assets : dev(), {}, script, {});
        ASSERT_TRUE(c.frozen ? test::wait_for_text(*window, run_ / "err.txt",
                                                   "test input: freezing the window", 180s)
                             : test::wait_for_text(*window, ready + ".txt", "title: ", 180s))
            << err();
        window->signal(c.signal_number);
        // However slow the machine, well before this guard.
        const std::optional<int> exit = window->wait_exit(60s);
        const std::string log = read_text(run_ / "user" / "logs" / "console.log");
        if (c.frozen) {
            EXPECT_EQ(exit, std::optional<int>(1)) << err();
            EXPECT_NE(err().find(kReason), std::string::npos) << err();
            EXPECT_TRUE(log.ends_with(kReason)) << log;
            EXPECT_EQ(log.find("Saving settings"), std::string::npos) << log;
        } else if (c.setup) {
            EXPECT_EQ(exit, std::optional<int>(0)) << err();
            EXPECT_EQ(err().find(kReason), std::string::npos) << err();
        } else {
            EXPECT_EQ(exit, std::optional<int>(0)) << err();
            EXPECT_EQ(err().find(kReason), std::string::npos) << err();
            const std::size_t signalled = log.find("Signal: quit");
            ASSERT_NE(signalled, std::string::npos) << log;
            EXPECT_NE(log.find("Saving settings", signalled), std::string::npos) << log;
            EXPECT_TRUE(shell::load_settings_file(read_text(run_ / "user" / "settings.ron")).ok());
        }
    }
}

// Where the environment names no message bus, SDL's first subsystem has
// libdbus fork a dbus-launch. The fork must come before the game's own
// threads start: a child forked beside a thread that held an allocator's
// lock waits for ever before its exec, and the game's start with it. A
// stand-in dbus-launch notes the threads of the program that forked it.
TEST_F(KorvelWindow, SdlForksForItsMessageBusBeforeTheGameStartsAThread) {
    if (under_wine()) {
        GTEST_SKIP() << "Windows has no session message bus";
    }
    if (fs::exists("/usr/bin/dbus-launch")) {
        GTEST_SKIP() << "libdbus would start this machine's own dbus-launch";
    }
    const fs::path bin = run_ / "bin";
    const fs::path threads = run_ / "threads.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "dbus-launch")
        << "#!/bin/sh\ncat /proc/$PPID/task/*/comm > \"" << threads.string() << "\"\nexit 1\n";
    fs::permissions(bin / "dbus-launch", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ASSERT_EQ(
        run_window(dev(), {}, {"wait 3 frames", "close"},
                   {"DBUS_SESSION_BUS_ADDRESS=autolaunch:",
                    "PATH=" + bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
                   180s),
        std::optional<int>(0))
        << err();
    const std::string noted = read_text(threads);
    ASSERT_FALSE(noted.empty()) << "libdbus started no dbus-launch\n" << out();
    // The main thread waits for the engine thread, which forked; the names
    // come in the order of the threads' ids.
    std::vector<std::string> names;
    std::istringstream lines(noted);
    for (std::string name; std::getline(lines, name);) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"engine", "korvel"})) << noted;
}

}  // namespace
}  // namespace kr::engine
