/*
 * Sorts the engine's UI image keys and builds the set of menus a session starts with. Two keys are
 * told apart by variant index first; only keys of the same variant reach the payload comparison,
 * which depends on that order.
 */
#include "engine/menu/menu_states.h"

#include <type_traits>
#include <variant>

namespace kr::engine {

namespace {

// The payload of a key as something ordered; keys without one compare equal.
int payload_order(const menu::UiImageKey& a, const menu::UiImageKey& b) {
    return std::visit(
        [&](const auto& left) -> int {
            using Key = std::decay_t<decltype(left)>;
            // std::get throws when b holds another alternative than a, so the indices must be
            // compared before this is called.
            const Key& right = std::get<Key>(b);
            if constexpr (std::is_same_v<Key, menu::image_key::Mission>) {
                return left.id.compare(right.id);
            } else if constexpr (std::is_same_v<Key, menu::image_key::Slide>) {
                return left.n < right.n ? -1 : (right.n < left.n ? 1 : 0);
            } else if constexpr (std::is_same_v<Key, menu::image_key::TallyIcon>) {
                // The subtraction is done on ints, so kinds 1 and 3 give -2, which the caller
                // reads as less.
                return static_cast<int>(left.kind) - static_cast<int>(right.kind);
            } else {
                return 0;
            }
        },
        a);
}

}  // namespace

bool UiImageKeyLess::operator()(const menu::UiImageKey& a, const menu::UiImageKey& b) const {
    if (a.index() != b.index()) {
        return a.index() < b.index();
    }
    return payload_order(a, b) < 0;
}

MenuStates create_menu_states(float saved_round_length) {
    MenuStates states;
    states.shell = menu::new_menu_state(menu::Screen::PlayerSelect);
    states.in_game = menu::new_menu_state(menu::Screen::Pause);
    states.results = menu::new_menu_state(menu::Screen::Results);
    states.saved_round_length = saved_round_length;
    return states;
}

}  // namespace kr::engine
