/*
 * Runs the player list and its two dialogs, asking the host for the profiles anew in each call.
 * The host may refuse a request with a text, which goes to state.notice for the player to read. A
 * dialog stays open as long as its optional in MenuState holds a name: the list fills it, and the
 * dialog empties it on entry and puts it back unless it is done. None of the three functions
 * returns an action; they move on by changing the screen stack in the state.
 */
#include "menu/screens/players.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "menu/buttons.h"
#include "menu/lists.h"
#include "menu/panels.h"
#include "menu/screens/form_controls.h"
#include "menu/theme.h"
#include "ron/reader.h"

namespace kr::menu {

namespace {

// ---- The player list, offsets from the canvas's top-left corner ----

constexpr Point kHeading{40.0f, 126.0f};
constexpr Rect kPanel{40.0f, 156.0f, 1240.0f, 576.0f};
// The header and the list lie inside the panel's border.
constexpr float kPanelInset = 2.0f;
constexpr float kPanelCut = 4.0f;
constexpr float kRowHeight = 52.0f;
constexpr float kRowTextSize = 26.0f;
constexpr float kEmptyTextSize = 26.0f;
constexpr Point kNotice{40.0f, 620.0f};
constexpr float kNoticeSize = 22.0f;

// Name, combat ratio, combat experience, solo high score.
constexpr std::array<float, 4> kColumnX{24.0f, 520.0f, 760.0f, 980.0f};
constexpr std::array<const char*, 4> kColumnTitles{"Name", "Combat ratio", "Combat exp",
                                                   "Solo hi-score"};

// The bottom row: left edge and width of each button.
constexpr float kButtonTop = 644.0f;
constexpr float kButtonHeight = 54.0f;
constexpr float kButtonTextSize = 26.0f;
// Neighbouring buttons keep a 20 px gap: 40 + 220 = 260, then 280 + 160 = 440, then 460. Accept
// ends at 1020 + 220 = 1240, in line with the panel's right edge.
constexpr float kNewX = 40.0f;
constexpr float kNewWidth = 220.0f;
constexpr float kDeleteX = 280.0f;
constexpr float kDeleteWidth = 160.0f;
constexpr float kTutorialX = 460.0f;
constexpr float kTutorialWidth = 200.0f;
constexpr float kAcceptX = 1020.0f;
constexpr float kAcceptWidth = 220.0f;

// ---- The dialogs ----

constexpr std::size_t kNameLimit = 16;
constexpr float kDialogWidth = 660.0f;
constexpr float kNewHeight = 330.0f;
constexpr float kDeleteHeight = 300.0f;
constexpr float kNameLabelSize = 22.0f;
// The entry box's top and bottom and the error line's top, below the
// content's top.
constexpr float kBoxTop = 30.0f;
// The box is 84 - 30 = 54 px high, and the error line starts 96 - 84 = 12 px under it.
constexpr float kBoxBottom = 84.0f;
constexpr float kErrorTop = 96.0f;
constexpr float kErrorSize = 20.0f;
constexpr float kQuestionSize = 26.0f;
constexpr float kDialogTextSize = 25.0f;

Rect bottom_button(const MenuCanvas& canvas, float x, float width) {
    return translate({x, kButtonTop, x + width, kButtonTop + kButtonHeight},
                     {canvas.canvas.x0, canvas.canvas.y0});
}

// The first profile of exactly that name, or 0 when none has it.
std::uint32_t profile_index(const std::vector<PlayerProfile>& profiles, std::string_view name) {
    const auto it = std::find_if(profiles.begin(), profiles.end(),
                                 [&](const PlayerProfile& p) { return p.name == name; });
    // 0 is also the first profile's index, so the result does not tell a miss from a hit. For an
    // empty list it is no valid index, which is why selected_profile is compared with the count
    // before it is used.
    return it == profiles.end() ? 0 : static_cast<std::uint32_t>(it - profiles.begin());
}

// The four cells of a profile; the current player's name shows in gold.
ListRow profile_row(const PlayerProfile& profile, const std::optional<std::string>& current) {
    // Gold marks the host's current player, which need not be the highlighted row: keys and clicks
    // move the highlight alone, and the host is told only on Accept or Tutorial.
    const bool is_current = current && profile.name == *current;
    ListRow row;
    row.cells = {
        {profile.name, kColumnX[0], is_current ? kThemeGold : kThemeText},
        {profile.ratio, kColumnX[1], kThemeText},
        {profile.missions, kColumnX[2], kThemeText},
        {profile.hiscore, kColumnX[3], kThemeText},
    };
    return row;
}

// The highlighted profile's name, none when the highlight is past the list.
std::optional<std::string> highlighted_name(const std::vector<PlayerProfile>& profiles,
                                            std::uint32_t selected) {
    if (selected < profiles.size()) {
        return profiles[selected].name;
    }
    return std::nullopt;
}

}  // namespace

// The order of the steps matters. Keys move the highlight, the clamp brings it back into the list,
// a click in the list may move it again, and only then do the buttons act on it. Enter, a double
// click and the Accept button all just set `accept`, so the host is asked in one place at the end.
std::optional<MenuAction> player_select_screen(MenuCanvas& canvas, MenuState& state,
                                               MenuHost& host) {
    const std::vector<PlayerProfile> profiles = host.player_profiles();
    const std::optional<std::string> current = host.current_player();
    const auto n = static_cast<std::uint32_t>(profiles.size());

    // Puts the highlight on the current player once. Without the flag each frame would set it back
    // and the arrow keys would seem dead. While there is no current player the flag stays unset,
    // so a later frame can still do it.
    if (current && !state.selection_initialised) {
        state.selection_initialised = true;
        state.selected_profile = profile_index(profiles, *current);
    }

    bool accept = false;
    // While something covers the list, such as a dialog, the keys belong to that and are left
    // alone here. With at least one profile the remainders below never divide by 0.
    if (!canvas.covered && n >= 1) {
        for (const MenuKeyPress& press : canvas.ui.input().keys) {
            switch (press.key) {
                case MenuKey::ArrowDown:
                    state.selected_profile = (state.selected_profile + 1) % n;
                    break;
                case MenuKey::ArrowUp:
                    // Adding n before taking 1 away keeps the unsigned value from wrapping below
                    // 0: with n = 3, row 0 goes to (0 + 3 - 1) % 3 = 2, the last row.
                    state.selected_profile = (state.selected_profile + n - 1) % n;
                    break;
                case MenuKey::Enter:
                    accept = true;
                    break;
                case MenuKey::Delete:
                    // Whatever the count: the host refuses the last profile.
                    state.delete_prompt = highlighted_name(profiles, state.selected_profile);
                    break;
                case MenuKey::N:
                    if (press.ctrl) {
                        // Whatever the count: the host refuses a seventh.
                        state.new_player_name = std::string();
                    }
                    break;
                default:
                    break;
            }
        }
    }
    // The list can be shorter than when the highlight was set, for example after a deletion: with
    // row 2 lit and two profiles left, the highlight moves to row 1. The empty list is handled
    // apart because n - 1 would wrap.
    state.selected_profile = n == 0 ? 0 : std::min(state.selected_profile, n - 1);

    const std::string heading =
        "Players  " + std::to_string(n) + "/" + std::to_string(kMaxPlayerProfiles);
    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    section_heading(canvas, origin.x + kHeading.x, origin.y + kHeading.y, heading);
    const Rect panel = translate(kPanel, origin);
    well_panel(canvas, panel, kPanelCut);
    std::vector<HeaderColumn> columns;
    for (std::size_t k = 0; k < kColumnX.size(); ++k) {
        columns.push_back({kColumnX[k], kColumnTitles[k]});
    }
    const Rect inside{panel.x0 + kPanelInset, panel.y0 + kPanelInset, panel.x1 - kPanelInset,
                      panel.y1 - kPanelInset};
    const Rect area = table_header_row(canvas, inside, columns);

    std::vector<ListRow> rows;
    rows.reserve(profiles.size());
    for (const PlayerProfile& profile : profiles) {
        rows.push_back(profile_row(profile, current));
    }
    const std::optional<std::size_t> highlight =
        n == 0 ? std::nullopt : std::optional<std::size_t>(state.selected_profile);
    const ListPick pick =
        selectable_list(canvas, "players", area, rows, highlight, kRowHeight, kRowTextSize);
    // A click moves the highlight before `accept` is acted on below, so a double click picks the
    // row under the pointer and not the one lit before.
    if (pick.clicked && *pick.clicked < n) {
        state.selected_profile = static_cast<std::uint32_t>(*pick.clicked);
        accept = accept || pick.double_click;
    }
    if (n == 0) {
        const Point c = centre_of(area);
        field_label(canvas, c.x, c.y, "No players yet - create one", kEmptyTextSize,
                    kThemeTextSecondary, kCentre);
    }
    // While the new-player dialog is open the notice is its error line, shown
    // there and not a second time under the list.
    if (state.notice && !state.new_player_name) {
        field_label(canvas, origin.x + kNotice.x, origin.y + kNotice.y, *state.notice, kNoticeSize,
                    kThemeError, kLeftCentre);
    }

    if (menu_button(canvas, "new", bottom_button(canvas, kNewX, kNewWidth), "New player",
                    ButtonFlags{.enabled = n < kMaxPlayerProfiles}, kButtonTextSize)
            .clicked) {
        state.new_player_name = std::string();
    }
    if (menu_button(canvas, "del", bottom_button(canvas, kDeleteX, kDeleteWidth), "Delete",
                    ButtonFlags{.enabled = n >= 2}, kButtonTextSize)
            .clicked) {
        state.delete_prompt = highlighted_name(profiles, state.selected_profile);
    }
    // Once the Tutorial button acted, Accept has nothing left to pick.
    bool acted = false;
    // The availability test comes first, so without a tutorial the button is not even drawn. The
    // last test keeps the index into `profiles` in range.
    if (host.tutorial_available() &&
        menu_button(canvas, "tutorial", bottom_button(canvas, kTutorialX, kTutorialWidth),
                    "Tutorial", ButtonFlags{.enabled = n >= 1}, kButtonTextSize)
            .clicked &&
        !canvas.covered && state.selected_profile < n) {
        acted = true;
        if (auto refused = host.select_player(profiles[state.selected_profile].name)) {
            state.notice = std::move(*refused);
        } else {
            // The stack is rebuilt with the main menu at the bottom and the tutorial above it, and
            // the tutorial's state starts afresh so that nothing from an earlier run carries over.
            reset_screen_stack(state, Screen::MainMenu);
            push_screen(state, Screen::Tutorial);
            state.tutorial = TutorialState{};
        }
    }
    if (menu_button(canvas, "accept", bottom_button(canvas, kAcceptX, kAcceptWidth), "Accept",
                    ButtonFlags{.primary = true, .enabled = n >= 1}, kButtonTextSize)
            .clicked) {
        accept = true;
    }
    // `acted` keeps a double click or Enter in the same frame as the Tutorial button from
    // selecting the player twice and replacing the stack just built. The range test also covers
    // the empty list.
    if (accept && !acted && !canvas.covered && state.selected_profile < n) {
        if (auto refused = host.select_player(profiles[state.selected_profile].name)) {
            state.notice = std::move(*refused);
        } else {
            // A new profile comes to the tutorial's offer first.
            const bool fresh = host.take_profiles_changed() && host.tutorial_available();
            reset_screen_stack(state, fresh ? Screen::TutorialPrompt : Screen::MainMenu);
        }
    }
    return std::nullopt;
}

std::optional<MenuAction> new_player_dialog(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    std::string name = state.new_player_name.value_or(std::string());
    // The name now lives in the local variable only, which closes the dialog by default. Each path
    // that keeps it open has to store the name again, or the typed text is lost.
    state.new_player_name.reset();
    // Every key typed while the dialog is open goes to the name.
    TypedKeys keys;
    apply_typed_text(canvas, name, kNameLimit, keys);
    bool cancel = keys.escape;
    bool submit = keys.enter;
    // Copied before the buttons are handled, so the line shows the notice as it stood when the
    // frame began.
    const std::optional<std::string> error = state.notice;

    const DialogFrame frame = dialog_title(canvas, kDialogWidth, kNewHeight, "New player");
    const Rect& c = frame.content;
    field_label(canvas, c.x0, c.y0, "Name", kNameLabelSize, kThemeTextSecondary, kLeftTop);
    text_entry_box(canvas, {c.x0, c.y0 + kBoxTop, c.x1, c.y0 + kBoxBottom}, name);
    if (error) {
        field_label(canvas, c.x0, c.y0 + kErrorTop, *error, kErrorSize, kThemeError, kLeftTop);
    }
    if (menu_button(canvas, "np-cancel", dialog_button(frame, 330.0f, 160.0f), "Cancel",
                    ButtonFlags{}, kDialogTextSize)
            .clicked) {
        cancel = true;
    }
    if (menu_button(canvas, "np-ok", dialog_button(frame, 140.0f, 0.0f), "Create",
                    ButtonFlags{.primary = true}, kDialogTextSize)
            .clicked) {
        submit = true;
    }

    // Tested before `submit`, so when Escape and Enter arrive in one frame nothing is created. The
    // notice goes too, or the player list would show it once the dialog is closed.
    if (cancel) {
        state.notice.reset();
        return std::nullopt;
    }
    if (!submit) {
        state.new_player_name = std::move(name);
        return std::nullopt;
    }
    if (auto refused = host.create_player(name)) {
        // Shown from the next frame on, with the name kept for correcting.
        state.notice = std::move(*refused);
        state.new_player_name = std::move(name);
        return std::nullopt;
    }
    state.notice.reset();
    const std::vector<PlayerProfile> profiles = host.player_profiles();
    // The host may store the name cleaned further than trimmed: the row to
    // light is the one it made current.
    const std::optional<std::string> made = host.current_player();
    // With no current player reported, the typed name is looked up without its outer white space.
    // `name` is still whole here, since the branches above that move it also return.
    state.selected_profile =
        profile_index(profiles, made ? std::string_view(*made) : ron::trim_white_space(name));
    const bool fresh = host.take_profiles_changed() && host.tutorial_available();
    reset_screen_stack(state, fresh ? Screen::TutorialPrompt : Screen::MainMenu);
    return std::nullopt;
}

// Works like the new-player dialog: the prompt is taken out of the state and put back only while
// the question is still unanswered. The name is fixed when the prompt opens, so a later move of
// the highlight does not change who is deleted.
std::optional<MenuAction> delete_player_dialog(MenuCanvas& canvas, MenuState& state,
                                               MenuHost& host) {
    const std::string name = state.delete_prompt.value_or(std::string());
    state.delete_prompt.reset();
    bool close = canvas.ui.key_pressed(MenuKey::Escape);
    bool confirm = false;

    const DialogFrame frame = dialog_title(canvas, kDialogWidth, kDeleteHeight, "Delete player");
    paragraph(canvas, frame.content, "Delete \"" + name + "\" and all of their scores?",
              kQuestionSize, kThemeText);
    if (menu_button(canvas, "del-no", dialog_button(frame, 300.0f, 160.0f), "Keep", ButtonFlags{},
                    kDialogTextSize)
            .clicked) {
        close = true;
    }
    if (menu_button(canvas, "del-yes", dialog_button(frame, 140.0f, 0.0f), "Delete",
                    ButtonFlags{.primary = true}, kDialogTextSize)
            .clicked) {
        confirm = true;
    }

    // Tested before `close`, so a click on Delete wins over Escape in the same frame. The
    // highlight is not touched here; player_select_screen clamps it to the shorter list.
    if (confirm) {
        // Closes either way; a refusal shows under the player list.
        if (auto refused = host.delete_player(name)) {
            state.notice = std::move(*refused);
        }
        return std::nullopt;
    }
    if (!close) {
        state.delete_prompt = name;
    }
    return std::nullopt;
}

}  // namespace kr::menu
