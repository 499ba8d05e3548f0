#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "ron/reader.h"

namespace kr::ron {

// How the pretty writer lays out its text. Every file kind the game writes
// is one of the presets below; the fields stay open so that a tool can ask
// for another layout without a new writer.
struct WriterConfig {
    std::string new_line = "\n";
    std::string indent = "    ";
    // Whether a record or tuple record is preceded by its type name. Enum
    // variant names are always written: they carry meaning, type names don't.
    bool struct_names = false;
    // Extensions declared by "#![enable(name)]" lines before the value, each
    // one the reader knows. The writer follows "implicit_some" (a set
    // optional value is written bare) and "unwrap_variant_newtypes" (a
    // variant holding a record is written with one pair of parentheses).
    std::vector<std::string> extensions;
    // Guard against runaway nesting in a caller: opening a container deeper
    // than this fails instead of growing the text without end.
    std::size_t depth_limit = 128;
    // Tuples ("Resolution(800, 600, 32)") stay on one line unless this is set.
    bool separate_tuple_members = false;
};

// The failure of a value nested deeper than the depth limit.
inline constexpr std::string_view kWriterDepthError = kRecursionLimitText;

// settings.ron and the other user data files: CRLF, four blanks, type names,
// implicit optional values.
WriterConfig user_file_config();
// The built-in data files: CRLF, two blanks, no type names, implicit optional
// values and unwrapped variant records.
WriterConfig data_file_config();

// A streaming pretty writer into one growing text. A record writer calls it
// item by item: `field` then a value inside a record, `key` then a value
// inside a map, and just the value inside a list or tuple. Every call returns
// the writer's status; the first failure sticks, so every later call returns
// that same error and the broken text is never finished.
class Writer {
public:
    explicit Writer(WriterConfig config);

    // A record: its type name when the configuration writes type names, "(",
    // the fields one per line, ")".
    Status begin_record(std::string_view type_name = {});
    // A variant holding a record; under unwrap_variant_newtypes the record's
    // fields stand in the variant's own parentheses.
    Status begin_variant_record(std::string_view variant, std::string_view type_name = {});
    Status end_record();

    // A tuple record ("Resolution(800, 600, 32)"), a variant holding a tuple,
    // and a plain tuple.
    Status begin_tuple_record(std::string_view type_name);
    Status begin_variant_tuple(std::string_view variant);
    Status begin_tuple();
    Status end_tuple();

    Status begin_list();
    Status end_list();
    Status begin_map();
    Status end_map();

    // An optional value that holds something: "Some(" ... ")", or nothing at
    // all under implicit_some.
    Status begin_some();
    Status end_some();

    // Inside a record: the next field's name; its value follows.
    Status field(std::string_view name);
    // Inside a map: the next key, written as a quoted text; its value follows.
    Status key(std::string_view key_text);

    Status text(std::string_view value);
    Status boolean(bool value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) Status integer(T value) {
        if constexpr (std::is_signed_v<T>) {
            return signed_integer(static_cast<std::int64_t>(value));
        } else {
            return unsigned_integer(static_cast<std::uint64_t>(value));
        }
    }
    Status f32(float value);
    Status f64(double value);
    Status unit();
    Status none();
    // A unit variant or unit struct: the bare name.
    Status word(std::string_view name);
    // One value of the notation written as it is, after checking that it
    // reads back as exactly one value.
    Status raw(std::string_view value);
    // A line comment between the items of a container laid out on lines, or
    // before the root value.
    Status comment(std::string_view comment_text);

    // The first failure, or success.
    const Status& status() const { return status_; }
    // The text written so far.
    const std::string& output() const { return out_; }
    // The finished text, handed over once; fails when the value is not
    // complete or an earlier call failed.
    Result<std::string> finish();

private:
    enum class Kind { root, record, tuple, list, map, some };

    struct Frame {
        Kind kind = Kind::root;
        // Items on lines of their own, one level deeper.
        bool lines = false;
        // Counts against the depth limit.
        bool counted = false;
        std::string_view close;
        std::string name;
        std::size_t level = 0;
        // Whether the line break after the opening was written.
        bool opened = false;
        std::size_t items = 0;
        // A field name or map key was written and its value is due.
        bool value_due = false;
        std::string last_field;
    };

    Status fail(std::string message);
    void write_indent(std::size_t level);
    void write_declarations();
    std::size_t item_level(const Frame& frame) const;
    void start_item(Frame& frame);
    Status ready();
    Status start_value();
    void finish_value();
    Status check_name(std::string_view name, const char* what, bool may_be_empty);
    Status open(Kind kind, bool lines, bool counted, std::string_view close, std::string_view name);
    Status close(Kind kind, const char* what);
    Status start_container(bool counted);
    Status signed_integer(std::int64_t value);
    Status unsigned_integer(std::uint64_t value);

    WriterConfig config_;
    Extensions extensions_;
    Status status_;
    std::string out_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    bool declared_ = false;
    bool finished_ = false;
};

// A text as a double-quoted string with the notation's escapes.
void append_quoted_text(std::string& out, std::string_view text);
// The shortest decimal form that reads back as the same value, without an
// exponent; an integral value gets ".0".
void append_f32(std::string& out, float value);
void append_f64(std::string& out, double value);

}  // namespace kr::ron
