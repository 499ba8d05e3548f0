/*
 * Reads bindings from RON text and writes them back. On the way in, read_binds, read_bind_map and
 * read_binding nest like the records themselves, each filling the element its caller has just
 * appended. On the way out, save_binds_text lays out the maps by hand and leaves each binding to
 * append_binding. Both directions lean on the defaults of Binding: the writer leaves out a
 * condition, scale or inversion that equals its default, and the reader lets those fields be
 * absent.
 */
#include "gameplay/binds_file.h"

#include <array>
#include <cstddef>
#include <utility>

#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/record.h"
#include "ron/writer.h"

namespace kr::gameplay {

namespace {

// A bare enumeration name; `from_name` gives none for a name it refuses.
template <typename E, typename F>
ron::ReadStatus read_enum(ron::Reader& r, std::string_view enum_name,
                          const std::vector<std::string_view>& names, F&& from_name, E& out) {
    KR_TRY(name, r.read_identifier());
    const std::optional<E> value = from_name(*name);
    if (!value) {
        return r.fail(ron::unknown_variant_error(*name, names, enum_name));
    }
    // Written only once the name is accepted, so a refused name leaves the target as it was.
    out = *value;
    return {};
}

// The position of a name here is the field number that read_binding switches on, and the array of
// required flags below runs parallel to it. Reordering one means reordering all three.
constexpr std::array<std::string_view, 6> kBindingFields = {"device", "key",   "action",
                                                            "when",   "scale", "invert"};
// The last three may be missing; the binding then keeps When::Always, no scale and no inversion.
constexpr std::array<bool, 6> kBindingRequired = {true, true, true, false, false, false};

ron::ReadStatus read_binding(ron::Reader& r, Binding& b) {
    return ron::read_named_record(
        r, "Binding", kBindingFields, kBindingRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return read_enum(r, "Device", device_names(), device_from_name, b.device);
                case 1:
                    return ron::keep(r.read_string(), b.key);
                case 2:
                    return read_enum(
                        r, "BindAction", bind_action_names(),
                        [](std::string_view name) {
                            // read_enum tests an optional, so the result is wrapped in one.
                            return std::optional(bind_action_from_name(name));
                        },
                        b.action);
                case 3:
                    return read_enum(r, "When", when_names(), when_from_name, b.when);
                case 4:
                    // The scale is an option in the text too, matching the "Some(...)" that
                    // append_binding writes.
                    return ron::keep(r.read_option([&] { return r.read_f32(); }), b.scale);
                default:
                    return ron::keep(r.read_bool(), b.invert);
            }
        });
}

constexpr std::array<std::string_view, 2> kMapFields = {"name", "binds"};
constexpr std::array<bool, 2> kMapRequired = {true, true};

ron::ReadStatus read_bind_map(ron::Reader& r, BindMap& map) {
    return ron::read_named_record(r, "BindMap", kMapFields, kMapRequired, ron::UnknownFields::skip,
                                  [&](std::size_t field) -> ron::ReadStatus {
                                      if (field == 0) {
                                          return ron::keep(r.read_string(), map.name);
                                      }
                                      // The list read next replaces whatever the map held, rather
                                      // than adding to it.
                                      map.binds.clear();
                                      return r.read_list([&] {
                                          // The element is appended first and filled in place. If
                                          // reading it fails, a half-filled binding stays behind,
                                          // which does no harm because read_binds then returns the
                                          // error instead of the records.
                                          map.binds.emplace_back();
                                          return read_binding(r, map.binds.back());
                                      });
                                  });
}

constexpr std::array<std::string_view, 1> kBindsFields = {"maps"};
constexpr std::array<bool, 1> kBindsRequired = {true};

ron::ReadResult<Binds> read_binds(ron::Reader& r) {
    Binds binds;
    // There is a single field, so the callback has no need of its number.
    auto st = ron::read_named_record(r, "Binds", kBindsFields, kBindsRequired,
                                     ron::UnknownFields::skip, [&](std::size_t) {
                                         return r.read_list([&] {
                                             binds.maps.emplace_back();
                                             return read_bind_map(r, binds.maps.back());
                                         });
                                     });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return binds;
}

constexpr std::string_view kLineEnd = "\r\n";

Status check_text(std::string_view text, std::string_view what) {
    if (!is_valid_utf8(text)) {
        return kr::err(std::string(what) + " is not UTF-8");
    }
    return {};
}

// A binding on one line, fields after the first preceded by ", ".
Status append_binding(std::string& out, const Binding& b) {
    // An empty name marks an enumeration value without a spelling. All three are checked before
    // anything is appended.
    const std::string_view device = device_name(b.device);
    const std::string_view action = bind_action_name(b.action);
    const std::string_view when = when_name(b.when);
    if (device.empty() || action.empty() || when.empty()) {
        return kr::err("the binding of key " + ron::quote_text(b.key) +
                       " has a device, action or condition outside its names");
    }
    KR_CHECK(check_text(b.key, "a key"));
    out += "(device: ";
    out += device;
    out += ", key: ";
    ron::append_quoted_text(out, b.key);
    out += ", action: ";
    out += action;
    // Always is left out because the reader supplies it for a missing field. A binding with no
    // condition, scale or inversion thus ends right after its action.
    if (b.when != When::Always) {
        out += ", when: ";
        out += when;
    }
    // The test is for presence, not value: an explicit scale of 1.0 is written and so reads back
    // as set, not as absent.
    if (b.scale) {
        out += ", scale: Some(";
        ron::append_f32(out, *b.scale);
        out += ')';
    }
    if (b.invert) {
        out += ", invert: true";
    }
    out += ')';
    return {};
}

void append_indent(std::string& out, std::size_t level) {
    out.append(level * 4, ' ');
}

}  // namespace

Result<Binds> load_binds_text(std::string_view text) {
    auto binds = ron::read_document(text, ron::ReaderOptions{}, read_binds);
    if (!binds.ok()) {
        return kr::err(binds.error().to_string());
    }
    return std::move(binds).value();
}

Result<std::string> save_binds_text(const Binds& binds, const BindsTextLayout& layout) {
    std::string out;
    for (const std::string& line : layout.comment) {
        // The rest of such a line would land outside the comment and be read as part of the value.
        if (line.find_first_of("\r\n") != std::string::npos) {
            return kr::err("a comment line holds a line end");
        }
        KR_CHECK(check_text(line, "a comment line"));
        // An empty line becomes a bare "//" so that no trailing blank is written.
        out += line.empty() ? "//" : "// " + line;
        out += kLineEnd;
    }
    out += '(';
    out += kLineEnd;
    append_indent(out, 1);
    out += "maps: [";
    // Without maps the brackets close on the same line, and the value is "(", an indented "maps:
    // []," and ")" on three lines.
    if (!binds.maps.empty()) {
        out += kLineEnd;
        for (const BindMap& map : binds.maps) {
            KR_CHECK(check_text(map.name, "a map name"));
            append_indent(out, 2);
            out += '(';
            out += kLineEnd;
            append_indent(out, 3);
            out += "name: ";
            ron::append_quoted_text(out, map.name);
            out += ',';
            out += kLineEnd;
            append_indent(out, 3);
            out += "binds: [";
            for (std::size_t i = 0; i < map.binds.size(); ++i) {
                // With binding_lines each binding starts a line of its own, indented 16 blanks and
                // followed by a comma, the last one included. Otherwise all share the line of
                // "binds: [" with ", " between them only.
                if (layout.binding_lines) {
                    out += kLineEnd;
                    append_indent(out, 4);
                } else if (i > 0) {
                    out += ", ";
                }
                KR_CHECK(append_binding(out, map.binds[i]));
                if (layout.binding_lines) {
                    out += ',';
                }
            }
            // Brings the closing bracket back under "binds", at 12 blanks. An empty list skips
            // this and stays "[]" in either layout.
            if (layout.binding_lines && !map.binds.empty()) {
                out += kLineEnd;
                append_indent(out, 3);
            }
            out += "],";
            out += kLineEnd;
            append_indent(out, 2);
            out += "),";
            out += kLineEnd;
        }
        // Needed only after maps were written, when the closing bracket stands on a new line and
        // lines up with "maps".
        append_indent(out, 1);
    }
    out += "],";
    out += kLineEnd;
    out += ')';
    if (layout.binding_lines) {
        out += kLineEnd;
    }
    return out;
}

}  // namespace kr::gameplay
