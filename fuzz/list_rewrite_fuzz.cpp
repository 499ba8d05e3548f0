// The import's rewriting of the earlier game's frame lists and material
// lists on arbitrary bytes. The first byte's low four bits are the material
// list's `keep` (an ASCII digit gives its own value), the rest is the list.
// The resolver knows every name without an "x" in it. A rewritten list is
// UTF-8 with as many lines as the bytes had (frame list) or one line for each
// kept name (material list); a failure names a name the resolver refuses.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/layout.h"
#include "fuzz_require.h"
#include "import/list_rewrite.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "ron/reader.h"

namespace {

using kr::fuzz::require;

std::optional<std::string> resolve(std::string_view reference) {
    if (reference.find_first_of("xX") != std::string_view::npos) {
        return std::nullopt;
    }
    return "converted/" + kr::to_ascii_lower(reference.substr(2)) + ".png";
}

std::size_t count_of(std::string_view text, char c) {
    std::size_t n = 0;
    for (const char t : text) {
        n += t == c ? 1 : 0;
    }
    return n;
}

// "{prefix}{name} is not imported" with a name the resolver refuses.
void require_refused(const std::string& error, std::string_view prefix) {
    constexpr std::string_view kSuffix = " is not imported";
    require(kr::is_valid_utf8(error));
    require(error.starts_with(prefix) && error.ends_with(kSuffix));
    const std::string name =
        error.substr(prefix.size(), error.size() - prefix.size() - kSuffix.size());
    require(!name.empty());
    require(!resolve("./" + name));
}

void check_frame_list(std::string_view bytes) {
    const kr::Result<std::string> out = kr::import::rewrite_frame_list(bytes, resolve);
    if (!out) {
        require_refused(out.error(), "frame ");
        return;
    }
    require(kr::is_valid_utf8(*out));
    require(count_of(*out, '\n') == count_of(bytes, '\n'));
    require(out->find("\r\n") == std::string::npos);
    // A list ending in a line end (carriage returns after it are dropped with
    // the rest of the empty last line's) still does.
    std::string_view ended = bytes;
    while (ended.ends_with('\r')) {
        ended.remove_suffix(1);
    }
    require(ended.ends_with('\n') == out->ends_with('\n'));
}

void check_material_list(std::string_view bytes, std::uint64_t keep) {
    const kr::Result<std::string> out = kr::import::rewrite_material_list(bytes, keep, resolve);
    if (!out) {
        require_refused(out.error(), "");
        return;
    }
    require(kr::is_valid_utf8(*out));
    // One line for each kept name: the first `keep` lines that are not blank.
    const std::string text = kr::assets::latin1_to_string(bytes);
    std::uint64_t names = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        names +=
            kr::ron::trim_white_space(std::string_view(text).substr(start, end - start)).empty()
                ? 0
                : 1;
        start = end + 1;
    }
    const std::uint64_t lines = names < keep ? names : keep;
    require(count_of(*out, '\n') == lines);
    require(out->empty() || out->ends_with('\n'));
    require(out->find("\n\n") == std::string::npos && !out->starts_with('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint64_t keep = data[0] & 0x0F;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    check_frame_list(bytes);
    check_material_list(bytes, keep);
    return 0;
}
