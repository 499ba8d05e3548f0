#include "assets/mod_manifest.h"

#include <array>
#include <cstddef>
#include <utility>

namespace kr::assets {

namespace {

constexpr std::string_view kRecordName = "ModFile";

enum Field : std::size_t { kName, kVersion, kAuthor, kDescription, kAffectsGameplay, kExample };

constexpr std::array<std::string_view, 6> kFieldNames = {
    "name", "version", "author", "description", "affects_gameplay", "example",
};

std::string* text_field(ModFile& file, std::size_t field) {
    switch (field) {
        case kName:
            return &file.name;
        case kVersion:
            return &file.version;
        case kAuthor:
            return &file.author;
        case kDescription:
            return &file.description;
        default:
            return nullptr;
    }
}

}  // namespace

ron::ReadResult<ModFile> read_mod_file_struct(ron::Reader& r) {
    auto own = r.open_struct(kRecordName);
    if (!own.ok()) {
        return kr::err(std::move(own).error());
    }
    ModFile file;
    std::array<bool, kFieldNames.size()> given{};
    auto st = r.read_fields([&](std::string_view name) -> ron::ReadStatus {
        std::size_t field = 0;
        while (field < kFieldNames.size() && kFieldNames[field] != name) {
            ++field;
        }
        if (field == kFieldNames.size()) {
            return r.fail(
                ron::attach_record_name(ron::unknown_field_error(name, kFieldNames), kRecordName));
        }
        if (given[field]) {
            return r.fail(ron::attach_record_name(ron::duplicate_field_error(name), kRecordName));
        }
        // "None" counts as given, so that a second spelling is refused.
        given[field] = true;
        return r.field_value([&]() -> ron::ReadStatus {
            if (std::string* text = text_field(file, field)) {
                return keep(r.read_string(), *text);
            }
            if (field == kAffectsGameplay) {
                return keep(r.read_option([&] { return r.read_bool(); }), file.affects_gameplay);
            }
            return keep(r.read_bool(), file.example);
        });
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    if (auto closed = r.close_struct(*own); !closed.ok()) {
        return kr::err(std::move(closed).error());
    }
    return file;
}

kr::Result<ModFile, ron::Error> parse_mod_file(std::string_view text) {
    ron::ReaderOptions options;
    options.extensions.implicit_some = true;
    options.extensions.unwrap_variant_newtypes = true;
    options.recursion_limit = 128;
    return ron::read_document(text, options,
                              [](ron::Reader& r) { return read_mod_file_struct(r); });
}

}  // namespace kr::assets
