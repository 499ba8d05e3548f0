// Arbitrary text as progress.ron: reading may not crash, a failure is one
// non-empty error that begins with its position, and a record that reads
// writes out to a text that reads back as the same record and writes out
// the same again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_require.h"
#include "platform/ascii.h"
#include "platform/utf8.h"
#include "shell/progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kr::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto progress = kr::shell::load_progress_text(text);
    if (!progress.ok()) {
        require(!progress.error().empty() && kr::is_ascii_digit(progress.error().front()));
        return 0;
    }
    const auto written = kr::shell::render_progress(*progress);
    require(written.ok());
    const auto back = kr::shell::load_progress_text(*written);
    require(back.ok());
    // A name that is not UTF-8 comes back with its bad bytes replaced; from
    // then on the record stays as it is.
    require(*back == *progress || !kr::is_valid_utf8(text));
    const auto again = kr::shell::render_progress(*back);
    require(again.ok());
    if (*back == *progress) {
        require(*again == *written);
    } else {
        const auto settled = kr::shell::load_progress_text(*again);
        require(settled.ok() && *settled == *back);
    }
    return 0;
}
