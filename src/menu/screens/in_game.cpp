/*
 * Draws four screens tied to a running game: the pause menu, the map vote, the final scores and
 * the loading display. Each is one function called per frame that reads its data from the host,
 * paints it, and answers an action or nothing. Pause and vote both use the focus index in the menu
 * state, which keys and pointer can move, so each bounds it by its own list before indexing.
 * Results and loading leave the menu state alone. The shared keyboard helpers hold back while a
 * dialog covers the canvas, so one key press does not act on both.
 */
#include "menu/screens/in_game.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/focus_cycle.h"
#include "menu/lists.h"
#include "menu/panels.h"
#include "menu/theme.h"

namespace kr::menu {

namespace {

constexpr float kWellCut = 4.0f;
constexpr float kTitleSize = 34.0f;

// ---- Pause ----

constexpr std::array<std::string_view, 6> kPauseTexts = {
    "Return to game", "Vote for a map", "Options", "Help", "Leave game", "Quit",
};
// An index into kPauseTexts. The switch in pause_screen uses the same numbering, so reordering the
// texts means changing this and the cases too.
constexpr std::uint8_t kVoteEntry = 1;
constexpr Rgba kPauseDim{0, 0, 0, 150};
constexpr float kPauseWidth = 460.0f;
// The panel is kPauseStep per button plus kPauseExtra high.
constexpr float kPauseStep = 70.0f;
// Six buttons make a panel 70 * 6 + 120 = 540 high, five make 470. With six, the last button ends
// at 90 + 350 + 54 = 494, 46 above the bottom.
constexpr float kPauseExtra = 120.0f;
constexpr Point kPauseTitle{30.0f, 26.0f};
constexpr float kPauseSide = 30.0f;
constexpr float kPauseFirstButton = 90.0f;
constexpr float kPauseButtonHeight = 54.0f;
constexpr float kPauseLabelSize = 26.0f;

// ---- Vote ----

constexpr Rgba kVoteDim{0, 0, 0, 130};
constexpr float kVoteWidth = 620.0f;
constexpr float kVoteRow = 40.0f;
// As many rows as there are digit keys, so the rows visible before scrolling are those the keys
// can pick.
constexpr std::uint64_t kVoteRowsShown = 9;
// Below the list's D px.
constexpr float kVoteExtra = 226.0f;
constexpr Point kVoteTitle{30.0f, 24.0f};
constexpr Point kVoteSubtitle{30.0f, 74.0f};
constexpr float kVoteSubtitleSize = 20.0f;
constexpr float kVoteSide = 30.0f;
constexpr float kVoteFrameTop = 116.0f;
// The frame ends D + 132 px below the panel's top, the list 6 px inside.
constexpr float kVoteFrameBottom = 132.0f;
// The frame is D + 16 high, so the list inside it is D + 4, a little more than its rows need: 364
// for nine rows of 40.
constexpr float kVoteListInset = 6.0f;
constexpr float kVoteTextSize = 26.0f;
constexpr float kNumberX = 14.0f;
constexpr float kTitleX = 52.0f;
constexpr float kNameFromRight = 110.0f;
// From the panel's bottom-right corner.
constexpr Rect kCancel{-430.0f, -74.0f, -260.0f, -24.0f};
constexpr Rect kCallVote{-240.0f, -74.0f, -30.0f, -24.0f};
constexpr float kVoteButtonSize = 25.0f;
// Position k picks row k, so the keys must stay in ascending order.
constexpr std::array<MenuKey, 9> kDigits = {
    MenuKey::Digit1, MenuKey::Digit2, MenuKey::Digit3, MenuKey::Digit4, MenuKey::Digit5,
    MenuKey::Digit6, MenuKey::Digit7, MenuKey::Digit8, MenuKey::Digit9,
};

// ---- Loading ----

constexpr float kLoadingWidth = 700.0f;
constexpr float kLoadingHeight = 300.0f;
constexpr float kMissionSize = 30.0f;
constexpr float kStageTop = 46.0f;
constexpr float kStageSize = 22.0f;
constexpr float kBarTop = 84.0f;
constexpr float kBarBottom = 96.0f;
constexpr float kBarCut = 2.0f;
constexpr float kCancelWidth = 170.0f;
constexpr float kCancelSize = 25.0f;

// ---- Results ----

constexpr Rgba kResultsDim{0, 0, 0, 170};
constexpr Rgba kGreenTeam = opaque(0x3CDC3C);
constexpr Rgba kBlueTeam = opaque(0x3C78FF);

// The panel: 860 wide, kRowHeight a player (12 at most, one without
// players), kTeamsHeight more with teams, kResultsExtra for the rest; never
// taller than the canvas less kCanvasRoom.
constexpr float kResultsWidth = 860.0f;
constexpr float kRowHeight = 38.0f;
constexpr std::size_t kMostRows = 12;
constexpr float kTeamsHeight = 78.0f;
// Without teams, 88 above the table, 42 for the header strip and 107 below the last row make 237,
// which leaves 9 to spare.
constexpr float kResultsExtra = 246.0f;
constexpr float kCanvasRoom = 40.0f;
constexpr float kResultsSide = 30.0f;
constexpr Point kResultsTitle{30.0f, 26.0f};
constexpr Point kResultsMission{-30.0f, 34.0f};
constexpr float kResultsMissionSize = 24.0f;

// The team cards, side by side over 800 px.
constexpr float kCardsWidth = 800.0f;
constexpr float kCardGap = 16.0f;
constexpr float kCardTop = 88.0f;
constexpr float kCardBottom = 150.0f;
constexpr float kStripLeft = 2.0f;
constexpr float kStripRight = 8.0f;
constexpr float kStripInset = 2.0f;
constexpr float kCardMiddle = 119.0f;
constexpr float kCardNameLeft = 22.0f;
constexpr float kCardNameSize = 28.0f;
constexpr float kCardScoreRight = 18.0f;
constexpr float kCardScoreSize = 40.0f;

// The table: its frame ends kTableBottom above the panel's bottom, the
// header strip 2 px inside it; a row is drawn only while its bottom stays
// kLastRowRoom above the panel's bottom.
constexpr float kTableBottom = 106.0f;
constexpr float kStripInner = 2.0f;
constexpr float kHeaderHeight = 40.0f;
// One pixel more than kTableBottom, so that a row's highlight stops short of the frame's lower
// edge.
constexpr float kLastRowRoom = 107.0f;
constexpr float kHeaderSize = 22.0f;
constexpr float kCellSize = 26.0f;
constexpr float kRankSize = 24.0f;
constexpr float kDotRadius = 6.0f;
// The name may run from 64 to 444; the score is centred at 490, which leaves 46 for its left half.
constexpr float kNameWidth = 380.0f;
// Column positions from the table's inner left edge.
constexpr float kInnerLeft = 32.0f;
constexpr float kRankX = 16.0f;
constexpr float kDotX = 46.0f;
constexpr float kNameX = 64.0f;
constexpr float kScoreX = 490.0f;
constexpr float kKillsX = 600.0f;
constexpr float kDeathsX = 670.0f;
constexpr float kAssistsX = 740.0f;

// The status line and the bar at the bottom left.
constexpr float kStatusBarTop = 44.0f;
constexpr float kStatusBarBottom = 30.0f;
constexpr float kBarRightRoom = 290.0f;
constexpr float kStatusBarCut = 2.0f;
constexpr float kStatusAbove = 52.0f;
constexpr float kStatusSize = 22.0f;
// Saturated: no delay, however long, overflows the count.
constexpr float kMostSeconds = 1e9f;

// Leave game, from the panel's bottom-right corner.
constexpr Rect kLeave{-250.0f, -72.0f, -30.0f, -22.0f};
constexpr float kLeaveSize = 25.0f;

// The countdown advances without input.
constexpr double kRepaintSeconds = 0.1;

// Offsets are negative, measured back from the corner: kLeave on a panel ending at (1070, 700)
// gives 820 to 1040 across and 628 to 678 down.
Rect from_bottom_right(const Rect& panel, const Rect& offsets) {
    return {panel.x1 + offsets.x0, panel.y1 + offsets.y0, panel.x1 + offsets.x1,
            panel.y1 + offsets.y1};
}

// The keyboard's choice of a keyboard-driven list of `count` items. Under a
// dialog the keys belong to the dialog: the focus is only kept in range.
bool keyboard_choice(const MenuCanvas& canvas, std::uint64_t& focus, std::uint64_t count) {
    if (canvas.covered) {
        // The list can shrink while a dialog is up. With an empty list there is no last item to
        // clamp to, and count - 1 would wrap, so the focus is left alone.
        if (count > 0) {
            focus = std::min(focus, count - 1);
        }
        return false;
    }
    return keyboard_focus_cycle(canvas, focus, count);
}

// The row the first digit key pressed in the frame picks; a digit past the
// list's end picks none.
std::optional<std::size_t> digit_choice(const MenuCanvas& canvas, std::size_t count) {
    if (canvas.covered) {
        return std::nullopt;
    }
    // The lowest digit wins when several are pressed in one frame. If it lies past the end, so do
    // the higher ones, and the search can stop there.
    for (std::size_t k = 0; k < kDigits.size(); ++k) {
        if (canvas.ui.key_pressed(kDigits[k])) {
            return k < count ? std::optional<std::size_t>(k) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Values other than 1 and 2, zero and negatives included, take the error colour.
Rgba team_colour(std::int8_t team) {
    return team == 1 ? kGreenTeam : team == 2 ? kBlueTeam : kThemeError;
}

std::string status_text(const ResultsView& view) {
    // Loading progress takes precedence over the countdown, and the plain text is left for when
    // neither is known. Progress is clamped first, so 0.456 reads 46% and 1.2 reads 100%.
    if (view.load_progress) {
        const float p = std::clamp(*view.load_progress, 0.0f, 1.0f);
        return "Loading the next map  " + std::to_string(std::lround(p * 100.0f)) + "%";
    }
    // Rounds up, so 4.2 seconds read as 5 and 0 appears only once the time has run out.
    if (view.next_map_in) {
        // NaN counts as no time left.
        const float left =
            *view.next_map_in > 0.0f ? std::min(std::ceil(*view.next_map_in), kMostSeconds) : 0.0f;
        // The cap of 1e9 also fits a 32-bit long, which keeps this conversion defined.
        return "Next map in " + std::to_string(static_cast<long>(left)) + " s";
    }
    return "Next map";
}

// teams must not be empty, since the width is divided by their number; results_screen checks that.
// Two teams get (800 - 16) / 2 = 392 each, the second starting 408 after the first; three get 256.
void team_cards(MenuCanvas& canvas, const Rect& panel, const std::vector<ResultRow>& teams) {
    const auto n = static_cast<float>(teams.size());
    const float e = (kCardsWidth - kCardGap * (n - 1.0f)) / n;
    const float top = panel.y0 + kCardTop;
    const float bottom = panel.y0 + kCardBottom;
    const float middle = panel.y0 + kCardMiddle;
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const ResultRow& team = teams[i];
        const float x0 = panel.x0 + kResultsSide + static_cast<float>(i) * (e + kCardGap);
        well_panel(canvas, {x0, top, x0 + e, bottom}, kWellCut);
        canvas.painter.rect_filled(
            {x0 + kStripLeft, top + kStripInset, x0 + kStripRight, bottom - kStripInset},
            team_colour(team.team));
        field_label(canvas, x0 + kCardNameLeft, middle, sanitize_display_text(team.name),
                    kCardNameSize, kThemeText, kLeftCentre);
        // The first card leads, even on equal scores.
        field_label(canvas, x0 + e - kCardScoreRight, middle, std::to_string(team.score),
                    kCardScoreSize, i == 0 ? kThemeGold : kThemeText, kRightCentre);
    }
}

void header(MenuCanvas& canvas, const Rect& strip, const ResultsView& view) {
    // Called without columns; the labels are placed below with the same column constants that
    // player_row uses, so headings and cells move together.
    table_header_row(canvas, strip, {});
    const float x = strip.x0;
    const float y = strip.y0 + kHeaderHeight / 2.0f;
    field_label(canvas, x + kRankX, y, "#", kHeaderSize, kThemeTextSecondary, kLeftCentre);
    field_label(canvas, x + kNameX, y, "Player", kHeaderSize, kThemeTextSecondary, kLeftCentre);
    field_label(canvas, x + kScoreX, y, view.scrum ? "Goals" : "Score", kHeaderSize,
                kThemeTextSecondary, kCentre);
    if (view.show_kda) {
        field_label(canvas, x + kKillsX, y, "K", kHeaderSize, kThemeTextSecondary, kCentre);
        field_label(canvas, x + kDeathsX, y, "D", kHeaderSize, kThemeTextSecondary, kCentre);
        field_label(canvas, x + kAssistsX, y, "A", kHeaderSize, kThemeTextSecondary, kCentre);
    }
}

// The rank is simply the row's position plus one: nothing is sorted here and equal scores do not
// share a rank, so the host must deliver the players in order.
void player_row(MenuCanvas& canvas, const Rect& row, std::size_t j, const ResultRow& player,
                bool show_kda) {
    row_highlight(canvas, row, player.is_local, false, j % 2 == 1);
    const float x = row.x0;
    const float y = (row.y0 + row.y1) / 2.0f;
    const Rgba own = player.is_local ? kThemeTextBright : kThemeText;
    field_label(canvas, x + kRankX, y, std::to_string(j + 1), kRankSize, kThemeTextSecondary,
                kLeftCentre);
    canvas.painter.circle_filled({x + kDotX, y}, kDotRadius, team_colour(player.team));
    // The name is held to kNameWidth, because a long one would otherwise run into the score
    // column.
    text_at(canvas, x + kNameX, y, sanitize_display_text(player.name), kCellSize, own, kNameWidth);
    field_label(canvas, x + kScoreX, y, std::to_string(player.score), kCellSize, own, kCentre);
    if (show_kda) {
        field_label(canvas, x + kKillsX, y, std::to_string(player.kills), kCellSize, kThemeText,
                    kCentre);
        field_label(canvas, x + kDeathsX, y, std::to_string(player.deaths), kCellSize, kThemeText,
                    kCentre);
        field_label(canvas, x + kAssistsX, y, std::to_string(player.assists), kCellSize, kThemeText,
                    kCentre);
    }
}

}  // namespace

// An entry keeps its index in kPauseTexts, not its place in the answered list. Without the vote,
// "Options" stands at place 1 but is still entry 2, so the switch in pause_screen needs no second
// numbering.
std::vector<PauseEntry> pause_entries(MenuHost& host) {
    std::vector<PauseEntry> entries;
    for (std::size_t i = 0; i < kPauseTexts.size(); ++i) {
        if (i == kVoteEntry && !host.vote_available()) {
            continue;
        }
        entries.push_back({static_cast<std::uint8_t>(i), kPauseTexts[i]});
    }
    return entries;
}

std::optional<MenuAction> pause_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const std::vector<PauseEntry> entries = pause_entries(host);
    const std::uint64_t n = entries.size();
    std::optional<std::uint64_t> choice;
    // Keys are handled before anything is drawn, so the highlight shows the moved focus at once. A
    // button clicked in the same frame replaces this choice.
    if (keyboard_choice(canvas, state.focus_index, n)) {
        choice = state.focus_index;
    }

    canvas.painter.rect_filled(canvas.screen, kPauseDim);
    const Rect panel =
        centred_in(canvas.canvas, kPauseWidth, kPauseStep * static_cast<float>(n) + kPauseExtra);
    chamfered_panel(canvas, panel, 0.0f);
    screen_title(canvas, panel.x0 + kPauseTitle.x, panel.y0 + kPauseTitle.y, "Paused", kTitleSize,
                 kThemeText, kLeftTop);
    for (std::uint64_t i = 0; i < n; ++i) {
        const float top = panel.y0 + kPauseFirstButton + kPauseStep * static_cast<float>(i);
        const Rect rect{panel.x0 + kPauseSide, top, panel.x1 - kPauseSide,
                        top + kPauseButtonHeight};
        const ButtonFlags flags{.primary = i == 0, .selected = i == state.focus_index};
        const Response response =
            menu_button_indexed(canvas, "pause", i, rect, entries[i].text, flags, kPauseLabelSize);
        // Runs after the button has been painted, so a button reached by the pointer is
        // highlighted from the next frame.
        if (pointer_takes_focus(canvas, state, response)) {
            state.focus_index = i;
        }
        if (response.clicked) {
            choice = i;
        }
    }

    // The entries are rebuilt each frame and can be one fewer than before, so the index is checked
    // before use.
    if (!choice || *choice >= n) {
        return std::nullopt;
    }
    // Entries 2 and 3 open a screen on top of this one and answer no action; the others leave the
    // decision to the caller. The default is entry 5, "Quit".
    switch (entries[*choice].entry) {
        case 0:
            return Resume{};
        case 1:
            return VoteMenu{};
        case 2:
            push_screen(state, Screen::Settings);
            return std::nullopt;
        case 3:
            push_screen(state, Screen::Help);
            return std::nullopt;
        case 4:
            return LeaveGame{};
        default:
            return Quit{};
    }
}

// Each row has three cells at offsets from the list's left edge. The vote screen's list is 620 -
// 60 - 12 = 548 wide, which puts the id at 438. Numbers go on past 9, though only the first nine
// have a key.
std::vector<ListRow> vote_map_rows(std::span<const VoteMap> maps, const Rect& list) {
    std::vector<ListRow> rows;
    rows.reserve(maps.size());
    for (std::size_t k = 0; k < maps.size(); ++k) {
        // Both texts come from the server.
        rows.push_back({{
            {std::to_string(k + 1), kNumberX, kThemeGold},
            {sanitize_display_text(maps[k].title), kTitleX, kThemeText},
            {sanitize_display_text(maps[k].id), list.width() - kNameFromRight, kThemeTextSecondary},
        }});
    }
    return rows;
}

std::optional<MenuAction> vote_map_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    const std::vector<VoteMap> maps = host.vote_maps();
    const std::size_t count = maps.size();
    std::optional<std::size_t> chosen;
    if (keyboard_choice(canvas, state.focus_index, count)) {
        chosen = state.focus_index;
    }
    // A digit votes at once and overrides the keyboard's choice, but does not move the focus.
    if (const std::optional<std::size_t> digit = digit_choice(canvas, count)) {
        chosen = digit;
    }

    canvas.painter.rect_filled(canvas.screen, kVoteDim);
    // An empty list still gets the height of one row. Four maps give 160, and from nine on it
    // stays at 360, with a panel of 586; the rest must be scrolled to.
    const float d = kVoteRow * static_cast<float>(
                                   count == 0 ? 1 : std::min<std::uint64_t>(count, kVoteRowsShown));
    const Rect panel = centred_in(canvas.canvas, kVoteWidth, d + kVoteExtra);
    chamfered_panel(canvas, panel, 0.0f);
    screen_title(canvas, panel.x0 + kVoteTitle.x, panel.y0 + kVoteTitle.y, "Vote for a map",
                 kTitleSize, kThemeText, kLeftTop);
    field_label(canvas, panel.x0 + kVoteSubtitle.x, panel.y0 + kVoteSubtitle.y,
                "If most players vote yes, the round ends and this map starts.", kVoteSubtitleSize,
                kThemeTextSecondary, kLeftTop);
    const Rect frame{panel.x0 + kVoteSide, panel.y0 + kVoteFrameTop, panel.x1 - kVoteSide,
                     panel.y0 + kVoteFrameBottom + d};
    well_panel(canvas, frame, kWellCut);
    const Rect list{frame.x0 + kVoteListInset, frame.y0 + kVoteListInset, frame.x1 - kVoteListInset,
                    frame.y1 - kVoteListInset};
    const std::vector<ListRow> rows = vote_map_rows(maps, list);
    // The focus may lie past the end when the host's list has become shorter, so the list is given
    // a clamped copy and the state is left unchanged.
    const std::size_t shown = count == 0 ? 0 : std::min<std::size_t>(state.focus_index, count - 1);
    const ListPick pick =
        selectable_list(canvas, "votemaps", list, rows, shown, kVoteRow, kVoteTextSize);
    // One click only selects; the vote itself takes a double click, a key or the button.
    if (pick.clicked) {
        state.focus_index = *pick.clicked;
        if (pick.double_click) {
            chosen = pick.clicked;
        }
    }

    const bool cancel = menu_button(canvas, "vote-cancel", from_bottom_right(panel, kCancel),
                                    "Cancel", ButtonFlags{}, kVoteButtonSize)
                            .clicked;
    const bool call =
        menu_button(canvas, "vote-call", from_bottom_right(panel, kCallVote), "Call vote",
                    ButtonFlags{.primary = true, .enabled = count > 0}, kVoteButtonSize)
            .clicked;
    // Tested before the choice, so cancelling wins over a key or double click in the same frame.
    // It answers the same Resume as the first pause entry.
    if (cancel) {
        return Resume{};
    }
    if (call) {
        // Reads the focus after the list has run, so a row clicked in this frame is the one voted
        // for.
        chosen = state.focus_index;
    }
    // Covers a focus left past the end and an empty list, where no index is valid.
    if (chosen && *chosen < count) {
        // Sends the id as the host gave it, not the sanitised text shown in the row, which might
        // no longer match.
        return CallVote{maps[*chosen].id};
    }
    return std::nullopt;
}

std::optional<MenuAction> results_screen(MenuCanvas& canvas, MenuState&, MenuHost& host) {
    // When the host has no scores, an empty view still draws the panel, the table's header and the
    // Leave button, so the player has a way out.
    const ResultsView view = host.final_scores().value_or(ResultsView{});

    canvas.painter.rect_filled(canvas.screen, kResultsDim);
    const float teams_height = view.teams.empty() ? 0.0f : kTeamsHeight;
    const std::size_t listed = view.players.empty() ? 1 : std::min(view.players.size(), kMostRows);
    const float wanted = kRowHeight * static_cast<float>(listed) + teams_height + kResultsExtra;
    // Twelve players without teams ask for 456 + 246 = 702; on a canvas 720 high the panel is cut
    // to 680.
    const float height = std::min(wanted, canvas.canvas.height() - kCanvasRoom);
    const Rect panel = centred_in(canvas.canvas, kResultsWidth, height);
    chamfered_panel(canvas, panel, 0.0f);
    screen_title(canvas, panel.x0 + kResultsTitle.x, panel.y0 + kResultsTitle.y, "Final scores",
                 kTitleSize, kThemeText, kLeftTop);
    if (!view.map_title.empty()) {
        field_label(canvas, panel.x1 + kResultsMission.x, panel.y0 + kResultsMission.y,
                    sanitize_display_text(view.map_title), kResultsMissionSize, kThemeTextSecondary,
                    kRightTop);
    }
    if (!view.teams.empty()) {
        team_cards(canvas, panel, view.teams);
    }

    // The table starts 88 below the panel's top, or 166 with teams; the cards end at 150, so 16
    // stay free between them.
    const float y = panel.y0 + kCardTop + teams_height;
    well_panel(canvas,
               {panel.x0 + kResultsSide, y, panel.x1 - kResultsSide, panel.y1 - kTableBottom},
               kWellCut);
    const Rect strip{panel.x0 + kInnerLeft, y + kStripInner, panel.x1 - kInnerLeft,
                     y + kStripInner + kHeaderHeight};
    header(canvas, strip, view);
    // Rows that do not fit are left out; the table does not scroll.
    for (std::size_t j = 0; j < view.players.size(); ++j) {
        const float top = strip.y1 + kRowHeight * static_cast<float>(j);
        // In a panel 680 high without teams, rows start at 130 and must end by 573, so 11 rows of
        // 38 fit and a twelfth player is left out.
        if (top + kRowHeight > panel.y1 - kLastRowRoom) {
            break;
        }
        player_row(canvas, {strip.x0, top, strip.x1, top + kRowHeight}, j, view.players[j],
                   view.show_kda);
    }

    // The bar stays empty during the countdown and fills only once the host reports progress.
    progress_bar(canvas,
                 {panel.x0 + kResultsSide, panel.y1 - kStatusBarTop, panel.x1 - kBarRightRoom,
                  panel.y1 - kStatusBarBottom},
                 kStatusBarCut, view.load_progress.value_or(0.0f));
    field_label(canvas, panel.x0 + kResultsSide, panel.y1 - kStatusAbove, status_text(view),
                kStatusSize, kThemeTextSecondary, kLeftBottom);
    // Asked for in each frame, so that the countdown goes on; at a tenth of a second the number
    // shown lags by little.
    canvas.ui.request_repaint(kRepaintSeconds);

    const Rect leave = from_bottom_right(panel, kLeave);
    if (menu_button(canvas, "results-leave", leave, "Leave game", ButtonFlags{}, kLeaveSize)
            .clicked) {
        return LeaveGame{};
    }
    return std::nullopt;
}

std::optional<MenuAction> loading_screen(MenuCanvas& canvas, MenuState&, MenuHost& host) {
    // The host may have no status yet: the title is then empty, the stage reads "Loading" and the
    // bar stands at zero, while Cancel and Escape work as usual.
    const std::optional<LoadingStatus> status = host.loading_status();
    const DialogFrame dialog = dialog_title(canvas, kLoadingWidth, kLoadingHeight, "Loading");
    const float x0 = dialog.content.x0;
    const float x1 = dialog.content.x1;
    const float y0 = dialog.content.y0;
    // The join's texts may carry a server's name.
    screen_title(canvas, x0, y0, status ? sanitize_display_text(status->title) : std::string(),
                 kMissionSize, kThemeText, kLeftTop);
    field_label(canvas, x0, y0 + kStageTop,
                status ? sanitize_display_text(status->stage) : std::string("Loading"), kStageSize,
                kThemeTextSecondary, kLeftTop);
    progress_bar(canvas, {x0, y0 + kBarTop, x1, y0 + kBarBottom}, kBarCut,
                 status ? status->progress : 0.0f);
    const bool cancel = menu_button(canvas, "cancel", dialog_button(dialog, kCancelWidth, 0.0f),
                                    "Cancel", ButtonFlags{}, kCancelSize)
                            .clicked;
    // The frame leaves Escape to this screen; under a dialog it is the
    // dialog's.
    if (cancel || (!canvas.covered && canvas.ui.key_pressed(MenuKey::Escape))) {
        return LeaveGame{};
    }
    return std::nullopt;
}

}  // namespace kr::menu
