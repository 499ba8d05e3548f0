/*
 * Turns numbers and counters into script text, reads integers back, and cleans up names and chat
 * lines. The text helpers share one walk, for_each_char, which decodes UTF-8 and hands each
 * character's code point and bytes to a callback, so they work on whole characters and not on
 * bytes. The two brains functions read or change the player map passed in; nothing is kept here
 * between calls.
 */
#include "gameplay/script_text.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/panic.h"
#include "platform/utf8.h"

namespace kr::gameplay {

namespace {

// Calls `keep(cp, bytes)` for each character in order; a malformed run is
// one character of its own.
template <class F>
void for_each_char(std::string_view text, F&& visit) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded d = decode_utf8(text, pos);
        const std::size_t len = d.len;
        // A callback that returns false ends the walk early; take_chars relies on this to stop
        // after its last character.
        if (!visit(d.cp, text.substr(pos, len))) {
            return;
        }
        pos += len;
    }
}

}  // namespace

std::string format_script_number(double value) {
    if (!std::isfinite(value)) {
        return "0";
    }
    // The largest double has 309 digits before the point; with sign, point and three decimals that
    // is 314 characters, so 400 is enough.
    char buffer[400];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (end.ec != std::errc()) {
        platform::panic("format_script_number: conversion buffer too small");
    }
    std::string text(buffer, end.ptr);
    // Zeros go before the point: "2.500" becomes "2.5", and "100.000" becomes "100." and then
    // "100", since the point shields the whole part's zeros.
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
    }
    while (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    // A small negative such as -0.0001 is printed as "-0.000" and has shrunk to "-0" by now.
    if (text == "-0") {
        return "0";
    }
    return text;
}

std::int32_t parse_int_text(std::string_view text) {
    if (text.size() >= platform::kScriptLongText) {
        return 0;
    }
    std::size_t pos = 0;
    while (pos < text.size() && is_ascii_space(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic makes the wrap-around well defined, where a signed overflow would not
    // be: "4294967297" gives 1.
    std::uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

std::string strip_control_chars(std::string_view text) {
    return strip_control_chars_except(text, {});
}

std::string strip_control_chars_except(std::string_view text, std::string_view keep) {
    std::string out;
    for_each_char(text, [&](char32_t cp, std::string_view bytes) {
        const bool control = cp < 32 || (cp >= 127 && cp <= 159);
        if (!control || keep.find(bytes) != std::string_view::npos) {
            out.append(bytes);
        }
        return true;
    });
    return out;
}

std::string remove_chars(std::string_view text, std::string_view set) {
    // The set is split into characters first, so a multi-byte character is matched whole and never
    // by one of its bytes.
    std::vector<std::string_view> drop;
    for_each_char(set, [&](char32_t, std::string_view bytes) {
        drop.push_back(bytes);
        return true;
    });
    std::string out;
    for_each_char(text, [&](char32_t, std::string_view bytes) {
        bool listed = false;
        for (std::string_view d : drop) {
            listed = listed || d == bytes;
        }
        if (!listed) {
            out.append(bytes);
        }
        return true;
    });
    return out;
}

std::size_t count_chars(std::string_view text) {
    std::size_t count = 0;
    for_each_char(text, [&](char32_t, std::string_view) {
        ++count;
        return true;
    });
    return count;
}

std::string take_chars(std::string_view text, std::size_t n) {
    std::string out;
    std::size_t count = 0;
    for_each_char(text, [&](char32_t, std::string_view bytes) {
        // Tested before the append, so n = 0 gives an empty text.
        if (count == n) {
            return false;
        }
        out.append(bytes);
        ++count;
        return true;
    });
    return out;
}

void bump_brains_count(std::map<PlayerId, MatchPlayer>& players, PlayerId player) {
    const auto found = players.find(player);
    if (found != players.end() && keeps_scores(found->second)) {
        found->second.brains = found->second.brains.value_or(0) + 1;
    }
}

std::string brains_count_text(const std::map<PlayerId, MatchPlayer>& players, PlayerId player) {
    const auto found = players.find(player);
    // A stored count of 0 still prints "0"; the empty text is for an unset one.
    if (found == players.end() || !keeps_scores(found->second) || !found->second.brains) {
        return {};
    }
    return std::to_string(static_cast<std::int32_t>(*found->second.brains));
}

std::string format_wait_time(std::uint32_t ms) {
    // The remainder decides the rounding, because adding 999 first could overflow near the top of
    // the range. 60001 ms gives 61 seconds and so "1:01".
    const std::uint32_t seconds = ms / 1000u + (ms % 1000u != 0 ? 1u : 0u);
    const std::uint32_t rest = seconds % 60u;
    return std::to_string(seconds / 60u) + ":" + (rest < 10u ? "0" : "") + std::to_string(rest);
}

std::string optional_count_text(const std::optional<std::uint32_t>& count) {
    return count ? std::to_string(*count) : std::string();
}

}  // namespace kr::gameplay
