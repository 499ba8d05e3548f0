#include "shell/legacy_prefs.h"

#include <algorithm>
#include <variant>

#include "game/fmt.h"
#include "shell/legacy.h"

namespace kr::shell {

namespace {

constexpr std::string_view kLinkSensitivityKey = "input.link_mouse_sensitivity";
constexpr std::string_view kSensitivityKey = "input.mouse_sensitivity";

// A number as the stored form gives it: a text read leniently.
double number_of(const SettingValue& value) {
    return std::visit(
        [](const auto& form) -> double {
            using Form = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<Form, TextForm>) {
                return game::parse_number_lenient(form.value);
            } else {
                return static_cast<double>(form.value);
            }
        },
        value.v);
}

}  // namespace

Vars import_legacy_prefs(std::string_view client_text, std::string_view server_text) {
    Vars prefs = parse_legacy_script_vars(client_text);
    merge_settings(prefs, parse_legacy_script_vars(server_text));
    const SettingValue* link = find_setting_value(prefs, kLinkSensitivityKey);
    if (link != nullptr && !has_setting(prefs, kSensitivityKey)) {
        // The earlier game scaled the linked slider onto the upper three
        // quarters of the range.
        const double linked = std::clamp(number_of(*link), 0.0, 1.0);
        const float sensitivity = static_cast<float>(0.25 + 0.75 * linked);
        store_setting(prefs, kSensitivityKey, TextForm{game::format_f32(sensitivity)});
    }
    return prefs;
}

}  // namespace kr::shell
