/*
 * Flattens a Settings record into the key/value store and rebuilds a record from a store. Both
 * directions build section keys with section_key and bot keys with bot_slot_keys, so a field
 * leaves and returns under the same key. On the way back the typed fields are taken out of a
 * working copy first, then the bot slots, and what is left over becomes `other`; that order is
 * what keeps a key from landing in two places. Each parse step for numbers, flags and resolutions
 * must mirror the rendering in to_setting_value, or a saved value would stop returning to its
 * field.
 */
#include "shell/settings_convert.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "assets/field_list.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"
#include "shell/setting_text.h"

namespace kr::shell {

namespace {

// One rendering serves both directions: {1920, 1080, 32} gives "1920 1080 32", and
// parse_resolution_setting compares the stored text against it.
std::string resolution_text(const Resolution& r) {
    return std::to_string(r.width) + " " + std::to_string(r.height) + " " +
           std::to_string(r.bits_per_pixel);
}

// The field's type alone picks the store form. The final branch gets the 8-bit, 16-bit and signed
// 32-bit integers, whose whole ranges fit an Int; the unsigned 32-bit case needs its own branch
// above.
template <typename T>
SettingValue to_setting_value(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return SettingValue::Text{value};
    } else if constexpr (std::is_same_v<T, bool>) {
        return SettingValue::Int{value ? 1 : 0};
    } else if constexpr (std::is_same_v<T, float>) {
        return SettingValue::Float{value};
    } else if constexpr (std::is_same_v<T, Resolution>) {
        return SettingValue::Text{resolution_text(value)};
    } else if constexpr (std::is_same_v<T, TextList>) {
        return SettingValue::Text{join_tab_list(value)};
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        // A 32-bit signed entry cannot hold the upper half of the range; the
        // decimal text keeps the value, and its canonical text still takes
        // the field back on the next save.
        if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            // 2147483647 still goes out as an Int; 2147483648 is the first value to become a Text.
            return SettingValue::Text{std::to_string(value)};
        }
        return SettingValue::Int{static_cast<std::int32_t>(value)};
    } else {
        static_assert(std::is_integral_v<T>);
        return SettingValue::Int{static_cast<std::int32_t>(value)};
    }
}

// --- Parse steps of the take rules. Each gets the canonical text of the
// stored value and accepts it only when the field's own rendering gives the
// same bytes back, so "060", "+5" and " 1" stay as the user wrote them.

std::optional<bool> parse_bool_setting(const std::string& text) {
    // Words such as "true" and other numbers such as "2" are refused, so they stay under their key
    // and end up in `other`.
    if (text == "0" || text == "1") {
        return text == "1";
    }
    return std::nullopt;
}

// Reads the number, checks it against the range of T, then renders it again and compares. For an
// 8-bit field "255" is taken, "256" fails the range check, and "060" reads as 60 but fails the
// comparison with "60".
template <typename T>
std::optional<T> parse_integer_setting(const std::string& text) {
    std::string_view digits = ron::trim_white_space(text);
    std::optional<T> value;
    if constexpr (std::is_signed_v<T>) {
        // The minus sign is cut off here because parse_unsigned_number_text accepts digits with an
        // optional "+" only.
        const bool negative = digits.starts_with('-');
        if (negative) {
            digits.remove_prefix(1);
            // parse_unsigned_number_text would take "-+5" for -5.
            if (digits.starts_with('+')) {
                return std::nullopt;
            }
        }
        const auto magnitude = parse_unsigned_number_text(digits);
        if (!magnitude) {
            return std::nullopt;
        }
        // 64 bits are needed to hold either sign: the magnitude of -2147483648 does not fit a
        // signed 32-bit integer, and 4294967295 must reach the range check without wrapping to -1.
        const auto wide = negative ? -static_cast<std::int64_t>(*magnitude)
                                   : static_cast<std::int64_t>(*magnitude);
        if (wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max()) {
            return std::nullopt;
        }
        value = static_cast<T>(wide);
    } else {
        const auto n = parse_unsigned_number_text(digits);
        if (!n || *n > std::numeric_limits<T>::max()) {
            return std::nullopt;
        }
        value = static_cast<T>(*n);
    }
    // Also refuses "-0", which reads as 0 and renders as "0".
    if (std::to_string(*value) != text) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint8_t> parse_u8_setting(const std::string& text) {
    return parse_integer_setting<std::uint8_t>(text);
}
std::optional<std::uint16_t> parse_u16_setting(const std::string& text) {
    return parse_integer_setting<std::uint16_t>(text);
}
std::optional<std::uint32_t> parse_u32_setting(const std::string& text) {
    return parse_integer_setting<std::uint32_t>(text);
}
std::optional<std::int32_t> parse_i32_setting(const std::string& text) {
    return parse_integer_setting<std::int32_t>(text);
}

// parse_float_word decides whether the text is a number at all; the lenient parser then supplies
// the value. The comparison uses the digits of the float widened back to double, so a text that
// loses precision in 32 bits is not taken.
std::optional<float> parse_f32_setting(const std::string& text) {
    if (!assets::parse_float_word(ron::trim_white_space(text))) {
        return std::nullopt;
    }
    const auto value = static_cast<float>(platform::parse_number_lenient(text));
    if (platform::format_f64(static_cast<double>(value)) != text) {
        return std::nullopt;
    }
    return value;
}

// "800 600" fails on the count, and "1920 +1080 32" reads as three numbers but renders without the
// "+", so both stay in the store.
std::optional<Resolution> parse_resolution_setting(const std::string& text) {
    const auto numbers = parse_blank_separated_numbers(text);
    if (!numbers || numbers->size() != 3) {
        return std::nullopt;
    }
    const Resolution r{(*numbers)[0], (*numbers)[1], (*numbers)[2]};
    if (resolution_text(r) != text) {
        return std::nullopt;
    }
    return r;
}

// Text and list fields have no failing branch, so a key that is present for one of them is taken
// whatever form its value has. The other types can refuse, and then take_setting leaves the entry
// alone.
template <typename T>
std::optional<T> parse_setting(const SettingValue& value) {
    const std::string text = setting_value_to_string(value);
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else if constexpr (std::is_same_v<T, TextList>) {
        return split_tab_list(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return parse_bool_setting(text);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return parse_u8_setting(text);
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return parse_u16_setting(text);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return parse_u32_setting(text);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return parse_i32_setting(text);
    } else if constexpr (std::is_same_v<T, float>) {
        return parse_f32_setting(text);
    } else {
        static_assert(std::is_same_v<T, Resolution>);
        return parse_resolution_setting(text);
    }
}

// Fills the field from the working store and removes the key, exactly when
// the value converts.
template <typename T>
void take_setting(Vars& work, const std::string& key, std::optional<T>& field) {
    const SettingValue* value = find_setting_value(work, key);
    if (value == nullptr) {
        return;
    }
    // A refused value keeps its entry in `work`, from where it later moves to `other` under the
    // same key.
    if (auto parsed = parse_setting<T>(*value)) {
        field = std::move(*parsed);
        // The parsed copy is already in the field, so nothing reads `value` once its entry is
        // gone.
        remove_setting(work, key);
    }
}

// "video" and "max_fps" give "video.max_fps".
std::string section_key(std::string_view section, std::string_view field) {
    std::string key(section);
    key += '.';
    key += field;
    return key;
}

}  // namespace

Vars settings_to_vars(const Settings& settings) {
    Vars vars;
    for_each_section(settings, [&](std::string_view section, const auto& record) {
        for_each_field(record, [&](std::string_view field, const auto& slot) {
            if (slot) {
                store_setting(vars, section_key(section, field), to_setting_value(*slot));
            }
        });
    });
    // The index in `bots` is the slot number. A slot with no set field stores no key and so leaves
    // a gap: with slots 0 and 2 filled and 1 empty, converting back ends the list after slot 0.
    for (std::size_t n = 0; n < settings.bots.size(); ++n) {
        const auto keys = bot_slot_keys(static_cast<std::int32_t>(n));
        std::size_t i = 0;
        for_each_field(settings.bots[n], [&](std::string_view, const auto& slot) {
            if (slot) {
                store_setting(vars, keys[i], to_setting_value(*slot));
            }
            // Counted for unset fields too, so that tank, name and team stay paired with keys[0],
            // keys[1] and keys[2]. Reordering BotSlot's fields means reordering bot_slot_keys.
            ++i;
        });
    }
    for (const auto& [key, value] : settings.other) {
        // The explicit conversion carries form and payload across, as the two value types list
        // their forms in different orders.
        store_setting(vars, key, SettingValue(value));
    }
    return vars;
}

Settings vars_to_settings_tree(const Vars& vars) {
    Vars work = vars;
    Settings settings;
    for_each_section(settings, [&](std::string_view section, auto& record) {
        for_each_field(record, [&](std::string_view field, auto& slot) {
            take_setting(work, section_key(section, field), slot);
        });
    });
    // A slot with none of its keys ends the list: the slots after a gap
    // stay plain entries.
    for (std::int32_t n = 0;; ++n) {
        // The three fields of a slot are texts, which convert from any form, so a slot that passes
        // this test gets at least one field and loses its keys from `work`.
        const auto keys = bot_slot_keys(n);
        if (!has_setting(work, keys[0]) && !has_setting(work, keys[1]) &&
            !has_setting(work, keys[2])) {
            break;
        }
        BotSlot slot;
        std::size_t i = 0;
        for_each_field(slot, [&](std::string_view, auto& field) {
            take_setting(work, keys[i], field);
            ++i;
        });
        settings.bots.push_back(std::move(slot));
    }
    // Left here are keys no field claims, values their field refused, and bot keys behind a gap.
    for (const SettingEntry& entry : work.entries) {
        settings.other[entry.key] = PrefValue(entry.value);
    }
    return settings;
}

Settings vars_to_settings(const Vars& vars) {
    return vars_to_settings_tree(vars);
}

}  // namespace kr::shell
