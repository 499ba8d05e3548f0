#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace kr::assets {

// The text of a read that would run past the end of its buffer: "unexpected
// end of file at 0x1f", the offset being where that read began. The .dts
// streams build their own messages from it with their own positions.
std::string end_of_data_message(std::uint64_t pos);

// The unsigned value of the sizeof(T) bytes at p, least significant first:
// the one decoding under the cursor's reads, also for the readers that take a
// whole run of values as one slice and convert it in one pass.
template <typename T>
T load_le(const std::uint8_t* p) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    }
    return value;
}

// A little-endian cursor over a byte buffer held whole in memory, under every
// binary format the game reads from the earlier game and under the network's
// byte-aligned datagrams. It borrows its input
// and never copies it; a read that would need bytes past the end fails with
// end_of_data_message and leaves the cursor where it was, so that damaged
// input becomes an error text for the caller, never a crash.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}
    explicit ByteReader(std::string_view data)
        : data_(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()) {}

    // The next n bytes, lent out of the caller's buffer.
    Result<std::span<const std::uint8_t>> take_bytes(std::uint64_t n);
    Result<std::uint8_t> read_u8();
    Result<std::uint16_t> read_u16();
    Result<std::uint32_t> read_u32();
    Result<std::uint64_t> read_u64();

    std::span<const std::uint8_t> data() const { return data_; }
    // Offset of the next unread byte; it only grows and never passes size().
    std::uint64_t pos() const { return pos_; }
    std::uint64_t size() const { return data_.size(); }
    std::uint64_t remaining() const { return data_.size() - pos_; }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t pos_ = 0;
};

}  // namespace kr::assets
