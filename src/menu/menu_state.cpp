/*
 * Keeps the menu's screen stack and answers questions about the state from it. Pushing, popping
 * and resetting change the stack first and then clear what belonged to the screen that was
 * showing, while the lookups only read. The state is the caller's, and nothing is kept here
 * between calls.
 */
#include "menu/menu_state.h"

namespace kr::menu {

namespace {

constexpr std::uint8_t kPlayTab = 0;
constexpr std::uint8_t kGarageTab = 1;
constexpr std::uint8_t kPlayersTab = 2;
constexpr std::uint8_t kOptionsTab = 3;
constexpr std::uint8_t kHelpTab = 4;

// A new screen starts with its first item focused and no old message.
void screen_changed(MenuState& state) {
    state.focus_index = 0;
    state.notice.reset();
}

}  // namespace

std::optional<std::uint8_t> screen_tab_group(Screen screen) {
    switch (screen) {
        case Screen::PlayerSelect:
        case Screen::TutorialPrompt:
        case Screen::Tutorial:
            return kPlayersTab;
        case Screen::MainMenu:
        case Screen::Solo:
        case Screen::HighScores:
        case Screen::CustomGame:
        case Screen::Online:
            return kPlayTab;
        case Screen::Garage:
            return kGarageTab;
        case Screen::Settings:
            return kOptionsTab;
        case Screen::Help:
        case Screen::Credits:
            return kHelpTab;
        // These screens light no tab, so they leave the switch and reach the empty answer below.
        case Screen::Loading:
        case Screen::QuitConfirm:
        case Screen::Pause:
        case Screen::Results:
        case Screen::VoteMap:
            break;
    }
    return std::nullopt;
}

MenuState new_menu_state(Screen screen) {
    MenuState state;
    state.screen_stack.push_back(screen);
    return state;
}

void push_screen(MenuState& state, Screen screen) {
    state.screen_stack.push_back(screen);
    screen_changed(state);
}

bool pop_screen(MenuState& state) {
    // The bottom entry stays: from MainMenu, Settings one pop leaves MainMenu, and a second
    // answers false with focus and notice untouched.
    if (state.screen_stack.size() < 2) {
        return false;
    }
    state.screen_stack.pop_back();
    screen_changed(state);
    // Leaving the Settings screen throws its unsaved edits away.
    state.settings_edit.reset();
    return true;
}

void reset_screen_stack(MenuState& state, Screen screen) {
    state.screen_stack.assign(1, screen);
    screen_changed(state);
}

Screen top_screen(const MenuState& state) {
    // A default-built MenuState has an empty stack, on which back() would be undefined.
    return state.screen_stack.empty() ? Screen::PlayerSelect : state.screen_stack.back();
}

// Presence decides, so a prompt with nothing typed yet counts. Stack changes leave browser_focus
// as it was, hence the check that Online is on top.
bool text_field_open(const MenuState& state) {
    return state.new_player_name || state.password_prompt || state.master_dialog ||
           (top_screen(state) == Screen::Online && state.browser_focus != OnlineField::None);
}

}  // namespace kr::menu
