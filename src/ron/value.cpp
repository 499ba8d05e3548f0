#include "ron/value.h"

#include <cstring>
#include <iterator>
#include <limits>

#include "platform/utf8.h"

namespace kr::ron {

// The reader's speed on whole data files rests on small nodes (see Name).
static_assert(sizeof(Value) <= 40);

namespace {

// Reads one value of any form: the one grammar of values, whether the value
// is kept or dropped, so that a field the reader skips is refused exactly
// where reading it would be. Dropping keeps nothing. The elements of a list,
// tuple, record or map gather on a scratch stack and move into a vector of
// their exact size when the compound ends: one allocation per compound, not
// one per doubling.
class ValueReader {
public:
    ValueReader(Reader& r, WideIntegers wide) : r_(r), wide_(wide) {}

    // Blanks, then one value into `out`, or read and dropped when `out` is null.
    ReadStatus read(Value* out) {
        r_.set_newtype_variant(false);
        KR_CHECK(r_.skip_blanks());
        const std::size_t start = r_.offset();
        auto st = here(out);
        if (st.ok()) {
            r_.set_step_start(start);
        }
        return st;
    }

private:
    template <typename T>
    static std::vector<T> take_from(std::vector<T>& stack, std::size_t from) {
        std::vector<T> out;
        out.reserve(stack.size() - from);
        std::move(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end(),
                  std::back_inserter(out));
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end());
        return out;
    }

    // Elements up to `closing` (not taken), each read by `read_one`. The
    // compound as a whole is one nesting level, so that a value nested n deep
    // costs n levels whatever its form.
    template <typename F>
    ReadStatus elements(char closing, F&& read_one) {
        bool comma = true;
        for (;;) {
            KR_TRY(more, r_.has_another_element(closing, comma));
            if (!*more) {
                return {};
            }
            KR_CHECK(read_one());
            KR_TRY(c, r_.take_optional_comma());
            comma = *c;
        }
    }

    // Read into a local first: reading the value may grow the stack.
    ReadStatus push_value(bool keeping) {
        if (!keeping) {
            return read(nullptr);
        }
        Value v;
        KR_CHECK(read(&v));
        values_.push_back(std::move(v));
        return {};
    }

    template <typename T, typename Wrap>
    static ReadStatus keep(ReadResult<T> token, Value* out, Wrap wrap) {
        if (!token.ok()) {
            return kr::err(std::move(token).error());
        }
        if (out != nullptr) {
            out->data = wrap(std::move(token).value());
        }
        return {};
    }

    ReadStatus number(Value* out) {
        auto num = r_.read_number();
        if (!num.ok()) {
            if (num.error().code != ErrorCode::integer_out_of_bounds ||
                wide_ == WideIntegers::refuse) {
                return kr::err(std::move(num).error());
            }
            // The reader stopped at the end of the literal it marked.
            const std::size_t start = r_.step_start();
            if (out != nullptr) {
                out->data = wide_integer_to_f64(r_.text().substr(start, r_.offset() - start));
            }
            return {};
        }
        if (out != nullptr) {
            if (num->is_float) {
                out->data = num->value;
            } else {
                out->data = Integer{num->negative, num->magnitude};
            }
        }
        return {};
    }

    ReadStatus here(Value* out) {
        switch (r_.next_form()) {
            case Form::end:
                return r_.fail(ErrorCode::eof);
            case Form::parenthesis:
                r_.take_char('(');
                return r_.with_level([&] { return parenthesised({}, out); });
            case Form::list:
                r_.take_char('[');
                return r_.with_level([&] { return list(out); });
            case Form::map:
                r_.take_char('{');
                return r_.with_level([&] { return map(out); });
            case Form::string:
                return keep(r_.read_string(), out, [](std::string s) { return s; });
            case Form::byte_string:
                return keep(r_.read_byte_string(), out, [](std::string s) { return Bytes{s}; });
            case Form::character:
                return keep(r_.read_char(), out, [](char32_t cp) { return Char{cp}; });
            case Form::byte_literal:
                return keep(r_.read_byte_literal(), out, [](std::uint8_t b) {
                    return Integer{false, b};
                });
            case Form::number:
                return number(out);
            case Form::identifier:
                return named(out);
            case Form::other:
                break;
        }
        Error e = make_error(ErrorCode::unexpected_char);
        e.ch = decode_utf8(r_.rest(), 0).cp;
        return r_.fail(std::move(e));
    }

    ReadStatus named(Value* out) {
        // The words stand alone: a "(" after one is left for the caller, which
        // refuses it, as `true(x: 1)` and `None(1)` are no records.
        if (r_.take_word("true")) {
            set(out, true);
            return {};
        }
        if (r_.take_word("false")) {
            set(out, false);
            return {};
        }
        if (r_.take_word("None")) {
            set(out, Optional{});
            return {};
        }
        const bool some = r_.take_word("Some");
        std::string_view name = "Some";
        if (!some) {
            KR_TRY(id, r_.read_identifier());
            name = *id;
        }
        // A name may head a record or tuple, blanks allowed before its "(".
        const Reader before_blanks = r_;
        KR_CHECK(r_.skip_blanks());
        if (!r_.take_char('(')) {
            if (some && r_.extensions().implicit_some) {
                // The option reader's rule: under implicit_some the word is
                // always the option, and the bare value behind it is what it
                // holds.
                return bare_some(out);
            }
            r_ = before_blanks;
            if (out != nullptr) {
                out->data = UnitStruct{Name(name)};
            }
            return {};
        }
        if (!some) {
            return r_.with_level([&] { return parenthesised(name, out); });
        }
        Value inner;
        if (auto st = r_.with_level([&] { return read(out != nullptr ? &inner : nullptr); });
            !st.ok()) {
            return st;
        }
        KR_CHECK(r_.close_option());
        wrap_some(out, std::move(inner));
        return {};
    }

    ReadStatus bare_some(Value* out) {
        Value inner;
        if (auto st = r_.with_level([&] { return read(out != nullptr ? &inner : nullptr); });
            !st.ok()) {
            return st;
        }
        wrap_some(out, std::move(inner));
        return {};
    }

    // Behind "(": the unit, a record's fields or a tuple's elements, and the ")".
    ReadStatus parenthesised(std::string_view name, Value* out) {
        KR_CHECK(r_.skip_blanks());
        const bool keeping = out != nullptr;
        if (r_.take_char(')')) {
            if (!keeping) {
                return {};
            }
            if (name.empty()) {
                out->data = Unit{};
            } else {
                out->data = Struct{Name(name), {}};
            }
            return {};
        }
        if (r_.at_field_name()) {
            const std::size_t from = fields_.size();
            auto st = elements(')', [&]() -> ReadStatus {
                KR_TRY(field, r_.read_identifier());
                KR_CHECK(r_.take_colon());
                if (!keeping) {
                    return read(nullptr);
                }
                Field f{std::string(*field), {}};
                KR_CHECK(read(&f.value));
                fields_.push_back(std::move(f));
                return {};
            });
            if (!st.ok()) {
                return st;
            }
            if (keeping) {
                out->data = Struct{Name(name), take_from(fields_, from)};
            }
        } else {
            const std::size_t from = values_.size();
            KR_CHECK(elements(')', [&] { return push_value(keeping); }));
            if (keeping) {
                out->data = Tuple{Name(name), take_from(values_, from)};
            }
        }
        r_.take_char(')');
        return {};
    }

    ReadStatus list(Value* out) {
        const std::size_t from = values_.size();
        KR_CHECK(elements(']', [&] { return push_value(out != nullptr); }));
        r_.take_char(']');
        if (out != nullptr) {
            out->data = List{take_from(values_, from)};
        }
        return {};
    }

    ReadStatus map(Value* out) {
        const std::size_t from = entries_.size();
        auto st = elements('}', [&]() -> ReadStatus {
            MapEntry entry;
            const bool keeping = out != nullptr;
            KR_CHECK(read(keeping ? &entry.key : nullptr));
            KR_CHECK(r_.take_colon());
            KR_CHECK(read(keeping ? &entry.value : nullptr));
            if (keeping) {
                entries_.push_back(std::move(entry));
            }
            return {};
        });
        if (!st.ok()) {
            return st;
        }
        r_.take_char('}');
        if (out != nullptr) {
            out->data = Map{take_from(entries_, from)};
        }
        return {};
    }

    static void wrap_some(Value* out, Value inner) {
        if (out != nullptr) {
            out->data = Optional{Box<Value>(std::move(inner))};
        }
    }

    template <typename T>
    static void set(Value* out, T&& data) {
        if (out != nullptr) {
            out->data = std::forward<T>(data);
        }
    }

    Reader& r_;
    WideIntegers wide_;
    std::vector<Value> values_;
    std::vector<Field> fields_;
    std::vector<MapEntry> entries_;
};

}  // namespace

Name::Name(std::string_view name) {
    if (name.empty()) {
        return;
    }
    const auto size = static_cast<std::uint32_t>(name.size());
    block_ = std::make_unique_for_overwrite<char[]>(sizeof size + name.size());
    std::memcpy(block_.get(), &size, sizeof size);
    std::memcpy(block_.get() + sizeof size, name.data(), name.size());
}

std::string_view Name::view() const {
    if (block_ == nullptr) {
        return {};
    }
    std::uint32_t size = 0;
    std::memcpy(&size, block_.get(), sizeof size);
    return std::string_view(block_.get() + sizeof size, size);
}

std::optional<std::int64_t> Integer::to_i64() const {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > max) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max + 1) {
        return std::nullopt;
    }
    return -static_cast<std::int64_t>(magnitude - 1) - 1;
}

bool Integer::fits_i32() const {
    const auto v = to_i64();
    return v && *v >= std::numeric_limits<std::int32_t>::min() &&
           *v <= std::numeric_limits<std::int32_t>::max();
}

float Integer::to_f32() const {
    // One rounding, from the exact integer.
    const auto m = static_cast<float>(magnitude);
    return negative ? -m : m;
}

ReadResult<Value> read_value(Reader& reader) {
    Value value;
    KR_CHECK(ValueReader(reader, WideIntegers::number).read(&value));
    return value;
}

ReadStatus Reader::skip_value(WideIntegers wide) {
    return ValueReader(*this, wide).read(nullptr);
}

}  // namespace kr::ron
