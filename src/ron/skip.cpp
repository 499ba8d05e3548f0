// Values of any form read without keeping them: skipping fields a record does
// not declare, and taking the source text of a value.
#include "platform/utf8.h"
#include "ron/reader.h"

namespace kr::ron {

bool Reader::at_field_name() const {
    if (!at_identifier()) {
        return false;
    }
    Reader probe = *this;
    if (!probe.read_identifier().ok() || !probe.skip_blanks().ok()) {
        return false;
    }
    return probe.next_is(':');
}

ReadStatus Reader::skip_value() {
    newtype_variant_ = false;
    if (auto st = skip_blanks(); !st.ok()) {
        return st;
    }
    const std::size_t start = pos_;
    auto skipped = skip_value_here();
    if (skipped.ok()) {
        mark(start);
    }
    return skipped;
}

ReadStatus Reader::skip_value_here() {
    const auto pass = [](auto result) -> ReadStatus {
        if (!result.ok()) {
            return kr::err(std::move(result).error());
        }
        return {};
    };
    switch (next_form()) {
        case Form::end:
            return fail(ErrorCode::eof);
        case Form::parenthesis:
            take_char('(');
            return with_level([&] { return skip_parenthesised(); });
        case Form::list:
            take_char('[');
            return with_level([&] { return skip_elements(']', false); });
        case Form::map:
            take_char('{');
            return with_level([&] { return skip_elements('}', true); });
        case Form::string:
            mark(pos_);
            return next_is('"') ? read_quoted(nullptr, false) : read_raw(nullptr, 1);
        case Form::byte_string:
            mark(pos_);
            if (peek(1) == '"') {
                ++pos_;
                return read_quoted(nullptr, true);
            }
            return read_raw(nullptr, 2);
        case Form::character:
            return pass(read_char());
        case Form::byte_literal:
            return pass(read_byte_literal());
        case Form::number:
            return pass(read_number());
        case Form::identifier: {
            const bool some = word_at(pos_, "Some");
            if (auto name = read_identifier(); !name.ok()) {
                return kr::err(std::move(name).error());
            }
            // A name may head a record or tuple: `Name(...)`, blanks allowed before "(".
            const Reader before_blanks = *this;
            if (auto st = skip_blanks(); !st.ok()) {
                return st;
            }
            if (take_char('(')) {
                return with_level([&] { return skip_parenthesised(); });
            }
            if (some && extensions_.implicit_some) {
                // As the option reader takes it: the bare value behind `Some`.
                return with_level([&] { return skip_value(); });
            }
            *this = before_blanks;
            return {};
        }
        case Form::other:
            break;
    }
    Error e = make_error(ErrorCode::unexpected_char);
    e.ch = decode_utf8(text_, pos_).cp;
    return fail(std::move(e));
}

// The inside of a parenthesis behind its "(": nothing (the unit), fields
// (a record) or elements (a tuple), and the ")".
ReadStatus Reader::skip_parenthesised() {
    if (auto st = skip_blanks(); !st.ok()) {
        return st;
    }
    return skip_elements(')', at_field_name());
}

// Elements up to `closing` and the closing character itself. With `keyed`
// each element is a key (a field name before ")", any value before "}"), a
// colon and a value. The whole sequence is one nesting level, so that a value
// nested n deep costs n levels whatever its form.
ReadStatus Reader::skip_elements(char closing, bool keyed) {
    bool comma = true;
    for (;;) {
        auto more = has_another_element(closing, comma);
        if (!more.ok()) {
            return kr::err(std::move(more).error());
        }
        if (!*more) {
            break;
        }
        if (keyed) {
            if (closing == ')') {
                if (auto name = read_identifier(); !name.ok()) {
                    return kr::err(std::move(name).error());
                }
            } else if (auto key = skip_value(); !key.ok()) {
                return key;
            }
            if (auto st = take_colon(); !st.ok()) {
                return st;
            }
        }
        if (auto st = skip_value(); !st.ok()) {
            return st;
        }
        auto c = take_optional_comma();
        if (!c.ok()) {
            return kr::err(std::move(c).error());
        }
        comma = *c;
    }
    take_char(closing);
    return {};
}

ReadResult<std::string_view> Reader::capture_raw_value() {
    const std::size_t begin = blanks_end_ == pos_ ? blanks_start_ : pos_;
    if (auto st = skip_blanks(); !st.ok()) {
        return kr::err(std::move(st).error());
    }
    if (at_end()) {
        return fail(ErrorCode::eof);
    }
    if (next_is(')') || next_is(']') || next_is('}')) {
        return fail(ErrorCode::expected_raw_value);
    }
    if (auto st = skip_value(); !st.ok()) {
        return kr::err(std::move(st).error());
    }
    if (auto st = skip_blanks(); !st.ok()) {
        return kr::err(std::move(st).error());
    }
    if (line_comment_open_) {
        return fail(ErrorCode::unclosed_line_comment);
    }
    mark(begin);
    return text_.substr(begin, pos_ - begin);
}

ReadStatus Reader::skip_field_value() {
    return field_value([&] { return skip_value(); });
}

ReadResult<std::vector<std::string>> Reader::read_string_list() {
    std::vector<std::string> texts;
    auto st = read_list([&]() -> ReadStatus {
        auto s = read_string();
        if (!s.ok()) {
            return kr::err(std::move(s).error());
        }
        texts.push_back(std::move(*s));
        return {};
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return texts;
}

}  // namespace kr::ron
