/*
 * Turns the front of the legacy dialog stack and the key requests into the menu's mode, screens
 * and overlay. show_legacy_gui follows the content GUI only when its code differs from last_gui,
 * so the player can move through the shell while the same GUI stays up; the requests are looked at
 * on every call, after that step. Following the GUI also sets results_up and results_time, which
 * final_scores reads for the results and menu_on_screen for whether they show. The last functions
 * only pick which menu state is shown.
 */
#include "engine/menu/legacy_gui_flow.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/console/legacy_gui.h"
#include "engine/host/host_solo.h"
#include "menu/menu_action.h"
#include "menu/menu_state.h"

namespace kr::engine {
namespace {

using menu::MenuMode;
using menu::Screen;

// The code of "no GUI" in `last_gui`.
constexpr std::uint8_t kNoGui = 255;

// The shell shows `screen` over the main menu, unless it already does.
void show_over_main_menu(menu::MenuState& shell, Screen screen) {
    // When the screen is already on top, the stack beneath it is left alone. Otherwise the stack
    // becomes the main menu with this screen above it, so going back leads to the main menu.
    if (menu::top_screen(shell) != screen) {
        menu::reset_screen_stack(shell, Screen::MainMenu);
        menu::push_screen(shell, screen);
    }
}

void follow_content_gui(MenuStates& menus, HostContext& host, std::optional<LegacyGui> gui) {
    // An empty optional compares unequal to any GUI, so an empty dialog stack also clears the
    // results.
    if (gui == LegacyGui::EndGameGui) {
        menus.host_cache.results_up = 1;
        // Stamped once as the screen arrives, not on each frame, because this function runs only
        // on a change of GUI. final_scores counts the pause down from here.
        menus.host_cache.results_time = static_cast<std::uint32_t>(host.timers.clock_ms);
    } else {
        menus.host_cache.results_up = 0;
    }
    menu::MenuState& shell = menus.shell;
    // Must be worked out before the mode is changed below; once the mode is Shell, a game just
    // left could no longer be told from browsing the menu.
    const bool from_game =
        menus.mode == MenuMode::InGame || menu::top_screen(shell) == Screen::Loading;
    menus.overlay.reset();
    if (gui == LegacyGui::PlayGui || gui == LegacyGui::EndGameGui) {
        // The shell waits at the main menu for the game's end.
        menus.mode = MenuMode::InGame;
        menu::reset_screen_stack(shell, Screen::MainMenu);
        return;
    }
    menus.mode = MenuMode::Shell;
    // A game or a load gives way to another screen: the shell starts again
    // from that screen.
    const auto back_from_game = [&](Screen screen) {
        // A player who was already browsing the shell stays on the current screen.
        if (from_game) {
            menu::reset_screen_stack(shell, screen);
        }
    };
    if (!gui) {
        back_from_game(Screen::MainMenu);
        return;
    }
    switch (*gui) {
        case LegacyGui::loadingGui:
            if (menu::top_screen(shell) != Screen::Loading) {
                menu::reset_screen_stack(shell, Screen::Loading);
            }
            break;
        case LegacyGui::soloPlayGui:
            show_over_main_menu(shell, Screen::Solo);
            break;
        case LegacyGui::joinGameGui:
            show_over_main_menu(shell, Screen::Online);
            break;
        case LegacyGui::soloGameOverGui:
            // The request is consumed here, so showing this GUI again without a new request leaves
            // the flag false, and closing the high scores then does not leave a game a second
            // time.
            menus.solo_game_over_pending = std::exchange(host.solo.game_over_request, false);
            show_over_main_menu(shell, Screen::HighScores);
            break;
        // Only the mode changes; the shell's stack stays as it was. After a game that is the main
        // menu, put there when play began.
        case LegacyGui::connErrorGui:
            break;
        case LegacyGui::loadPlayerGui:
            back_from_game(Screen::PlayerSelect);
            break;
        default:
            back_from_game(Screen::MainMenu);
            break;
    }
}

}  // namespace

void show_legacy_gui(MenuStates& menus, HostContext& host, gameplay::HostHooks& hooks) {
    std::optional<LegacyGui> gui;
    if (!host.legacy.dialogs.empty()) {
        gui = host.legacy.dialogs.front().kind;
    }
    // An empty stack gets a code of its own, so going from some GUI to none counts as a change
    // too. No GUI may use 255, or that change would be missed.
    const std::uint8_t code = gui ? static_cast<std::uint8_t>(*gui) : kNoGui;
    if (code != menus.last_gui) {
        menus.last_gui = code;
        follow_content_gui(menus, host, gui);
    }

    // Each request is taken whatever becomes of it.
    KeyFunctionState& requests = host.console.key_functions;
    // Clearing the flags even when nothing comes of them keeps a pause pressed in the shell from
    // opening the Pause overlay once a game starts.
    const bool pause = std::exchange(requests.pause_requested, false);
    const bool help = std::exchange(requests.help_requested, false);
    const bool vote = std::exchange(requests.vote_menu_requested, false);
    // Read after the content GUI was followed, so a game that began or ended this frame already
    // counts.
    const bool in_game = menus.mode == MenuMode::InGame;
    // Pause is handled before vote: when both arrive in one frame, Pause opens and the vote then
    // finds an overlay in place.
    if (pause && in_game && !menus.overlay) {
        menus.overlay = menu::new_menu_state(Screen::Pause);
    }
    if (vote && in_game) {
        if (menus.overlay) {
            return;
        }
        menus.overlay = menu::new_menu_state(Screen::VoteMap);
    }
    if (menus.mode != MenuMode::Shell) {
        return;
    }
    // Help goes on top of the current screen, which is still there on the way back; a second
    // request while it shows does nothing.
    if (help && menu::top_screen(menus.shell) != Screen::Help) {
        menu::push_screen(menus.shell, Screen::Help);
    }
    // The player has left the high scores of the solo game that ended.
    if (menus.solo_game_over_pending && menu::top_screen(menus.shell) != Screen::HighScores) {
        // Cleared before leaving, so each finished solo game is left only once.
        menus.solo_game_over_pending = false;
        leave_to_screen(host, hooks);
    }
}

bool menu_on_screen(const MenuStates& menus, const LegacyGuiPart& legacy) {
    return menus.mode == MenuMode::Shell || menus.overlay.has_value() ||
           legacy.pending_dialog.has_value() || menus.host_cache.results_up == 1;
}

const menu::MenuState& shown_menu_state(const MenuStates& menus, const LegacyGuiPart& legacy) {
    if (menus.mode != MenuMode::InGame) {
        return menus.shell;
    }
    // The results are also the fallback when neither an overlay nor a dialog is present, so this
    // does not tell whether a menu is shown at all; menu_on_screen answers that. A reference to
    // the overlay ends with the overlay.
    return menus.overlay ? *menus.overlay : legacy.pending_dialog ? menus.in_game : menus.results;
}

menu::MenuState& shown_menu_state(MenuStates& menus, const LegacyGuiPart& legacy) {
    // Shares the order of choice with the const overload. The cast only takes off the const added
    // in this call, as every state returned lives inside menus, which came in mutable.
    return const_cast<menu::MenuState&>(
        shown_menu_state(static_cast<const MenuStates&>(menus), legacy));
}

}  // namespace kr::engine
