/*
 * Merges both scripts into one store before deriving a missing mouse sensitivity, so a link value
 * from either script can feed the derivation and an explicit sensitivity in either prevents it.
 */
#include "shell/legacy_prefs.h"

#include <algorithm>
#include <variant>

#include "platform/decimal_text.h"
#include "shell/legacy.h"

namespace kr::shell {

namespace {

constexpr std::string_view kLinkSensitivityKey = "input.link_mouse_sensitivity";
constexpr std::string_view kSensitivityKey = "input.mouse_sensitivity";

}  // namespace

Vars import_legacy_prefs(std::string_view client_text, std::string_view server_text) {
    Vars prefs = parse_legacy_script_vars(client_text);
    merge_settings(prefs, parse_legacy_script_vars(server_text));
    const std::optional<double> link = find_setting_number(prefs, kLinkSensitivityKey);
    if (link && !has_setting(prefs, kSensitivityKey)) {
        // The earlier game scaled the linked slider onto the upper three
        // quarters of the range.
        const double linked = std::clamp(*link, 0.0, 1.0);
        // A link value of 0 gives 0.25, 0.5 gives 0.625, and 1 or more gives 1.
        const float sensitivity = static_cast<float>(0.25 + 0.75 * linked);
        store_setting(prefs, kSensitivityKey, TextForm{platform::format_f32(sensitivity)});
    }
    return prefs;
}

}  // namespace kr::shell
