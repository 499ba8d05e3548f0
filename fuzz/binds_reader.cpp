// Arbitrary text as a bindings file: reading may not crash, a failure is one
// non-empty error that begins with its position, and bindings that read
// write out and read back as the same value (a NaN scale as a NaN) and the
// same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "gameplay/binds_file.h"
#include "platform/ascii.h"
#include "platform/utf8.h"

namespace {

using kr::fuzz::require;
using kr::gameplay::Binds;

// Equal, with every NaN scale taken as equal to every other.
bool same_binds(const Binds& a, const Binds& b) {
    if (a.maps.size() != b.maps.size()) {
        return false;
    }
    for (std::size_t m = 0; m < a.maps.size(); ++m) {
        const auto& x = a.maps[m];
        const auto& y = b.maps[m];
        if (x.name != y.name || x.binds.size() != y.binds.size()) {
            return false;
        }
        for (std::size_t i = 0; i < x.binds.size(); ++i) {
            auto p = x.binds[i];
            auto q = y.binds[i];
            if (p.scale && q.scale && std::isnan(*p.scale) && std::isnan(*q.scale)) {
                p.scale = q.scale = 0.0f;
            }
            if (!(p == q)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto binds = kr::gameplay::load_binds_text(text);
    if (!binds.ok()) {
        require(!binds.error().empty() && kr::is_ascii_digit(binds.error().front()));
        return 0;
    }
    for (const bool lines : {false, true}) {
        kr::gameplay::BindsTextLayout layout;
        layout.binding_lines = lines;
        const auto written = kr::gameplay::save_binds_text(*binds, layout);
        if (!written.ok()) {
            // Only texts that are not UTF-8 can leave a name or key the
            // writer refuses.
            require(!written.error().empty() && !kr::is_valid_utf8(text));
            return 0;
        }
        const auto back = kr::gameplay::load_binds_text(*written);
        require(back.ok() && same_binds(*back, *binds));
        const auto again = kr::gameplay::save_binds_text(*back, layout);
        require(again.ok() && *again == *written);
    }
    return 0;
}
