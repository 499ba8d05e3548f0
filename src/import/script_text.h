#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The earlier game's script files reach us in whatever encoding the tool that
// saved them used; this makes one text of them for the script lexer.
namespace kr::import {

struct DecodedScriptText {
    // UTF-8, with no U+0000 left in it.
    std::string text;
    // What the decoding had to do, in order ("decoded from UTF-16
    // (little-endian)", "3 NUL bytes removed"), without the file's name.
    std::vector<std::string> notes;
};

// Byte order marks, then a guess at unmarked UTF-16 from the first 1,024
// bytes, else Latin-1; NUL characters are dropped afterwards. Never fails.
DecodedScriptText decode_script_text(std::span<const std::uint8_t> bytes);

}  // namespace kr::import
