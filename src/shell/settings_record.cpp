/*
 * Reads the text of settings.ron into a Settings record and writes a record back as text. On
 * reading, the root struct looks up each field name and hands the value to the section, bot list
 * or `other` reader; a name given twice is an error there and in sections, while `other` accepts
 * repeats. On writing, the same field lists are walked again and unset fields are left out.
 * Because both directions use for_each_section and for_each_field, a field added to those lists is
 * read and written without further changes here, as long as its type has a branch in read_plain
 * and write_plain.
 */
#include "shell/settings_record.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "ron/error.h"
#include "ron/value.h"
#include "shell/user_file_text.h"

namespace kr::shell {

namespace {

constexpr std::string_view kPrefValueMismatch =
    "data did not match any variant of untagged enum PrefValue";

// One value of a field's kind, without the optional wrapper.
template <typename T>
ron::ReadResult<T> read_plain(ron::Reader& r) {
    if constexpr (std::is_same_v<T, std::string>) {
        return r.read_string();
    } else if constexpr (std::is_same_v<T, bool>) {
        return r.read_bool();
    } else if constexpr (std::is_same_v<T, float>) {
        return r.read_f32();
    } else if constexpr (std::is_same_v<T, Resolution>) {
        return read_resolution_tuple(r);
    } else if constexpr (std::is_same_v<T, TextList>) {
        return r.read_string_list();
    } else {
        static_assert(std::is_integral_v<T>);
        return r.read_integer<T>();
    }
}

// A record of section fields (a section or a bot slot): the optional type
// name, "(", the fields in any order, ")". Fields the record does not have
// are read and dropped whatever their shape.
template <typename Section>
ron::ReadResult<Section> read_section(ron::Reader& r) {
    // `own` has to be kept until the end, as close_struct needs what open_struct returned.
    KR_TRY(own, r.open_struct(Section::kTypeName));
    Section section;
    // No record has more fields than this.
    std::array<bool, 16> given{};
    auto st = r.read_fields([&](std::string_view name) -> ron::ReadStatus {
        // Doubles as the "found" flag: the walk over the fields cannot stop early, so once this is
        // set the remaining fields no longer match, and if it is still empty afterwards the name
        // is unknown.
        std::optional<ron::ReadStatus> outcome;
        std::size_t index = 0;
        for_each_field(section, [&](std::string_view field, auto& slot) {
            if (!outcome && field == name) {
                if (given[index]) {
                    outcome = r.fail(ron::attach_record_name(ron::duplicate_field_error(name),
                                                             Section::kTypeName));
                    return;
                }
                // "None" counts as given: a second spelling of the field
                // would otherwise win silently.
                given[index] = true;
                using T = typename std::remove_reference_t<decltype(slot)>::value_type;
                // T is the type inside the optional. read_option deals with the wrapper and
                // read_plain with the value, and `keep` passes a success on to the slot.
                outcome = r.field_value(
                    [&] { return keep(r.read_option([&] { return read_plain<T>(r); }), slot); });
            }
            // Advances past fields that did not match as well, so `given` follows declaration
            // order. The early return for a duplicate skips this, which does no harm because
            // `outcome` then blocks further matches.
            ++index;
        });
        if (!outcome) {
            return r.skip_field_value();
        }
        return std::move(*outcome);
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    KR_CHECK(r.close_struct(*own));
    return section;
}

// The form of an `other` value follows from the value alone: an integer
// that fits 32 bits, else any number, else a text.
ron::ReadResult<PrefValue> read_pref_value(ron::Reader& r) {
    // Blanks go first so that next_form looks at the value itself and the offsets taken below mark
    // where it begins.
    KR_CHECK(r.skip_blanks());
    if (r.next_form() == ron::Form::number) {
        // Any number is a float here, also an integer the reader cannot
        // hold; it stops at the end of such a literal.
        ron::Reader probe = r;
        auto number = probe.read_number();
        // Only the out-of-bounds case is settled here. After other outcomes `r` has not moved,
        // since the probe is a copy, and the value is read again in the ordinary way below.
        if (!number.ok() && number.error().code == ron::ErrorCode::integer_out_of_bounds) {
            // The literal runs from the start of the value, where `r` still stands, to where the
            // probe stopped; only then does `r` catch up.
            const std::string_view literal =
                r.text().substr(r.offset(), probe.offset() - r.offset());
            r = probe;
            return PrefValue(PrefValue::Float{ron::wide_integer_to_f32(literal)});
        }
    }
    const ron::Reader at_value = r;
    const std::size_t start = r.offset();
    KR_TRY(value, ron::read_value(r));
    if (const auto* i = std::get_if<ron::Integer>(&value->data)) {
        // 2147483647 stays an Int, while 2147483648 becomes a Float.
        if (i->fits_i32()) {
            return PrefValue(PrefValue::Int{static_cast<std::int32_t>(*i->to_i64())});
        }
        return PrefValue(PrefValue::Float{i->to_f32()});
    }
    if (const auto* d = std::get_if<double>(&value->data)) {
        // Narrowed from the text, not from the double: rounding twice could
        // land on the neighbour of the value that was written.
        ron::Reader again = at_value;
        if (auto f = again.read_f32(); f.ok()) {
            return PrefValue(PrefValue::Float{*f});
        }
        // The narrowed double is the fallback for a number that read_value accepted but read_f32
        // did not.
        return PrefValue(PrefValue::Float{static_cast<float>(*d)});
    }
    if (auto* s = std::get_if<std::string>(&value->data)) {
        return PrefValue(PrefValue::Text{std::move(*s)});
    }
    // Reached by values that are neither number nor text, such as a list. read_value has already
    // moved past the value, so the reader is given the offset where it began.
    r.set_step_start(start);
    return r.fail(ron::message_error(std::string(kPrefValueMismatch)));
}

// `key` lives outside the two callbacks because the first one fills it and the second one stores
// the value under it.
ron::ReadStatus read_other_map(ron::Reader& r, std::map<std::string, PrefValue>& other) {
    std::string key;
    return r.read_map([&] { return keep(r.read_string(), key); },
                      [&]() -> ron::ReadStatus {
                          KR_TRY(value, read_pref_value(r));
                          // A repeated key keeps its last value.
                          other[key] = std::move(*value);
                          return {};
                      });
}

// The position in the list is the slot number, so an entry without any field is still added;
// dropping it would renumber the slots after it.
ron::ReadStatus read_bots(ron::Reader& r, std::vector<BotSlot>& bots) {
    return r.read_list([&]() -> ron::ReadStatus {
        KR_TRY(slot, read_section<BotSlot>(r));
        bots.push_back(std::move(*slot));
        return {};
    });
}

// The nine sections take indexes 0 to 8 in for_each_section's order, and these two follow. A new
// section shifts both constants and needs a larger `given` array in read_settings_struct.
constexpr std::size_t kBotsField = 9;
constexpr std::size_t kOtherField = 10;

// Works in three steps for each name: find its index, refuse it if that index was seen before,
// then read the value with the reader that fits.
ron::ReadResult<Settings> read_settings_struct(ron::Reader& r) {
    KR_TRY(own, r.open_struct("Settings"));
    Settings settings;
    std::array<bool, 11> given{};
    auto st = r.read_fields([&](std::string_view name) -> ron::ReadStatus {
        std::optional<std::size_t> field;
        std::size_t index = 0;
        // This first walk only finds the index. Reading waits until the duplicate check has
        // passed, so a second `video` section fails instead of replacing the first.
        for_each_section(settings, [&](std::string_view section, auto&) {
            if (section == name) {
                field = index;
            }
            ++index;
        });
        // These two are not sections, so for_each_section does not visit them and they are matched
        // by name.
        if (name == "bots") {
            field = kBotsField;
        } else if (name == "other") {
            field = kOtherField;
        }
        if (!field) {
            return r.skip_field_value();
        }
        if (given[*field]) {
            return r.fail(ron::attach_record_name(ron::duplicate_field_error(name), "Settings"));
        }
        given[*field] = true;
        if (*field == kBotsField) {
            return r.field_value([&] { return read_bots(r, settings.bots); });
        }
        if (*field == kOtherField) {
            return r.field_value([&] { return read_other_map(r, settings.other); });
        }
        std::optional<ron::ReadStatus> outcome;
        // A second walk is needed because each section has its own type, known only inside the
        // generic callback.
        for_each_section(settings, [&](std::string_view section, auto& record) {
            if (section == name) {
                using Section = std::remove_reference_t<decltype(record)>;
                outcome = r.field_value([&] { return keep(read_section<Section>(r), record); });
            }
        });
        // Filled by now: an index below kBotsField was set only because the same walk met this
        // name before.
        return std::move(*outcome);
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    KR_CHECK(r.close_struct(*own));
    return settings;
}

// --- Writing

template <typename T>
Status write_plain(ron::Writer& w, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return w.text(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return w.boolean(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return w.f32(value);
    } else if constexpr (std::is_same_v<T, Resolution>) {
        KR_CHECK(w.begin_tuple_record("Resolution"));
        // The order must match the element order in read_resolution_tuple, since the tuple carries
        // no field names.
        for (const std::uint32_t n : {value.width, value.height, value.bits_per_pixel}) {
            KR_CHECK(w.integer(n));
        }
        return w.end_tuple();
    } else if constexpr (std::is_same_v<T, TextList>) {
        KR_CHECK(w.begin_list());
        for (const std::string& text : value) {
            KR_CHECK(w.text(text));
        }
        return w.end_list();
    } else {
        static_assert(std::is_integral_v<T>);
        return w.integer(value);
    }
}

// Tests whether a slot holds a value, not what the value is: a section with only `hdr` set to
// false counts as set and is written.
template <typename Section>
bool any_field_set(const Section& section) {
    bool any = false;
    for_each_field(section, [&](std::string_view, const auto& slot) { any = any || slot; });
    return any;
}

// Only the fields that hold a value, each bare under implicit_some.
template <typename Section>
Status write_section(ron::Writer& w, const Section& section) {
    KR_CHECK(w.begin_record(Section::kTypeName));
    // A callback cannot return from this function, so the first failure is remembered here and the
    // fields after it are skipped.
    Status status;
    for_each_field(section, [&](std::string_view name, const auto& slot) {
        if (!status || !slot) {
            return;
        }
        if (auto s = w.field(name); !s) {
            status = s;
        } else if (auto b = w.begin_some(); !b) {
            status = b;
        } else if (auto v = write_plain(w, *slot); !v) {
            status = v;
        } else if (auto e = w.end_some(); !e) {
            status = e;
        }
    });
    if (!status) {
        return status;
    }
    return w.end_record();
}

Status write_section_field(ron::Writer& w, std::string_view name, const auto& section) {
    KR_CHECK(w.field(name));
    return write_section(w, section);
}

// The form picks the writer call, because the spelling in the file is all that tells the forms
// apart when it is read again.
Status write_pref_value(ron::Writer& w, const PrefValue& value) {
    if (const auto* i = std::get_if<PrefValue::Int>(&value.v)) {
        return w.integer(i->value);
    }
    if (const auto* f = std::get_if<PrefValue::Float>(&value.v)) {
        return w.f32(f->value);
    }
    return w.text(std::get<PrefValue::Text>(value.v).value);
}

// Writes the field even for an empty map; write_settings_struct does the check that leaves it out.
Status write_other_map(ron::Writer& w, const std::map<std::string, PrefValue>& other) {
    KR_CHECK(w.field("other"));
    KR_CHECK(w.begin_map());
    for (const auto& [key, value] : other) {
        KR_CHECK(w.key(key));
        KR_CHECK(write_pref_value(w, value));
    }
    return w.end_map();
}

}  // namespace

ron::ReadResult<Resolution> read_resolution_tuple(ron::Reader& r) {
    Resolution res;
    auto st = r.read_tuple_struct("Resolution", 3, [&](std::size_t i) -> ron::ReadStatus {
        // Element 0 is the width, 1 the height and 2 the bits per pixel, so (1920, 1080, 32) fills
        // them in that order.
        std::uint32_t& out = i == 0 ? res.width : i == 1 ? res.height : res.bits_per_pixel;
        return keep(r.read_integer<std::uint32_t>(), out);
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return res;
}

kr::Result<Settings, ron::Error> read_settings_record(std::string_view text) {
    auto settings = ron::read_document(text, ron::ReaderOptions{ron::Extensions{}, 128},
                                       [](ron::Reader& r) { return read_settings_struct(r); });
    if (!settings.ok()) {
        // The settings file names its records as "struct VideoSettings".
        ron::Error error = std::move(settings).error();
        error.bare_record_name = true;
        return kr::err(std::move(error));
    }
    return settings;
}

kr::Result<Settings> load_settings_file(std::string_view text) {
    auto settings = read_settings_record(text);
    if (!settings.ok()) {
        return kr::err(settings.error().to_string());
    }
    return std::move(settings).value();
}

kr::Result<Settings> parse_settings_text(std::string_view text) {
    return load_settings_file(text);
}

// Writes in a fixed order: sections, then `bots`, then `other`. A record with nothing set still
// gives a complete, empty "Settings" record.
kr::Status write_settings_struct(const Settings& settings, ron::Writer& w) {
    KR_CHECK(w.begin_record("Settings"));
    Status status;
    for_each_section(settings, [&](std::string_view name, const auto& section) {
        // Testing `status` first stops further output once a section has failed, as the walk
        // itself runs on to the end.
        if (status && any_field_set(section)) {
            status = write_section_field(w, name, section);
        }
    });
    if (!status) {
        return status;
    }
    if (!settings.bots.empty()) {
        KR_CHECK(w.field("bots"));
        KR_CHECK(w.begin_list());
        for (const BotSlot& slot : settings.bots) {
            // Slots are written even when they hold no field, unlike sections, so that the slots
            // behind them keep their numbers when the file is read.
            KR_CHECK(write_section(w, slot));
        }
        KR_CHECK(w.end_list());
    }
    if (!settings.other.empty()) {
        KR_CHECK(write_other_map(w, settings.other));
    }
    return w.end_record();
}

kr::Result<std::string> render_settings_file(const Settings& settings, std::string_view header) {
    return render_user_file([&](ron::Writer& w) { return write_settings_struct(settings, w); },
                            header);
}

// The plain string result has no room for a writer error; a caller that must know about one uses
// render_settings_file.
std::string save_settings_file(const Settings& settings, std::string_view header) {
    return user_file_text([&](ron::Writer& w) { return write_settings_struct(settings, w); },
                          header);
}

std::string save_settings_text(const Settings& settings) {
    return save_settings_file(settings, kSettingsHeader);
}

}  // namespace kr::shell
