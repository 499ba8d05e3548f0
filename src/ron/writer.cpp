/*
 * Builds text of the notation piece by piece in `out_`, steered by a stack of frames with one
 * frame for each open container and a root frame at the bottom. A scalar call runs `start_value`,
 * appends its text and runs `finish_value`. A container call goes through `start_container` and
 * `open`, and its end call through `close`, which pops the frame and then counts the whole
 * container as one item of its parent. Names, nesting and raw values are checked before anything
 * is appended for them. `finish` hands the text over once the root frame holds its one value and
 * no other frame is left.
 */
#include "ron/writer.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/unicode.h"

namespace kr::ron {

namespace {

// How a name can be written: as it stands, behind the `r#` prefix, or not at all. `check_name`
// turns `invalid` into a failure before `append_name` is reached.
enum class NameForm { bare, raw, invalid };

// A name the reader takes back as the same identifier: bare when it can be,
// else the raw form, which also admits a leading digit and ".", "+", "-".
NameForm name_form(std::string_view name) {
    // An empty name counts as invalid here; callers that allow one test for it themselves, as
    // `check_name` does with `may_be_empty`.
    if (name.empty()) {
        return NameForm::invalid;
    }
    bool bare = true;
    // The index moves by whole code points, not bytes. The loop can't stop at the first character
    // that rules out the bare form, because a later one may still make the name invalid.
    for (std::size_t i = 0; i < name.size();) {
        const Decoded d = decode_utf8(name, i);
        if (!d.valid || !is_raw_identifier_char(d.cp)) {
            return NameForm::invalid;
        }
        // The first character has a stricter test than the rest. A name such as `2d` fails it on
        // the digit, so it comes out as `r#2d`.
        bare = bare && (i == 0 ? is_ident_start(d.cp) : is_ident_continue(d.cp));
        i += d.len;
    }
    return bare ? NameForm::bare : NameForm::raw;
}

// Expects a name that has passed `check_name`. An empty name appends nothing, since its form is
// `invalid` and not `raw`, so callers with an optional type name needn't test for it.
void append_name(std::string& out, std::string_view name) {
    if (name_form(name) == NameForm::raw) {
        out += "r#";
    }
    out += name;
}

// Shortest round-trip digits, laid out without an exponent. The digits come
// from the scientific form because the fixed form of a large value spells
// out its exact binary expansion (340282346638528859811704183484516925440
// for the largest f32) where the shortest digits padded with zeros read
// back just as well and say what was meant.
template <typename F>
void append_float(std::string& out, F value) {
    // NaN and the infinities must leave here, because their `to_chars` text has no exponent part
    // for the code below to split off. The sign of a NaN needs `signbit`, as comparing a NaN with
    // zero is false either way.
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-NaN" : "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    // The sign is written and cut off first, so the rest deals with digits alone. Negative zero
    // keeps its sign and ends as `-0.0`.
    if (s.front() == '-') {
        out += '-';
        s.remove_prefix(1);
    }
    // The text now has the shape `d.ddde+XX`, or `de+XX` with a single digit. For 1500 it is
    // `1.5e+03`, which gives the digits `15` and the exponent 3.
    const std::size_t e = s.find('e');
    char digits[32];
    // A shortest round-trip double has at most 17 significant digits, so 32 places are enough.
    std::size_t n = 0;
    for (const char c : s.substr(0, e)) {
        if (c != '.') {
            digits[n++] = c;
        }
    }
    std::string_view exp_text = s.substr(e + 1);
    // The sign is taken off by hand because `from_chars` doesn't accept a leading plus.
    const bool exp_negative = exp_text.front() == '-';
    exp_text.remove_prefix(1);
    int exp = 0;
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
    // Digits before the decimal point.
    const long point = (exp_negative ? -exp : exp) + 1L;
    const std::string_view d(digits, n);
    // The value is below 1, so zeros go between the point and the digits. 0.05 is `5e-02`: `point`
    // is -1, one zero is added, and the result is `0.05`.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += d;
    } else if (static_cast<std::size_t>(point) >= n) {
        // No digit falls after the decimal point. 1500 has `point` 4 and two digits, so two zeros
        // fill it up to `1500.0`. Zero itself has `point` 1 and one digit and becomes `0.0`. The
        // closing `.0` keeps the number from reading as an integer.
        out += d;
        out.append(static_cast<std::size_t>(point) - n, '0');
        out += ".0";
    } else {
        // The point falls among the digits: 12.5 is `1.25e+01`, so `point` is 2 and `125` splits
        // into `12` and `5`.
        const auto p = static_cast<std::size_t>(point);
        out += d.substr(0, p);
        out += '.';
        out += d.substr(p);
    }
}

// A raw value goes into the text unseen by the writer's own layout, so it
// must be exactly one value of the notation with nothing around it: a line
// comment at its end would swallow the comma written after it.
Status check_single_value(std::string_view value, const Extensions& extensions,
                          std::size_t levels_left) {
    // Quotes the refused value in the message with its control characters escaped, so even a value
    // spanning lines gives a message on one line.
    const auto refuse = [&](std::string_view why) -> Status {
        std::string message = "raw value ";
        append_quoted_text(message, value);
        message += ": ";
        message += why;
        return err(std::move(message));
    };
    ReaderOptions options;
    // The value is parsed under the same extensions that the finished text declares, and with only
    // the nesting levels still free at this place, so it can't pass here and then be too deep
    // where it stands.
    options.extensions = extensions;
    options.recursion_limit = levels_left;
    Reader reader(value, options);
    if (auto st = reader.skip_blanks(); !st.ok()) {
        return refuse(st.error().to_string());
    }
    if (reader.offset() != 0) {
        return refuse("blanks or a comment before the value");
    }
    // As a captured number reads it back: a wide integer there is refused.
    if (auto st = reader.skip_value(WideIntegers::refuse); !st.ok()) {
        return refuse(st.error().to_string());
    }
    // Taken before `expect_end`, which may move on over trailing blanks and comments. For `5 // x`
    // the value ends at 1 while the text is 6 long, and the comparison below refuses it.
    const std::size_t value_end = reader.offset();
    if (auto st = reader.expect_end(); !st.ok()) {
        return refuse(st.error().to_string());
    }
    if (value_end != value.size()) {
        return refuse("blanks or a comment after the value");
    }
    return {};
}

// For error messages only. The name goes in unescaped, unlike text passed through
// `append_quoted_text`.
std::string quote_name(std::string_view name) {
    std::string s = "`";
    s += name;
    s += '`';
    return s;
}

}  // namespace

WriterConfig user_file_config() {
    WriterConfig c;
    c.new_line = "\r\n";
    c.indent = "    ";
    c.struct_names = true;
    c.extensions = {"implicit_some"};
    // `unwrap_variant_newtypes` is not declared here, so `begin_variant_record` writes two pairs
    // of parentheses, with the type name between them.
    return c;
}

WriterConfig data_file_config() {
    WriterConfig c;
    c.new_line = "\r\n";
    c.indent = "  ";
    c.struct_names = false;
    c.extensions = {"implicit_some", "unwrap_variant_newtypes"};
    return c;
}

// Bytes that need no escape are gathered into a run and copied together. For `a"b` the quote at 1
// flushes `a`, writes the escape and sets `run` to 2; the last flush adds `b`. Whatever replaces a
// byte must flush before it and move `run` past it, or text is lost or doubled.
void append_quoted_text(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;  // start of the bytes that go out as they are
    const auto flush = [&](std::size_t i) { out.append(text.data() + run, i - run); };
    for (std::size_t i = 0; i < text.size();) {
        // Without the cast a signed `char` would make bytes from 0x80 up negative, and they would
        // be taken for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const Decoded d = decode_utf8(text, i);
            if (!d.valid) {
                // Not UTF-8: bytes that cannot be kept are replaced rather
                // than losing the whole file over them.
                flush(i);
                append_utf8(out, 0xFFFD);
                run = i + d.len;
            } else if (needs_unicode_escape(d.cp)) {
                flush(i);
                append_unicode_escape(out, d.cp);
                run = i + d.len;
            }
            // A valid character that needs no escape only moves `i`; `run` stays put, so its bytes
            // go out with the next flush.
            i += d.len;
            continue;
        }
        const char* escape = nullptr;
        switch (c) {
            case '"':
                escape = "\\\"";
                break;
            case '\'':
                escape = "\\'";
                break;
            case '\\':
                escape = "\\\\";
                break;
            case '\t':
                escape = "\\t";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\0':
                escape = "\\0";
                break;
            default:
                break;
        }
        if (escape != nullptr) {
            flush(i);
            out += escape;
            run = i + 1;
        } else if (c < 0x20 || c == 0x7F) {
            flush(i);
            append_unicode_escape(out, c);
            run = i + 1;
        }
        ++i;
    }
    flush(text.size());
    out += '"';
}

void append_f32(std::string& out, float value) {
    append_float(out, value);
}
void append_f64(std::string& out, double value) {
    append_float(out, value);
}

Writer::Writer(WriterConfig config) : config_(std::move(config)) {
    // The root frame. `close` refuses to pop it because no end call asks for `Kind::root`, so
    // `frames_.back()` is valid throughout the writer's life.
    frames_.emplace_back();
    for (const std::string& name : config_.extensions) {
        // A constructor has no status to return, so a bad configuration is stored in `status_` and
        // comes back from the first call made on the writer.
        if (!enable_extension(extensions_, name)) {
            (void)fail("not an extension of the notation: " + name);
        }
    }
    if (extensions_.explicit_struct_names && !config_.struct_names) {
        (void)fail("explicit_struct_names is declared but record names are not written");
    }
}

// Keeps the first message and drops later ones. The status returned is thus the stored one, which
// may not be about the message just passed in.
Status Writer::fail(std::string message) {
    if (status_.ok()) {
        status_ = err(std::move(message));
    }
    return status_;
}

void Writer::write_indent(std::size_t level) {
    for (std::size_t i = 0; i < level; ++i) {
        out_ += config_.indent;
    }
}

void Writer::write_declarations() {
    if (declared_) {
        return;
    }
    declared_ = true;
    for (const std::string& name : config_.extensions) {
        out_ += "#![enable(";
        out_ += name;
        out_ += ")]";
        out_ += config_.new_line;
    }
}

// The indent level for whatever opens inside `frame`. A one-line tuple or a Some passes its own
// level on, so a record inside it closes at the indent of the line on which the wrapper began.
std::size_t Writer::item_level(const Frame& frame) const {
    return frame.lines ? frame.level + 1 : frame.level;
}

// The line break after the opening bracket waits for the first item or comment. An empty container
// therefore stays on one line, as `[]` or `()`.
void Writer::start_item(Frame& frame) {
    if (!frame.opened) {
        out_ += config_.new_line;
        frame.opened = true;
    }
    write_indent(frame.level + 1);
}

// `finish` moves the text out, so a call after it is turned into a lasting failure instead of
// starting a new text.
Status Writer::ready() {
    if (status_.ok() && finished_) {
        return fail("the text was already handed over");
    }
    return status_;
}

// Checks that a value may stand here and writes what goes before it: the declarations, an indent
// or a comma. Inside a record or map `field` or `key` has already written that, so only
// `value_due` is tested. A successful call must be paired with one `finish_value`, directly for a
// scalar or through `close` for a container.
Status Writer::start_value() {
    KR_CHECK(ready());
    Frame& f = frames_.back();
    switch (f.kind) {
        case Kind::root:
            if (f.items > 0) {
                return fail("a second value after the root value");
            }
            write_declarations();
            break;
        case Kind::record:
            if (!f.value_due) {
                return fail(f.name.empty()
                                ? "a value where a field name is due"
                                : "a value where a field name is due in " + quote_name(f.name));
            }
            break;
        case Kind::map:
            if (!f.value_due) {
                return fail("a value where a map key is due");
            }
            break;
        case Kind::list:
            start_item(f);
            break;
        case Kind::tuple:
            if (f.lines) {
                start_item(f);
            } else if (f.items > 0) {
                out_ += ", ";
            }
            break;
        case Kind::some:
            if (f.items > 0) {
                return fail("a second value inside Some");
            }
            break;
    }
    return {};
}

void Writer::finish_value() {
    Frame& f = frames_.back();
    ++f.items;
    // Lets the next `field` or `key` through. In other kinds of frame the flag is not set to begin
    // with.
    f.value_due = false;
    if (f.lines) {
        // On lines each item, the last one too, is followed by a comma. In a one-line tuple
        // `start_value` puts the separator before the next item instead, so none trails.
        out_ += ',';
        out_ += config_.new_line;
    }
}

Status Writer::check_name(std::string_view name, const char* what, bool may_be_empty) {
    if (!(may_be_empty && name.empty()) && name_form(name) == NameForm::invalid) {
        std::string message = "not a valid ";
        message += what;
        message += " name: ";
        append_quoted_text(message, name);
        return fail(std::move(message));
    }
    return {};
}

Status Writer::open(Kind kind, bool lines, bool counted, std::string_view close,
                    std::string_view name) {
    // `close` is kept as a view, so it must outlive the frame; the callers pass string literals.
    // `name` is copied because it belongs to the caller.
    Frame f;
    f.kind = kind;
    f.lines = lines;
    f.counted = counted;
    f.close = close;
    f.name = name;
    // Must be read before the push, while `back()` is still the parent.
    f.level = item_level(frames_.back());
    if (counted) {
        ++depth_;
    }
    frames_.push_back(std::move(f));
    return {};
}

Status Writer::close(Kind kind, const char* what) {
    KR_CHECK(ready());
    Frame& f = frames_.back();
    if (f.kind != kind) {
        // Indexed by the value of `Kind`, so the order here must follow the enum.
        static constexpr const char* kNames[] = {"no container", "a record", "a tuple",
                                                 "a list",       "a map",    "a Some"};
        std::string message = what;
        message += " while ";
        message += kNames[static_cast<int>(f.kind)];
        message += " is open";
        return fail(std::move(message));
    }
    if (f.value_due) {
        return fail(kind == Kind::map ? "a map key has no value"
                                      : "the field " + quote_name(f.last_field) + " has no value");
    }
    if (kind == Kind::some && f.items == 0) {
        return fail("Some closed with no value");
    }
    // With no item or comment written the cursor is still right behind the opening bracket, and an
    // indent would land inside the empty pair.
    if (f.lines && f.opened) {
        write_indent(f.level);
    }
    out_ += f.close;
    if (f.counted) {
        --depth_;
    }
    // After the pop `f` is gone and `back()` is the parent, so `finish_value` counts the container
    // as the parent's item and adds the parent's comma.
    frames_.pop_back();
    finish_value();
    return {};
}

Status Writer::start_container(bool counted) {
    KR_CHECK(ready());
    // `depth_` counts the containers already open. With a limit of 128 the 128th still opens at a
    // depth of 127, and the next one is refused before any indent or comma is written.
    if (counted && depth_ >= config_.depth_limit) {
        return fail(std::string(kWriterDepthError));
    }
    return start_value();
}

Status Writer::begin_record(std::string_view type_name) {
    KR_CHECK(check_name(type_name, "type", true));
    if (type_name.empty() && extensions_.explicit_struct_names) {
        return fail("a record without a type name, but explicit_struct_names is declared");
    }
    KR_CHECK(start_container(true));
    // The name is checked above even when it isn't written, so a bad type name fails under either
    // setting.
    if (config_.struct_names) {
        append_name(out_, type_name);
    }
    out_ += '(';
    return open(Kind::record, true, true, ")", type_name);
}

Status Writer::begin_variant_record(std::string_view variant, std::string_view type_name) {
    KR_CHECK(check_name(variant, "variant", false));
    KR_CHECK(check_name(type_name, "type", true));
    KR_CHECK(start_container(true));
    append_name(out_, variant);
    out_ += '(';
    if (extensions_.unwrap_variant_newtypes) {
        return open(Kind::record, true, true, ")", variant);
    }
    if (config_.struct_names) {
        append_name(out_, type_name);
    }
    out_ += '(';
    // Both pairs belong to one frame, so a single `end_record` closes them together with `))`.
    return open(Kind::record, true, true, "))", variant);
}

Status Writer::end_record() {
    return close(Kind::record, "end_record");
}

Status Writer::begin_tuple_record(std::string_view type_name) {
    KR_CHECK(check_name(type_name, "type", true));
    KR_CHECK(start_container(true));
    if (config_.struct_names) {
        append_name(out_, type_name);
    }
    out_ += '(';
    return open(Kind::tuple, config_.separate_tuple_members, true, ")", type_name);
}

Status Writer::begin_variant_tuple(std::string_view variant) {
    KR_CHECK(check_name(variant, "variant", false));
    KR_CHECK(start_container(true));
    append_name(out_, variant);
    out_ += '(';
    return open(Kind::tuple, config_.separate_tuple_members, true, ")", variant);
}

Status Writer::begin_tuple() {
    return begin_tuple_record({});
}

Status Writer::end_tuple() {
    return close(Kind::tuple, "end_tuple");
}

Status Writer::begin_list() {
    KR_CHECK(start_container(true));
    out_ += '[';
    return open(Kind::list, true, true, "]", {});
}

Status Writer::end_list() {
    return close(Kind::list, "end_list");
}

Status Writer::begin_map() {
    KR_CHECK(start_container(true));
    out_ += '{';
    return open(Kind::map, true, true, "}", {});
}

Status Writer::end_map() {
    return close(Kind::map, "end_map");
}

Status Writer::begin_some() {
    // Under implicit_some the wrapper leaves no trace in the text, so it
    // takes no level either.
    const bool written = !extensions_.implicit_some;
    // The frame is pushed even when no wrapper is written, so that `end_some` can still tell that
    // exactly one value was given.
    KR_CHECK(start_container(written));
    if (written) {
        out_ += "Some(";
    }
    return open(Kind::some, false, written, written ? ")" : "", {});
}

Status Writer::end_some() {
    return close(Kind::some, "end_some");
}

Status Writer::field(std::string_view name) {
    KR_CHECK(ready());
    Frame& f = frames_.back();
    if (f.kind != Kind::record) {
        return fail("field " + quote_name(name) + " outside a record");
    }
    if (f.value_due) {
        return fail("field " + quote_name(name) + " follows field " + quote_name(f.last_field) +
                    ", which has no value");
    }
    // Checked before `start_item`, so a refused name leaves no indent or line break behind.
    KR_CHECK(check_name(name, "field", false));
    start_item(f);
    append_name(out_, name);
    out_ += ": ";
    f.value_due = true;
    f.last_field = name;
    return {};
}

Status Writer::key(std::string_view key_text) {
    KR_CHECK(ready());
    Frame& f = frames_.back();
    if (f.kind != Kind::map) {
        return fail("a map key outside a map");
    }
    if (f.value_due) {
        return fail("a map key follows a key that has no value");
    }
    start_item(f);
    append_quoted_text(out_, key_text);
    out_ += ": ";
    f.value_due = true;
    return {};
}

Status Writer::text(std::string_view value) {
    KR_CHECK(start_value());
    append_quoted_text(out_, value);
    finish_value();
    return {};
}

Status Writer::boolean(bool value) {
    KR_CHECK(start_value());
    out_ += value ? "true" : "false";
    finish_value();
    return {};
}

Status Writer::signed_integer(std::int64_t value) {
    KR_CHECK(start_value());
    // Holds the longest 64-bit integer, 20 characters with its sign, so the result of `to_chars`
    // needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    finish_value();
    return {};
}

Status Writer::unsigned_integer(std::uint64_t value) {
    KR_CHECK(start_value());
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
    finish_value();
    return {};
}

Status Writer::f32(float value) {
    KR_CHECK(start_value());
    append_f32(out_, value);
    finish_value();
    return {};
}

Status Writer::f64(double value) {
    KR_CHECK(start_value());
    append_f64(out_, value);
    finish_value();
    return {};
}

Status Writer::unit() {
    KR_CHECK(start_value());
    out_ += "()";
    finish_value();
    return {};
}

Status Writer::none() {
    KR_CHECK(start_value());
    out_ += "None";
    finish_value();
    return {};
}

Status Writer::word(std::string_view name) {
    KR_CHECK(check_name(name, "variant", false));
    KR_CHECK(start_value());
    append_name(out_, name);
    finish_value();
    return {};
}

Status Writer::raw(std::string_view value) {
    KR_CHECK(ready());
    // `depth_` can't exceed the limit, because `start_container` refuses at the limit, so the
    // subtraction doesn't wrap. The check runs before `start_value`, so a refused value adds
    // nothing to the text.
    if (auto s = check_single_value(value, extensions_, config_.depth_limit - depth_); !s) {
        return fail(std::move(s).error());
    }
    KR_CHECK(start_value());
    out_ += value;
    finish_value();
    return {};
}

Status Writer::comment(std::string_view comment_text) {
    KR_CHECK(ready());
    // A line break would end the comment early and leave the rest of it in the text as part of the
    // value.
    if (comment_text.find_first_of("\r\n") != std::string_view::npos) {
        return fail("a comment must stay on one line");
    }
    Frame& f = frames_.back();
    // At the root a comment goes out at once, ahead of the declaration lines, which wait for the
    // first value.
    if (f.kind == Kind::root) {
        if (f.items > 0) {
            return fail("a comment after the root value");
        }
    } else if (!f.lines || f.value_due) {
        return fail("a comment can stand only between the items of a container laid out on lines");
    } else {
        // A comment isn't counted in `items`, but it does open the container, so one holding only
        // a comment still closes on its own line.
        start_item(f);
    }
    out_ += "//";
    if (!comment_text.empty()) {
        out_ += ' ';
        out_ += comment_text;
    }
    out_ += config_.new_line;
    return {};
}

Result<std::string> Writer::finish() {
    if (!status_.ok()) {
        return err(status_.error());
    }
    if (finished_) {
        return err(fail("the text was already handed over").error());
    }
    // Only the root frame may be left. Calling this too early is not a harmless query: the failure
    // is stored, and the writer can't go on afterwards.
    if (frames_.size() > 1) {
        return err(fail("the value is not complete: a container is still open").error());
    }
    if (frames_.front().items == 0) {
        return err(fail("no value was written").error());
    }
    finished_ = true;
    // Moves the text out, so `output()` no longer holds it after this call.
    return std::move(out_);
}

}  // namespace kr::ron
