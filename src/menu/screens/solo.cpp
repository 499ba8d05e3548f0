/*
 * Draws the solo pages anew each frame from what the host reports, and turns clicks and keys into
 * a menu action or a change of the screen stack. The main page settles its mode first, chooser or
 * status, and fills one ShownLevel from the matching source; the card, the heading, the launch
 * label and the launched number all read that. The selection outlives the frame in MenuState,
 * where the level table writes it back. Row builders and naming helpers work on plain data and
 * touch neither canvas nor host, and both tables share one panel helper.
 */
#include "menu/screens/solo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <variant>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/panels.h"
#include "menu/screens/solo_tally.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

// ---- Offsets from the canvas's top-left corner ----

constexpr Point kHeading{40.0f, 126.0f};
constexpr Rect kLevelPanel{40.0f, 156.0f, 800.0f, 576.0f};
constexpr Rect kSidePanel{830.0f, 156.0f, 1240.0f, 576.0f};
constexpr Point kSideHeading{830.0f, 126.0f};
constexpr float kCardInset = 16.0f;

constexpr float kTitleSize = 30.0f;
constexpr float kTypeSize = 22.0f;
constexpr float kPictureTop = 50.0f;
constexpr float kPictureHeight = 214.0f;
constexpr float kPictureGap = 16.0f;
constexpr float kBriefingSize = 22.0f;

// The tables: the header and the list lie inside the panel's border.
constexpr float kTableInset = 2.0f;
constexpr float kTableCut = 4.0f;
constexpr float kTableTextSize = 26.0f;

// Column positions are shared by the header and the row builders, so a column moved here moves in
// both.
constexpr float kNumberX = 12.0f;
constexpr float kNameX = 56.0f;
constexpr float kTypeX = 318.0f;
constexpr float kLevelRowHeight = 36.0f;

constexpr Rect kScoresPanel{240.0f, 156.0f, 1040.0f, 626.0f};
constexpr float kRankX = 24.0f;
constexpr float kPlayerX = 90.0f;
constexpr float kScoreX = 470.0f;
constexpr float kReachedX = 680.0f;
constexpr float kScoreRowHeight = 42.0f;

// The bottom row.
constexpr float kButtonTop = 644.0f;
constexpr float kButtonHeight = 54.0f;
constexpr float kButtonTextSize = 26.0f;
constexpr float kBackX = 40.0f;
constexpr float kBackWidth = 200.0f;
// Just the horizontal extent; bottom_button adds the common top and height. The rightmost button
// of each page ends at 1240, as the panels above do: 1000 + 240 on the chooser, 1020 + 220 on the
// status page, 1040 + 200 for OK.
struct ButtonSpan {
    float x = 0.0f;
    float width = 0.0f;
};
constexpr ButtonSpan kChooserScores{750.0f, 230.0f};
constexpr ButtonSpan kChooserLaunch{1000.0f, 240.0f};
constexpr ButtonSpan kStatusScores{770.0f, 230.0f};
constexpr ButtonSpan kStatusLaunch{1020.0f, 220.0f};
constexpr ButtonSpan kScoresOk{1040.0f, 200.0f};

// The second to sixth use of a mission.
constexpr std::array<std::string_view, 5> kRepeatSuffixes{" II", " III", " IV", " V", " VI"};

Rect bottom_button(const Point& origin, ButtonSpan span) {
    return translate({span.x, kButtonTop, span.x + span.width, kButtonTop + kButtonHeight}, origin);
}

// The table's panel with its header; answers the list area below it.
Rect table_panel(MenuCanvas& canvas, const Rect& panel, std::span<const HeaderColumn> columns) {
    well_panel(canvas, panel, kTableCut);
    const Rect inside{panel.x0 + kTableInset, panel.y0 + kTableInset, panel.x1 - kTableInset,
                      panel.y1 - kTableInset};
    return table_header_row(canvas, inside, columns);
}

// What the left card shows.
struct ShownLevel {
    std::uint32_t number = 1;
    std::string title;
    std::optional<std::string> type_label;
    std::string mission;
    std::string briefing;
};

// The title, the type on the chooser, the picture when there is one and the
// briefing below it (moved up without a picture).
void level_card(MenuCanvas& canvas, MenuHost& host, const Point& origin, const ShownLevel& shown) {
    const Rect c = chamfered_panel(canvas, translate(kLevelPanel, origin), kCardInset);
    screen_title(canvas, c.x0, c.y0, shown.title, kTitleSize, kThemeText, kLeftTop);
    if (shown.type_label) {
        field_label(canvas, c.x1, c.y0, *shown.type_label, kTypeSize, kThemeWarning, kRightTop);
    }
    float y = c.y0 + kPictureTop;
    const TextureHandle picture = host.ui_image(canvas.painter, image_key::Mission{shown.mission});
    if (picture) {
        const Rect drawn = fitted_picture(canvas, *picture, c.x0, y, c.width(), kPictureHeight);
        // Follows the bottom of the rectangle that fitted_picture answers, not the full 214 of the
        // slot, so a flat picture leaves no hole above the briefing.
        y = drawn.y1 + kPictureGap;
    }
    // Campaign data can come from a mod.
    paragraph(canvas, {c.x0, y, c.x1, c.y1}, sanitize_display_text(shown.briefing), kBriefingSize,
              kThemeTextSecondary);
}

// The first unlocked level of that number, else the list's first entry.
const SoloLevelEntry& chosen_level(std::span<const SoloLevelEntry> levels,
                                   std::uint32_t selection) {
    const auto it = std::find_if(levels.begin(), levels.end(), [&](const SoloLevelEntry& level) {
        return level.unlocked && level.number == selection;
    });
    return it == levels.end() ? levels.front() : *it;
}

// The arrow keys step through the unlocked levels without wrapping; Up wins
// over Down in the same frame.
std::uint32_t keyboard_selection(const MenuUi& ui, std::span<const std::uint32_t> numbers,
                                 std::uint32_t selection) {
    const auto it = std::find(numbers.begin(), numbers.end(), selection);
    // A selection that isn't among the numbers counts as standing at the first: Up then gives the
    // first number and Down the second, or the first again when there is just one.
    const std::size_t i = it == numbers.end() ? 0 : static_cast<std::size_t>(it - numbers.begin());
    if (ui.key_pressed(MenuKey::ArrowDown)) {
        selection = numbers[std::min(i + 1, numbers.size() - 1)];
    }
    // Works from the same i as Down did, not from Down's result. With both pressed on 2 in 1, 2, 5
    // the answer is therefore 1.
    if (ui.key_pressed(MenuKey::ArrowUp)) {
        selection = numbers[i == 0 ? 0 : i - 1];
    }
    return selection;
}

// The level table: keys, the list and its clicks; answers whether a double
// click asked for the launch.
bool level_table(MenuCanvas& canvas, MenuState& state, const Point& origin,
                 std::span<const SoloLevelEntry> levels, std::uint32_t selection) {
    section_heading(canvas, origin.x + kSideHeading.x, origin.y + kSideHeading.y, "Choose a level");
    static const std::array<HeaderColumn, 3> columns{
        {{kNumberX, "#"}, {kNameX, "Level"}, {kTypeX, "Type"}}};
    const Rect area = table_panel(canvas, translate(kSidePanel, origin), columns);

    const std::vector<std::uint32_t> numbers = selectable_level_numbers(levels);
    // Keys are ignored while something covers the page, and the emptiness test keeps
    // keyboard_selection's precondition.
    if (!canvas.covered && !numbers.empty()) {
        selection = keyboard_selection(canvas.ui, numbers, selection);
    }
    // Looked up after the keys, so that the highlight follows a key press within the same frame.
    // The list wants a row index, which differs from the level number; a number not in the list
    // highlights no row.
    const auto selected_it =
        std::find_if(levels.begin(), levels.end(),
                     [&](const SoloLevelEntry& level) { return level.number == selection; });
    const std::optional<std::size_t> selected =
        selected_it == levels.end()
            ? std::nullopt
            : std::optional<std::size_t>(static_cast<std::size_t>(selected_it - levels.begin()));
    const std::vector<ListRow> rows = solo_level_rows(levels, selection);
    const ListPick pick = selectable_list(canvas, "solo-levels", area, rows, selected,
                                          kLevelRowHeight, kTableTextSize);
    bool launch = false;
    // A click on a locked row changes nothing and can't launch. The bound is tested before the
    // index is used.
    if (pick.clicked && *pick.clicked < levels.size() && levels[*pick.clicked].unlocked) {
        selection = levels[*pick.clicked].number;
        launch = pick.double_click;
    }
    // Stored in every case, which is how key steps and clicks reach the next frame's card.
    state.solo_selection = selection;
    return launch;
}

}  // namespace

std::vector<std::uint32_t> selectable_level_numbers(std::span<const SoloLevelEntry> levels) {
    std::vector<std::uint32_t> numbers;
    for (const SoloLevelEntry& level : levels) {
        if (level.unlocked) {
            numbers.push_back(level.number);
        }
    }
    return numbers;
}

// Occurrence counts from 1; 0 and 1 both leave the title bare.
std::string level_display_name(std::string_view title, std::uint32_t occurrence) {
    // A level whose map has no title of its own has no name to number.
    if (title.empty()) {
        return {};
    }
    std::string name(title);
    if (occurrence >= 2 && occurrence <= 6) {
        // The suffixes start at the second use, hence the shift by two: 2 takes index 0, " II",
        // and 6 takes index 4, " VI". The range test above keeps the index inside the five
        // entries.
        name += kRepeatSuffixes[occurrence - 2];
    } else if (occurrence >= 7) {
        name += " (" + std::to_string(occurrence) + ")";
    }
    return name;
}

// Row i always stands for levels[i]. level_table relies on this when it uses a clicked row's index
// on the level list, so rows may be neither skipped nor sorted here.
std::vector<ListRow> solo_level_rows(std::span<const SoloLevelEntry> levels,
                                     std::optional<std::uint32_t> selected) {
    std::vector<ListRow> rows;
    rows.reserve(levels.size());
    for (const SoloLevelEntry& level : levels) {
        std::string name = level_display_name(level.mission_title, level.occurrence);
        if (level.unlocked) {
            // An empty selection equals no number, so then no row is gold.
            const Rgba colour = selected == level.number ? kThemeGold : kThemeText;
            rows.push_back({{{std::to_string(level.number), kNumberX, kThemeTextSecondary},
                             {std::move(name), kNameX, colour},
                             {level.type_label, kTypeX, kThemeTextSecondary}}});
        } else {
            // Without a title a locked level is named by its lock alone.
            rows.push_back(
                {{{std::to_string(level.number), kNumberX, kThemeTextDim},
                  {name.empty() ? std::string("Locked") : std::move(name), kNameX, kThemeTextDim},
                  {"Locked", kTypeX, kThemeTextDim}}});
        }
    }
    return rows;
}

// One call is one frame, and drawing comes before deciding. Each button is drawn and its click
// kept in a flag first; the returns come after, so no frame leaves a button out.
std::optional<MenuAction> solo_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    // Has to stay a named local: levels is a view into it, and so is the entry that chosen_level
    // answers.
    const SoloOverview overview = host.solo_overview();
    const std::span<const SoloLevelEntry> levels = overview.levels;
    bool enter = canvas.ui.key_pressed(MenuKey::Enter);

    const std::vector<std::uint32_t> unlocked = selectable_level_numbers(levels);
    // The greatest number, not the last one, so the preselection doesn't depend on the list's
    // order. With nothing unlocked it is 1.
    const std::uint32_t highest =
        unlocked.empty() ? 1 : *std::max_element(unlocked.begin(), unlocked.end());
    const bool in_game = overview.run_in_progress;
    const bool chooser = !in_game && levels.size() > 1;

    ShownLevel shown;
    if (chooser) {
        // Set on the first visit alone; a choice already stored is kept.
        if (!state.solo_selection) {
            state.solo_selection = highest;
        }
        // Read before level_table handles this frame's input. A new selection thus shows on the
        // card in the next frame, and the card, the button's label and the launched number agree
        // within each frame.
        const SoloLevelEntry& level = chosen_level(levels, *state.solo_selection);
        shown = {level.number, level_display_name(level.mission_title, level.occurrence),
                 level.type_label, level.mission, level.briefing};
    } else {
        shown = {overview.level, overview.mission_title, std::nullopt, overview.mission,
                 overview.briefing};
    }

    section_heading(canvas, origin.x + kHeading.x, origin.y + kHeading.y,
                    "Solo campaign  /  level " + std::to_string(shown.number));
    level_card(canvas, host, origin, shown);

    if (chooser) {
        // The call has to stand left of the ||. On the right it would be skipped whenever Enter is
        // pressed, and the table would be missing from that frame.
        enter = level_table(canvas, state, origin, levels, *state.solo_selection) || enter;
    } else {
        const Rect t = chamfered_panel(canvas, translate(kSidePanel, origin), kCardInset);
        level_tally_panel(canvas, host, t, state.tally_animation, overview.level, overview.score,
                          overview.lives, overview.tally);
    }

    const bool back = menu_button(canvas, "back", bottom_button(origin, {kBackX, kBackWidth}),
                                  in_game ? "Abandon" : "Back", ButtonFlags{}, kButtonTextSize)
                          .clicked;
    const bool scores = menu_button(canvas, "scores",
                                    bottom_button(origin, chooser ? kChooserScores : kStatusScores),
                                    "High scores", ButtonFlags{}, kButtonTextSize)
                            .clicked;
    std::string launch_label;
    if (chooser) {
        launch_label = shown.number < 2 ? "Launch" : "Start level " + std::to_string(shown.number);
    } else {
        launch_label = in_game ? "Next level" : "Launch";
    }
    const bool launch = menu_button(canvas, "launch",
                                    bottom_button(origin, chooser ? kChooserLaunch : kStatusLaunch),
                                    launch_label, ButtonFlags{.primary = true}, kButtonTextSize)
                            .clicked;

    // One outcome a frame, the high scores first: a click there never also
    // starts or leaves a game.
    if (scores) {
        push_screen(state, Screen::HighScores);
        return std::nullopt;
    }
    // The same button has two meanings: during a run it also answers LeaveGame, otherwise it just
    // goes one screen back.
    if (back) {
        pop_screen(state);
        if (in_game) {
            return LeaveGame{};
        }
        return std::nullopt;
    }
    // Double click, Enter and the button meet here, and none of them starts a game while the page
    // is covered.
    if ((launch || enter) && !canvas.covered) {
        // Level 1 and the status page go through plain StartSolo; a number is passed from level 2
        // on.
        if (chooser && shown.number >= 2) {
            return StartSoloAt{shown.number};
        }
        return StartSolo{};
    }
    return std::nullopt;
}

// Ranks are the position plus one, so the rows have to arrive best first; nothing is sorted here.
// Latest is an index counted from 0, so 2 gilds the row ranked 3.
std::vector<ListRow> high_score_rows(std::span<const HighScoreRow> rows,
                                     std::optional<std::uint64_t> latest) {
    std::vector<ListRow> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HighScoreRow& row = rows[i];
        const Rgba colour = latest == i ? kThemeGold : kThemeText;
        std::string reached = std::to_string(row.level);
        // Present when the run has a starting level to tell: level 12 begun at 5 reads "12  (from
        // 5)".
        if (row.start) {
            reached += "  (from " + std::to_string(*row.start) + ")";
        }
        out.push_back({{{std::to_string(i + 1), kRankX, kThemeTextSecondary},
                        {row.name, kPlayerX, colour},
                        {std::to_string(row.score), kScoreX, colour},
                        {std::move(reached), kReachedX, kThemeTextSecondary}}});
    }
    return out;
}

std::optional<MenuAction> high_scores_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    const std::vector<HighScoreRow> scores = host.high_scores();
    const std::optional<std::uint64_t> latest = host.latest_high_score();

    section_heading(canvas, origin.x + kHeading.x, origin.y + kHeading.y, "Solo high scores");
    static const std::array<HeaderColumn, 4> columns{
        {{kRankX, "#"}, {kPlayerX, "Player"}, {kScoreX, "Score"}, {kReachedX, "Level"}}};
    const Rect area = table_panel(canvas, translate(kScoresPanel, origin), columns);
    // An index past the end, possible when the table holds fewer rows than the host's index
    // implies, becomes no selection instead of a row that isn't there.
    const std::optional<std::size_t> selected =
        latest && *latest < scores.size() ? std::optional<std::size_t>(*latest) : std::nullopt;
    selectable_list(canvas, "scores", area, high_score_rows(scores, latest), selected,
                    kScoreRowHeight, kTableTextSize);

    const bool ok = menu_button(canvas, "ok", bottom_button(origin, kScoresOk), "OK",
                                ButtonFlags{.primary = true}, kButtonTextSize)
                        .clicked;
    // The key is ignored while the page is covered, so that an Enter meant for what lies on top
    // doesn't close this page as well.
    if (ok || (canvas.ui.key_pressed(MenuKey::Enter) && !canvas.covered)) {
        pop_screen(state);
    }
    return std::nullopt;
}

}  // namespace kr::menu
