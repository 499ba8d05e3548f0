// The game after a joined one, in the same window: a player joins a
// dedicated server of this machine (`korvel --dedicated` and `korvel
// --connect` over loopback, both as a user starts them), leaves, and plays
// Quick play; and a joined player's Final scores page while the server
// goes on to its next round. The window runs under Xvfb on Mesa's software
// rasteriser, driven by its test input script, its marks read back.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

using namespace std::chrono_literals;
using test::listing;
using test::Mark;

constexpr float kZoom = 1.0f;
const std::string kPlayer = "Tester";

// The main menu's Quick play card: the second, 115 below the first at y 142,
// 95 high.
constexpr float kCardX = 250.0f;
constexpr float kQuickPlayY = 142.0f + 115.0f + 47.0f;

// The game ticks between the two looks at the Quick play clock: 5.12 s of
// the game's 32 ms steps, whatever the frames take.
constexpr int kClockTicks = 160;

// The Final scores table's score column: its middle on the canvas (the
// 860 wide panel centred, the table 32 in, the column 490 in).
constexpr float kScoreColumnX = 210.0f + 32.0f + 490.0f;

// The pause menu of `entries` buttons, centred on the canvas: its panel 70
// a button and 120 more high, its first button 90 below the panel's top,
// each 54 high. The canvas height of the middle of button `index`.
float pause_button_middle(int entries, int index) {
    const float top = (720.0f - (70.0f * static_cast<float>(entries) + 120.0f)) / 2.0f;
    return top + 90.0f + 70.0f * static_cast<float>(index) + 27.0f;
}

// From a match back to the menu: Escape for the pause menu (PREFIXpause),
// then a click on "Leave game", the last button but one of its `entries`.
void add_leave_match(std::vector<std::string>& s, const std::string& prefix, int entries) {
    s.insert(s.end(), {"key Escape", "wait 3 frames", "mark " + prefix + "pause"});
    test::add_click(s, 640.0f, pause_button_middle(entries, entries - 2), kZoom);
    s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 10 frames", "mark " + prefix + "left"});
}

// The HUD clock's seconds: a painted text "MM:SS".
std::optional<int> hud_clock(const Mark& mark) {
    for (const test::MarkText& t : mark.hud) {
        const std::string& c = t.text;
        const auto digit = [&](std::size_t i) {
            return std::isdigit(static_cast<unsigned char>(c[i])) != 0;
        };
        if (c.size() == 5 && c[2] == ':' && digit(0) && digit(1) && digit(3) && digit(4)) {
            return std::stoi(c.substr(0, 2)) * 60 + std::stoi(c.substr(3, 2));
        }
    }
    return std::nullopt;
}

// The scores of a Final scores page: the whole numbers painted in its
// table's score column.
std::vector<long> page_scores(const Mark& mark) {
    std::vector<long> scores;
    for (const test::MarkText& t : mark.texts) {
        const float left = t.x / kZoom;
        const bool number =
            !t.text.empty() && std::all_of(t.text.begin(), t.text.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-';
            });
        if (number && left >= kScoreColumnX - 30.0f && left <= kScoreColumnX + 2.0f) {
            scores.push_back(std::strtol(t.text.c_str(), nullptr, 10));
        }
    }
    return scores;
}

// A bot's score on the HUD's board: on a row of its Player column, the
// number under its Score heading. The HUD also paints the tanks' name tags
// over the view, anywhere: a tag that happens to sit on a row's line, with
// the row's kills right of it, is no score.
bool board_shows_a_score(const Mark& mark) {
    const auto heading = [&](std::string_view text) -> const test::MarkText* {
        for (const test::MarkText& t : mark.hud) {
            if (t.text == text) {
                return &t;
            }
        }
        return nullptr;
    };
    const test::MarkText* player = heading("Player");
    const test::MarkText* score = heading("Score");
    const test::MarkText* kills = heading("K");
    if (player == nullptr || score == nullptr || kills == nullptr) {
        return false;
    }
    for (const test::MarkText& name : mark.hud) {
        if (!name.text.ends_with(" [Bot]") || std::abs(name.x - player->x) > 0.5f) {
            continue;
        }
        for (const test::MarkText& t : mark.hud) {
            const bool in_column = t.x >= score->x - 10.0f && t.x < kills->x - 5.0f;
            if (std::abs(t.y - name.y) < 0.5f && in_column &&
                std::strtol(t.text.c_str(), nullptr, 10) > 0) {
                return true;
            }
        }
    }
    return false;
}

class KorvelRejoin : public test::KorvelMarkedRun {
protected:
    void SetUp() override {
        test::KorvelMarkedRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(write_menu_user(kPlayer));
    }
    void TearDown() override {
        if (server_) {
            quit_dedicated(*server_);
        }
    }
    // The server's console and the window's, for a failure.
    std::string both_logs() const { return logs() + "--- server\n" + server_out() + server_err(); }
    // `korvel --dedicated` on kr1_5 with `settings`, the window joined to it
    // with `script`; false when the server names no port.
    bool start_joined(const shell::Settings& settings, const std::vector<std::string>& script) {
        std::optional<std::uint16_t> port;
        server_ = start_dedicated("kr1_5", settings, port);
        if (!port) {
            return false;
        }
        window_ =
            start_window(dev(), {"--connect", "127.0.0.1:" + std::to_string(*port)}, script, {});
        return true;
    }

    std::unique_ptr<test::KorvelProcess> server_;
};

// Joined, left, then Quick play in the same window: the round clock counts
// down with the game's ticks as a fresh window's does, not frozen at the
// round's length as the joined server's copy of its clock was; and the
// pause menu offers no map vote, which only a server's players have.
TEST_F(KorvelRejoin, QuickPlayAfterLeavingAJoinedGameCountsItsClockAndOffersNoVote) {
    // The pointer rests on the corner, over no button that takes the focus
    // by hover.
    std::vector<std::string> s = {"move 1 1", "wait file joined", "wait 10 frames"};
    // The joined game's pause menu has the vote's button, six in all.
    add_leave_match(s, "join_", 6);
    // A game joined at the start goes back to the main menu.
    s.insert(s.end(), {"wait 5 frames", "mark main"});
    test::add_click(s, kCardX, kQuickPlayY, kZoom);
    // The pointer stays on the card, beside the pause menu's buttons.
    test::add_loading_and_play(s, "quick_");
    s.insert(s.end(), {"mark clock0", "wait " + std::to_string(kClockTicks) + " ticks",
                       "wait 1 frames", "mark clock1"});
    add_leave_match(s, "quick_", 5);
    s.push_back("close");
    ASSERT_TRUE(start_joined(botless_server_settings(), s)) << server_out() << server_err();

    ASSERT_TRUE(
        test::wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object", kMarkLimit))
        << both_logs();
    const std::size_t joined_at = out().size();
    go("joined");
    // The joined game's pause menu has the vote: the test reads its entry.
    const Mark join_pause = marked("join_pause", false);
    EXPECT_TRUE(join_pause.shows("Paused")) << listing(join_pause);
    EXPECT_TRUE(join_pause.shows("Vote for a map")) << listing(join_pause);
    const Mark join_left = marked("join_left", false);
    const Mark main = marked("main", false);
    ASSERT_TRUE(main.shows("Quick play")) << listing(join_left) << listing(main);

    std::vector<std::string> maps;
    for (const shell::MapListing& map : map_listings()) {
        maps.push_back(map.name);
    }
    const std::optional<Mark> playing = loaded_match(
        maps, [](const Mark& m) { return hud_clock(m).has_value(); }, kZoom, "quick_", joined_at);
    ASSERT_TRUE(playing) << both_logs();

    const Mark clock0 = marked("clock0", false);
    const Mark clock1 = marked("clock1", false);
    const std::optional<int> before = hud_clock(clock0);
    const std::optional<int> after = hud_clock(clock1);
    ASSERT_TRUE(before && after) << listing(clock0) << listing(clock1);
    // 160 ticks of 32 ms: five seconds less, within a second either way for
    // where the ticks fell in the clock's seconds.
    EXPECT_GE(*before - *after, 4) << listing(clock0) << listing(clock1);
    EXPECT_LE(*before - *after, 6) << listing(clock0) << listing(clock1);

    const Mark quick_pause = marked("quick_pause", false);
    EXPECT_TRUE(quick_pause.shows("Paused")) << listing(quick_pause);
    EXPECT_TRUE(quick_pause.shows("Leave game")) << listing(quick_pause);
    EXPECT_FALSE(quick_pause.shows("Vote for a map")) << listing(quick_pause);
    EXPECT_EQ(window_->wait_exit(120s), std::optional<int>(0)) << both_logs();
}

// A joined player's Final scores page after the server's console skips to
// the next round: while the page stays up over the next map's load, after
// the server has begun that round (whose start sets the HUD's board to 0),
// it shows how the round that ended stood, a bot's points on it.
TEST_F(KorvelRejoin, AJoinedPlayersFinalScoresShowTheEndedRoundWhileTheNextBegins) {
    constexpr int kMarks = 3000;
    std::vector<std::string> s = {"wait file joined"};
    for (int k = 0; k < kMarks; ++k) {
        s.insert(s.end(), {"wait file ask" + std::to_string(k), "wait 1 frames",
                           "mark m" + std::to_string(k)});
    }
    shell::Settings settings = botless_server_settings();
    settings.server.max_bots = 6;
    for (std::uint32_t i = 0; i < 6; ++i) {
        shell::BotSlot slot;
        slot.tank = i % 2 == 0 ? "GoldHeavyTank" : "SilverMediumTank";
        slot.name = "Bot" + std::to_string(i) + " [Bot]";
        settings.bots.push_back(slot);
    }
    ASSERT_TRUE(start_joined(settings, s)) << server_out() << server_err();
    ASSERT_TRUE(
        test::wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object", kMarkLimit))
        << both_logs();
    go("joined");
    int next = 0;
    const auto look = [&]() -> std::optional<Mark> {
        if (next >= kMarks) {
            return std::nullopt;
        }
        const std::string name = std::to_string(next++);
        go("ask" + name);
        const Mark m = marked("m" + name, false);
        if (m.title.empty()) {
            return std::nullopt;
        }
        return m;
    };

    // The round until some bot has scored.
    std::optional<Mark> m;
    while ((m = look()) && !board_shows_a_score(*m)) {
    }
    ASSERT_TRUE(m) << "no bot scored\n" << both_logs();

    // The server ends the round: the page comes up with the round's scores
    // and stays while the next map loads, until the window enters the next
    // round.
    const std::size_t server_from = server_out().size();
    ASSERT_TRUE(server_->write_stdin("next\n"));
    int pages = 0;
    bool begun = false;
    int pages_after_start = 0;
    bool left = false;
    while (!left && (m = look())) {
        const bool page = m->shows("Final scores");
        // The server has begun the next round once its console says so.
        begun = begun || server_out().find("*** Mission loaded", server_from) != std::string::npos;
        if (page) {
            ++pages;
            pages_after_start += begun ? 1 : 0;
            const std::vector<long> scores = page_scores(*m);
            EXPECT_TRUE(std::any_of(scores.begin(), scores.end(), [](long v) { return v > 0; }))
                << (begun ? "after" : "before") << " the next round's start\n"
                << listing(*m);
        }
        left = pages > 0 && !page;
    }
    EXPECT_TRUE(left) << both_logs();
    EXPECT_GT(pages, 0) << both_logs();
    EXPECT_GT(pages_after_start, 0) << both_logs();
    window_->signal(SIGTERM);
    EXPECT_TRUE(window_->wait_exit(120s)) << both_logs();
}

}  // namespace
}  // namespace kr::engine
