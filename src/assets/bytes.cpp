/*
 * Funnels the cursor's reads through take_bytes, which checks the bounds and moves the position;
 * the integer reads ask it for 1, 2, 4 or 8 bytes and decode the slice it lends.
 */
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
    // Taking exactly what is left succeeds: in a 4-byte buffer read_u32 moves the cursor from 0 to
    // 4. Passing this test also means that n is no larger than the buffer, so the casts below lose
    // nothing.
    if (end > data_.size()) {
        return err(end_of_data_message(pos_));
    }
    auto out = data_.subspan(static_cast<std::size_t>(pos_), static_cast<std::size_t>(n));
    pos_ = end;
    return out;
}

Result<std::uint8_t> ByteReader::read_u8() {
    KR_TRY(bytes, take_bytes(1));
    return (*bytes)[0];
}

Result<std::uint16_t> ByteReader::read_u16() {
    KR_TRY(bytes, take_bytes(2));
    return load_le<std::uint16_t>(bytes->data());
}

Result<std::uint32_t> ByteReader::read_u32() {
    KR_TRY(bytes, take_bytes(4));
    return load_le<std::uint32_t>(bytes->data());
}

Result<std::uint64_t> ByteReader::read_u64() {
    KR_TRY(bytes, take_bytes(8));
    return load_le<std::uint64_t>(bytes->data());
}

}  // namespace kr::assets
