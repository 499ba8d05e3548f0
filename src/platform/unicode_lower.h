#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr::platform {

// Full Unicode lower-casing, the same on every machine whatever its locale:
// the root locale's mapping, so "É" matches "é" and "İ" becomes "i̇". One
// mapping serves the asset lookup's case-blind names and the menu's
// case-blind sorting, so both agree on what "the same letters" means.
//
// The mapping is UnicodeData.txt's simple one, SpecialCasing.txt's mappings
// that hold in every language, and its one context rule outside a language:
// a capital sigma at the end of a word becomes the final sigma "ς".
class UnicodeLower {
public:
    // The lower-cased text; bytes that are not UTF-8 are kept as they are.
    // Always a value: the tables are built in, so nothing can fail to open.
    std::optional<std::string> operator()(std::string_view text) const;
    // The lower-cased text, or the text itself when it cannot be mapped:
    // a sort key that never fails.
    std::string or_same(std::string_view text) const;
};

}  // namespace kr::platform
