#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

// The Unicode character data the game reads: identifier classes, letters,
// general categories and lower-case mappings. The tables are made at build
// time from the Unicode Character Database (src/platform/unicode_tables.cmake
// over Debian's unicode-data), so every target, Windows included, reads the
// same data without a Unicode library.
namespace kr::platform {

// The general categories, in the order of the standard's table; code points
// no table row holds are unassigned.
enum class GeneralCategory : std::uint8_t {
    uppercase_letter,
    lowercase_letter,
    titlecase_letter,
    modifier_letter,
    other_letter,
    nonspacing_mark,
    spacing_mark,
    enclosing_mark,
    decimal_number,
    letter_number,
    other_number,
    connector_punctuation,
    dash_punctuation,
    open_punctuation,
    close_punctuation,
    initial_punctuation,
    final_punctuation,
    other_punctuation,
    math_symbol,
    currency_symbol,
    modifier_symbol,
    other_symbol,
    space_separator,
    line_separator,
    paragraph_separator,
    control,
    format,
    surrogate,
    private_use,
    unassigned,
};

// Each table is sorted by `first`, and its ranges (first to last, both
// included) do not overlap.
struct CodePointRange {
    char32_t first = 0;
    char32_t last = 0;
};
struct CategoryRange {
    char32_t first = 0;
    char32_t last = 0;
    GeneralCategory category = GeneralCategory::unassigned;
};
// UnicodeData.txt's simple lower-case mapping: first, first + step, ... up
// to last each lower to themselves plus delta; the code points between them
// (step 2) are not mapped.
struct LowerRun {
    char32_t first = 0;
    char32_t last = 0;
    std::int32_t delta = 0;
    std::uint32_t step = 1;
};
// A lower-case mapping to several code points that holds in every language
// and context (SpecialCasing.txt), such as U+0130 to "i" U+0307.
struct FullLower {
    char32_t first = 0;
    char32_t last = 0;
    char32_t lower[3] = {};
    std::uint8_t count = 0;
};

// DerivedCoreProperties.txt's properties.
extern const std::span<const CodePointRange> XID_START;
extern const std::span<const CodePointRange> XID_CONTINUE;
extern const std::span<const CodePointRange> ALPHABETIC;
extern const std::span<const CodePointRange> CASED;
extern const std::span<const CodePointRange> CASE_IGNORABLE;
// UnicodeData.txt's categories, assigned code points only.
extern const std::span<const CategoryRange> GENERAL_CATEGORIES;
extern const std::span<const LowerRun> SIMPLE_LOWER;
// SpecialCasing.txt's unconditional lower-case mappings where they differ
// from SIMPLE_LOWER.
extern const std::span<const FullLower> FULL_LOWER;

// The one lookup of every table: the range that holds cp, or null.
template <class Range>
const Range* find_range(std::span<const Range> ranges, char32_t cp) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), cp,
                                        [](char32_t c, const Range& r) { return c < r.first; });
    if (after == ranges.begin() || cp > (after - 1)->last) {
        return nullptr;
    }
    return &*(after - 1);
}

inline bool in_ranges(std::span<const CodePointRange> ranges, char32_t cp) {
    return find_range(ranges, cp) != nullptr;
}

inline GeneralCategory general_category(char32_t cp) {
    const CategoryRange* range = find_range(GENERAL_CATEGORIES, cp);
    return range != nullptr ? range->category : GeneralCategory::unassigned;
}

}  // namespace kr::platform
