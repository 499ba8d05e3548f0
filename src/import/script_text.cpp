/*
 * Turns a script file's raw bytes into UTF-8 text plus notes on what had to be done. A leading
 * byte order mark decides first and is cut off; without one, zero-byte counts in a sample may
 * point to UTF-16, and whatever remains is read as Latin-1. Each route fills the same result, from
 * which the NULs are then removed in a single step, so its count covers them all.
 */
#include "import/script_text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "assets/layout.h"
#include "platform/utf8.h"

namespace kr::import {

namespace {

constexpr std::string_view kLittleEndianNote = "decoded from UTF-16 (little-endian)";
constexpr std::string_view kBigEndianNote = "decoded from UTF-16 (big-endian)";

// The unmarked UTF-16 guess looks no further than this, whatever the size.
constexpr std::size_t kSampleBytes = 1024;
// Shorter files are never taken for unmarked UTF-16: too few characters to
// tell it from single-byte text that happens to hold NULs.
constexpr std::size_t kMinUnmarkedUtf16Bytes = 16;

// Bytes are taken in pairs, so an odd last byte is dropped. The reserved size is only a start: a
// unit can need three bytes of UTF-8.
std::string decode_utf16(std::span<const std::uint8_t> bytes, bool little_endian) {
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t {
        const std::uint8_t a = bytes[2 * i];
        const std::uint8_t b = bytes[2 * i + 1];
        return little_endian ? (char32_t{b} << 8) | a : (char32_t{a} << 8) | b;
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        // A high surrogate joins the low one after it, and the extra step skips that second unit:
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bound on i + 1 keeps a
        // high surrogate at the end from reading past the data; it becomes U+FFFD, as any unpaired
        // half does.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

// Mostly zero high bytes and almost no zero low bytes in the sample: text
// of one byte order, most of it Latin.
struct Utf16Guess {
    bool little_endian = false;
    bool big_endian = false;
};

Utf16Guess guess_utf16(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinUnmarkedUtf16Bytes) {
        return {};
    }
    // Rounding down to even keeps bytes[i + 1] in range.
    const std::size_t sample = std::min(bytes.size(), kSampleBytes) & ~std::size_t{1};
    const std::size_t units = sample / 2;
    std::size_t zero_even = 0;
    std::size_t zero_odd = 0;
    for (std::size_t i = 0; i < sample; i += 2) {
        zero_even += bytes[i] == 0 ? 1 : 0;
        zero_odd += bytes[i + 1] == 0 ? 1 : 0;
    }
    Utf16Guess guess;
    // With a full sample of 512 units, little-endian needs at least 461 zeros at odd offsets and
    // at most 51 at even ones. A file of nothing but zeros fails both tests and falls to Latin-1.
    guess.little_endian = zero_odd * 10 >= units * 9 && zero_even * 10 <= units;
    guess.big_endian =
        !guess.little_endian && zero_even * 10 >= units * 9 && zero_odd * 10 <= units;
    return guess;
}

}  // namespace

DecodedScriptText decode_script_text(std::span<const std::uint8_t> bytes) {
    DecodedScriptText result;
    const auto starts_with = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    if (starts_with({0xFF, 0xFE})) {
        result.text = decode_utf16(bytes.subspan(2), true);
        result.notes.emplace_back(kLittleEndianNote);
    } else if (starts_with({0xFE, 0xFF})) {
        result.text = decode_utf16(bytes.subspan(2), false);
        result.notes.emplace_back(kBigEndianNote);
    } else if (starts_with({0xEF, 0xBB, 0xBF})) {
        result.text = to_valid_utf8(bytes.subspan(3));
    } else if (const Utf16Guess guess = guess_utf16(bytes); guess.little_endian) {
        result.text = decode_utf16(bytes, true);
        result.notes.emplace_back(kLittleEndianNote);
    } else if (guess.big_endian) {
        result.text = decode_utf16(bytes, false);
        result.notes.emplace_back(kBigEndianNote);
    } else {
        result.text = assets::latin1_to_string(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // U+0000 is the one character whose UTF-8 holds a zero byte.
    const auto nul = std::remove(result.text.begin(), result.text.end(), '\0');
    // The count must be taken before the erase, which invalidates both iterators.
    const auto removed = static_cast<std::size_t>(result.text.end() - nul);
    if (removed > 0) {
        result.text.erase(nul, result.text.end());
        result.notes.push_back(std::to_string(removed) + " NUL bytes removed");
    }
    return result;
}

}  // namespace kr::import
