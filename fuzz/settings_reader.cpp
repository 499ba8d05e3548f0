// Any bytes through the settings.ron reader. What reads must write back to a
// text that reads as the same record, and the record must go through the
// store and back keeping every key and every value's canonical text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/settings_convert.h"
#include "shell/settings_record.h"
#include "shell/vars.h"

namespace {

using namespace kr::shell;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "settings_reader: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Floats by their bits: a NaN read back is still the NaN that was written.
bool same_bits(float a, float b) {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

template <typename T>
bool same_value(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    if constexpr (std::is_same_v<T, float>) {
        return same_bits(*a, *b);
    } else {
        return *a == *b;
    }
}

// Fields of two records of one type, paired by their place in the list.
template <typename Section>
bool same_section(const Section& a, const Section& b) {
    bool same = true;
    std::size_t i = 0;
    for_each_field(a, [&](std::string_view, const auto& fa) {
        std::size_t j = 0;
        for_each_field(b, [&](std::string_view, const auto& fb) {
            if constexpr (std::is_same_v<decltype(fa), decltype(fb)>) {
                if (i == j && !same_value(fa, fb)) {
                    same = false;
                }
            }
            ++j;
        });
        ++i;
    });
    return same;
}

bool same_pref(const PrefValue& a, const PrefValue& b) {
    const auto* fa = std::get_if<PrefValue::Float>(&a.v);
    const auto* fb = std::get_if<PrefValue::Float>(&b.v);
    if (fa != nullptr && fb != nullptr) {
        return same_bits(fa->value, fb->value);
    }
    return a == b;
}

bool same_settings(const Settings& a, const Settings& b) {
    bool same = true;
    for_each_section(a, [&](std::string_view name, const auto& sa) {
        for_each_section(b, [&](std::string_view other, const auto& sb) {
            if constexpr (std::is_same_v<decltype(sa), decltype(sb)>) {
                if (name == other && !same_section(sa, sb)) {
                    same = false;
                }
            }
        });
    });
    if (!same || a.bots != b.bots || a.other.size() != b.other.size()) {
        return false;
    }
    auto it = b.other.begin();
    for (const auto& [key, value] : a.other) {
        if (key != it->first || !same_pref(value, it->second)) {
            return false;
        }
        ++it;
    }
    return true;
}

// Every entry of `before` is in `after` under a key equal with ASCII letters
// folded, with the same canonical text, and nothing else is.
void check_store_round_trip(const Vars& before, const Vars& after) {
    if (before.entries.size() != after.entries.size()) {
        fail("the store lost or gained entries",
             std::to_string(before.entries.size()) + " -> " + std::to_string(after.entries.size()));
    }
    for (const SettingEntry& e : before.entries) {
        const SettingValue* v = find_setting_value(after, e.key);
        if (v == nullptr) {
            fail("a key did not come back", e.key);
        }
        if (setting_value_to_string(*v) != setting_value_to_string(e.value)) {
            fail("a value's text changed", e.key + ": " + setting_value_to_string(e.value) +
                                               " -> " + setting_value_to_string(*v));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto settings = load_settings_file(text);
    if (!settings.ok()) {
        return 0;
    }
    const Vars vars = settings_to_vars(*settings);
    const Settings tree = vars_to_settings_tree(vars);
    // Bytes that are not UTF-8 are replaced by the writer, so only UTF-8
    // input has to come back exactly.
    if (!kr::is_valid_utf8(text)) {
        return 0;
    }
    const std::string written = save_settings_text(*settings);
    auto back = load_settings_file(written);
    if (!back.ok()) {
        fail("the written text does not read", back.error() + "\n" + written);
    }
    if (!same_settings(*settings, *back)) {
        fail("the written text reads as another record", written);
    }
    if (save_settings_text(*back) != written) {
        fail("writing the same record twice differs", written);
    }
    const std::string saved = save_settings_text(tree);
    auto reread = load_settings_file(saved);
    if (!reread.ok()) {
        fail("the store's record does not read", reread.error() + "\n" + saved);
    }
    check_store_round_trip(vars, settings_to_vars(*reread));
    return 0;
}
