// The whole game as a new user plays it, end to end, in one window: `korvel`
// started as ./run.sh starts it on a fresh machine (only `--assets` with the
// built-in files and the development stand-ins, a fresh HOME and
// XDG_DATA_HOME), under Xvfb on Mesa's software rasteriser with SDL's dummy
// audio, driven only by the SDL events of its test input script. The
// new-player dialog opens by itself and "Ann" is typed; Quick play starts a
// bot match where her tank drives, turns, aims and fires; a Custom game of
// one minute on kr1_5 plays to its Results, her row highlighted; the Online
// screen's LAN list shows a dedicated server that the test started on the
// default ports, and Join takes her into its match. Every step's mark is
// read back (the texts painted, known pixels) and its screenshot kept in the
// test's output folder. Runs under `xvfb-run -a` with a 1920 x 1080 screen
// (tests/e2e/CMakeLists.txt): the fresh settings' window fills it, so the
// menu's 1280 x 720 canvas is drawn at 1.5 pixels a point.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ip_text.h"
#include "shell/roster.h"
#include "shell/settings_record.h"
#include "support/custom_game_board.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using test::listing;
using test::Mark;
using test::read_text;

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr float kZoom = 1.5f;

const std::string kPlayer = "Ann";
// Sorts before the names other servers on this machine may have, so that
// the LAN list shows it in its first row.
const std::string kServerName = "A LAN game for Ann";

// The main menu's cards, 115 apart from the first at y 142, 95 high.
constexpr float kCardX = 250.0f;
float card_middle(int card) {
    return 142.0f + 115.0f * static_cast<float>(card) + 47.0f;
}
constexpr int kQuickPlayCard = 1;
constexpr int kCustomCard = 2;
constexpr int kOnlineCard = 3;

// The Online screen's browser: LAN the right half of the source choice, the
// first row of the server list, Join at the bottom right.
constexpr float kLanX = 236.0f;
constexpr float kSourceY = 200.0f;
constexpr float kListX = 300.0f;
constexpr float kFirstRowY = 293.0f;
constexpr float kRowHeight = 46.0f;
constexpr float kJoinX = 1130.0f;
constexpr float kJoinFaceX = 1032.0f;
constexpr float kBottomButtonY = 671.0f;
constexpr float kBottomButtonFaceY = 667.0f;

// The top bar's Quit button.
constexpr float kQuitX = 1184.0f;
constexpr float kQuitY = 54.0f;

// The Results table's rows: their left edge on the canvas (the 860 wide
// panel centred, the table 32 in), the kills and deaths columns' middles.
constexpr float kResultsRowLeft = 210.0f + 32.0f;
constexpr float kKillsX = kResultsRowLeft + 600.0f;
constexpr float kDeathsX = kResultsRowLeft + 670.0f;
// The own row's fill and its bar at the left edge.
constexpr std::array<int, 3> kOwnRowFill = {0x4B, 0x51, 0x27};
constexpr std::array<int, 3> kOwnRowBar = {0xC9, 0xB6, 0x48};

// Steps of the quick match's driving, each about eight frames: forward,
// turning left and right in turn, the turret swept by the mouse, firing,
// and Space to take a new tank after a loss.
constexpr int kDriveMarks = 24;
// Marks asked for while a screen may still be on its way.
constexpr int kAskMarks = 8;

// The guard of a whole round's wait: the round's minute and the next
// map's load on a busy machine's software rasteriser.
constexpr std::chrono::seconds kRoundLimit{900};

void click_at(std::vector<std::string>& s, float x, float y) {
    test::add_click(s, x, y, kZoom);
}

// Marks NAME0 .. NAME(count - 1), each once the test asks for it
// (ask_NAMEk), a few frames later.
void add_asked_marks(std::vector<std::string>& s, const std::string& name, int count) {
    for (int k = 0; k < count; ++k) {
        s.push_back("wait file ask_" + name + std::to_string(k));
        s.push_back("wait 3 frames");
        s.push_back("mark " + name + std::to_string(k));
    }
}

// From a match back to the menu it was started from: Escape for the pause
// menu, then "Leave game", the last entry but one whether or not the vote's
// entry shows.
void add_leave_match(std::vector<std::string>& s, const std::string& prefix) {
    s.insert(s.end(), {"key Escape", "wait 3 frames", "mark " + prefix + "pause", "key Up",
                       "wait 1 frames", "key Up", "wait 2 frames", "key Return", "wait 10 frames",
                       "mark " + prefix + "back"});
}

std::vector<std::string> whole_game_script(std::size_t kr1_5_row) {
    // The pointer rests on the banner, over no widget that takes the focus
    // by hover.
    std::vector<std::string> s = {
        "move 1 1",   "wait 10 frames", "mark dialog",   "text " + kPlayer, "wait 5 frames",
        "mark typed", "key Return",     "wait 5 frames", "mark main",
    };

    click_at(s, kCardX, card_middle(kQuickPlayCard));
    test::add_loading_and_play(s, "quick_");
    s.push_back("down W");
    for (int k = 0; k < kDriveMarks; ++k) {
        const std::string turn = k % 2 == 0 ? "A" : "D";
        const std::vector<std::string> drive = {
            "down " + turn,
            "motion " + std::string(k % 4 < 2 ? "60" : "-60") + " 0",
            "button left down",
            "wait 4 frames",
            "button left up",
            "up " + turn,
            "key Space",
            "wait 3 frames",
            "mark quick_drive" + std::to_string(k),
        };
        s.insert(s.end(), drive.begin(), drive.end());
    }
    s.push_back("up W");
    add_leave_match(s, "quick_");

    click_at(s, kCardX, card_middle(kCustomCard));
    s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 5 frames", "mark custom_first"});
    test::add_one_minute_round_on(s, kr1_5_row, kZoom);
    s.push_back("mark custom");
    click_at(s, test::custom_screen::kLaunchX, test::custom_screen::kButtonY);
    test::add_loading_and_play(s, "custom_");
    // The round runs out on its own: the test says when.
    s.push_back("wait file round_over");
    add_asked_marks(s, "results", kAskMarks);
    // The next map of the rotation begins; the test says when.
    s.push_back("wait file next_map");
    s.push_back("wait 10 frames");
    add_leave_match(s, "custom_");

    // The dedicated server is up once the test says so.
    s.push_back("wait file go_online");
    click_at(s, kCardX, card_middle(kOnlineCard));
    s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 5 frames", "mark online"});
    click_at(s, kLanX, kSourceY);
    s.insert(s.end(), {"wait 2 frames", "move 1 1"});
    add_asked_marks(s, "lan", kAskMarks);
    click_at(s, kListX, kFirstRowY);
    s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 3 frames", "mark picked"});
    click_at(s, kJoinX, kBottomButtonY);
    test::add_loading_and_play(s, "join_");
    s.push_back("wait file status_read");
    add_leave_match(s, "join_");
    click_at(s, kQuitX, kQuitY);
    s.insert(s.end(), {"wait 2 frames", "move 1 1", "wait 5 frames", "mark confirm", "key Return"});
    return s;
}

// The HUD's score board of a quick match: the player and six bots.
bool quick_board_painted(const Mark& mark) {
    return mark.hud_shows(kPlayer) && mark.hud_bot_names().size() == 6;
}

// A kill line of the HUD or the menu naming the player, as killer or
// killed.
std::optional<std::string> kill_line_naming_player(const Mark& mark) {
    for (const std::vector<test::MarkText>* texts : {&mark.hud, &mark.texts}) {
        for (const test::MarkText& t : *texts) {
            if (t.text.starts_with(kPlayer + " has been eliminated") ||
                (t.text.find(" has been eliminated by ") != std::string::npos &&
                 t.text.ends_with(" by " + kPlayer + "!"))) {
                return t.text;
            }
        }
    }
    return std::nullopt;
}

// The number painted on the text's row with its middle near the canvas
// column `x`; none when there is none.
std::optional<int> number_in_column(const Mark& mark, const test::MarkText& row, float x) {
    for (const test::MarkText& t : mark.texts) {
        const float left = t.x / kZoom;
        if (std::abs(t.y - row.y) <= 4.0f && left >= x - 30.0f && left <= x + 2.0f &&
            !t.text.empty() && std::all_of(t.text.begin(), t.text.end(), ::isdigit)) {
            return std::atoi(t.text.c_str());
        }
    }
    return std::nullopt;
}

::testing::AssertionResult colour_near(const Mark& mark, float x, float y,
                                       const std::array<int, 3>& want) {
    if (!mark.picture) {
        return ::testing::AssertionFailure() << "no picture";
    }
    const std::uint8_t* p = mark.picture->at(test::px(x, kZoom), test::px(y, kZoom));
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(int{p[c]} - want[c]) > 8) {
            return ::testing::AssertionFailure()
                   << "pixel at canvas (" << x << ", " << y << ") is " << int{p[0]} << " "
                   << int{p[1]} << " " << int{p[2]};
        }
    }
    return ::testing::AssertionSuccess();
}

// The LAN range (the ten ports from 28000) is shared by every process on
// the machine: a copy of this test running beside it waits here until the
// other's server has ended, so that the first row of the LAN list is this
// test's own server.
class LanRangeLock {
public:
    LanRangeLock() {
        fd_ = ::open((fs::temp_directory_path() / "kr_lan_range.lock").c_str(), O_RDWR | O_CREAT,
                     0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LanRangeLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LanRangeLock(const LanRangeLock&) = delete;
    LanRangeLock& operator=(const LanRangeLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class KorvelWholeGame : public test::KorvelMarkedRun {
protected:
    void SetUp() override {
        test::KorvelMarkedRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        const char* chosen = std::getenv("KR_TEST_OUTPUT_DIR");
        output_ =
            chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(KR_TEST_OUTPUT_DIR);
        // The Wine entry's screenshots beside the Linux run's, which may run
        // at the same time.
        if (under_wine()) {
            output_ += "_wine";
        }
        fs::remove_all(output_);
        fs::create_directories(output_);
    }
    void TearDown() override {
        if (server_) {
            quit_dedicated(*server_);
        }
    }

    // The mark's screenshot kept in the output folder, numbered as the
    // steps come.
    const Mark& keep(const Mark& m) {
        ++steps_;
        const std::string number = (steps_ < 10 ? "0" : "") + std::to_string(steps_);
        std::error_code ec;
        fs::copy_file(m.file.string() + ".png",
                      output_ / (number + "_" + m.file.filename().string() + ".png"),
                      fs::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << m.file << ": " << ec.message();
        return m;
    }
    // The mark of a step, its screenshot kept.
    Mark step(const std::string& name) {
        Mark m = marked(name);
        keep(m);
        return m;
    }
    // Asks for the marks NAME0, NAME1, ... until one `shows`; that one kept
    // as the step's screenshot. The rest are let pass.
    std::optional<Mark> asked_until(const std::string& name,
                                    const std::function<bool(const Mark&)>& shows) {
        std::optional<Mark> found;
        int k = 0;
        for (; k < kAskMarks && !found; ++k) {
            go("ask_" + name + std::to_string(k));
            const Mark m = marked(name + std::to_string(k), false);
            if (shows(m)) {
                found = test::read_mark(m.file);
                keep(*found);
            }
        }
        for (; k < kAskMarks; ++k) {
            go("ask_" + name + std::to_string(k));
        }
        return found;
    }
    std::size_t console_size() const { return out().size(); }
    std::string map_name(const std::string& id) const {
        for (const shell::MapListing& map : map_listings()) {
            if (map.id == id) {
                return map.name;
            }
        }
        return id;
    }
    bool client_says(std::string_view text, std::size_t from, std::chrono::seconds limit) {
        return test::wait_for_text(*window_, run_ / "out.txt", text, limit, from);
    }
    std::string logs_with_server() const {
        return logs() + "--- server\n" + server_out() + server_err();
    }

    // The main menu, Play's gold face.
    void expect_main_menu(const Mark& main) const {
        for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line", "Play"}) {
            EXPECT_TRUE(main.shows(text)) << text << "\n" << listing(main) << logs();
        }
        EXPECT_TRUE(test::gold_face_at(main, 1012, 667, kZoom));
    }

    fs::path output_;
    int steps_ = 0;
    // Let go after TearDown has ended the server.
    std::unique_ptr<LanRangeLock> lan_;
    std::unique_ptr<test::KorvelProcess> server_;
};

TEST_F(KorvelWholeGame, NewPlayerQuickPlayCustomGameResultsAndALanJoin) {
    const std::vector<shell::MapListing> maps = map_listings();
    const auto kr1_5 = std::find_if(maps.begin(), maps.end(),
                                    [](const shell::MapListing& m) { return m.id == "kr1_5"; });
    ASSERT_NE(kr1_5, maps.end());
    const auto kr1_5_row = static_cast<std::size_t>(kr1_5 - maps.begin());
    ASSERT_LT(kr1_5_row, test::custom_screen::kMapRowsShown);
    std::vector<std::string> quick_maps;
    for (const shell::MapListing& map : maps) {
        if (map.world >= 1 && map.world <= 3) {
            quick_maps.push_back(map.name);
        }
    }
    window_ = start_fresh_window(dev(), whole_game_script(kr1_5_row));

    // First start: the new-player dialog by itself over the empty list, the
    // window filling the screen.
    const Mark dialog = step("dialog");
    ASSERT_TRUE(dialog.picture) << logs();
    ASSERT_EQ(dialog.picture->width, kWindowWidth);
    ASSERT_EQ(dialog.picture->height, kWindowHeight);
    EXPECT_TRUE(test::painted_near(dialog, "New player", 338, 219, kZoom));
    EXPECT_TRUE(dialog.shows("Players  0/6")) << listing(dialog);
    EXPECT_TRUE(test::gold_face_at(dialog, 814, 477, kZoom));
    EXPECT_TRUE(step("typed").shows(kPlayer));
    // Enter made her: the main menu, her profile saved in the fresh user
    // folder.
    expect_main_menu(step("main"));
    {
        const std::string players = read_text(fresh_user_folder() / "players.ron");
        auto roster = shell::load_players_text(players);
        ASSERT_TRUE(roster.ok()) << players << logs();
        ASSERT_EQ(shell::player_count(*roster), 1u);
        EXPECT_EQ(shell::player_name_at(*roster, 0), kPlayer);
    }

    // Quick play: a bot match on a built-in map of worlds 1 to 3, Ann and
    // six bots on the board.
    const std::optional<Mark> quick =
        loaded_match(quick_maps, quick_board_painted, kZoom, "quick_");
    ASSERT_TRUE(quick) << logs();
    keep(test::read_mark(mark("quick_loading"), false));
    keep(*quick);
    // Her tank drives and fights: the frames of the drive differ from one
    // another, and a kill line names her, as killer or killed.
    std::optional<std::string> kill_line;
    std::optional<Mark> previous;
    int moving = 0;
    for (int k = 0; k < kDriveMarks; ++k) {
        const std::string name = "quick_drive" + std::to_string(k);
        Mark m = marked(name);
        if (!kill_line && (kill_line = kill_line_naming_player(m))) {
            keep(m);
        }
        if (previous && previous->picture && m.picture &&
            test::share_changed(*previous->picture, *m.picture, 60) > 0.25) {
            ++moving;
        }
        previous = std::move(m);
    }
    EXPECT_GT(moving, kDriveMarks / 3) << logs();
    const Mark quick_pause = step("quick_pause");
    EXPECT_TRUE(quick_pause.shows("Paused")) << listing(quick_pause);
    expect_main_menu(step("quick_back"));

    // Custom game: the first visit's 15 min stepped down to 1 min on kr1_5.
    EXPECT_TRUE(step("custom_first").shows("15 min"));
    const Mark custom = step("custom");
    EXPECT_TRUE(custom.shows("1 min")) << listing(custom);
    EXPECT_TRUE(test::painted_near(custom, kr1_5->name, 440, 126, kZoom));
    EXPECT_TRUE(test::gold_face_at(custom, test::custom_screen::kLaunchFaceX,
                                   test::custom_screen::kButtonFaceY, kZoom));
    const std::size_t custom_from = console_size();
    const std::optional<Mark> custom_match = loaded_match(
        {kr1_5->name}, [](const Mark& m) { return test::custom_board_painted(m, kPlayer); }, kZoom,
        "custom_", custom_from);
    ASSERT_TRUE(custom_match) << logs();
    keep(*custom_match);

    // A minute later the round is over: the Results, Ann's row highlighted
    // among her three bots' rows.
    ASSERT_TRUE(client_says("*** MISSION RESET", custom_from, kRoundLimit)) << logs();
    const std::size_t round_over = console_size();
    go("round_over");
    const std::optional<Mark> results =
        asked_until("results", [](const Mark& m) { return m.shows("Final scores"); });
    ASSERT_TRUE(results) << logs();
    EXPECT_TRUE(results->shows("Leave game")) << listing(*results);
    const std::optional<test::MarkText> own = results->find(kPlayer);
    ASSERT_TRUE(own) << listing(*results);
    const float own_y = own->y / kZoom + 10.0f;
    EXPECT_TRUE(colour_near(*results, kResultsRowLeft + 1.0f, own_y, kOwnRowBar));
    EXPECT_TRUE(colour_near(*results, kResultsRowLeft + 300.0f, own_y, kOwnRowFill));
    for (const std::string& bot : test::first_custom_bots()) {
        const std::optional<test::MarkText> row = results->find(bot);
        ASSERT_TRUE(row) << bot << "\n" << listing(*results);
        EXPECT_FALSE(
            colour_near(*results, kResultsRowLeft + 300.0f, row->y / kZoom + 10.0f, kOwnRowFill))
            << bot;
    }
    // She killed or was killed: a kill line naming her in the quick match,
    // or a kill or a death in her row.
    const std::optional<int> kills = number_in_column(*results, *own, kKillsX);
    const std::optional<int> deaths = number_in_column(*results, *own, kDeathsX);
    EXPECT_TRUE(kills && deaths) << listing(*results);
    EXPECT_TRUE(kill_line || kills.value_or(0) + deaths.value_or(0) > 0)
        << "no kill line naming " << kPlayer << " and K " << kills.value_or(-1) << " D "
        << deaths.value_or(-1) << "\n"
        << listing(*results);

    // The next map begins; Leave game.
    ASSERT_TRUE(client_says("*** Initial Control Object", round_over, kRoundLimit)) << logs();
    go("next_map");
    step("custom_pause");
    expect_main_menu(step("custom_back"));

    // The dedicated server: Ann's LAN game on kr2_5, on the first free port
    // of the default range. (Started only now: a copy of the test waiting
    // for the range must not miss its own results meanwhile.)
    lan_ = std::make_unique<LanRangeLock>();
    ASSERT_TRUE(lan_->held());
    shell::Settings server_settings = botless_server_settings();
    server_settings.server.name = kServerName;
    std::optional<std::uint16_t> port;
    server_ = start_dedicated("kr2_5", server_settings, port, ServerPorts::Default);
    ASSERT_TRUE(port) << server_out() << server_err();
    EXPECT_GE(*port, 28000);
    EXPECT_LT(*port, 28010);

    // Online: the LAN list shows the server by its name in its first row;
    // Join takes Ann into its match.
    go("go_online");
    const Mark online = step("online");
    for (const char* text : {"Join", "Host", "Internet", "LAN", "Back", "Refresh"}) {
        EXPECT_TRUE(online.shows(text)) << text << "\n" << listing(online) << logs();
    }
    const std::optional<Mark> lan_list = asked_until("lan", [](const Mark& m) {
        return m.shows("Servers on your network") && m.find(kServerName).has_value();
    });
    ASSERT_TRUE(lan_list) << logs_with_server();
    const std::optional<test::MarkText> row = lan_list->find(kServerName);
    ASSERT_TRUE(row);
    EXPECT_GE(row->y / kZoom, kFirstRowY - kRowHeight / 2.0f) << listing(*lan_list);
    EXPECT_LT(row->y / kZoom, kFirstRowY + kRowHeight / 2.0f) << listing(*lan_list);
    const Mark picked = step("picked");
    EXPECT_TRUE(picked.shows(kServerName)) << listing(picked);
    EXPECT_TRUE(test::gold_face_at(picked, kJoinFaceX, kBottomButtonFaceY, kZoom));
    // The details name the address it answered from: one of this machine's
    // (loopback, or the network's when the broadcast answered first), the
    // server's port.
    std::optional<std::string> listed_host;
    for (const test::MarkText& t : picked.texts) {
        const auto address = platform::parse_socket_address_text(t.text);
        if (address && address->port == *port) {
            listed_host = t.text.substr(0, t.text.rfind(':'));
        }
    }
    ASSERT_TRUE(listed_host) << listing(picked);

    const std::size_t join_from = console_size();
    const std::optional<Mark> joined = loaded_match(
        {map_name("kr2_5")}, [](const Mark& m) { return m.hud_shows(kPlayer); }, kZoom, "join_",
        join_from);
    ASSERT_TRUE(joined) << logs_with_server();
    keep(*joined);
    // The server's `status` lists her, from this machine.
    const std::size_t status_from = server_out().size();
    ASSERT_TRUE(server_->write_stdin("status\n"));
    EXPECT_TRUE(test::wait_for_text(*server_, run_ / "server_out.txt", " " + kPlayer + " ",
                                    kMarkLimit, status_from));
    EXPECT_TRUE(test::status_lists(server_out().substr(status_from), kPlayer, *listed_host))
        << logs_with_server();
    go("status_read");

    step("join_pause");
    // Leaving a joined game goes back to the browser it was joined from.
    const Mark join_back = step("join_back");
    EXPECT_TRUE(join_back.shows("Servers on your network")) << listing(join_back);
    EXPECT_TRUE(join_back.shows(kServerName)) << listing(join_back);
    EXPECT_TRUE(step("confirm").shows("Quit Korvel?"));
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
}

}  // namespace
}  // namespace kr::engine
