#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kr {

// The text with every `from` replaced by `to`, found from the start without
// overlaps; what a replacement puts in is never searched again. An empty
// `from` changes nothing.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// The parts in order with `separator` between each two of them.
std::string join_texts(std::span<const std::string> parts, std::string_view separator);

}  // namespace kr
