#include "net/tagged_text.h"

#include <optional>

namespace kr::net {

namespace {

enum Tag : std::uint64_t { kLiteral = 0, kNumber = 1, kReference = 2, kNewEntry = 3 };

std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

std::int64_t unzigzag(std::uint64_t z) {
    return static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
}

// The value when the text is exactly how that integer prints: optional "-",
// no "+", no leading zeros, no "-0", within 64 bits.
std::optional<std::int64_t> canonical_integer(std::string_view text) {
    if (text.empty() || text.size() > 19) {
        return std::nullopt;
    }
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || (digits.front() == '0' && digits.size() > 1) ||
        (negative && digits == "0")) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // At most 19 digits: the product cannot wrap a u64.
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    const std::uint64_t limit = negative ? (std::uint64_t{1} << 63) : (std::uint64_t{1} << 63) - 1;
    if (magnitude > limit) {
        return std::nullopt;
    }
    return negative ? static_cast<std::int64_t>(~magnitude + 1)
                    : static_cast<std::int64_t>(magnitude);
}

}  // namespace

platform::WireStatus write_tagged_text(platform::BitWriter& writer, TextTable& table,
                                       std::string_view text) {
    if (const auto it = table.index.find(text); it != table.index.end()) {
        writer.write_varint((it->second << 2) | kReference);
        return {};
    }
    if (table.index.size() >= kMaxTableTexts) {
        return platform::wire_too_large();
    }
    const std::uint64_t next = table.index.size();
    table.index.emplace(std::string(text), next);
    writer.write_varint((static_cast<std::uint64_t>(text.size()) << 2) | kNewEntry);
    writer.write_bytes(text);
    return {};
}

void write_text_as_number(platform::BitWriter& writer, std::string_view text) {
    if (const std::optional<std::int64_t> v = canonical_integer(text)) {
        const std::uint64_t z = zigzag(*v);
        if (z < (std::uint64_t{1} << 61)) {
            writer.write_varint((z << 2) | kNumber);
            return;
        }
    }
    writer.write_varint((static_cast<std::uint64_t>(text.size()) << 2) | kLiteral);
    writer.write_bytes(text);
}

platform::WireResult<TaggedText> read_tagged_text(platform::BitReader& reader, TextTable& table) {
    KR_TRY(header, reader.read_varint());
    const std::uint64_t arg = *header >> 2;
    switch (*header & 3) {
        case kLiteral: {
            KR_TRY(text, reader.read_text(arg));
            return TaggedText{std::move(*text), false};
        }
        case kNumber:
            return TaggedText{std::to_string(unzigzag(arg)), false};
        case kReference:
            if (arg >= table.texts.size()) {
                return platform::wire_invalid("unknown text");
            }
            return TaggedText{table.texts[arg], true};
        default: {
            if (table.texts.size() >= kMaxTableTexts) {
                return platform::wire_too_large();
            }
            KR_TRY(text, reader.read_text(arg));
            table.texts.push_back(*text);
            return TaggedText{std::move(*text), true};
        }
    }
}

platform::WireResult<std::string> read_tagged_text_checked(platform::BitReader& reader,
                                                           TextTable& table) {
    KR_TRY(tagged, read_tagged_text(reader, table));
    if (tagged->from_table) {
        return platform::wire_invalid("tagged text");
    }
    return std::move(tagged->text);
}

platform::WireResult<std::optional<std::string>> read_next_arg_text(platform::BitReader& reader,
                                                                    TextTable& table,
                                                                    std::size_t& left) {
    if (left == 0) {
        return std::optional<std::string>();
    }
    KR_TRY(tagged, read_tagged_text(reader, table));
    --left;
    return std::optional<std::string>(std::move(tagged->text));
}

}  // namespace kr::net
