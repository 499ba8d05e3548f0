#pragma once

// The settings store as the settings code trusts it, whatever filled it:
// keys unique under ASCII case folding, keys and texts valid UTF-8.

#include <cstddef>
#include <variant>

#include "fuzz_require.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/vars.h"

namespace kr::fuzz {

inline void require_trusted_store(const shell::Vars& vars) {
    for (std::size_t i = 0; i < vars.entries.size(); ++i) {
        const shell::SettingEntry& e = vars.entries[i];
        require(!e.key.empty());
        require(is_valid_utf8(e.key));
        if (const auto* text = std::get_if<shell::SettingValue::Text>(&e.value.v)) {
            require(is_valid_utf8(text->value));
        }
        for (std::size_t j = 0; j < i; ++j) {
            require(!equals_ignore_ascii_case(vars.entries[j].key, e.key));
        }
    }
}

}  // namespace kr::fuzz
