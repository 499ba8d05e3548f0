#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr::platform {

// Full Unicode lower-casing, the same on every machine whatever its locale:
// the root locale's mapping, so "É" matches "é" and "İ" becomes "i̇". One
// mapping serves the asset lookup's case-blind names and the menu's
// case-blind sorting, so both agree on what "the same letters" means.
class UnicodeLower {
public:
    UnicodeLower();
    ~UnicodeLower();
    UnicodeLower(const UnicodeLower&) = delete;
    UnicodeLower& operator=(const UnicodeLower&) = delete;

    // None when the case map could not be opened or refused the text.
    std::optional<std::string> operator()(std::string_view text) const;
    // The lower-cased text, or the text itself when it cannot be mapped:
    // a sort key that never fails.
    std::string or_same(std::string_view text) const;

private:
    void* map_ = nullptr;
};

}  // namespace kr::platform
