// Playing in the window as a user starts it: a dedicated server on the
// mission over loopback and `korvel --connect` joined to it, under Xvfb on
// Mesa's software rasteriser, driven by a test input script whose marks
// write the frame. The test says when the script may go on
// (its waits for files) once the client's or the server's console shows
// what the step before did. Runs under `xvfb-run -a`
// (tests/engine/CMakeLists.txt).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/korvel_window_run.h"
#include "support/png_decode.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_text;

// Generous guards: the joins and the frames of several windows share a busy
// machine's software rasteriser.
constexpr auto kJoinLimit = 240s;
constexpr auto kStepLimit = 120s;

// The script's wait until the game has run `ms` more of its own time (steps
// of 32 ms), however slowly a busy machine draws the frames.
std::string wait_game_ms(int ms) {
    return "wait " + std::to_string((ms + 31) / 32) + " ticks";
}

// The share of pixels whose colour differs by more than 6 over the three
// channels (the ground's shading is faint); 1 when the pictures do not
// compare. The same scene drawn from the same camera differs nowhere.
double share_differing(const std::string& a_png, const std::string& b_png) {
    const auto a = test::decode_png(a_png);
    const auto b = test::decode_png(b_png);
    if (!a || !b || a->width != b->width || a->height != b->height || a->width == 0) {
        return 1.0;
    }
    std::size_t n = 0;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const std::uint8_t* p = a->at(x, y);
            const std::uint8_t* q = b->at(x, y);
            n += std::abs(int{p[0]} - int{q[0]}) + std::abs(int{p[1]} - int{q[1]}) +
                     std::abs(int{p[2]} - int{q[2]}) >
                 6;
        }
    }
    return static_cast<double>(n) / (static_cast<double>(a->width) * a->height);
}

// Typing as a keyboard does: each key's press carries its text.
std::vector<std::string> typed(const std::string& letters) {
    std::vector<std::string> lines;
    for (const char c : letters) {
        const std::string key = c == ' ' ? "Space" : std::string(1, c);
        lines.push_back("down " + key);
        lines.push_back(std::string("text ") + c);
        lines.push_back("up " + key);
    }
    return lines;
}

class KorvelPlay : public test::KorvelWindowRun {
protected:
    void SetUp() override {
        test::KorvelWindowRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        shell::Settings client;
        client.video.full_screen = false;
        client.net.port_mapping = false;
        client.net.master_server = "";
        client.graphics.show_fps = false;
        write_user_settings(client);

        server_ = start_dedicated("kr2_5", botless_server_settings(), port_);
        ASSERT_TRUE(port_) << server_err();
    }

    void TearDown() override {
        if (server_) {
            quit_dedicated(*server_);
        }
    }

    // The window joined to the server, playing the script.
    void join(const std::vector<std::string>& script) {
        client_ =
            start_window(dev(), {"--connect", "127.0.0.1:" + std::to_string(*port_)}, script, {});
    }
    // The script's wait for `name` ends.
    void go(const std::string& name) const { std::ofstream(run_ / name) << ""; }
    bool client_says(std::string_view text, std::chrono::seconds limit) {
        return test::wait_for_text(*client_, run_ / "out.txt", text, limit);
    }
    bool server_says(std::string_view text, std::chrono::seconds limit) {
        return test::wait_for_text(*server_, run_ / "server_out.txt", text, limit);
    }
    // Waits for the mark's files; its picture.
    std::string marked(const std::string& name) {
        EXPECT_TRUE(
            test::wait_for_text(*client_, mark(name).string() + ".txt", "title: ", kStepLimit))
            << name << "\n"
            << out() << err();
        return read_text(mark(name).string() + ".png");
    }
    std::string logs() const {
        return "--- client\n" + out() + err() + "--- server\n" + server_out();
    }

    // The script's marks `prefix`0 .. `prefix`(count - 1), a second of the
    // game's time apart.
    static void add_marks(std::vector<std::string>& script, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                script.push_back(wait_game_ms(1000));
            }
            script.push_back("mark " + prefix + std::to_string(i));
        }
    }
    // Whether two marks of the series a second of the game's time apart show
    // the same picture: the tank stands.
    // Two marks in a row of the series differ on less than `most` of the
    // picture.
    bool stands_in(const std::string& prefix, int count, double most = 0.01) {
        std::string previous = marked(prefix + "0");
        for (int i = 1; i < count; ++i) {
            const std::string name = prefix + std::to_string(i);
            const std::string picture = marked(name);
            const double share = share_differing(previous, picture);
            std::cout << prefix << i - 1 << " - " << name << ": " << share << " differing\n";
            if (share < most) {
                return true;
            }
            previous = picture;
        }
        return false;
    }

    std::unique_ptr<test::KorvelProcess> server_;
    std::unique_ptr<test::KorvelProcess> client_;
    std::optional<std::uint16_t> port_;
};

TEST_F(KorvelPlay, TheJoinedGameCapturesTheMouseStandsStillTakesChatAndLetsGoOnEscape) {
    std::vector<std::string> script = {"wait file go_play"};
    add_marks(script, "still", 6);
    script.push_back("key U");
    for (const std::string& line : typed("hello tanks")) {
        script.push_back(line);
    }
    script.insert(script.end(), {"key Return", "wait file go_escape", "key Escape",
                                 "wait file go_close", "close"});
    join(script);

    // The play screen comes up and asks for the mouse.
    ASSERT_TRUE(client_says("Mouse captured (", kJoinLimit)) << logs();
    EXPECT_EQ(out().find("Mouse released"), std::string::npos) << out();
    go("go_play");
    // Without input the picture stands.
    EXPECT_TRUE(stands_in("still", 6)) << logs();

    // The chat line typed reaches the server.
    EXPECT_TRUE(server_says(": hello tanks\n", kStepLimit)) << logs();
    go("go_escape");
    // Escape gives the mouse back.
    EXPECT_TRUE(client_says("Mouse released", kStepLimit)) << logs();
    go("go_close");
    EXPECT_EQ(client_->wait_exit(kStepLimit), std::optional<int>(0)) << logs();
}

// Needs the local input of the game step: W must reach the local tank.
TEST_F(KorvelPlay, WDrivesTheTankAndAFocusLossStopsIt) {
    std::vector<std::string> script = {"wait file go_play"};
    add_marks(script, "still", 6);
    script.push_back("down W");
    script.push_back(wait_game_ms(300));
    add_marks(script, "driving", 2);
    // W stays down: the focus loss alone lets it go, and the tank rolls out.
    script.push_back("focus lost");
    script.push_back(wait_game_ms(5000));
    add_marks(script, "stopped", 12);
    script.insert(script.end(), {"up W", "focus gained", "wait file go_close", "close"});
    join(script);

    ASSERT_TRUE(client_says("Mouse captured (", kJoinLimit)) << logs();
    go("go_play");
    ASSERT_TRUE(stands_in("still", 6)) << logs();
    // The ground moves under the chase camera.
    const double driving = share_differing(marked("driving0"), marked("driving1"));
    EXPECT_GT(driving, 0.5) << logs();
    // The tank no longer drives: where it stopped on a slope it may still
    // slide a little, but far less than it drove.
    EXPECT_TRUE(client_says("Keys let go: MoveForward", kStepLimit)) << logs();
    EXPECT_TRUE(stands_in("stopped", 12, driving * 0.5)) << logs();
    go("go_close");
    EXPECT_EQ(client_->wait_exit(kStepLimit), std::optional<int>(0)) << logs();
    // The focus loss let the mouse go; the focus regained took it again.
    const std::string log = out();
    const std::size_t released = log.find("Mouse released");
    ASSERT_NE(released, std::string::npos) << log;
    EXPECT_NE(log.find("Mouse captured (", released), std::string::npos) << log;
}

}  // namespace
}  // namespace kr::engine
