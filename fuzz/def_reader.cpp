// Arbitrary text as a data file of definitions and as the `defs` list of a
// record that holds one, as a mission file does: neither may crash, every
// failure is one non-empty error, and definitions that read write out with
// the project's writer and read back the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/def_reader.h"
#include "fuzz_require.h"
#include "ron/error.h"
#include "ron/reader.h"
#include "ron_checks.h"

namespace {

using kr::assets::Def;
using DefsResult = kr::ron::ReadResult<std::vector<Def>>;

DefsResult read_wrapped_defs(std::string_view text) {
    static constexpr std::array<std::string_view, 1> kNames = {"defs"};
    return kr::ron::read_document(
        text, kr::assets::def_reader_options(), [](kr::ron::Reader& r) -> DefsResult {
            KR_TRY(own, r.open_struct("Mission"));
            std::optional<std::vector<Def>> defs;
            auto st = r.read_fields([&](std::string_view name) -> kr::ron::ReadStatus {
                if (name != "defs") {
                    return r.fail(kr::ron::unknown_field_error(name, kNames));
                }
                return r.field_value(
                    [&] { return kr::ron::keep(kr::assets::read_def_elements(r), defs); });
            });
            if (!st.ok()) {
                return kr::err(std::move(st).error());
            }
            KR_CHECK(r.close_struct(*own));
            if (!defs) {
                return r.fail(kr::ron::missing_field_error("defs"));
            }
            return std::move(*defs);
        });
}

void check(const DefsResult& result, std::string_view text) {
    if (!result.ok()) {
        kr::fuzz::require_one_line_error(result.error().message(), text);
        return;
    }
    kr::fuzz::require_defs_round_trip(*result, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DefsResult plain = kr::assets::read_def_list(text);
    check(plain, text);
    const std::string wrapped = "(defs: " + std::string(text) + ")";
    const DefsResult inner = read_wrapped_defs(wrapped);
    check(inner, wrapped);
    // The list reads the same on its own and inside a record.
    kr::fuzz::require(!plain.ok() || !inner.ok() || *plain == *inner);
    return 0;
}
