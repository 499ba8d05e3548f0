// The first-start setup, end to end: `korvel --assets EMPTY` on an empty
// asset folder and an empty user folder shows the locate page instead of
// the menu. Two runs, driven only by the SDL events of their test input
// scripts under Xvfb on Mesa's software rasteriser, with no folder picker
// program in PATH. The first names a folder that is no installation (the
// import's answer shows in red) and quits, which leaves the folder empty.
// The second clicks Browse, which turns itself off and shows the hint
// (under Wine it opens Windows' folder dialog, in which the stand-in is
// chosen through xdotool), names the stand-in installation (written by
// korvel_standin), watches the progress bar move and the report come,
// continues to the menu on the imported data and starts Quick play on an
// imported map. Every step's mark (the frame and the texts it painted) is
// read back: the texts at the places the pages give them, and known pixels
// (the error's red, the bar's fill).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "import/game_data.h"
#include "import/install_lookup.h"
#include "shell/catalog.h"
#include "shell/mission_catalog.h"
#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::listing;
using test::Mark;
using test::MarkText;
using test::read_text;

#ifdef KR_STANDIN_EXE

// The import of the stand-in renders its mission pictures on the software
// rasteriser: some 25 s on a fast machine, minutes on two busy cores.
constexpr auto kImportLimit = 1500s;
// Progress marks the test may look at while the import runs; it stops
// looking once two of them show the bar at different widths.
constexpr int kProgressMarks = 60;
// Marks of the match once it has begun, until the HUD shows the player.
constexpr int kPlayMarks = 6;

// Marks the test may look at until the folder the dialog gave shows.
constexpr int kPickedMarks = 30;
constexpr const char* kDialogTitle = "Locate your Varnath installation";

constexpr const char* kHint =
    "Type or paste the folder's path (no folder dialog is available here).";

// The setup's window and the game's (the player's settings ask for it) are
// 1280 x 720: canvas points are window pixels.
constexpr float kZoom = 1.0f;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

int px(float canvas) {
    return test::px(canvas, kZoom);
}
::testing::AssertionResult painted_near(const Mark& mark, const std::string& text, float x,
                                        float y) {
    return test::painted_near(mark, text, x, y, kZoom);
}

// The lines painted from x between `top` and `bottom`, top to bottom, joined
// with blanks: a paragraph however it wrapped.
std::string paragraph_at(const Mark& mark, float x, float top, float bottom) {
    std::vector<MarkText> lines;
    for (const MarkText& t : mark.texts) {
        if (std::abs(t.x - x * kZoom) <= 2.0f && t.y >= top * kZoom - 8.0f &&
            t.y < bottom * kZoom) {
            lines.push_back(t);
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const MarkText& a, const MarkText& b) { return a.y < b.y; });
    std::string joined;
    for (const MarkText& t : lines) {
        joined += (joined.empty() ? "" : " ") + t.text;
    }
    return joined;
}

bool shows_starting(const Mark& mark, const std::string& start) {
    return std::any_of(mark.texts.begin(), mark.texts.end(),
                       [&](const MarkText& t) { return t.text.starts_with(start); });
}

// The path box shows `path`, or "..." and its end when it is too long.
bool shows_path(const Mark& mark, const std::string& path) {
    return std::any_of(mark.texts.begin(), mark.texts.end(), [&](const MarkText& t) {
        return t.text == path ||
               (t.text.size() > 3 && t.text.starts_with("...") && path.ends_with(t.text.substr(3)));
    });
}

// Pixels of the error's red (#F5806E, the glyphs' cores) in a canvas
// rectangle.
int red_pixels(const Mark& mark, float x0, float y0, float x1, float y1) {
    int count = 0;
    for (int y = px(y0); y < px(y1); ++y) {
        for (int x = px(x0); x < px(x1); ++x) {
            const std::uint8_t* p = mark.picture->at(x, y);
            if (std::abs(p[0] - 245) <= 20 && std::abs(p[1] - 128) <= 25 &&
                std::abs(p[2] - 110) <= 25) {
                ++count;
            }
        }
    }
    return count;
}

// The progress bar's fill along its middle row, in pixels: the fill's
// gradient (#B5A441 to #52592B) against the frame's inner #171916.
int bar_fill(const Mark& mark) {
    int filled = 0;
    for (int x = px(41.0f); x < px(1239.0f); ++x) {
        const std::uint8_t* p = mark.picture->at(x, px(337.0f));
        filled += p[0] > 70 && p[1] > 70 ? 1 : 0;
    }
    return filled;
}

// The brightest red channel in a canvas rectangle: a label's glyphs.
int brightest(const Mark& mark, float x0, float y0, float x1, float y1) {
    int most = 0;
    for (int y = px(y0); y < px(y1); ++y) {
        for (int x = px(x0); x < px(x1); ++x) {
            most = std::max(most, int{mark.picture->at(x, y)[0]});
        }
    }
    return most;
}

// A click at a canvas point, and the pointer then away from every widget.
void click_at(std::vector<std::string>& s, float x, float y) {
    test::add_click(s, x, y, kZoom);
    s.insert(s.end(), {"wait 2 frames", "move 1 1"});
}

class KorvelSetup : public test::KorvelMarkedRun {
protected:
    void SetUp() override {
        test::KorvelMarkedRun::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(write_menu_user("Tester"));
        fs::create_directories(empty_);
        fs::create_directories(run_ / "photos");
        test::KorvelProcess::Start s;
        s.args = {install_.string()};
        s.program = KR_STANDIN_EXE;
        s.out = run_ / "standin_out.txt";
        s.err = run_ / "standin_err.txt";
        test::KorvelProcess standin(s);
        ASSERT_EQ(standin.wait_exit(120s), std::optional<int>(0))
            << read_text(run_ / "standin_err.txt");
    }

    // The test's PATH without the folders that hold a folder picker.
    static std::string path_without_pickers() {
        const char* path = std::getenv("PATH");
        std::istringstream folders(path != nullptr ? path : "");
        std::string kept;
        for (std::string folder; std::getline(folders, folder, ':');) {
            std::error_code ec;
            if (fs::exists(fs::path(folder) / "zenity", ec) ||
                fs::exists(fs::path(folder) / "kdialog", ec)) {
                continue;
            }
            kept += (kept.empty() ? "" : ":") + folder;
        }
        return kept;
    }

    // Chooses `folder` in the folder dialog that Browse opened, as a player
    // would: its name typed into the dialog's box (emptied first), then
    // Return. With `wait` xdotool waits for the dialog to show; without, it
    // fails when no dialog shows. Whether it typed.
    bool type_in_folder_dialog(const std::string& folder, bool wait) const {
        test::KorvelProcess::Start s;
        s.program = "/usr/bin/env";
        s.args = {"xdotool", "search"};
        if (wait) {
            s.args.push_back("--sync");
        }
        // What follows "type" is all typed: Return is a command of its own.
        s.args.insert(s.args.end(),
                      {"--onlyvisible", "--name", kDialogTitle, "windowfocus", "--sync", "key",
                       "--repeat", "100", "BackSpace", "type", "--delay", "40", folder});
        s.out = run_ / "xdotool_out.txt";
        s.err = run_ / "xdotool_err.txt";
        if (test::KorvelProcess(s).wait_exit(kMarkLimit) != std::optional<int>(0)) {
            return false;
        }
        s.args = {"xdotool", "key", "Return"};
        return test::KorvelProcess(s).wait_exit(kMarkLimit) == std::optional<int>(0);
    }

    std::unique_ptr<test::KorvelProcess> start_setup(const std::vector<std::string>& script) {
        return start_window(empty_, {}, script, {"PATH=" + path_without_pickers()});
    }

    // The maps of worlds 1 to 3 of the imported data, as Quick play picks.
    std::vector<std::string> imported_quick_play_maps() const {
        const assets::AssetIndex index = assets::build_asset_index(empty_, run_ / "catalog", {});
        shell::MissionCatalog catalog;
        shell::CatalogNotices notices;
        std::vector<std::string> names;
        for (const shell::MapListing& map : shell::load_mission_catalog(catalog, index, notices)) {
            if (map.world >= 1 && map.world <= 3) {
                names.push_back(map.name);
            }
        }
        return names;
    }

    const fs::path empty_ = run_ / "EMPTY";
    const fs::path install_ = run_ / "standin";
};

TEST_F(KorvelSetup, LocatesImportsAndPlays) {
    // The first run: a folder that is no installation, then Quit. The
    // folders typed as a player of the window's system types them.
    const std::string photos = window_path(run_ / "photos");
    std::vector<std::string> first = {
        "move 1 1",      "wait 10 frames", "mark locate",   "text " + photos,
        "wait 2 frames", "key Return",     "wait 5 frames", "mark refused",
    };
    click_at(first, 140, 671);
    window_ = start_setup(first);

    const Mark locate = marked("locate");
    ASSERT_TRUE(locate.picture) << logs();
    ASSERT_EQ(locate.picture->width, kWindowWidth);
    ASSERT_EQ(locate.picture->height, kWindowHeight);
    EXPECT_EQ(locate.title, "Korvel - game data");
    EXPECT_TRUE(painted_near(locate, "Locate your Varnath installation", 40, 142));
    // The banner's title, cut to the logo's width.
    EXPECT_TRUE(shows_starting(locate, "First start: ")) << listing(locate);
    for (const char* text : {"Varnath folder", "Browse...", "Quit", "Import", "Which folder?"}) {
        EXPECT_TRUE(locate.shows(text)) << text << "\n" << listing(locate);
    }
    EXPECT_FALSE(locate.shows("Back"));
    // The folder row's top, below the paragraphs however they wrapped: the
    // label above the path box and Browse.
    const std::optional<MarkText> label = locate.find("Varnath folder");
    ASSERT_TRUE(label) << listing(locate);
    const float c = label->y / kZoom;
    EXPECT_TRUE(painted_near(locate, "Varnath folder", 40, c));
    EXPECT_EQ(paragraph_at(locate, 40, c + 100, c + 200), "");
    EXPECT_EQ(red_pixels(locate, 40, c + 100, 676, c + 200), 0);

    // Enter imports the typed folder; the import's answer shows in red
    // under the path box.
    const Mark refused = marked("refused");
    EXPECT_TRUE(shows_path(refused, photos)) << listing(refused);
    const Result<fs::path> lookup = import::find_install(assets::path_to_text(run_ / "photos"));
    ASSERT_FALSE(lookup);
    // This machine's answer, naming the folder as the window writes it.
    std::string answer = lookup.error();
    const std::string here = assets::path_to_text(run_ / "photos");
    ASSERT_NE(answer.find(here), std::string::npos) << answer;
    answer.replace(answer.find(here), here.size(), window_written_path(run_ / "photos"));
    // As much of it as the message area holds.
    const std::string message = paragraph_at(refused, 40, c + 100, c + 200);
    EXPECT_GT(message.size(), 40u) << listing(refused);
    EXPECT_TRUE(answer.starts_with(message)) << message << "\n" << answer;
    EXPECT_GT(red_pixels(refused, 40, c + 100, 676, c + 200), 20);
    EXPECT_TRUE(painted_near(refused, "Locate your Varnath installation", 40, 142));

    // Quit ends the program well, and nothing was written into the folder.
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    EXPECT_TRUE(fs::is_empty(empty_));
    EXPECT_FALSE(fs::exists(run_ / "EMPTY.tmp"));

    // The second run: Browse with no picker program, then the stand-in
    // typed. Under Wine, Browse opens Windows' own folder dialog instead,
    // and the stand-in is chosen in it.
    std::vector<std::string> second = {"move 1 1", "wait 10 frames"};
    click_at(second, 591, c + 57);
    second.insert(second.end(), {"wait 5 frames", "mark browsed"});
    if (under_wine()) {
        for (int k = 0; k < kPickedMarks; ++k) {
            second.push_back("wait file picked" + std::to_string(k));
            second.push_back("wait 10 frames");
            second.push_back("mark picked" + std::to_string(k));
        }
    } else {
        second.insert(second.end(), {"text " + window_path(install_), "wait 2 frames"});
    }
    second.insert(second.end(), {"key Return", "wait 2 frames"});
    for (int k = 0; k < kProgressMarks; ++k) {
        second.push_back("mark progress" + std::to_string(k));
        second.push_back("wait file more" + std::to_string(k));
        second.push_back("wait 10 frames");
    }
    second.insert(second.end(), {"wait file imported", "wait 5 frames", "mark report"});
    click_at(second, 1130, 671);
    // The menu of the player who has used it before: from the player list
    // to the main menu, then Quick play, the second card.
    second.insert(second.end(),
                  {"wait 10 frames", "key Escape", "wait 5 frames", "mark main", "key Down",
                   "wait 2 frames", "key Return", "wait file go_game", "wait 10 frames"});
    for (int k = 0; k < kPlayMarks; ++k) {
        second.push_back("mark play" + std::to_string(k));
        second.push_back("wait file again" + std::to_string(k));
        second.push_back("wait 10 frames");
    }
    second.push_back("close");
    window_ = start_setup(second);

    const Mark browsed = marked("browsed");
    ASSERT_TRUE(browsed.picture);
    EXPECT_GT(brightest(locate, 520, c + 40, 662, c + 74), 190);
    if (under_wine()) {
        // The dialog is open: Browse waits for it and no hint shows.
        EXPECT_TRUE(browsed.shows("Choosing...")) << listing(browsed);
        EXPECT_EQ(paragraph_at(browsed, 40, c + 100, c + 200), "") << listing(browsed);
        // Windows' dialog takes a path in Windows' form, with backslashes.
        const std::string folder = window_written_path(install_);
        // The path box shows the folder chosen once the dialog has answered.
        // Keys that reach the dialog before its box takes them are lost, and
        // a dialog still being mapped cannot take the focus: while it stays
        // open, the folder is typed again.
        bool typed = type_in_folder_dialog(folder, true);
        bool shown = false;
        std::string last;
        int k = 0;
        for (; k < kPickedMarks && !shown; ++k) {
            go("picked" + std::to_string(k));
            const Mark m = marked("picked" + std::to_string(k));
            shown = m.shows("Browse...");
            last = listing(m);
            if (shown) {
                // The folder the dialog gave, which is the installation.
                EXPECT_TRUE(shows_path(m, folder)) << listing(m);
                EXPECT_EQ(paragraph_at(m, 40, c + 100, c + 200), "") << listing(m);
            } else if (m.shows("Choosing...") && k % 10 == 9) {
                typed = type_in_folder_dialog(folder, false) || typed;
            }
        }
        for (; k < kPickedMarks; ++k) {
            go("picked" + std::to_string(k));
        }
        EXPECT_TRUE(typed) << "xdotool never typed into the dialog\n"
                           << read_text(run_ / "xdotool_err.txt");
        EXPECT_TRUE(shown) << "the dialog's folder never reached the path box\n" << last << logs();
    } else {
        EXPECT_EQ(paragraph_at(browsed, 40, c + 100, c + 200), kHint) << listing(browsed);
        EXPECT_TRUE(browsed.shows("Browse...")) << listing(browsed);
        // Browse is drawn disabled now: its label dim (#74705E), where the
        // first run's was light (the pointer rests on neither).
        EXPECT_LT(brightest(browsed, 520, c + 40, 662, c + 74), 150);
    }

    // The progress page, its bar moving.
    std::vector<int> fills;
    int k = 0;
    for (; k < kProgressMarks; ++k) {
        const Mark m = marked("progress" + std::to_string(k));
        go("more" + std::to_string(k));
        if (!m.shows("Importing Varnath")) {
            break;
        }
        EXPECT_TRUE(painted_near(m, "Importing Varnath", 40, 142));
        EXPECT_TRUE(m.shows("Importing the game data")) << listing(m);
        EXPECT_TRUE(m.shows("Cancel")) << listing(m);
        EXPECT_TRUE(shows_starting(m, "From ")) << listing(m);
        fills.push_back(bar_fill(m));
        if (std::adjacent_find(fills.begin(), fills.end(), std::not_equal_to<>()) != fills.end()) {
            ++k;
            break;
        }
    }
    for (; k < kProgressMarks; ++k) {
        go("more" + std::to_string(k));
    }
    ASSERT_FALSE(fills.empty()) << logs();
    EXPECT_NE(*std::min_element(fills.begin(), fills.end()),
              *std::max_element(fills.begin(), fills.end()))
        << fills.size() << " progress marks, the bar always " << fills.front() << " pixels";

    // The report: the log's echo on standard error says the import is done.
    ASSERT_TRUE(test::wait_for_text(*window_, run_ / "err.txt",
                                    "import: result: imported" + line_end(), kImportLimit))
        << logs();
    go("imported");
    const Mark report = marked("report");
    EXPECT_TRUE(painted_near(report, "Import complete", 40, 142)) << logs();
    for (const char* text : {"Game data imported", "Open log folder", "Continue"}) {
        EXPECT_TRUE(report.shows(text)) << text << "\n" << listing(report);
    }
    // The summary, the report's first line, above the log's line.
    const auto log_line =
        std::find_if(report.texts.begin(), report.texts.end(),
                     [](const MarkText& t) { return t.text.starts_with("Full report: "); });
    ASSERT_NE(log_line, report.texts.end()) << listing(report);
    EXPECT_TRUE(log_line->text.ends_with("import.log")) << log_line->text;
    const std::string summary = paragraph_at(report, 40, 202, log_line->y / kZoom);
    EXPECT_NE(summary.find(" files imported"), std::string::npos) << listing(report);
    EXPECT_NE(err().find("import: " + summary + line_end()), std::string::npos) << summary;
    EXPECT_TRUE(import::has_game_data(empty_));

    // Continue: the menu on the imported data, then Quick play on one of
    // its maps.
    const Mark main = marked("main");
    for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line"}) {
        EXPECT_TRUE(main.shows(text)) << text << "\n" << listing(main) << logs();
    }
    EXPECT_TRUE(
        test::wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object", kMarkLimit))
        << logs();
    go("go_game");
    std::optional<Mark> playing;
    k = 0;
    for (; k < kPlayMarks && !playing; ++k) {
        const Mark m = marked("play" + std::to_string(k));
        if (m.hud_shows("Tester")) {
            playing = m;
        }
        go("again" + std::to_string(k));
    }
    for (; k < kPlayMarks; ++k) {
        go("again" + std::to_string(k));
    }
    ASSERT_TRUE(playing) << logs();
    const std::vector<std::string> maps = imported_quick_play_maps();
    ASSERT_FALSE(maps.empty());
    EXPECT_TRUE(std::any_of(maps.begin(), maps.end(), [&](const std::string& name) {
        return playing->title == "Korvel - " + name;
    })) << playing->title;
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    // The game recorded where its data came from, as it names the folder.
    const Result<shell::Settings> stored =
        shell::load_settings_file(read_text(run_ / "user" / "settings.ron"));
    ASSERT_TRUE(stored) << stored.error();
    const auto source = stored->other.find(std::string(import::kImportSourceKey));
    ASSERT_NE(source, stored->other.end());
    EXPECT_EQ(source->second, shell::PrefValue(shell::TextForm{window_written_path(install_)}));
}

#endif

}  // namespace
}  // namespace kr::engine
