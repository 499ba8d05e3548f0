// Arbitrary text as the campaign file: reading it may fail but never crash,
// and every failure is one non-empty error. A text that reads gives its
// numbered levels, and every level, looping parents or not, merges into
// distinct lower-case keys in bounded time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "assets/data/campaign.h"
#include "assets/data/registry.h"
#include "assets/field_list.h"
#include "platform/ascii.h"

namespace {

using kr::assets::FieldList;

void check_merged(const FieldList& merged) {
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (merged[i].first != kr::to_ascii_lower(merged[i].first)) {
            std::abort();
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (merged[i].first == merged[j].first) {
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto file = kr::assets::parse_sp_levels(text);
    if (!file.ok()) {
        if (file.error().message().empty()) {
            std::abort();
        }
        return 0;
    }
    const std::vector<kr::assets::FieldRecord> records =
        kr::assets::build_solo_level_records(*file);
    if (records.size() > file->levels.size()) {
        std::abort();
    }
    for (const kr::assets::FieldRecord& record : records) {
        check_merged(record.fields);
    }
    for (const kr::assets::SpLevel& level : file->levels) {
        check_merged(kr::assets::merge_sp_level_fields(file->levels, level));
    }
    return 0;
}
