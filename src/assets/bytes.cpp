#include "assets/bytes.h"

#include <limits>

#include "platform/ascii.h"

namespace kr::assets {

std::string end_of_data_message(std::uint64_t pos) {
    std::string out = "unexpected end of file at 0x";
    append_ascii_hex(out, pos);
    return out;
}

Result<std::span<const std::uint8_t>> ByteReader::take_bytes(std::uint64_t n) {
    // An end past the largest offset saturates, so that a huge count fails like
    // any other short read instead of wrapping around.
    const std::uint64_t end = n > std::numeric_limits<std::uint64_t>::max() - pos_
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : pos_ + n;
    if (end > data_.size()) {
        return err(end_of_data_message(pos_));
    }
    auto out = data_.subspan(static_cast<std::size_t>(pos_), static_cast<std::size_t>(n));
    pos_ = end;
    return out;
}

Result<std::uint8_t> ByteReader::read_u8() {
    auto bytes = take_bytes(1);
    if (!bytes.ok()) {
        return err(std::move(bytes).error());
    }
    return (*bytes)[0];
}

Result<std::uint16_t> ByteReader::read_u16() {
    auto bytes = take_bytes(2);
    if (!bytes.ok()) {
        return err(std::move(bytes).error());
    }
    const auto& b = *bytes;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

Result<std::uint32_t> ByteReader::read_u32() {
    auto bytes = take_bytes(4);
    if (!bytes.ok()) {
        return err(std::move(bytes).error());
    }
    const auto& b = *bytes;
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace kr::assets
