#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "platform/bits.h"

namespace kr::net {

// The longest prefix of text that is at most limit bytes and does not split
// a UTF-8 character.
std::string_view cut_utf8(std::string_view text, std::size_t limit);

// Builds a byte-aligned datagram: little-endian integers and counted texts.
struct PacketWriter {
    std::vector<std::uint8_t> bytes;

    PacketWriter() { bytes.reserve(64); }
    explicit PacketWriter(std::size_t capacity) { bytes.reserve(capacity); }

    void u8(std::uint8_t value) { bytes.push_back(value); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void raw(std::span<const std::uint8_t> data);
    void raw(std::string_view data);
    // A u8 byte count and the text, cut at a character boundary to limit
    // (and never past 255 bytes).
    void text8(std::string_view text, std::size_t limit = 255);
    // Zero bytes up to size; nothing when already that long.
    void pad_to(std::size_t size);
};

// The byte cursor over a datagram, with the wire's errors: a read past the
// end fails with Truncated carrying how many bytes that read needed, and
// moves nothing.
class PacketReader {
public:
    explicit PacketReader(std::span<const std::uint8_t> data) : bytes_(data) {}

    platform::WireResult<std::uint8_t> read_u8();
    platform::WireResult<std::uint16_t> read_u16();
    platform::WireResult<std::uint32_t> read_u32();
    platform::WireResult<std::uint64_t> read_u64();
    // n bytes as a view into the datagram.
    platform::WireResult<std::span<const std::uint8_t>> read_n(std::size_t n);
    // A u8 count of at most 200, then that many bytes as UTF-8.
    platform::WireResult<std::string> read_short_text();
    // A u8 count, then that many bytes as UTF-8.
    platform::WireResult<std::string> read_text8();
    // Fields in wire order, each by its type: unsigned integers by their
    // width, a bool as one byte (any nonzero value true), a text as
    // read_text8 reads it. A failure leaves the fields before it read;
    // decoders drop the whole record then.
    template <typename... Fields>
    platform::WireStatus read(Fields&... fields);

    std::size_t position() const { return static_cast<std::size_t>(bytes_.pos()); }
    std::size_t remaining() const { return static_cast<std::size_t>(bytes_.remaining()); }
    std::span<const std::uint8_t> rest() const { return bytes_.data().subspan(position()); }

private:
    template <typename T>
    platform::WireStatus read_field(T& field);
    // The count byte of a text, which must be there.
    std::uint8_t peek() const { return bytes_.data()[position()]; }

    assets::ByteReader bytes_;
};

template <typename T>
platform::WireStatus PacketReader::read_field(T& field) {
    auto stored = [&field](auto read) -> platform::WireStatus {
        KR_TRY(value, std::move(read));
        if constexpr (std::is_same_v<T, bool>) {
            field = *value != 0;
        } else {
            field = std::move(*value);
        }
        return {};
    };
    if constexpr (std::is_same_v<T, std::string>) {
        return stored(read_text8());
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t>) {
        return stored(read_u8());
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return stored(read_u16());
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return stored(read_u32());
    } else {
        static_assert(std::is_same_v<T, std::uint64_t>, "an unsigned field or a text");
        return stored(read_u64());
    }
}

template <typename... Fields>
platform::WireStatus PacketReader::read(Fields&... fields) {
    platform::WireStatus status;
    (void)((status = read_field(fields), status.ok()) && ...);
    return status;
}

}  // namespace kr::net
