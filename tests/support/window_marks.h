#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "shell/catalog.h"
#include "shell/mission_catalog.h"
#include "support/korvel_process.h"
#include "support/korvel_window_run.h"
#include "support/png_decode.h"

// The marks of a windowed `korvel` run (the frame as NAME.png, its title and
// the texts it painted in NAME.txt) read back, and what the end-to-end tests
// look for in them: texts near the places the menu's layout gives them, the
// primary button's face, a backdrop dimmed behind a dialog. Places are
// points of the menu's 1280 x 720 canvas; `zoom` is the window's pixels a
// point (1.5 in a window filling a 1920 x 1080 screen).
namespace kr::test {

// One "text X Y TEXT" or "hud X Y TEXT" line of a mark: its text's top-left
// corner in window pixels.
struct MarkText {
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
};

struct Mark {
    // Its files, without their extensions.
    std::filesystem::path file;
    std::string title;
    std::vector<MarkText> texts;
    std::vector<MarkText> hud;
    std::optional<DecodedPicture> picture;

    bool shows(const std::string& text) const {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const MarkText& t) { return t.text == text; });
    }
    bool hud_shows(const std::string& text) const {
        return std::any_of(hud.begin(), hud.end(),
                           [&](const MarkText& t) { return t.text == text; });
    }
    std::optional<MarkText> find(const std::string& text) const {
        for (const MarkText& t : texts) {
            if (t.text == text) {
                return t;
            }
        }
        return std::nullopt;
    }
    // The bots' names on the HUD's score board, each once, in the order
    // first painted (a name is drawn twice, its shadow first).
    std::vector<std::string> hud_bot_names() const {
        std::vector<std::string> bots;
        for (const MarkText& t : hud) {
            if (t.text.ends_with(" [Bot]") &&
                std::find(bots.begin(), bots.end(), t.text) == bots.end()) {
                bots.push_back(t.text);
            }
        }
        return bots;
    }
};

// The mark's files, written without their extensions; the picture only
// when asked for (decoding a frame costs more than reading its texts).
inline Mark read_mark(const std::filesystem::path& without_extension, bool with_picture = true) {
    Mark mark;
    mark.file = without_extension;
    std::istringstream lines(read_text(without_extension.string() + ".txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("title: ")) {
            mark.title = line.substr(7);
            continue;
        }
        std::istringstream words(line);
        std::string kind;
        MarkText t;
        if (words >> kind >> t.x >> t.y && (kind == "text" || kind == "hud")) {
            words.get();
            std::getline(words, t.text);
            (kind == "text" ? mark.texts : mark.hud).push_back(t);
        }
    }
    if (with_picture) {
        mark.picture = decode_png(read_text(without_extension.string() + ".png"));
    }
    return mark;
}

inline std::string listing(const Mark& mark) {
    std::string out = "title: " + mark.title + "\n";
    for (const MarkText& t : mark.texts) {
        out += "  text " + t.text + "\n";
    }
    for (const MarkText& t : mark.hud) {
        out += "  hud " + t.text + "\n";
    }
    return out;
}

// A canvas point in window pixels.
inline int px(float canvas, float zoom) {
    return static_cast<int>(std::lround(canvas * zoom));
}

inline float srgb_to_linear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
inline float linear_to_srgb(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// A pixel under black at `alpha`, blended as the GUI pipeline blends on the
// sRGB frame: in linear light.
inline std::array<int, 3> dimmed(const std::uint8_t* behind, int alpha) {
    std::array<int, 3> out{};
    for (std::size_t c = 0; c < 3; ++c) {
        const float lin = srgb_to_linear(behind[c] / 255.0f) * (1.0f - alpha / 255.0f);
        out[c] = static_cast<int>(std::lround(linear_to_srgb(lin) * 255.0f));
    }
    return out;
}

// Whether `shown` is `behind` dimmed with black at `alpha`, within a few
// steps a channel.
inline bool is_dimmed(const std::uint8_t* shown, const std::uint8_t* behind, int alpha,
                      int tolerance) {
    const std::array<int, 3> want = dimmed(behind, alpha);
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(int{shown[c]} - want[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

// The primary button's face at canvas point (x, y): the gold of its
// gradient (#CFBF5E to #A9993C, lighter when lit), nothing like the dark
// steel, the panels or the normal buttons' grey.
inline ::testing::AssertionResult gold_face_at(const Mark& mark, float x, float y, float zoom) {
    if (!mark.picture) {
        return ::testing::AssertionFailure() << "no picture";
    }
    const std::uint8_t* p = mark.picture->at(px(x, zoom), px(y, zoom));
    const bool gold = p[0] >= 150 && p[0] <= 250 && p[1] >= 135 && p[1] <= 240 && p[2] >= 40 &&
                      p[2] <= 170 && p[0] > p[2] + 60 && p[1] > p[2] + 50;
    if (gold) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel at canvas (" << x << ", " << y << ") is "
                                         << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
}

// The share of the points `step` pixels apart (from step / 2 in) where
// the two frames' colours differ by more than 12 over the three channels;
// 1 when their sizes differ.
inline double share_changed(const DecodedPicture& a, const DecodedPicture& b, int step) {
    if (a.width != b.width || a.height != b.height) {
        return 1.0;
    }
    int points = 0;
    int changed = 0;
    for (int y = step / 2; y < a.height; y += step) {
        for (int x = step / 2; x < a.width; x += step) {
            const std::uint8_t* p = a.at(x, y);
            const std::uint8_t* q = b.at(x, y);
            ++points;
            changed +=
                std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12 ? 1 : 0;
        }
    }
    return points == 0 ? 0.0 : static_cast<double>(changed) / points;
}

// A click of the left button at a canvas point, added to a test input
// script: the pointer moved there first so that the toolkit sees it hover.
// The click counts in the frame after the release.
inline void add_click(std::vector<std::string>& script, float x, float y, float zoom) {
    const std::vector<std::string> steps = {
        "move " + std::to_string(px(x, zoom)) + " " + std::to_string(px(y, zoom)),
        "wait 2 frames",
        "button left down",
        "wait 2 frames",
        "button left up",
    };
    script.insert(script.end(), steps.begin(), steps.end());
}

// A text's top-left corner near the canvas point: within two pixels across,
// eight down (the line's height above the glyphs' top differs by font).
inline ::testing::AssertionResult painted_near(const Mark& mark, const std::string& text, float x,
                                               float y, float zoom) {
    for (const MarkText& t : mark.texts) {
        if (t.text == text && std::abs(t.x - x * zoom) <= 2.0f &&
            std::abs(t.y - y * zoom) <= 8.0f) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure()
           << "\"" << text << "\" not near canvas (" << x << ", " << y << ")\n"
           << listing(mark);
}

// The Custom game screen's layout: the map list's rows below its header,
// the Round row's left arrow in the options panel, the Launch button.
namespace custom_screen {
constexpr float kMapListX = 230.0f;
constexpr float kMapRowsTop = 198.0f;
constexpr float kMapRowHeight = 35.0f;
constexpr std::size_t kMapRowsShown = 12;
constexpr float kRoundLeftX = 576.0f;
constexpr float kRoundLeftY = 450.0f;
constexpr float kLaunchX = 1130.0f;
constexpr float kLaunchFaceX = 1032.0f;
constexpr float kButtonY = 671.0f;
constexpr float kButtonFaceY = 667.0f;
}  // namespace custom_screen

// On the Custom game screen of a first visit: the round stepped down from
// 15 min to 1 min (10, 5, 4, 3, 2, 1) and the map of list row `row` picked,
// the pointer then moved off the list.
inline void add_one_minute_round_on(std::vector<std::string>& script, std::size_t row, float zoom) {
    using namespace custom_screen;
    for (int k = 0; k < 6; ++k) {
        add_click(script, kRoundLeftX, kRoundLeftY, zoom);
        script.push_back("wait 2 frames");
    }
    add_click(script, kMapListX, kMapRowsTop + kMapRowHeight * static_cast<float>(row) + 17.0f,
              zoom);
    // The release counts before the pointer leaves the row.
    script.insert(script.end(), {"wait 2 frames", "move 1 1", "wait 5 frames"});
}

// Marks of a match once it has begun, until it shows; each comes ten
// frames after the one before, once the test has read it.
constexpr int kPlayMarks = 6;

// Added to the script once a game is asked for: Loading's mark
// (PREFIXloading), then, once the test says the game has begun
// (PREFIXgo_game), the match's marks PREFIXplay0, PREFIXplay1, ...
// (KorvelMarkedRun::loaded_match reads them).
inline void add_loading_and_play(std::vector<std::string>& script, const std::string& prefix = "") {
    script.insert(script.end(), {"wait 1 frames", "mark " + prefix + "loading",
                                 "wait file " + prefix + "go_game", "wait 10 frames"});
    for (int k = 0; k < kPlayMarks; ++k) {
        script.push_back("mark " + prefix + "play" + std::to_string(k));
        script.push_back("wait file " + prefix + "more" + std::to_string(k));
        script.push_back("wait 10 frames");
    }
}

// The window run of an end-to-end test, stepped by its marks: the script
// waits for files that the test writes once it has read a mark.
class KorvelMarkedRun : public KorvelWindowRun {
protected:
    // Generous: the frames share a busy machine's software rasteriser.
    static constexpr std::chrono::seconds kMarkLimit{240};
    // The test's side of add_loading_and_play: Loading, then marks until one
    // `shows_match`, which ends the play marks; the window is then titled
    // after one of `map_names` and shows the scene, not the menu. The game
    // has begun once the console shows its line after `console_from`. The
    // match's mark.
    std::optional<Mark> loaded_match(const std::vector<std::string>& map_names,
                                     const std::function<bool(const Mark&)>& shows_match,
                                     float zoom, const std::string& prefix = "",
                                     std::size_t console_from = 0) {
        const Mark loading = marked(prefix + "loading");
        EXPECT_TRUE(painted_near(loading, "Loading", 318, 234, zoom));
        EXPECT_TRUE(loading.shows("Cancel")) << listing(loading);
        EXPECT_TRUE(wait_for_text(*window_, run_ / "out.txt", "*** Initial Control Object",
                                  kMarkLimit, console_from))
            << logs();
        go(prefix + "go_game");
        std::optional<Mark> playing;
        int k = 0;
        for (; k < kPlayMarks && !playing; ++k) {
            const Mark m = marked(prefix + "play" + std::to_string(k));
            if (shows_match(m)) {
                playing = m;
            }
            go(prefix + "more" + std::to_string(k));
        }
        for (; k < kPlayMarks; ++k) {
            go(prefix + "more" + std::to_string(k));
        }
        EXPECT_TRUE(playing) << logs();
        if (!playing) {
            return std::nullopt;
        }
        EXPECT_TRUE(std::any_of(map_names.begin(), map_names.end(), [&](const std::string& name) {
            return playing->title == "Korvel - " + name;
        })) << playing->title;
        EXPECT_FALSE(playing->shows("Loading")) << listing(*playing);
        // The scene, not the menu: the frame differs from Loading's almost
        // everywhere.
        EXPECT_TRUE(playing->picture && loading.picture);
        if (playing->picture && loading.picture) {
            EXPECT_EQ(playing->picture->width, loading.picture->width);
            EXPECT_EQ(playing->picture->height, loading.picture->height);
            EXPECT_GT(share_changed(*playing->picture, *loading.picture, 40), 0.7);
        }
        return playing;
    }

    // Waits for a mark's files; the mark.
    Mark marked(const std::string& name, bool with_picture = true) {
        const bool written =
            wait_for_text(*window_, mark(name).string() + ".txt", "title: ", kMarkLimit);
        EXPECT_TRUE(written) << name << "\n" << logs();
        return read_mark(mark(name), with_picture);
    }
    // The script's wait for `name` ends.
    void go(const std::string& name) const { std::ofstream(run_ / name) << ""; }
    std::string logs() const { return "--- out\n" + out() + "--- err\n" + err(); }

    // The maps of the asset set, as the menus list them.
    std::vector<shell::MapListing> map_listings() const {
        const assets::AssetIndex index = assets::build_asset_index(dev(), run_ / "catalog", {});
        shell::MissionCatalog catalog;
        shell::CatalogNotices notices;
        return shell::load_mission_catalog(catalog, index, notices);
    }

    std::unique_ptr<KorvelProcess> window_;
};

}  // namespace kr::test
