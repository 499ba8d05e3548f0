#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ron/reader.h"
#include "ron/writer.h"

namespace kr::assets {

class NumberText;

// Accepts exactly the texts that are numbers in our data files (no trimming,
// no leading plus, no leading zeros, integers within 64 bits) and returns a
// copy of the text; anything else gives nothing.
std::optional<NumberText> check_number_text(std::string_view text);

// A number kept as the exact text it was written with, so that a value read
// from a data file and written back comes out character for character as it
// went in ("0.50" stays "0.50", "1e3" stays "1e3"). It carries no parsed
// value: a consumer that needs the number parses the text itself. Only
// check_number_text makes one, so every NumberText is a valid number text.
class NumberText {
public:
    const std::string& text() const { return text_; }

    bool operator==(const NumberText&) const = default;

private:
    explicit NumberText(std::string text) : text_(std::move(text)) {}
    friend std::optional<NumberText> check_number_text(std::string_view text);

    std::string text_;
};

// A vector (x, y, z).
using TripleText = std::array<NumberText, 3>;
// A rotation (axis x, axis y, axis z, angle) or a colour (r, g, b, a).
using QuadText = std::array<NumberText, 4>;

// The one-line form of a tuple in flat field lists: the numbers with one
// blank between neighbours, nothing before or after.
std::string join_triple_text(const TripleText& triple);
std::string join_quad_text(const QuadText& quad);

// The inverse of the joins: the text is cut at every blank (code 32 only, no
// trimming, so a doubled, leading or trailing blank makes an empty piece that
// is refused); every piece must be a number text and the count must match.
std::optional<TripleText> split_triple_text(std::string_view text);
std::optional<QuadText> split_quad_text(std::string_view text);

// Reads one value of the data notation as a number text: the value's source
// text as written, blanks around it trimmed (a comment beside the number
// stays, so the number is refused). Fails with "not a number: {text}".
ron::ReadResult<NumberText> read_number_text(ron::Reader& reader);

// Writes the number unquoted and exactly as held, so 0.50 stays 0.50.
Status write_number_text(ron::Writer& writer, const NumberText& number);

}  // namespace kr::assets
