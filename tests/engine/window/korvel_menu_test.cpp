// The menu in the window as a user starts it: `korvel` on the development
// assets and a user folder of its own, under Xvfb on Mesa's software
// rasteriser, driven by a test input script whose marks write the frame
// and every text painted. The test says when the script may go on (its
// waits for files) once a mark is read. Runs under `xvfb-run -a`
// (tests/engine/CMakeLists.txt).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// Generous guards: the frames share a busy machine's software rasteriser.
constexpr auto kStartLimit = 240s;
constexpr auto kStepLimit = 120s;

// One "text X Y TEXT" line of a mark: where the text's top-left corner is
// in window pixels.
struct MarkText {
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
};

std::vector<MarkText> mark_texts(const std::string& txt) {
    std::vector<MarkText> out;
    std::istringstream lines(txt);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        MarkText t;
        if (words >> kind >> t.x >> t.y && kind == "text") {
            words.get();
            std::getline(words, t.text);
            out.push_back(t);
        }
    }
    return out;
}

std::optional<MarkText> find_text(const std::vector<MarkText>& texts, const std::string& text) {
    for (const MarkText& t : texts) {
        if (t.text == text) {
            return t;
        }
    }
    return std::nullopt;
}

// The Garage's preview cell in a 1280 x 720 window (the canvas fills it at
// one pixel a point).
bool in_cell(int x, int y) {
    return x >= 400 && x < 920 && y >= 156 && y < 576;
}

class KorvelMenu : public test::KorvelWindowRun {
protected:
    void SetUp() override {
        test::KorvelWindowRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(write_menu_user("Tester"));
    }

    void start(const std::vector<std::string>& script) {
        window_ = start_window(dev(), {}, script, {});
    }
    // The script's wait for `name` ends.
    void go(const std::string& name) const { std::ofstream(run_ / name) << ""; }
    // Waits for the mark's files; its texts.
    std::vector<MarkText> marked(const std::string& name) {
        EXPECT_TRUE(
            test::wait_for_text(*window_, mark(name).string() + ".txt", "title: ", kStepLimit))
            << name << "\n"
            << logs();
        return mark_texts(read_text(mark(name).string() + ".txt"));
    }
    std::optional<test::DecodedPicture> picture(const std::string& name) const {
        return test::decode_png(read_text(mark(name).string() + ".png"));
    }
    std::string logs() const { return "--- out\n" + out() + "--- err\n" + err(); }

    std::vector<MarkText> top_bar_texts();

    std::unique_ptr<test::KorvelProcess> window_;
};

// The top bar's texts of a first frame, from a start that quits at once.
std::vector<MarkText> KorvelMenu::top_bar_texts() {
    start({"wait 10 frames", "mark bar", "key Escape", "key Escape", "wait 5 frames", "key Return",
           "wait 600 frames", "close"});
    std::vector<MarkText> texts = marked("bar");
    EXPECT_EQ(window_->wait_exit(kStepLimit), std::optional<int>(0)) << logs();
    return texts;
}

TEST_F(KorvelMenu, StartsOnTheTopBarOverTheSteelAndQuitsThroughTheConfirmation) {
    const auto written_before = fs::last_write_time(run_ / "user" / "settings.ron");
    // From the player list Escape leads to the main menu, there to the quit
    // confirmation, which Enter answers: the script has no close of its own,
    // so only that answer ends the program.
    start({"wait 10 frames", "mark start", "key Escape", "wait 5 frames", "mark main", "key Escape",
           "wait 5 frames", "mark confirm", "wait file go_quit", "key Return"});

    const std::vector<MarkText> first = marked("start");
    for (const char* tab : {"Play", "Garage", "Players", "Options", "Help", "Quit"}) {
        EXPECT_TRUE(find_text(first, tab)) << tab << "\n"
                                           << read_text(mark("start").string() + ".txt");
    }
    // The steel backdrop fills the window below the bar: no pixel there is
    // the black of a bare clear.
    const std::optional<test::DecodedPicture> steel = picture("start");
    ASSERT_TRUE(steel);
    EXPECT_EQ(steel->width, 1280);
    std::size_t black = 0;
    for (int y = steel->height / 2; y < steel->height; y += 7) {
        for (int x = 0; x < steel->width; x += 7) {
            const std::uint8_t* p = steel->at(x, y);
            black += p[0] + p[1] + p[2] < 6;
        }
    }
    EXPECT_EQ(black, 0u);

    // The main menu's four cards, the first one described beside them.
    const std::vector<MarkText> main = marked("main");
    EXPECT_FALSE(find_text(main, "Stay"));
    for (const char* card : {"Solo campaign", "Quick play", "Custom game", "On-line"}) {
        EXPECT_TRUE(find_text(main, card)) << card << "\n"
                                           << read_text(mark("main").string() + ".txt");
    }
    const std::vector<MarkText> confirm = marked("confirm");
    EXPECT_TRUE(find_text(confirm, "Quit Korvel?")) << read_text(mark("confirm").string() + ".txt");
    EXPECT_TRUE(find_text(confirm, "Stay"));
    go("go_quit");
    EXPECT_EQ(window_->wait_exit(kStepLimit), std::optional<int>(0)) << logs();
    // The shut-down saved the settings.
    EXPECT_GT(fs::last_write_time(run_ / "user" / "settings.ron"), written_before);
    EXPECT_TRUE(shell::load_settings_file(read_text(run_ / "user" / "settings.ron")).ok());
}

// Ctrl+N goes down and up within one frame, as a quick hand types it; the
// dialog takes the typed name and Escape, and the list is left as it was.
TEST_F(KorvelMenu, CtrlNOnThePlayerListOpensTheNewPlayerDialog) {
    start({"wait 10 frames", "key ctrl+N", "wait 5 frames", "text Zed", "wait 5 frames",
           "mark dialog", "key Escape", "wait 5 frames", "mark list", "key Escape", "wait 5 frames",
           "key Escape", "wait 5 frames", "key Return", "wait 600 frames", "close"});
    const std::vector<MarkText> dialog = marked("dialog");
    // The list's own texts (its "New player" button among them) lie under
    // the dialog; Create is the dialog's alone.
    EXPECT_TRUE(find_text(dialog, "Create")) << read_text(mark("dialog").string() + ".txt");
    EXPECT_TRUE(find_text(dialog, "Zed"));
    const std::vector<MarkText> list = marked("list");
    EXPECT_FALSE(find_text(list, "Create")) << read_text(mark("list").string() + ".txt");
    EXPECT_TRUE(find_text(list, "Players  1/6"));
    EXPECT_TRUE(find_text(list, "Tester"));
    EXPECT_EQ(window_->wait_exit(kStepLimit), std::optional<int>(0)) << logs();
}

TEST_F(KorvelMenu, AClickOnTheGarageTabShowsTheTankTurningInItsCell) {
    // Where the tab is painted in this window, from a first start.
    const std::optional<MarkText> tab = find_text(top_bar_texts(), "Garage");
    ASSERT_TRUE(tab) << logs();
    const int x = static_cast<int>(tab->x) + 8;
    const int y = static_cast<int>(tab->y) + 6;
    fs::remove(run_ / "out.txt");
    start({"wait 10 frames", "move " + std::to_string(x) + " " + std::to_string(y), "wait 2 frames",
           "button left down", "wait 2 frames", "button left up", "wait 10 frames", "mark garage0",
           "wait 60 frames", "mark garage1", "close"});
    const std::vector<MarkText> garage = marked("garage0");
    EXPECT_TRUE(find_text(garage, "Tanks")) << read_text(mark("garage0").string() + ".txt");
    EXPECT_TRUE(find_text(garage, "OK"));
    marked("garage1");
    EXPECT_EQ(window_->wait_exit(kStepLimit), std::optional<int>(0)) << logs();

    // The preview turns a step each frame it draws: 60 frames later the tank
    // has turned, however long they took, and the pictures differ inside the
    // preview's cell and nowhere else.
    const std::optional<test::DecodedPicture> a = picture("garage0");
    const std::optional<test::DecodedPicture> b = picture("garage1");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    std::size_t inside = 0;
    std::size_t outside = 0;
    for (int y = 0; y < a->height; ++y) {
        for (int x = 0; x < a->width; ++x) {
            const std::uint8_t* p = a->at(x, y);
            const std::uint8_t* q = b->at(x, y);
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
                (in_cell(x, y) ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GT(inside, 500u);
    EXPECT_EQ(outside, 0u);
}

}  // namespace
}  // namespace kr::engine
