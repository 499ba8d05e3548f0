/*
 * Reads the mapping's RON text into a Mapping by recursive descent: the document holds a record of
 * lists, each entry holds an asset and a How, and the How's variant name picks the reader for its
 * contents. The readers share one ron::Reader, whose position moves forward as they take text, so
 * they must run in the order the text is written. Each fills an object its caller owns and passes
 * the first error up. parse_mapping turns that error into a message, and a failed parse yields no
 * mapping at all.
 */
#include "import/mapping.h"

#include <cstddef>
#include <utility>

#include "assets/data/def_reader.h"
#include "platform/panic.h"
#include "ron/reader.h"
#include "ron/record.h"

namespace kr::import {

namespace {

// The order is fixed by read_level, which takes index 0 as Lufs and any other as Peak.
constexpr std::array<std::string_view, 2> kLevelNames = {"Lufs", "Peak"};

// The index of `tag` among `names`, or the unknown-variant error naming the
// union and listing its variants.
template <std::size_t N>
ron::ReadResult<std::size_t> read_tag(ron::Reader& r, const std::array<std::string_view, N>& names,
                                      std::string_view union_name) {
    // Names are compared exactly, letter case included. The index returned is the position in
    // `names`, which the callers switch on, so the order of those arrays is part of the reading
    // code.
    KR_TRY(tag, r.read_identifier());
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == *tag) {
            return i;
        }
    }
    return r.fail(ron::unknown_variant_error(*tag, names, union_name));
}

// A variant holding one value: "(", the value, an optional comma, ")".
template <typename F>
ron::ReadStatus read_newtype(ron::Reader& r, F&& read_value) {
    KR_CHECK(r.skip_blanks());
    if (!r.take_char('(')) {
        return r.fail(ron::ErrorCode::expected_struct_like);
    }
    KR_CHECK(r.skip_blanks());
    // The value counts as one nesting level of its own, so variants inside variants use up the
    // depth limit too.
    KR_CHECK(r.with_level(read_value));
    KR_CHECK(r.take_optional_comma());
    if (!r.take_char(')')) {
        return r.fail(ron::ErrorCode::expected_struct_like_end);
    }
    return {};
}

// For the variants that hold a single string, whether it is a game path or, for NormalMap, an
// asset.
ron::ReadStatus read_path_variant(ron::Reader& r, std::string& out) {
    return read_newtype(r, [&] { return ron::keep(r.read_string(), out); });
}

ron::ReadStatus read_level(ron::Reader& r, how::Level& out) {
    KR_TRY(tag, read_tag(r, kLevelNames, "Level"));
    // Read into a local first, so `out` changes only after the whole variant, closing parenthesis
    // included, has been read.
    float value = 0;
    KR_CHECK(read_newtype(r, [&] { return ron::keep(r.read_f32(), value); }));
    if (*tag == 0) {
        out = how::Lufs{value};
    } else {
        out = how::Peak{value};
    }
    return {};
}

// One record's field names and, at the same positions, whether each must be present. The record
// reader hands back a field's position, so the two arrays and the reader's switch must change
// together. Swapping two names of the same type would still compile and would silently store the
// values in the wrong members.
template <std::size_t N>
using Names = std::array<std::string_view, N>;
template <std::size_t N>
using Required = std::array<bool, N>;

constexpr Names<3> kImageFields = {"from", "alpha", "upscaled"};
constexpr Required<3> kImageRequired = {true, false, true};

ron::ReadStatus read_image(ron::Reader& r, how::Image& out) {
    // Fields may come in any order, as each is stored by its position in kImageFields; a field
    // with an unknown name is skipped and not refused.
    return ron::read_named_record(
        r, "Image", kImageFields, kImageRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return ron::keep(r.read_string(), out.from);
                case 1:
                    // `alpha` may be left out, and then it keeps the value it had when the Image
                    // was made. When it is written, it may be a string or None.
                    return ron::keep(r.read_option([&] { return r.read_string(); }), out.alpha);
                default:
                    return ron::keep(r.read_bool(), out.upscaled);
            }
        });
}

constexpr Names<2> kDmlFields = {"from", "keep"};
constexpr Required<2> kDmlRequired = {true, true};

// `keep` is read as an unsigned 64-bit integer, the type rewrite_material_list takes for its
// number of names.
ron::ReadStatus read_dml(ron::Reader& r, how::Dml& out) {
    return ron::read_named_record(r, "Dml", kDmlFields, kDmlRequired, ron::UnknownFields::skip,
                                  [&](std::size_t field) -> ron::ReadStatus {
                                      if (field == 0) {
                                          return ron::keep(r.read_string(), out.from);
                                      }
                                      return ron::keep(r.read_integer<std::uint64_t>(), out.keep);
                                  });
}

constexpr Names<6> kRecolourFields = {"from",  "hue",     "min_saturation",
                                      "value", "thicken", "at_width"};
constexpr Required<6> kRecolourRequired = {true, true, true, true, true, true};

// All six fields are required. Three of them are floats and two are unsigned integers, so a mix-up
// of positions within either group would go unnoticed by the compiler.
ron::ReadStatus read_recolour(ron::Reader& r, how::Recolour& out) {
    return ron::read_named_record(
        r, "Recolour", kRecolourFields, kRecolourRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return ron::keep(r.read_string(), out.from);
                case 1:
                    return ron::keep(r.read_f32(), out.hue);
                case 2:
                    return ron::keep(r.read_f32(), out.min_saturation);
                case 3:
                    return ron::keep(r.read_f32(), out.value);
                case 4:
                    return ron::keep(r.read_integer<std::uint32_t>(), out.thicken);
                default:
                    return ron::keep(r.read_integer<std::uint32_t>(), out.at_width);
            }
        });
}

constexpr Names<3> kSoundFields = {"from", "filter", "level"};
constexpr Required<3> kSoundRequired = {true, true, true};

ron::ReadStatus read_sound(ron::Reader& r, how::Sound& out) {
    return ron::read_named_record(r, "Sound", kSoundFields, kSoundRequired,
                                  ron::UnknownFields::skip,
                                  [&](std::size_t field) -> ron::ReadStatus {
                                      switch (field) {
                                          case 0:
                                              // A Sound names a list of source files, where the
                                              // other variants with a `from` name just one.
                                              return ron::keep(r.read_string_list(), out.from);
                                          case 1:
                                              return ron::keep(r.read_string(), out.filter);
                                          default:
                                              // The level is itself a variant with a name and a
                                              // value, such as Lufs(-20.0), so it goes through
                                              // read_tag and read_newtype.
                                              return read_level(r, out.level);
                                      }
                                  });
}

constexpr Names<3> kPictureFields = {"mission", "camera", "game_file"};
constexpr Required<3> kPictureRequired = {true, true, false};

ron::ReadStatus read_picture(ron::Reader& r, how::Picture& out) {
    return ron::read_named_record(
        r, "Picture", kPictureFields, kPictureRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return ron::keep(r.read_string(), out.mission);
                case 1:
                    // The camera is exactly six numbers in a tuple, each stored at its own index.
                    return r.read_tuple(6, "an array of length 6", [&](std::size_t i) {
                        return ron::keep(r.read_f32(), out.camera[i]);
                    });
                default:
                    return ron::keep(r.read_option([&] { return r.read_string(); }), out.game_file);
            }
        });
}

// The variant's name, then what that variant holds.
ron::ReadStatus read_how(ron::Reader& r, How& out) {
    // The tag is a position in kHowNames, and the cases below must follow that order. A name added
    // at the end would fall to the default and be read as a Picture until it has a case of its
    // own.
    KR_TRY(tag, read_tag(r, kHowNames, "How"));
    // The variant's own "(" follows its name; a record reader would also
    // take a second name before it.
    KR_CHECK(r.skip_blanks());
    // Only looks at the "(" and leaves it in place, because the reader chosen below takes it
    // itself.
    if (!r.next_is('(')) {
        return r.fail(ron::ErrorCode::expected_struct_like);
    }
    switch (*tag) {
        // Each case makes its alternative the active one before reading into it, so a failed read
        // leaves `out` partly filled. That does no harm, as read_mapping then drops the whole
        // mapping. For Copy("game/a.png") the tag is 0 and the string goes into game_path.
        case 0:
            return read_path_variant(r, out.emplace<how::Copy>().game_path);
        case 1:
            return read_image(r, out.emplace<how::Image>());
        case 2:
            return read_path_variant(r, out.emplace<how::Ifl>().game_path);
        case 3:
            return read_dml(r, out.emplace<how::Dml>());
        case 4:
            return read_path_variant(r, out.emplace<how::Terrain>().game_path);
        case 5:
            return read_path_variant(r, out.emplace<how::Mission>().game_path);
        case 6:
            return read_recolour(r, out.emplace<how::Recolour>());
        case 7:
            return read_sound(r, out.emplace<how::Sound>());
        case 8:
            return read_path_variant(r, out.emplace<how::NormalMap>().asset);
        default:
            return read_picture(r, out.emplace<how::Picture>());
    }
}

constexpr Names<2> kEntryFields = {"asset", "how"};
constexpr Required<2> kEntryRequired = {true, true};

ron::ReadStatus read_entry(ron::Reader& r, Entry& out) {
    return ron::read_named_record(r, "Entry", kEntryFields, kEntryRequired,
                                  ron::UnknownFields::skip,
                                  [&](std::size_t field) -> ron::ReadStatus {
                                      // Both fields are required, so an asset without a How, or a
                                      // How without an asset, is an error.
                                      if (field == 0) {
                                          return ron::keep(r.read_string(), out.asset);
                                      }
                                      return read_how(r, out.how);
                                  });
}

ron::ReadStatus read_replaced(ron::Reader& r,
                              std::vector<std::pair<std::string, std::string>>& out) {
    // Starts from an empty list, so the result holds just the pairs of this field.
    out.clear();
    return r.read_list([&] {
        // The reference stays valid while the tuple is read, since the vector grows again only at
        // the next item.
        auto& pair = out.emplace_back();
        return r.read_tuple(2, "a tuple of size 2", [&](std::size_t i) {
            return ron::keep(r.read_string(), i == 0 ? pair.first : pair.second);
        });
    });
}

constexpr Names<3> kMappingFields = {"files", "ours", "replaced"};
constexpr Required<3> kMappingRequired = {true, true, true};

// Builds the mapping in a local and returns it only when every field has been read.
ron::ReadResult<Mapping> read_mapping(ron::Reader& r) {
    Mapping mapping;
    auto st = ron::read_named_record(
        r, "Mapping", kMappingFields, kMappingRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    mapping.files.clear();
                    // The entry is appended first and filled in place, so entries keep the order
                    // of the text. Nothing here looks for two entries with the same asset.
                    return r.read_list([&] { return read_entry(r, mapping.files.emplace_back()); });
                case 1:
                    return ron::keep(r.read_string_list(), mapping.ours);
                default:
                    return read_replaced(r, mapping.replaced);
            }
        });
    // The status and the result are different types, so the error is moved from one into the
    // other.
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return mapping;
}

}  // namespace

// Whatever the text enables, the mapping is read like the definition files:
// implicit_some and unwrap_variant_newtypes on, 128 levels of nesting.
Result<Mapping> parse_mapping(std::string_view text) {
    auto mapping = ron::read_document(text, assets::def_reader_options(), read_mapping);
    if (!mapping.ok()) {
        // The reader's structured error becomes plain text here, so callers get a message and
        // cannot tell kinds of error apart.
        return kr::err(mapping.error().to_string());
    }
    return std::move(mapping).value();
}

// Parses the text anew on each call and hands the caller a Mapping of its own, so a caller that
// needs it often should keep it.
Mapping builtin_mapping() {
    auto mapping = parse_mapping(builtin_mapping_text());
    if (!mapping.ok()) {
        // The return type has no room for an error, so a built-in text that does not parse is
        // treated as a broken program and not as bad input.
        platform::panic("mapping.ron");
    }
    return std::move(mapping).value();
}

}  // namespace kr::import
