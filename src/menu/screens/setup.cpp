/*
 * Runs one frame of the setup: it picks a page from the record, reads that page's keys, draws it
 * and returns at most one action. The record's optionals choose the page, so the import side
 * changes pages by setting or clearing them. Keys are read before drawing, so an edited path shows
 * in the same frame. Only the path, its messages, the scroll offset and the widgets' bookkeeping
 * change here; actions are handed to the caller.
 */
#include "menu/screens/setup.h"

#include "menu/lists.h"
#include "menu/logo.h"
#include "menu/panels.h"
#include "menu/screens/modal_layer.h"

namespace kr::menu {

namespace {

constexpr float kHeaderBottom = 108.0f;
constexpr float kButtonMargin = 40.0f;
constexpr float kButtonWidth = 220.0f;
constexpr float kButtonsTop = 76.0f;
constexpr float kButtonsBottom = 22.0f;

// The report list's scroll keys: a row, and a page of ten rows.
constexpr float kRowStep = 28.0f;
constexpr float kPageStep = 280.0f;

enum class Page : std::uint8_t { Locate, Progress, Report };

// Progress comes first: a report still set while progress is set stays hidden until progress is
// cleared.
Page page_of(const ImportUiState& state) {
    if (state.progress) {
        return Page::Progress;
    }
    return state.report ? Page::Report : Page::Locate;
}

// What the page's keys ask for, before the page is drawn.
std::optional<SetupAction> page_keys(ImportUiState& state, MenuUi& ui, Page page) {
    switch (page) {
        case Page::Locate: {
            std::optional<SetupAction> typed;
            // While the folder picker is open, typed and pasted text is ignored and Enter imports
            // nothing; Escape below still works.
            if (!state.choosing_folder) {
                bool changed = false;
                apply_typed_path(ui, state.path, changed, typed);
                // A message about the path as it was no longer applies.
                if (changed) {
                    state.error.reset();
                    state.note.reset();
                }
            }
            // An Enter earlier in the same frame has already filled `typed`, so Escape does not
            // replace it. On a first start there is no page to go back to, and Escape does
            // nothing.
            if (!typed && state.reimport && ui.key_pressed(MenuKey::Escape)) {
                typed = setup_action::Back{};
            }
            return typed;
        }
        case Page::Progress:
            // Once cancelling has begun, Escape sends no second Cancel.
            if (!state.cancelling && ui.key_pressed(MenuKey::Escape)) {
                return setup_action::Cancel{};
            }
            return std::nullopt;
        case Page::Report: {
            float scroll = 0.0f;
            bool scrolled = false;
            // The steps add up within a frame: ArrowDown with PageDown gives 28 + 280 = 308, moved
            // in one call.
            const auto step = [&](MenuKey key, float delta) {
                if (ui.key_pressed(key)) {
                    scroll += delta;
                    scrolled = true;
                }
            };
            step(MenuKey::ArrowDown, kRowStep);
            step(MenuKey::ArrowUp, -kRowStep);
            step(MenuKey::PageDown, kPageStep);
            step(MenuKey::PageUp, -kPageStep);
            if (scrolled) {
                // The list is not drawn yet, so its offset is reached by its id; the key must be
                // the one the report page gives its list.
                add_scroll_offset(ui, scroll_area_id(kReportListKey), scroll);
            }
            if (ui.key_pressed(MenuKey::Enter) || ui.key_pressed(MenuKey::Escape)) {
                return setup_action::Continue{};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

bool setup_takes_text(const ImportUiState& state) {
    return page_of(state) == Page::Locate && !state.choosing_folder;
}

namespace {

// `page` must come from page_of on this same state: progress and report are dereferenced here
// without a test.
std::optional<SetupAction> show_page(const ImportUiState& state, MenuCanvas& canvas, Page page) {
    switch (page) {
        case Page::Locate:
            return locate_page(
                canvas,
                state.reimport ? "Game data: import again" : "First start: game data needed",
                state.reimport, state.path, state.error, state.note, state.folder_dialog_available,
                state.choosing_folder, state.data_location);
        case Page::Progress: {
            const ImportProgressView& p = *state.progress;
            return progress_page(canvas, state.path, state.note, state.cancelling, p.stage, p.done,
                                 p.total, p.current_file);
        }
        case Page::Report: {
            const ImportReportView& r = *state.report;
            return report_page(canvas, r.succeeded, r.summary, r.lines, r.log_path);
        }
    }
    return std::nullopt;
}

}  // namespace

ImportUiState new_import_ui_state(bool reimport) {
    ImportUiState state;
    state.menu = new_menu_state(Screen::PlayerSelect);
    state.reimport = reimport;
    return state;
}

void setup_backdrop(MenuCanvas& canvas, std::string_view banner) {
    const Rect& screen = canvas.screen;
    steel_texture_panel(canvas, screen);
    steel_vignette(canvas, screen);
    // The strip spans the whole window in width, but its lower edge follows the canvas, 108 below
    // the canvas's top.
    steel_backdrop(canvas, {screen.x0, screen.y0, screen.x1, canvas.canvas.y0 + kHeaderBottom});
    header_banner(canvas, banner, std::nullopt);
}

// A button 220 wide and 54 high: for a canvas ending at x 1280 and y 720 it runs from 1020 to 1240
// and from 644 to 698.
Rect setup_right_button(const Rect& canvas) {
    return {canvas.x1 - kButtonMargin - kButtonWidth, canvas.y1 - kButtonsTop,
            canvas.x1 - kButtonMargin, canvas.y1 - kButtonsBottom};
}

std::optional<SetupAction> setup_ui(ImportUiState& state, MenuUi& ui, const MenuInput& input,
                                    const MenuWindow& window, const MenuFrameHooks& hooks) {
    std::optional<SetupAction> action;
    run_menu_frame(ui, input, window, hooks, [&] {
        // Chosen once per frame, so that the keys and the drawing act on the same page.
        const Page page = page_of(state);
        const std::optional<SetupAction> keyed = page_keys(state, ui, page);
        std::optional<SetupAction> clicked;
        modal_layer(ui, hooks, state.menu, MenuLayer::Panel, false,
                    [&](MenuCanvas& canvas) { clicked = show_page(state, canvas, page); });
        // A button clicked in the frame wins over a key.
        action = clicked ? clicked : keyed;
        if (page == Page::Progress) {
            // The progress moves without input.
            ui.request_repaint(0.0);
        }
    });
    // The setup plays no sounds.
    state.menu.sound_queue.clear();
    return action;
}

}  // namespace kr::menu
