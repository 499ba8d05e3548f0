// The windowed game as a user starts it: the built `korvel` under Xvfb on
// Mesa's software rasteriser, driven by a test input script (KR_TEST_INPUT)
// whose marks write the frame and its painted texts; the window's title and
// size read from the X server while it runs; the files it leaves behind
// read afterwards. Runs under `xvfb-run -a` (tests/engine/CMakeLists.txt).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/dev_asset_dir.h"
#include "support/korvel_process.h"
#include "support/png_decode.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
    auto text = platform::read_whole_file(path);
    return text.ok() ? std::move(text).value() : std::string();
}

// Every top-level window the X server shows, as xwininfo names it:
// `0x400007 "Korvel": ("korvel" "korvel")  800x600+0+0  +0+0`.
std::string x_windows() {
    std::string out;
    if (std::FILE* pipe = ::popen("xwininfo -root -tree 2>/dev/null", "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

class KorvelWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { root_ = test::make_dev_asset_dir("korvel_window", "dev"); }
    static void TearDownTestSuite() { test::remove_dev_asset_dir(root_); }

    KorvelWindow() {
        run_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(run_);
        fs::create_directories(run_ / "user");
    }

    fs::path dev() const { return root_ / "dev"; }

    // The user's settings: no port mapping asked of this machine's router,
    // no master servers, and the frame rate shown when asked for.
    void write_settings(bool show_fps) const {
        shell::Settings settings;
        settings.net.port_mapping = false;
        settings.net.master_server = "";
        if (show_fps) {
            settings.graphics.show_fps = true;
        }
        std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
            << shell::save_settings_file(settings, shell::kSettingsHeader);
    }

    struct Run {
        std::optional<int> exit_code;
        // The window lines the X server showed while it ran.
        std::set<std::string> windows;
    };

    // Starts korvel on `assets` with the script, watches the X server's
    // windows until it ends, and gives its exit code.
    Run run(const fs::path& assets, const std::string& script) {
        std::ofstream(run_ / "script.txt", std::ios::binary) << script;
        test::KorvelProcess::Start start;
        start.args = {"--assets", assets.string(), "--data", (run_ / "user").string()};
        start.env = {"KR_TEST_INPUT=" + (run_ / "script.txt").string(),
                     "XDG_DATA_HOME=" + (run_ / "xdg").string(),
                     "KR_NO_UPDATE_CHECK=1",
                     "KR_NO_ERROR_DIALOG=1",
                     "SDL_AUDIODRIVER=dummy",
                     "LIBGL_ALWAYS_SOFTWARE=1"};
        start.out = run_ / "out.txt";
        start.err = run_ / "err.txt";
        test::KorvelProcess process(start);
        Run result;
        const std::regex korvel_window("\"Korvel[^\"]*\": \\([^)]*\\)\\s+[0-9]+x[0-9]+");
        const auto until = std::chrono::steady_clock::now() + 180s;
        while (!process.wait_exit(0ms) && std::chrono::steady_clock::now() < until) {
            const std::string listing = x_windows();
            for (auto it = std::sregex_iterator(listing.begin(), listing.end(), korvel_window);
                 it != std::sregex_iterator(); ++it) {
                result.windows.insert(it->str());
            }
            std::this_thread::sleep_for(50ms);
        }
        result.exit_code = process.wait_exit(10s);
        return result;
    }

    // Whether one of the windows seen had that title and size.
    static bool saw(const Run& r, const std::string& title, const std::string& size) {
        for (const std::string& line : r.windows) {
            if (line.starts_with("\"" + title + "\":") &&
                line.find(" " + size) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static std::optional<test::DecodedPicture> picture(const fs::path& path) {
        return test::decode_png(read_text(path));
    }

    static fs::path root_;
    fs::path run_;
};

fs::path KorvelWindow::root_;

// The PNG's header: 8 bits a sample, colour type 2 (RGB).
void expect_8_bit_rgb(const std::string& png) {
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(static_cast<unsigned char>(png[24]), 8u);
    EXPECT_EQ(static_cast<unsigned char>(png[25]), 2u);
}

TEST_F(KorvelWindow, TheGameWindowShowsTheRateSavesScreenshotsAndSavesItsSettingsOnClose) {
    write_settings(true);
    const std::string marks = (run_ / "frame").string();
    const Run first = run(dev(),
                          "wait 3 frames\n"
                          "mark " +
                              marks +
                              "_first\n"
                              "key ctrl+P\n"
                              "wait 3 frames\n"
                              "wait 1500 ms\n"
                              "wait 3 frames\n"
                              "mark " +
                              marks +
                              "_counted\n"
                              "close\n");
    ASSERT_EQ(first.exit_code, std::optional<int>(0)) << read_text(run_ / "err.txt");
    EXPECT_TRUE(saw(first, "Korvel", "800x600")) << ::testing::PrintToString(first.windows);

    const std::optional<test::DecodedPicture> frame = picture(marks + "_first.png");
    ASSERT_TRUE(frame) << read_text(run_ / "err.txt");
    EXPECT_EQ(frame->width, 800);
    EXPECT_EQ(frame->height, 600);
    EXPECT_NE(read_text(marks + "_first.txt").find("-- fps"), std::string::npos)
        << read_text(marks + "_first.txt");
    EXPECT_TRUE(
        std::regex_search(read_text(marks + "_counted.txt"), std::regex("[0-9]+ fps · [0-9.]+ ms")))
        << read_text(marks + "_counted.txt");

    const fs::path shot = dev() / "screenshots" / "screenshot_00001.png";
    const std::string png = read_text(shot);
    expect_8_bit_rgb(png);
    const std::optional<test::DecodedPicture> saved = test::decode_png(png);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 800);
    EXPECT_EQ(saved->height, 600);
    // The clear colour (0.02, 0.02, 0.03) encoded as sRGB where nothing is
    // drawn: the middle of an empty frame.
    const std::uint8_t* middle = saved->at(400, 300);
    EXPECT_NEAR(middle[0], 39, 2);
    EXPECT_NEAR(middle[1], 39, 2);
    EXPECT_NEAR(middle[2], 49, 2);
    EXPECT_NE(read_text(run_ / "user" / "logs" / "console.log").find("Screenshot saved: "),
              std::string::npos);

    const std::string settings = read_text(run_ / "user" / "settings.ron");
    ASSERT_FALSE(settings.empty());
    EXPECT_TRUE(shell::load_settings_file(settings).ok());

    // The next run takes the next free number.
    const Run second = run(dev(), "wait 3 frames\nkey ctrl+P\nwait 3 frames\nclose\n");
    ASSERT_EQ(second.exit_code, std::optional<int>(0)) << read_text(run_ / "err.txt");
    expect_8_bit_rgb(read_text(dev() / "screenshots" / "screenshot_00002.png"));
    fs::remove_all(dev() / "screenshots");
}

TEST_F(KorvelWindow, AnAssetDirectoryWithoutGameDataOpensTheImportScreen) {
    const fs::path empty = run_ / "empty";
    fs::create_directories(empty);
    const std::string mark = (run_ / "setup").string();
    const Run r = run(empty, "wait 3 frames\nmark " + mark + "\nwait 1500 ms\nclose\n");
    ASSERT_EQ(r.exit_code, std::optional<int>(0)) << read_text(run_ / "err.txt");
    EXPECT_TRUE(saw(r, "Korvel - game data", "1280x720")) << ::testing::PrintToString(r.windows);
    const std::optional<test::DecodedPicture> frame = picture(mark + ".png");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 1280);
    EXPECT_EQ(frame->height, 720);
    // The setup clear: black.
    const std::uint8_t* middle = frame->at(640, 360);
    EXPECT_EQ(middle[0], 0);
    EXPECT_EQ(middle[1], 0);
    EXPECT_EQ(middle[2], 0);
    // No game ran: nothing was saved.
    EXPECT_FALSE(fs::exists(run_ / "user" / "settings.ron"));
}

}  // namespace
}  // namespace kr::engine
