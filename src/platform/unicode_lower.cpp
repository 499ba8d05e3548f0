#include "platform/unicode_lower.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/ascii.h"
#include "platform/unicode_tables.h"
#include "platform/utf8.h"

namespace kr::platform {
namespace {

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;

// Final_Sigma looks past case-ignorable characters (apostrophes, marks) to
// the nearest other one, and asks whether it is cased. A character that is
// both (U+0345) is passed over as ignorable, and a byte that is not UTF-8
// ends the search with no cased letter found. That is how ICU's root locale
// reads the rule, so names lower-case as they did when ICU mapped them.
struct Neighbour {
    bool found = false;
    bool cased = false;
};

Neighbour classify(const Decoded& d) {
    if (!d.valid) {
        return {true, false};
    }
    if (in_ranges(CASE_IGNORABLE, d.cp)) {
        return {false, false};
    }
    return {true, in_ranges(CASED, d.cp)};
}

bool cased_before(std::string_view text, std::size_t pos) {
    while (pos > 0) {
        const Decoded d = decode_utf8_before(text, pos);
        const Neighbour n = classify(d);
        if (n.found) {
            return n.cased;
        }
        pos -= d.len;
    }
    return false;
}

bool cased_after(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const Decoded d = decode_utf8(text, pos);
        const Neighbour n = classify(d);
        if (n.found) {
            return n.cased;
        }
        pos += d.len;
    }
    return false;
}

void append_lower(std::string& out, char32_t cp) {
    if (const FullLower* full = find_range(FULL_LOWER, cp)) {
        for (std::size_t i = 0; i < full->count; ++i) {
            append_utf8(out, full->lower[i]);
        }
        return;
    }
    const LowerRun* run = find_range(SIMPLE_LOWER, cp);
    if (run != nullptr && (cp - run->first) % run->step == 0) {
        cp = static_cast<char32_t>(static_cast<std::int32_t>(cp) + run->delta);
    }
    append_utf8(out, cp);
}

}  // namespace

std::optional<std::string> UnicodeLower::operator()(std::string_view text) const {
    // The root locale lower-cases ASCII as ASCII: A to Z alone change, and
    // no ASCII letter maps beyond ASCII. Most names are ASCII.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return to_ascii_lower(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Decoded d = decode_utf8(text, pos);
        if (!d.valid) {
            out.append(text.substr(pos, d.len));
        } else if (d.cp == kCapitalSigma && cased_before(text, pos) &&
                   !cased_after(text, pos + d.len)) {
            append_utf8(out, kFinalSigma);
        } else {
            append_lower(out, d.cp);
        }
        pos += d.len;
    }
    return out;
}

std::string UnicodeLower::or_same(std::string_view text) const {
    std::optional<std::string> out = (*this)(text);
    return out ? std::move(*out) : std::string(text);
}

}  // namespace kr::platform
