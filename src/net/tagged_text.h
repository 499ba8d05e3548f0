#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/bits.h"

namespace kr::net {

// How many distinct texts one table may hold. The reader refuses more, so
// the writer refuses more too: a message it wrote past the limit could never
// be read back.
inline constexpr std::size_t kMaxTableTexts = 8192;

// Lets the writer look a text up without first copying it into a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// Texts already sent (writer side) or received (reader side) in one direction
// and scope; indices count 0, 1, 2 ... in the order the texts first appeared.
// A table serves one side only.
struct TextTable {
    std::unordered_map<std::string, std::uint64_t, TextHash, std::equal_to<>> index;  // writer side
    std::vector<std::string> texts;                                                   // reader side

    std::size_t size() const { return index.size() + texts.size(); }
};

struct TaggedText {
    std::string text;
    bool from_table = false;  // came as a table reference or a new entry
};

// A table reference when the table holds the text, else a new entry. Fails
// with TooLarge, writing nothing, when the text is new and the table is full.
platform::WireStatus write_tagged_text(platform::BitWriter& writer, TextTable& table,
                                       std::string_view text);
// A number when the text is a canonical small integer, else a literal.
void write_text_as_number(platform::BitWriter& writer, std::string_view text);

platform::WireResult<TaggedText> read_tagged_text(platform::BitReader& reader, TextTable& table);
// As read_tagged_text, but refuses a text that came through the table.
platform::WireResult<std::string> read_tagged_text_checked(platform::BitReader& reader,
                                                           TextTable& table);

// One step through a counted list of argument texts: the next text while
// `left` is above 0 (counting it down), nothing once it is 0. A read error is
// handed back for the caller, which then ends the list.
platform::WireResult<std::optional<std::string>> read_next_arg_text(platform::BitReader& reader,
                                                                    TextTable& table,
                                                                    std::size_t& left);

}  // namespace kr::net
