/*
 * Runs one frame of the menu from input to answer. menu_frame wraps Frame::run in run_menu_frame,
 * which opens and closes the toolkit frame around it. Frame::run draws the panel layer first, then
 * at most one overlay on top of it, and answers at most one MenuAction. The MenuState is shared by
 * all steps: its screen stack decides what is drawn, and its prompts decide which overlay opens.
 * Hover and sounds gathered in it are turned into host calls once the toolkit frame has ended.
 */
#include "menu/menu_frame.h"

#include <utility>
#include <vector>

#include "menu/frame_dialogs.h"
#include "menu/screens/custom.h"
#include "menu/screens/garage.h"
#include "menu/screens/help_credits.h"
#include "menu/screens/in_game.h"
#include "menu/screens/main_menu.h"
#include "menu/screens/modal_layer.h"
#include "menu/screens/online_dialogs.h"
#include "menu/screens/online_screen.h"
#include "menu/screens/options.h"
#include "menu/screens/players.h"
#include "menu/screens/solo.h"
#include "menu/screens/tutorial.h"
#include "menu/toolkit_painter.h"
#include "menu/top_bar.h"
#include "render/gui/toolkit_layer.h"

namespace kr::menu {

namespace {

std::size_t screen_index(Screen screen) {
    // The enum value doubles as the index into MenuScreens::screens, and nothing is checked here.
    // show_screen compares the result with kScreenCount before it indexes.
    return static_cast<std::size_t>(screen);
}

// The in-game screens lie over the game view: no steel and no top bar.
bool over_game(Screen screen) {
    return screen == Screen::Pause || screen == Screen::Results || screen == Screen::VoteMap;
}

// The screen a tab leads to, pushed over the main menu.
Screen tab_screen(TopBarPick tab) {
    // Quit and Nothing are handled in body before this is reached, and Play is not pushed at all,
    // so the default is a fallback.
    switch (tab) {
        case TopBarPick::Garage:
            return Screen::Garage;
        case TopBarPick::Players:
            return Screen::PlayerSelect;
        case TopBarPick::Options:
            return Screen::Settings;
        case TopBarPick::Help:
            return Screen::Help;
        default:
            break;
    }
    return Screen::MainMenu;
}

// Holds references alone and is built inside menu_frame's body callback, so it lives for a single
// frame and must not be kept.
struct Frame {
    MenuState& state;
    MenuUi& ui;
    MenuHost& host;
    const MenuFrameHooks& hooks;
    const MenuScreens& screens;

    std::optional<MenuAction> prompt(const ScreenFunction& draw) {
        // The answer leaves the drawing callback through this captured local. With an empty
        // function the overlay layer still opens, but nothing is drawn in it and no action comes
        // back.
        std::optional<MenuAction> action;
        modal_layer(ui, hooks, state, MenuLayer::Overlay, false, [&](MenuCanvas& c) {
            if (draw) {
                action = draw(c, state, host);
            }
        });
        return action;
    }

    // Everything in the central panel: the steel, the bar and the screen.
    std::optional<MenuAction> body(MenuCanvas& c, Screen top, Screen under,
                                   const PainterTexture* picture) {
        // Returning ahead of top_bar means no tab can be picked during a game, so the stack is not
        // reset from here.
        if (over_game(top)) {
            return show_screen(c, state, host, top, screens);
        }
        // The bar gets the screen under a quit confirmation rather than the confirmation itself,
        // so it keeps its look while the question is open.
        const TopBarPick pick = top_bar(c, under, host, picture);
        if (pick == TopBarPick::Quit) {
            // run has already read the top screen, so the confirmation itself is first drawn in
            // the next frame.
            push_screen(state, Screen::QuitConfirm);
            return std::nullopt;
        }
        if (pick != TopBarPick::Nothing) {
            // Picking the tab whose group is already shown keeps the stack and draws the screen as
            // usual. The cast relies on the TopBarPick values matching the numbers
            // screen_tab_group gives.
            if (screen_tab_group(top) == static_cast<std::uint8_t>(pick)) {
                return show_screen(c, state, host, top, screens);
            }
            // A new tab starts from the main menu; no screen is drawn in
            // the frame the stack changed.
            reset_screen_stack(state, Screen::MainMenu);
            // From MainMenu, Help, Credits a pick of Garage leaves MainMenu, Garage, so going back
            // leads to the main menu. Play leaves MainMenu alone.
            if (pick != TopBarPick::Play) {
                push_screen(state, tab_screen(pick));
            }
            return std::nullopt;
        }
        if (top == Screen::QuitConfirm) {
            // The screen under the confirmation is drawn as if on top, and
            // whatever it does to the stack is undone.
            if (state.screen_stack.size() >= 2) {
                // With MainMenu, Garage, QuitConfirm the pop puts Garage on top and kept[1], again
                // Garage, is drawn. The index is taken from the copy, whose size still counts the
                // confirmation. The drawn screen's action is discarded.
                const std::vector<Screen> kept = state.screen_stack;
                state.screen_stack.pop_back();
                show_screen(c, state, host, kept[kept.size() - 2], screens);
                state.screen_stack = kept;
            }
            return std::nullopt;
        }
        return show_screen(c, state, host, top, screens);
    }

    // Reached from run when the top screen neither changed nor answered. Pause and VoteMap answer
    // Resume; the other cases work on the stack or do nothing, and answer no action.
    std::optional<MenuAction> back_key(Screen top) {
        switch (top) {
            case Screen::PlayerSelect:
                // Without a current player there is nothing to go back to, so Escape asks about
                // quitting instead of popping the selection.
                if (!host.current_player()) {
                    push_screen(state, Screen::QuitConfirm);
                    return std::nullopt;
                }
                break;
            case Screen::TutorialPrompt:
                reset_screen_stack(state, Screen::MainMenu);
                return std::nullopt;
            case Screen::MainMenu:
                push_screen(state, Screen::QuitConfirm);
                return std::nullopt;
            // Escape is swallowed on these two screens; they stay on top.
            case Screen::Loading:
            case Screen::Results:
                return std::nullopt;
            case Screen::Pause:
            case Screen::VoteMap:
                return Resume{};
            default:
                break;
        }
        // When nothing could be popped, the main menu becomes the stack, so Escape still leads
        // somewhere.
        if (!pop_screen(state)) {
            reset_screen_stack(state, Screen::MainMenu);
        }
        return std::nullopt;
    }

    std::optional<MenuAction> run() {
        // Read once, before anything is drawn. The comparison with top_screen near the end uses
        // this value to notice that a screen changed the stack.
        const Screen top = top_screen(state);
        // A tally left half-way shows complete when Solo comes back; the
        // level choice lives only while Solo or its high scores are shown.
        if (top != Screen::Solo) {
            state.tally_animation.finished = true;
        }
        if (top != Screen::Solo && top != Screen::HighScores) {
            state.solo_selection.reset();
        }
        // Taken before the panel is drawn, so the panel's cover and the dialog below agree within
        // the frame. A dialog the panel's widgets raise waits for the next frame.
        const std::optional<PendingDialog> pending = host.pending_dialog();
        Screen under = top;
        if (top == Screen::QuitConfirm) {
            const std::vector<Screen>& stack = state.screen_stack;
            // MainMenu, Garage, QuitConfirm gives Garage; a confirmation alone in the stack counts
            // as lying over the main menu.
            under = stack.size() >= 2 ? stack[stack.size() - 2] : Screen::MainMenu;
        }
        // Only the main menu with its first card focused shows the picture
        // of the solo mission behind it.
        const bool backdrop = under == Screen::MainMenu && state.focus_index == 0;
        // The Online screen's dialogs start in the frame after the one that
        // opened them: the Enter that asked to join a server with a password
        // must not also answer its prompt.
        const bool password_open = state.password_prompt.has_value();
        const bool masters_open = state.master_dialog.has_value();
        // Worked out before the panel is drawn, because its widgets must already sense hover only
        // while an overlay lies above them.
        const bool covered = pending || state.new_player_name || state.delete_prompt ||
                             password_open || masters_open || top == Screen::QuitConfirm;

        std::optional<MenuAction> r;
        modal_layer(ui, hooks, state, MenuLayer::Panel, covered, [&](MenuCanvas& c) {
            // The handle stays alive across the call to body, which receives just the pointer from
            // get().
            TextureHandle picture;
            if (backdrop) {
                const SoloOverview overview = host.solo_overview();
                picture = host.ui_image(c.painter, image_key::Mission{overview.mission});
            }
            r = body(c, top, under, picture.get());
        });

        // Whatever the covered screen answered is dropped from here on.
        if (top == Screen::QuitConfirm) {
            // The confirmation comes ahead of the other overlays: a pending dialog stays
            // unanswered, and its keys unread, until the confirmation is gone.
            std::optional<MenuAction> action;
            modal_layer(ui, hooks, state, MenuLayer::Overlay, false,
                        [&](MenuCanvas& c) { action = quit_confirm(c, state); });
            return action;
        }
        if (pending) {
            std::optional<std::uint8_t> answer;
            // Enter wins when both keys were pressed in one frame. Escape answers 0 to a question,
            // but 1 to a plain message, which can merely be acknowledged.
            if (ui.key_pressed(MenuKey::Enter)) {
                answer = 1;
            } else if (ui.key_pressed(MenuKey::Escape)) {
                answer = pending->question ? 0 : 1;
            }
            modal_layer(ui, hooks, state, MenuLayer::Overlay, false,
                        [&](MenuCanvas& c) { message_dialog(c, *pending, answer); });
            if (answer) {
                host.answer_dialog(*answer);
            }
            return std::nullopt;
        }
        // Read again after the panel was drawn, as is the delete prompt, so a prompt opened by
        // this frame's panel appears at once, unlike the password and master server dialogs.
        if (state.new_player_name) {
            return prompt(screens.new_player_dialog);
        }
        if (state.delete_prompt) {
            prompt(screens.delete_player_dialog);
            return std::nullopt;
        }
        // Both tests are needed: the flag says it was open before the panel was drawn, the second
        // that the panel has not closed it since.
        if (password_open && state.password_prompt) {
            return prompt(screens.password_dialog);
        }
        if (masters_open && state.master_dialog) {
            prompt(screens.master_servers_dialog);
            return std::nullopt;
        }
        if (state.key_taken) {
            // A one-shot flag: it keeps Escape from going back in the frame where the key was
            // already used, and is cleared so that the next press works again.
            state.key_taken = false;
            return r;
        }
        // The back key acts only on a screen that stayed on top and
        // answered nothing.
        if (!r && top_screen(state) == top && ui.key_pressed(MenuKey::Escape)) {
            return back_key(top);
        }
        return r;
    }
};

}  // namespace

// QuitConfirm gets no entry because run draws it as an overlay. A slot left empty is allowed:
// show_screen then draws nothing and answers no action.
MenuScreens built_in_screens() {
    MenuScreens screens;
    const auto set = [&screens](Screen screen, ScreenFunction draw) {
        screens.screens[screen_index(screen)] = std::move(draw);
    };
    set(Screen::PlayerSelect, player_select_screen);
    set(Screen::TutorialPrompt, tutorial_prompt_screen);
    set(Screen::Tutorial, tutorial_screen);
    set(Screen::MainMenu, main_menu_screen);
    set(Screen::Garage, garage_screen);
    set(Screen::CustomGame, custom_game_screen);
    set(Screen::Solo, solo_screen);
    set(Screen::HighScores, high_scores_screen);
    set(Screen::Loading, loading_screen);
    set(Screen::Settings, settings_screen);
    set(Screen::Help, help_screen);
    set(Screen::Credits, credits_screen);
    set(Screen::Pause, pause_screen);
    set(Screen::Results, results_screen);
    set(Screen::VoteMap, vote_map_screen);
    set(Screen::Online, online_screen);
    screens.new_player_dialog = new_player_dialog;
    screens.delete_player_dialog = delete_player_dialog;
    // password_dialog takes no host, so the lambda drops that argument to fit ScreenFunction.
    screens.password_dialog = [](MenuCanvas& canvas, MenuState& state, MenuHost&) {
        return password_dialog(canvas, state);
    };
    screens.master_servers_dialog = master_servers_dialog;
    return screens;
}

// Both hooks capture the layer by reference, so it must outlive them. The panel and the overlay
// are painted alike, each call with its own painter over the list it is given.
MenuFrameHooks gui_layer_hooks(render::GuiLayer& layer) {
    MenuFrameHooks hooks;
    hooks.paint = [&layer](MenuLayer, ImDrawList* list, const std::function<void(Painter&)>& draw) {
        ToolkitPainter painter(layer, list);
        draw(painter);
    };
    // Setting this hook is what makes run_menu_frame leave the toolkit's frame start to the layer.
    hooks.start_frame = [&layer] { render::new_gui_frame(layer); };
    return hooks;
}

std::optional<MenuAction> show_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host,
                                      Screen screen, const MenuScreens& screens) {
    if ((screen == Screen::TutorialPrompt || screen == Screen::Tutorial) &&
        !host.tutorial_available()) {
        // Nothing is drawn in this frame; the main menu follows in the next one.
        reset_screen_stack(state, Screen::MainMenu);
        return std::nullopt;
    }
    // This check must come before the table is indexed, since it keeps an out-of-range value from
    // reading past the end.
    if (screen == Screen::QuitConfirm || screen_index(screen) >= kScreenCount) {
        return std::nullopt;
    }
    const ScreenFunction& draw = screens.screens[screen_index(screen)];
    return draw ? draw(canvas, state, host) : std::nullopt;
}

bool run_menu_frame(MenuUi& ui, const MenuInput& input, const MenuWindow& window,
                    const MenuFrameHooks& hooks, const std::function<void()>& body) {
    // Fonts must be in place before a frame starts. The first call therefore installs them, asks
    // for an immediate repaint and answers false; neither the input nor body is used in that call.
    if (!render::theme_installed(ui.context())) {
        render::install_fonts(ui.context());
        ui.request_repaint(0.0);
        return false;
    }
    const float ppp = window.ppp;
    // Physical pixels become points: 1920 x 1080 at a ppp of 1.5 gives 1280 x 720. The ppp must
    // not be zero.
    const float width = static_cast<float>(window.size.width) / ppp;
    const float height = static_cast<float>(window.size.height) / ppp;
    // Exactly one side starts the toolkit frame: begin_frame when there is no hook, otherwise the
    // hook, which has to run right after it and before body.
    ui.begin_frame(input, width, height, ppp, !hooks.start_frame);
    if (hooks.start_frame) {
        hooks.start_frame();
    }
    body();
    ui.end_frame();
    return true;
}

std::optional<MenuAction> menu_frame(MenuState& state, MenuUi& ui, MenuHost& host,
                                     const MenuInput& input, const MenuWindow& window,
                                     const MenuFrameHooks& hooks, const MenuScreens& screens) {
    std::optional<MenuAction> r;
    if (!run_menu_frame(ui, input, window, hooks, [&] {
            Frame frame{state, ui, host, hooks, screens};
            r = frame.run();
        })) {
        // Hover and queued sounds are left untouched here, so they carry over to the next frame
        // that runs.
        return std::nullopt;
    }

    // A widget sounds as the pointer enters it, ahead of the presses of the
    // same frame; leaving it and coming back sounds again.
    const std::uint64_t hovered = std::exchange(state.hover_id, 0);
    if (hovered != 0 && hovered != state.last_hover_id) {
        state.sound_queue.insert(state.sound_queue.begin(),
                                 static_cast<std::uint8_t>(UiSound::AudioButtonOver));
    }
    // Stored even when it is 0. After a frame without hover, the ids 7, 7, 0, 7 sound in the first
    // and the fourth frame.
    state.last_hover_id = hovered;
    // The queue is emptied before playing, so each code is played once and a sound queued
    // meanwhile does not disturb the loop.
    for (const std::uint8_t code : std::exchange(state.sound_queue, {})) {
        host.play_ui_sound(static_cast<UiSound>(code));
    }
    return r;
}

}  // namespace kr::menu
