/*
 * Turns a manifest's text into a ModFile: the outer call sets the reader's options, and the record
 * reader stores each value by its field's index, starting from a record filled with defaults.
 */
#include "assets/mod_manifest.h"

#include <array>
#include <cstddef>
#include <utility>

#include "ron/record.h"

namespace kr::assets {

namespace {

constexpr std::string_view kRecordName = "ModFile";

enum Field : std::size_t { kName, kVersion, kAuthor, kDescription, kAffectsGameplay, kExample };

// Listed in the order of Field, since a name's position is the index handed to the callback below:
// "affects_gameplay" at 4 is kAffectsGameplay.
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
    ModFile file;
    // All false, so no field is required and an omitted one keeps its default.
    constexpr std::array<bool, kFieldNames.size()> kRequired{};
    KR_CHECK(ron::read_named_record(
        r, kRecordName, kFieldNames, kRequired, ron::UnknownFields::reject,
        [&](std::size_t field) -> ron::ReadStatus {
            if (std::string* text = text_field(file, field)) {
                return keep(r.read_string(), *text);
            }
            if (field == kAffectsGameplay) {
                return keep(r.read_option([&] { return r.read_bool(); }), file.affects_gameplay);
            }
            // The five other indexes are handled above; a new field needs its own branch before
            // this, or its value would land in example.
            return keep(r.read_bool(), file.example);
        }));
    return file;
}

kr::Result<ModFile, ron::Error> parse_mod_file(std::string_view text) {
    ron::ReaderOptions options;
    // Lets a manifest write affects_gameplay: true in place of Some(true).
    options.extensions.implicit_some = true;
    options.extensions.unwrap_variant_newtypes = true;
    options.recursion_limit = 128;
    return ron::read_document(text, options,
                              [](ron::Reader& r) { return read_mod_file_struct(r); });
}

}  // namespace kr::assets
