/*
 * Wraps a page in one of the two menu windows: it opens the window, lets the paint hook supply a
 * painter, runs the page on a fresh canvas and carries the results back to the state.
 */
#include "menu/screens/modal_layer.h"

namespace kr::menu {

namespace {

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;

}  // namespace

Rect centred_canvas(const Rect& screen) {
    return centred_in(screen, kCanvasWidth, kCanvasHeight);
}

void modal_layer(MenuUi& ui, const MenuFrameHooks& hooks, MenuState& state, MenuLayer layer,
                 bool covered, const std::function<void(MenuCanvas&)>& page) {
    const Rect screen = ui.screen();
    ImDrawList* list = layer == MenuLayer::Panel ? ui.begin_panel() : ui.begin_overlay();
    // The lambda holds its locals by reference and belongs to the window open now, so the hook has
    // to run it before returning.
    hooks.paint(layer, list, [&](Painter& painter) {
        MenuCanvas canvas{{}, painter, ui, centred_canvas(screen), screen, 0, covered};
        page(canvas);
        // A later window's hover wins over an earlier one's.
        state.sound_queue.insert(state.sound_queue.end(), canvas.sounds.begin(),
                                 canvas.sounds.end());
        if (canvas.hovered != 0) {
            state.hover_id = canvas.hovered;
        }
    });
    if (layer == MenuLayer::Panel) {
        ui.end_panel();
    } else {
        ui.end_overlay();
    }
}

}  // namespace kr::menu
