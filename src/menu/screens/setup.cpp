#include "menu/screens/setup.h"

namespace kr::menu {

ImportUiState new_import_ui_state(bool reimport) {
    ImportUiState state;
    state.menu = new_menu_state(Screen::PlayerSelect);
    state.reimport = reimport;
    return state;
}

std::optional<SetupAction> setup_ui(ImportUiState&, MenuUi&, const MenuInput&, const MenuWindow&,
                                    const MenuFrameHooks&) {
    return std::nullopt;
}

float default_folder_rows(MenuCanvas&, const Rect&, float y, float) {
    return y;
}

}  // namespace kr::menu
