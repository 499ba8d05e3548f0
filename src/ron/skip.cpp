// Values of any form read without keeping them: the field a record does not
// declare, and the source text of a value. The value itself goes through the
// generic value reader's grammar (value.cpp).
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

ReadResult<std::string_view> Reader::capture_raw_value() {
    const std::size_t begin = blanks_end_ == pos_ ? blanks_start_ : pos_;
    KR_CHECK(skip_blanks());
    if (at_end()) {
        return fail(ErrorCode::eof);
    }
    if (next_is(')') || next_is(']') || next_is('}')) {
        return fail(ErrorCode::expected_raw_value);
    }
    KR_CHECK(skip_value(WideIntegers::refuse));
    KR_CHECK(skip_blanks());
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
        KR_TRY(s, read_string());
        texts.push_back(std::move(*s));
        return {};
    });
    if (!st.ok()) {
        return kr::err(std::move(st).error());
    }
    return texts;
}

}  // namespace kr::ron
