/*
 * Runs one frame of the tabbed options screen, immediate-mode style: the same pass draws the
 * controls and handles their input. An OptionsRecord is moved out of the menu state, or loaded
 * from the host if there is none, then handed to the shown tab and stored back at the end. The Tab
 * key and the tab bar settle which tab is current before its contents are drawn. Edits reach the
 * host only through Apply, while Back leaves without handing them over.
 */
#include "menu/screens/options.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "menu/buttons.h"
#include "menu/panels.h"
#include "menu/screens/options_data.h"
#include "menu/screens/options_display.h"
#include "menu/screens/options_sound.h"

namespace kr::menu {
namespace {

// Offsets from the canvas's top-left corner.
constexpr Rect kPanel{40.0f, 168.0f, 1240.0f, 626.0f};
constexpr float kPanelInset = 16.0f;
constexpr Rect kBack{40.0f, 644.0f, 240.0f, 698.0f};
constexpr Rect kApply{1040.0f, 644.0f, 1240.0f, 698.0f};
constexpr float kButtonLabelSize = 26.0f;

const std::array<std::string, 6> kTabLabels{"Display",  "Graphics",  "Sound",
                                            "Controls", "Game data", "Mods"};

// Leaves the screen: back to what opened it, or to the main menu when the
// screen stands alone. Either way the working copy goes, so the next visit
// reads the options anew: a reset alone would keep the edits Back discards.
void leave(MenuState& state) {
    if (!pop_screen(state)) {
        reset_screen_stack(state, Screen::MainMenu);
        state.settings_edit.reset();
    }
}

}  // namespace

std::optional<MenuAction> settings_screen(MenuCanvas& canvas, MenuState& state, MenuHost& host) {
    // The working copy lives in the state between frames; this frame owns it.
    std::optional<OptionsRecord> taken = std::exchange(state.settings_edit, std::nullopt);
    // The host is read only when no copy is kept, so edits made in earlier frames aren't
    // overwritten by a fresh load.
    OptionsRecord options = taken ? std::move(*taken) : host.load_options();

    const std::vector<DisplayMode> choices =
        resolution_choices(host.display_modes(), host.desktop_resolution());
    const PixelSize desktop = host.desktop_resolution();
    const std::vector<BindingRow> bindings = host.bindable_actions();

    // Asked once and remembered in the state; later frames reuse the answer, and the dereference
    // below relies on it being set here.
    if (!state.mods_supported) {
        state.mods_supported = host.mods().has_value();
    }

    std::vector<SettingsTab> tabs{SettingsTab::Display, SettingsTab::Graphics, SettingsTab::Sound,
                                  SettingsTab::Controls, SettingsTab::GameData};
    if (*state.mods_supported) {
        tabs.push_back(SettingsTab::Mods);
    }
    // A current tab that isn't in the list counts as position 0, so the Tab key then goes to
    // Graphics.
    const auto found = std::find(tabs.begin(), tabs.end(), state.settings_tab);
    const std::size_t position =
        found == tabs.end() ? 0 : static_cast<std::size_t>(found - tabs.begin());
    // Under a dialog the keys belong to the dialog.
    if (!canvas.covered && canvas.ui.key_pressed(MenuKey::Tab)) {
        // Wraps round: with five tabs, position 4 gives 5 % 5 = 0, which is Display again.
        state.settings_tab = tabs[(position + 1) % tabs.size()];
    }

    const Point origin{canvas.canvas.x0, canvas.canvas.y0};
    const Rect panel = translate(kPanel, origin);
    const Rect content = chamfered_panel(canvas, panel, kPanelInset);

    std::vector<std::string> labels;
    labels.reserve(tabs.size());
    for (const SettingsTab tab : tabs) {
        // Labels are picked by the enumerator's value, so kTabLabels must keep the enum's order; a
        // click answers an index into `tabs` instead.
        labels.push_back(kTabLabels[static_cast<std::size_t>(tab)]);
    }
    if (const auto clicked = tab_bar(canvas, "stab", labels, position, {panel.x0, panel.y0})) {
        state.settings_tab = tabs[*clicked];
    }
    // Checked after both ways of switching, so the list is dropped in the very frame that leaves
    // Mods.
    if (state.settings_tab != SettingsTab::Mods) {
        state.mod_list.reset();
    }

    std::optional<MenuAction> result;
    switch (state.settings_tab) {
        case SettingsTab::Display:
            display_tab(canvas, content, options, choices, desktop);
            break;
        case SettingsTab::Graphics:
            graphics_tab(canvas, content, options);
            break;
        case SettingsTab::Sound:
            sound_tab(canvas, content, options);
            break;
        case SettingsTab::Controls:
            controls_tab(canvas, content, options, bindings);
            break;
        case SettingsTab::GameData:
            result = game_data_tab(canvas, content, host);
            break;
        case SettingsTab::Mods:
            result = mods_tab(canvas, content, state, host);
            break;
    }

    const bool back = menu_button(canvas, "back", translate(kBack, origin), "Back", ButtonFlags{},
                                  kButtonLabelSize)
                          .clicked;
    const bool apply = menu_button(canvas, "apply", translate(kApply, origin), "Apply",
                                   ButtonFlags{.primary = true}, kButtonLabelSize)
                           .clicked;

    // Has to precede the move below, which empties `options`.
    if (apply) {
        host.apply_options(options);
    }
    // Stored before leave(), which clears the copy; the other way round, discarded edits would
    // return on the next visit.
    state.settings_edit = std::move(options);
    if (apply || back) {
        leave(state);
    }
    return result;
}

}  // namespace kr::menu
