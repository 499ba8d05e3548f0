#include "menu/screens/form_controls.h"

namespace kr::menu {

bool entry_field(MenuCanvas&, std::string_view, const Rect&, std::string_view, std::string_view,
                 bool, bool) {
    return false;
}

void apply_typed_text(MenuCanvas&, std::string&, std::size_t, TypedKeys&) {}

int value_stepper(MenuCanvas&, std::string_view, const Rect&, std::string_view) {
    return 0;
}

Response stepper_arrow(MenuCanvas&, std::string_view, std::uint32_t, const Rect&, bool) {
    return {};
}

void check_box(MenuCanvas&, const Rect&, bool, bool) {}

void on_off_toggle(MenuCanvas&, std::string_view, const Rect&, bool&) {}

bool tick_row(MenuCanvas&, std::string_view, const Rect&, std::string_view, bool&, bool) {
    return false;
}

Response interact_indexed(MenuCanvas&, const Rect&, std::string_view, std::uint64_t, std::uint64_t,
                          bool) {
    return {};
}

}  // namespace kr::menu
