#pragma once

// Checks shared by the targets of the text readers.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/def_reader.h"
#include "assets/data/def_writer.h"
#include "assets/data/defs.h"
#include "fuzz_require.h"
#include "platform/utf8.h"

namespace kr::fuzz {

// A refusal is one non-empty line, except where a refused number echoes its
// source text, which may hold line breaks of its own (a comment beside the
// number).
inline void require_one_line_error(std::string_view message, std::string_view text) {
    require(!message.empty());
    if (message.find_first_of("\r\n") == std::string_view::npos) {
        return;
    }
    constexpr std::string_view kNotANumber = "not a number: ";
    const std::size_t at = message.find(kNotANumber);
    require(at != std::string_view::npos &&
            text.find(message.substr(at + kNotANumber.size())) != std::string_view::npos);
}

// Definitions read from `text` write out and read back as the same records.
// Files are read only when they are UTF-8 (read_overlaid_text), and the
// writer replaces other bytes, so only UTF-8 text has to come back exactly.
inline void require_defs_round_trip(std::span<const assets::Def> defs, std::string_view text) {
    if (!is_valid_utf8(text)) {
        return;
    }
    const auto written = assets::write_def_list(defs);
    require(written.ok());
    const auto back = assets::read_def_list(*written);
    require(back.ok() && std::equal(back->begin(), back->end(), defs.begin(), defs.end()));
}

}  // namespace kr::fuzz
