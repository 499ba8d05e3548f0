#include "menu/screens/options_sound.h"

namespace kr::menu {

void sound_tab(MenuCanvas&, const Rect&, OptionsRecord&) {}

void controls_tab(MenuCanvas&, const Rect&, OptionsRecord&, const std::vector<BindingRow>&) {}

}  // namespace kr::menu
