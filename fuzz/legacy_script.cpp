// Arbitrary bytes as one of the earlier game's saved-variable scripts, decoded
// the way the import decodes them, and as a variable name on its own. Nothing
// may crash, and the store that comes out must be one the settings code can
// trust: keys unique under ASCII case folding, keys and texts valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/legacy.h"
#include "shell/vars.h"
#include "vars_checks.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = kr::assets::latin1_to_string(bytes);
    check(kr::is_valid_utf8(text));

    const kr::shell::Vars vars = kr::shell::parse_legacy_script_vars(text);
    kr::fuzz::require_trusted_store(vars);

    // Lines are trimmed before anything else is looked at, so the same script
    // saved with CR LF line ends must read the same.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    check(kr::shell::parse_legacy_script_vars(crlf) == vars);

    // A name maps to a key without crashing; a name that is valid text gives
    // a key that is valid text.
    const auto key = kr::shell::map_legacy_key(bytes);
    if (key) {
        check(!key->empty());
        if (kr::is_valid_utf8(bytes)) {
            check(kr::is_valid_utf8(*key));
        }
    }
    return 0;
}
