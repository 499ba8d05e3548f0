// The Settings screen as a user drives it, end to end: `korvel` on the
// development assets and a player who has used the menu before, under Xvfb
// on Mesa's software rasteriser, driven only by the SDL events of its test
// input script. The HUD size slider is dragged on Display, the music set to
// half on Sound, and Apply writes both into settings.ron; with the game
// data's source on record, "Re-import..." on Game data opens the locate
// page, whose Back brings the menu back on the same asset set. Every step's
// mark (the frame and the texts it painted) is read back. The window is
// 1280 x 720, so canvas points are window pixels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_record.h"
#include "support/korvel_process.h"
#include "support/window_marks.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using test::listing;
using test::Mark;
using test::read_text;

constexpr float kZoom = 1.0f;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// The Settings screen's row grid: row k's label at the content's left, its
// control from x 396 to 876 around the label's y; the slider's number
// stands 16 right of the control.
constexpr float kContentLeft = 56.0f;
constexpr float kControlLeft = 396.0f;
constexpr float kControlWidth = 480.0f;
constexpr float kNumberX = 892.0f;
float row_y(int k) {
    return 210.0f + 52.0f * static_cast<float>(k);
}
constexpr int kHudSizeRow = 4;
constexpr int kMusicRow = 1;
// Back and Apply under the panel; the locate page's Back stands where the
// Settings screen's does.
constexpr float kBackX = 140.0f;
constexpr float kApplyX = 1140.0f;
constexpr float kButtonY = 671.0f;
// The primary buttons' faces, left of their labels: Apply's, and the locate
// page's Import.
constexpr float kApplyFaceX = 1060.0f;
constexpr float kImportFaceX = 1032.0f;
constexpr float kButtonFaceY = 667.0f;
// Game data's "Re-import..." on row 3.
constexpr float kReimportX = 506.0f;

// The HUD size slider shows 50 % to 150 % over its width: dragged from its
// knob at the default 0.75 to three quarters of the way, 1.25.
constexpr float kDefaultHudScale = 0.75f;
constexpr float kDraggedHudScale = 1.25f;
float hud_slider_x(float hud_scale) {
    return kControlLeft + kControlWidth * (hud_scale - 0.5f);
}

// What the user folder records of the game data's import.
const std::string kSource = "/home/tester/.wine/drive_c/Program Files (x86)/Stellmark/Varnath";
const std::string kImportedOn = "2024-05-01 09:30 UTC";

std::string move_to(float x, float y) {
    return "move " + std::to_string(test::px(x, kZoom)) + " " + std::to_string(test::px(y, kZoom));
}

// A click at a canvas point, with the frames after the release in which it
// counts.
void click_at(std::vector<std::string>& s, float x, float y) {
    test::add_click(s, x, y, kZoom);
    s.push_back("wait 2 frames");
}

// The left button pressed at one point, the pointer moved to another in a
// few steps while it is held, and released there.
void drag(std::vector<std::string>& s, float x0, float x1, float y) {
    s.insert(s.end(), {move_to(x0, y), "wait 2 frames", "button left down", "wait 2 frames"});
    constexpr int kSteps = 4;
    for (int k = 1; k <= kSteps; ++k) {
        const float x = x0 + (x1 - x0) * static_cast<float>(k) / kSteps;
        s.insert(s.end(), {move_to(x, y), "wait 2 frames"});
    }
    s.insert(s.end(), {"button left up", "wait 2 frames"});
}

// Marks NAME0, NAME1, ..., each once the test has read the one before,
// the frames between them doubling: for a page that takes the program a
// while to bring up, 320 frames at the most.
constexpr std::array<int, 6> kPollGaps = {10, 10, 20, 40, 80, 160};
void poll_marks(std::vector<std::string>& s, const std::string& name) {
    for (std::size_t k = 0; k < kPollGaps.size(); ++k) {
        s.insert(s.end(), {"wait " + std::to_string(kPollGaps[k]) + " frames",
                           "mark " + name + std::to_string(k),
                           "wait file " + name + std::to_string(k) + "_read"});
    }
}

// From the player list to the main menu, marked as `name`.
std::vector<std::string> to_main_menu(const std::string& name = "main") {
    return {"move 1 1", "wait 10 frames", "key Escape", "wait 5 frames", "mark " + name};
}

// A point on a caption, in canvas points, from where the mark painted it:
// a few points into the glyphs from their top-left corner.
struct Place {
    float x = 0.0f;
    float y = 0.0f;
};
std::optional<Place> caption_place(const Mark& mark, const std::string& text) {
    const std::optional<test::MarkText> t = mark.find(text);
    if (!t) {
        return std::nullopt;
    }
    return Place{t->x / kZoom + 8.0f, t->y / kZoom + 8.0f};
}

// A row's label painted at the content's left, centred on the row's y.
::testing::AssertionResult row_label(const Mark& mark, const std::string& text, int row) {
    for (const test::MarkText& t : mark.texts) {
        if (t.text == text && std::abs(t.x - kContentLeft * kZoom) <= 2.0f &&
            t.y <= row_y(row) * kZoom && t.y >= (row_y(row) - 24.0f) * kZoom) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" not on row " << row << "\n"
                                         << listing(mark);
}

// A slider's number, 16 right of the control, on a row.
::testing::AssertionResult row_number(const Mark& mark, const std::string& text, int row) {
    for (const test::MarkText& t : mark.texts) {
        if (t.text == text && std::abs(t.x - kNumberX * kZoom) <= 2.0f &&
            t.y <= row_y(row) * kZoom && t.y >= (row_y(row) - 24.0f) * kZoom) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" not beside row " << row << "\n"
                                         << listing(mark);
}

// Every file of a folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> folder_state(
    const fs::path& root) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).generic_string()] = {entry.file_size(),
                                                                        entry.last_write_time()};
        }
    }
    return files;
}

class KorvelSettings : public test::KorvelMarkedRun {
protected:
    // Where the captions stand that the script clicks and that are placed
    // by the widths of the shipped font's glyphs: the top bar's "Options"
    // and two tabs of the Settings screen's strip.
    struct Places {
        Place options;
        Place sound;
        Place game_data;
    };

    // A fresh user folder: a player who has used the menu before, with
    // `change` made to the settings.
    void write_user(void (*change)(shell::Settings&)) {
        fs::remove_all(run_ / "user");
        fs::create_directories(run_ / "user");
        ASSERT_TRUE(write_menu_user("Tester"));
        auto settings = shell::load_settings_file(read_text(run_ / "user" / "settings.ron"));
        ASSERT_TRUE(settings.ok());
        if (change != nullptr) {
            change(*settings);
        }
        write_user_settings(*settings);
    }

    // Two short runs read the places off their marks: the main menu's top
    // bar, then the Settings screen that its "Options" opens.
    std::optional<Places> read_places() {
        write_user(nullptr);
        std::vector<std::string> s = to_main_menu("probe_main");
        s.push_back("close");
        window_ = start_window(dev(), {}, s, {});
        const Mark main = marked("probe_main", false);
        EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
        const std::optional<Place> options = caption_place(main, "Options");
        EXPECT_TRUE(options) << listing(main) << logs();
        if (!options) {
            return std::nullopt;
        }
        s = to_main_menu("probe_top");
        click_at(s, options->x, options->y);
        s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark probe_settings", "close"});
        window_ = start_window(dev(), {}, s, {});
        const Mark settings = marked("probe_settings", false);
        EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
        const std::optional<Place> sound = caption_place(settings, "Sound");
        const std::optional<Place> game_data = caption_place(settings, "Game data");
        EXPECT_TRUE(sound && game_data) << listing(settings) << logs();
        if (!sound || !game_data) {
            return std::nullopt;
        }
        return Places{*options, *sound, *game_data};
    }

    void expect_main_menu(const Mark& main) const {
        for (const char* text : {"Solo campaign", "Quick play", "Custom game", "On-line"}) {
            EXPECT_TRUE(main.shows(text)) << text << "\n" << listing(main) << logs();
        }
    }

    // The first of the marks of poll_marks that `shows`, every mark of them
    // let go once it is found.
    std::optional<Mark> first_showing(const std::string& name, bool (*shows)(const Mark&)) {
        std::optional<Mark> found;
        for (std::size_t k = 0; k < kPollGaps.size(); ++k) {
            const std::string each = name + std::to_string(k);
            if (!found) {
                if (shows(marked(each, false))) {
                    found = test::read_mark(mark(each));
                }
            }
            go(each + "_read");
        }
        EXPECT_TRUE(found) << name << "\n" << logs();
        return found;
    }

    shell::Settings saved_settings() const {
        const std::string text = read_text(run_ / "user" / "settings.ron");
        auto settings = shell::load_settings_file(text);
        EXPECT_TRUE(settings.ok()) << text;
        return settings.ok() ? *settings : shell::Settings{};
    }
};

TEST_F(KorvelSettings, HudSizeDraggedAndMusicAtHalfAreAppliedAndSaved) {
    const std::optional<Places> places = read_places();
    ASSERT_TRUE(places);
    write_user(nullptr);

    std::vector<std::string> s = to_main_menu();
    click_at(s, places->options.x, places->options.y);
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark display"});
    drag(s, hud_slider_x(kDefaultHudScale), hud_slider_x(kDraggedHudScale), row_y(kHudSizeRow));
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark dragged"});
    click_at(s, places->sound.x, places->sound.y);
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark sound"});
    click_at(s, kControlLeft + kControlWidth * 0.5f, row_y(kMusicRow));
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark music"});
    click_at(s, kApplyX, kButtonY);
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark applied", "wait file applied_read"});
    // The next visit shows what the store now holds, on the tab last shown.
    click_at(s, places->options.x, places->options.y);
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark again"});
    s.insert(s.end(), {"key Escape", "wait 5 frames", "key Escape", "wait 5 frames", "mark confirm",
                       "key Return"});
    window_ = start_window(dev(), {}, s, {});

    expect_main_menu(marked("main", false));

    // Options opens Settings on Display: the HUD size on row 4 at 75 %.
    const Mark display = marked("display");
    ASSERT_TRUE(display.picture) << logs();
    EXPECT_EQ(display.picture->width, kWindowWidth);
    EXPECT_EQ(display.picture->height, kWindowHeight);
    for (const char* text :
         {"Display", "Graphics", "Sound", "Controls", "Game data", "Back", "Apply"}) {
        EXPECT_TRUE(display.shows(text)) << text << "\n" << listing(display);
    }
    EXPECT_TRUE(row_label(display, "Resolution", 0));
    EXPECT_TRUE(row_label(display, "HUD size", kHudSizeRow));
    EXPECT_TRUE(row_number(display, "75%", kHudSizeRow));
    EXPECT_TRUE(test::gold_face_at(display, kApplyFaceX, kButtonFaceY, kZoom));

    // Dragged to three quarters of the slider: 125 %.
    const Mark dragged = marked("dragged", false);
    EXPECT_TRUE(row_number(dragged, "125%", kHudSizeRow));
    EXPECT_FALSE(dragged.shows("75%")) << listing(dragged);

    // Sound: Music on row 1 at the default 80 %, then clicked at half.
    const Mark sound = marked("sound", false);
    EXPECT_TRUE(row_label(sound, "Master", 0));
    EXPECT_TRUE(row_label(sound, "Music", kMusicRow));
    EXPECT_TRUE(row_label(sound, "Sound effects", 2));
    EXPECT_TRUE(row_number(sound, "80%", kMusicRow));
    EXPECT_FALSE(sound.shows("HUD size")) << listing(sound);
    const Mark music = marked("music", false);
    EXPECT_TRUE(row_number(music, "50%", kMusicRow));

    // Apply leaves for the main menu and has written both into the file
    // already, while the program runs.
    const Mark applied = marked("applied", false);
    expect_main_menu(applied);
    EXPECT_FALSE(applied.shows("Apply")) << listing(applied);
    {
        const shell::Settings settings = saved_settings();
        EXPECT_EQ(settings.graphics.hud_scale, std::optional<float>(kDraggedHudScale));
        EXPECT_EQ(settings.audio.music_volume, std::optional<float>(0.5f));
    }
    go("applied_read");

    const Mark again = marked("again", false);
    EXPECT_TRUE(row_number(again, "50%", kMusicRow));
    EXPECT_TRUE(row_label(again, "Music", kMusicRow));

    EXPECT_TRUE(marked("confirm", false).shows("Quit Korvel?"));
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();

    // Saved again on the way out: the dragged size, not the default, and
    // the music at half; the settings not touched stay as they were.
    const shell::Settings settings = saved_settings();
    EXPECT_EQ(settings.graphics.hud_scale, std::optional<float>(kDraggedHudScale));
    EXPECT_EQ(settings.audio.music_volume, std::optional<float>(0.5f));
    EXPECT_EQ(settings.player.name, std::optional<std::string>("Tester"));
    EXPECT_EQ(settings.audio.master_volume, std::optional<float>(1.0f));
    EXPECT_EQ(settings.audio.sound_volume, std::optional<float>(1.0f));
}

TEST_F(KorvelSettings, ReimportOpensTheLocatePageAndBackKeepsTheGameData) {
    const std::optional<Places> places = read_places();
    ASSERT_TRUE(places);
    write_user([](shell::Settings& settings) {
        settings.other["game_data.source"] = shell::PrefValue(shell::TextForm{kSource});
        settings.other["game_data.imported"] = shell::PrefValue(shell::TextForm{kImportedOn});
    });
    const auto assets_before = folder_state(dev());

    std::vector<std::string> s = to_main_menu();
    click_at(s, places->options.x, places->options.y);
    click_at(s, places->game_data.x, places->game_data.y);
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark data"});
    click_at(s, kReimportX, row_y(3));
    s.push_back("move 1 1");
    poll_marks(s, "locate");
    click_at(s, kBackX, kButtonY);
    s.push_back("move 1 1");
    poll_marks(s, "back");
    s.insert(s.end(), {"key Escape", "wait 5 frames", "mark menu"});
    click_at(s, places->options.x, places->options.y);
    click_at(s, places->game_data.x, places->game_data.y);
    s.insert(s.end(), {"move 1 1", "wait 5 frames", "mark data_again"});
    s.insert(s.end(), {"key Escape", "wait 5 frames", "key Escape", "wait 5 frames", "mark confirm",
                       "key Return"});
    window_ = start_window(dev(), {}, s, {});

    expect_main_menu(marked("main", false));

    // Game data shows the record: where from, when, and the asset set.
    const Mark data = marked("data", false);
    EXPECT_TRUE(row_label(data, "Imported from", 0));
    EXPECT_TRUE(row_label(data, "Imported on", 1));
    EXPECT_TRUE(row_label(data, "Stored in", 2));
    EXPECT_TRUE(row_label(data, "Game data", 3));
    EXPECT_TRUE(data.shows(kSource)) << listing(data);
    EXPECT_TRUE(data.shows(kImportedOn)) << listing(data);
    EXPECT_TRUE(data.shows(window_path(dev()))) << listing(data);
    EXPECT_TRUE(data.shows("Re-import...")) << listing(data);

    // The window turns to the import's locate page, titled for the game
    // data, the recorded folder in its path box (cut at the front to fit)
    // and Back where the first start has Quit.
    const std::optional<Mark> locate = first_showing(
        "locate", [](const Mark& m) { return m.shows("Locate your Varnath installation"); });
    ASSERT_TRUE(locate);
    EXPECT_EQ(locate->title, "Korvel - game data") << listing(*locate);
    for (const char* text :
         {"Game data: import again", "Varnath folder", "Browse...", "Back", "Import"}) {
        EXPECT_TRUE(locate->shows(text)) << text << "\n" << listing(*locate);
    }
    EXPECT_TRUE(std::any_of(locate->texts.begin(), locate->texts.end(),
                            [](const test::MarkText& t) {
                                return t.text.starts_with("...") &&
                                       t.text.ends_with("/Stellmark/Varnath") &&
                                       kSource.ends_with(t.text.substr(3));
                            }))
        << listing(*locate);
    EXPECT_FALSE(locate->shows("Quit")) << listing(*locate);
    EXPECT_FALSE(locate->shows("Options")) << listing(*locate);
    EXPECT_TRUE(test::gold_face_at(*locate, kImportFaceX, kButtonFaceY, kZoom));

    // Back: the menu again, on the player list of the same player.
    const std::optional<Mark> back = first_showing(
        "back", [](const Mark& m) { return m.shows("Players  1/6") && m.shows("Accept"); });
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Korvel") << listing(*back);
    EXPECT_TRUE(back->shows("Tester")) << listing(*back);

    expect_main_menu(marked("menu", false));

    // The same game data: stored in the asset set the program started on,
    // imported from the recorded folder; the set itself untouched.
    const Mark data_again = marked("data_again", false);
    EXPECT_TRUE(data_again.shows(window_path(dev()))) << listing(data_again);
    EXPECT_TRUE(data_again.shows(kSource)) << listing(data_again);
    EXPECT_TRUE(data_again.shows(kImportedOn)) << listing(data_again);

    EXPECT_TRUE(marked("confirm", false).shows("Quit Korvel?"));
    EXPECT_EQ(window_->wait_exit(kMarkLimit), std::optional<int>(0)) << logs();
    EXPECT_EQ(folder_state(dev()), assets_before);
    const shell::Settings settings = saved_settings();
    const auto source = settings.other.find("game_data.source");
    ASSERT_NE(source, settings.other.end());
    EXPECT_EQ(source->second, shell::PrefValue(shell::TextForm{kSource}));
}

}  // namespace
}  // namespace kr::engine
