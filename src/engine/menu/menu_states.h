#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "menu/menu_action.h"
#include "menu/menu_host.h"
#include "menu/menu_state.h"
#include "menu/painter.h"

// What the engine keeps of the menu between frames: the three menus and the
// overlay, the mode the menu runs in, the flags of the earlier game's GUI
// flow, and the cache behind the engine's short-lived menu host.
namespace kr::engine {

// The garage preview the menu asked for last, waiting for the preview
// renderer.
struct PreviewRequest {
    // The tank's shape file and its brain-jar shape, under the asset folder.
    std::filesystem::path shape_path;
    std::filesystem::path jar_path;
    // 0..3.
    std::uint32_t index = 0;
    // Pixels; the renderer clamps each side to 16..2048.
    menu::PixelSize size;
    bool operator==(const PreviewRequest&) const = default;
};

// Orders UI image keys by variant, then by payload (texts byte by byte).
struct UiImageKeyLess {
    bool operator()(const menu::UiImageKey& a, const menu::UiImageKey& b) const;
};

// A null handle records a picture that could not be loaded, so that it is
// looked for only once.
using UiImageMap = std::map<menu::UiImageKey, menu::TextureHandle, UiImageKeyLess>;

// What outlives the menu host object of one frame. The preview slots, the
// images, the credits and the tutorial flag are never cleared while the
// program runs.
struct MenuHostCache {
    // The tank index and texture of the last garage preview made; written
    // by the preview renderer.
    std::uint32_t preview_index = 0;
    menu::TextureHandle preview_texture;
    // At most one: a newer request replaces one not yet taken.
    std::optional<PreviewRequest> preview_request;
    // 1 while the earlier game's end-of-game screen is shown, and the engine
    // clock in milliseconds when it appeared.
    std::uint32_t results_up = 0;
    std::uint32_t results_time = 0;
    UiImageMap images;
    // Filled once.
    std::optional<std::string> credits;
    bool profiles_changed = false;
    // Filled once.
    std::optional<bool> tutorial_available;
};

struct MenuStates {
    menu::MenuState shell;
    menu::MenuState in_game;
    menu::MenuState results;
    // A pause or map-vote menu opened over a running game.
    std::optional<menu::MenuState> overlay;
    MenuHostCache host_cache;
    // Seconds: the round length the gameplay server state held when the
    // menu states were made.
    float saved_round_length = 0.0f;
    menu::MenuMode mode = menu::MenuMode::Shell;
    bool solo_game_over_pending = false;
    bool new_player_prompt_opened = false;
    // The earlier game's GUI seen last, 255 for none.
    std::uint8_t last_gui = 255;
};

namespace menu_states_detail {

// The payload of a key as something ordered; keys without one compare equal.
inline int payload_order(const menu::UiImageKey& a, const menu::UiImageKey& b) {
    return std::visit(
        [&](const auto& left) -> int {
            using Key = std::decay_t<decltype(left)>;
            const Key& right = std::get<Key>(b);
            if constexpr (std::is_same_v<Key, menu::image_key::Mission>) {
                return left.id.compare(right.id);
            } else if constexpr (std::is_same_v<Key, menu::image_key::Slide>) {
                return left.n < right.n ? -1 : (right.n < left.n ? 1 : 0);
            } else if constexpr (std::is_same_v<Key, menu::image_key::TallyIcon>) {
                return static_cast<int>(left.kind) - static_cast<int>(right.kind);
            } else {
                return 0;
            }
        },
        a);
}

}  // namespace menu_states_detail

inline bool UiImageKeyLess::operator()(const menu::UiImageKey& a, const menu::UiImageKey& b) const {
    if (a.index() != b.index()) {
        return a.index() < b.index();
    }
    return menu_states_detail::payload_order(a, b) < 0;
}

// The menus as the boot leaves them: the shell at PlayerSelect, the game's
// at Pause, the results at Results, no overlay, an empty cache.
inline MenuStates create_menu_states(float saved_round_length) {
    MenuStates states;
    states.shell = menu::new_menu_state(menu::Screen::PlayerSelect);
    states.in_game = menu::new_menu_state(menu::Screen::Pause);
    states.results = menu::new_menu_state(menu::Screen::Results);
    states.saved_round_length = saved_round_length;
    return states;
}

// The host's menu part: the menus' states once built and the random mission
// pick's state.
struct MenuPart {
    // Built once the boot script has succeeded; until then the window draws
    // no menu.
    std::optional<MenuStates> states;
    std::uint32_t random_pick_state = 1;
};

}  // namespace kr::engine
