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

WireResult<std::uint8_t> PacketReader::read_u8() {
    if (remaining() < 1) {
        return wire_truncated(1);
    }
    return data_[position_++];
}

WireResult<std::uint16_t> PacketReader::read_u16() {
    if (remaining() < 2) {
        return wire_truncated(2);
    }
    const std::uint16_t value =
        static_cast<std::uint16_t>(data_[position_] | (data_[position_ + 1] << 8));
    position_ += 2;
    return value;
}

WireResult<std::uint32_t> PacketReader::read_u32() {
    if (remaining() < 4) {
        return wire_truncated(4);
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(data_[position_ + i]) << (8 * i);
    }
    position_ += 4;
    return value;
}

WireResult<std::uint64_t> PacketReader::read_u64() {
    if (remaining() < 8) {
        return wire_truncated(8);
    }
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(data_[position_ + i]) << (8 * i);
    }
    position_ += 8;
    return value;
}

WireResult<std::span<const std::uint8_t>> PacketReader::read_n(std::size_t n) {
    if (remaining() < n) {
        return wire_truncated(n);
    }
    const auto view = data_.subspan(position_, n);
    position_ += n;
    return view;
}

WireResult<std::string> PacketReader::read_short_text() {
    // The count is refused before the text behind it is looked at.
    if (remaining() >= 1 && data_[position_] > 200) {
        return wire_too_large();
    }
    return read_text8();
}

WireResult<std::string> PacketReader::read_text8() {
    if (remaining() < 1) {
        return wire_truncated(1);
    }
    const std::size_t n = data_[position_];
    if (remaining() - 1 < n) {
        return wire_truncated(n);
    }
    ++position_;
    auto view = read_n(n);
    return to_valid_utf8(*view);
}

}  // namespace kr::net
