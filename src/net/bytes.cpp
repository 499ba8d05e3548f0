#include "net/bytes.h"

#include <algorithm>

#include "platform/utf8.h"

namespace kr::net {

std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    // Back up over continuation bytes so the cut lands before a lead byte.
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xc0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

void PacketWriter::u16(std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PacketWriter::u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PacketWriter::u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PacketWriter::raw(std::span<const std::uint8_t> data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
}

void PacketWriter::raw(std::string_view data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
}

void PacketWriter::text8(std::string_view text, std::size_t limit) {
    const std::string_view cut = cut_utf8(text, std::min<std::size_t>(limit, 255));
    u8(static_cast<std::uint8_t>(cut.size()));
    raw(cut);
}

void PacketWriter::pad_to(std::size_t size) {
    if (bytes.size() < size) {
        bytes.resize(size, 0);
    }
}

namespace {

// The cursor's only failure is running out of data: on the wire that is
// Truncated with the bytes the read asked for.
template <typename T>
platform::WireResult<T> needing(Result<T> read, std::uint64_t n) {
    if (!read.ok()) {
        return platform::wire_truncated(n);
    }
    return std::move(read).value();
}

}  // namespace

platform::WireResult<std::uint8_t> PacketReader::read_u8() {
    return needing(bytes_.read_u8(), 1);
}

platform::WireResult<std::uint16_t> PacketReader::read_u16() {
    return needing(bytes_.read_u16(), 2);
}

platform::WireResult<std::uint32_t> PacketReader::read_u32() {
    return needing(bytes_.read_u32(), 4);
}

platform::WireResult<std::uint64_t> PacketReader::read_u64() {
    return needing(bytes_.read_u64(), 8);
}

platform::WireResult<std::span<const std::uint8_t>> PacketReader::read_n(std::size_t n) {
    return needing(bytes_.take_bytes(n), n);
}

platform::WireResult<std::string> PacketReader::read_short_text() {
    // The count is refused before the text behind it is looked at.
    if (remaining() >= 1 && peek() > 200) {
        return platform::wire_too_large();
    }
    return read_text8();
}

platform::WireResult<std::string> PacketReader::read_text8() {
    if (remaining() < 1) {
        return platform::wire_truncated(1);
    }
    // The count and its text are taken together, so a short text moves
    // nothing either.
    const std::size_t n = peek();
    KR_TRY(counted, needing(bytes_.take_bytes(1 + n), n));
    return to_valid_utf8(counted->subspan(1));
}

}  // namespace kr::net
