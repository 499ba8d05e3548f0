#include "engine/menu/menu_settings.h"

#include "gameplay/client_text.h"
#include "platform/decimal_text.h"
#include "shell/setting_keys.h"

namespace kr::engine::menu_settings {

bool is_blank(std::string_view text) {
    return gameplay::trim_blanks(text).empty();
}

std::string setting(const shell::Vars& vars, std::string_view key) {
    return shell::get_setting_string(vars, key);
}

// The integer a setting leads with: blanks, one optional sign, the digits.
std::int32_t lenient_int(const shell::Vars& vars, std::string_view key) {
    return platform::parse_i32_lenient(setting(vars, key));
}

// server.replace_bots: on when blank; otherwise its digits (the sign
// ignored) not 0.
bool replace_bots_setting(const shell::Vars& vars) {
    const std::string text = setting(vars, "server.replace_bots");
    if (is_blank(text)) {
        return true;
    }
    const std::int32_t value = platform::parse_i32_lenient(text);
    return value != 0;
}

}  // namespace kr::engine::menu_settings
