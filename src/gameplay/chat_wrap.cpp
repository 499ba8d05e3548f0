#include "gameplay/chat_wrap.h"

#include "gameplay/script_text.h"
#include "platform/utf8.h"

namespace kr::gameplay {
namespace {

constexpr std::size_t kLineWidth = 50;
constexpr char kColourControls[] = {2, 3, 4, 5, 6, 7, 11, 12, 14, 16, 17, 0};

// At most `count` characters from character `start` on.
std::string char_range(std::string_view text, std::size_t start, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t skipped = 0; skipped < start && pos < text.size(); ++skipped) {
        pos += decode_utf8(text, pos).len;
    }
    return take_chars(text.substr(pos), count);
}

}  // namespace

std::vector<std::string> wrap_chat_text(std::string_view text) {
    std::string rest = remove_chars(text, kColourControls);
    std::size_t left = count_chars(rest);
    std::vector<std::string> lines;
    while (left > 0) {
        std::string line = take_chars(rest, kLineWidth);
        const std::size_t width = left < kLineWidth ? left : kLineWidth;
        left -= width;
        rest = char_range(rest, width, left);
        if (left > 0) {
            // The word after the line's last blank starts the next line; the
            // blank itself is dropped.
            const std::size_t blank = line.rfind(' ');
            const std::string tail =
                blank == std::string::npos ? std::string() : line.substr(blank);
            const std::size_t tail_chars = count_chars(tail);
            if (tail_chars > 1) {
                rest = tail.substr(1) + rest;
                left += tail_chars - 1;
                line = take_chars(line, width - tail_chars);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kr::gameplay
