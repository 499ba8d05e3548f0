/*
 * Turns integers, byte runs and text into a bit stream and back, and words the decode errors as
 * short lines. Writes go through the inline put or, for runs of bytes, straight into the buffer;
 * both leave whole bytes below size_ and fewer than 8 pending bits in the accumulator. Reads check
 * the bits left first and then go through take or index the data directly, moving one bit position
 * forward. The two ends must mirror each other, since the stream holds no types or widths. A
 * writer misused by its caller panics, while bad input to the reader comes back as a WireError.
 */
#include "platform/bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/panic.h"
#include "platform/utf8.h"

namespace kr::platform {

namespace {

// The branch is needed because shifting a 64-bit value by 64 is undefined; low_mask(3) is 7.
constexpr std::uint64_t low_mask(std::uint32_t n) {
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Eight bytes as one little-endian word; a plain copy where the machine is
// little-endian, which the compiler makes one load.
std::uint64_t load_word(const std::uint8_t* p) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, sizeof word);
    } else {
        for (std::size_t b = 0; b < sizeof word; ++b) {
            word |= std::uint64_t{p[b]} << (8 * b);
        }
    }
    return word;
}

}  // namespace

std::string_view WireError::invalid_text() const {
    if (const auto* invalid = std::get_if<Invalid>(&detail)) {
        return invalid->text;
    }
    return {};
}

// The visitor has one overload per alternative, so a kind added to the variant fails to compile
// here until it has a text.
std::string describe(const WireError& error) {
    struct Visitor {
        std::string operator()(const WireError::Truncated& e) const {
            if (e.bytes_needed) {
                return "truncated (" + std::to_string(*e.bytes_needed) + " more bytes)";
            }
            return "truncated";
        }
        std::string operator()(const WireError::UnknownKind& e) const {
            return "unknown kind " + std::to_string(e.kind);
        }
        std::string operator()(const WireError::BadMagic&) const { return "bad magic"; }
        std::string operator()(const WireError::TooLarge&) const { return "too large"; }
        std::string operator()(const WireError::TooSmall&) const { return "too small"; }
        std::string operator()(const WireError::Invalid& e) const { return std::string(e.text); }
    };
    return std::visit(Visitor{}, error.detail);
}

// ---- writer ----

void BitWriter::grow_to(std::size_t bytes) {
    const std::size_t wanted = bytes + kSlack;
    // Doubling keeps a long run of small writes from copying the buffer each time. The vector's
    // size is room, not content, so size_ stays untouched here.
    if (buffer_.size() < wanted) {
        buffer_.resize(std::max(wanted, buffer_.size() * 2));
    }
}

void BitWriter::write_wide_bits(std::uint64_t value, std::uint32_t n) {
    if (n > 64) {
        platform::panic("write_bits: bit count " + std::to_string(n) + " > 64");
    }
    // Pieces of 32 stay within what put can take beside the pending bits. Low bits go first, so
    // the stream is the same as from one write: n = 57 goes out as 32 and then 25.
    while (n > 32) {
        put(value, 32);
        value >>= 32;
        n -= 32;
    }
    put(value, n);
}

// Seven bits a byte, lowest group first, the top bit set on all but the last: 300 goes out as 0xAC
// 0x02, and 0 as a single zero byte.
void BitWriter::write_varint(std::uint64_t value) {
    while (value >= 0x80) {
        put((value & 0x7f) | 0x80, 8);
        value >>= 7;
    }
    put(value, 8);
}

void BitWriter::write_bytes(std::span<const std::uint8_t> bytes) {
    grow_to(size_ + bytes.size());
    // Taken only after grow_to, which may move the buffer.
    std::uint8_t* out = buffer_.data() + size_;
    // The aligned case must stay apart: with nothing pending, the loop below would shift a word by
    // 64, which is undefined.
    if (pending_ == 0) {
        if (!bytes.empty()) {
            std::memcpy(out, bytes.data(), bytes.size());
        }
        size_ += bytes.size();
        return;
    }
    // Unaligned: each output byte is its input byte moved up by the pending
    // bits, with the top bits of the byte before it below them; eight go at
    // once, so a 700-byte snapshot in a datagram costs some ninety shift
    // pairs rather than one a byte.
    const std::uint32_t back = 8 - pending_;
    std::uint64_t carry = accumulator_;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t word = load_word(bytes.data() + i);
        store_word(out + i, (word << pending_) | carry);
        // The bits pushed off the top of this word become the bottom of the next; with 3 pending,
        // its top 3 bits carry over.
        carry = word >> (64 - pending_);
    }
    for (; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(carry | (std::uint64_t{bytes[i]} << pending_));
        carry = bytes[i] >> back;
    }
    // pending_ stays as it was: whole bytes went in, so as many bits are left over as before.
    size_ += bytes.size();
    accumulator_ = carry;
}

void BitWriter::write_bytes(std::string_view bytes) {
    write_bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
}

void BitWriter::write_length_prefixed_bytes(std::span<const std::uint8_t> bytes) {
    write_varint(bytes.size());
    write_bytes(bytes);
}

void BitWriter::write_length_prefixed_bytes(std::string_view bytes) {
    write_varint(bytes.size());
    write_bytes(bytes);
}

void BitWriter::rewind(const Mark& at) {
    if (at.bytes > size_ || at.pending > 7) {
        platform::panic("rewind: a mark past the writer's end");
    }
    // The bytes past the mark stay in the buffer until later writes cover them. The accumulator
    // has to come back too, as the bits pending at the mark may since have gone out in a completed
    // byte.
    size_ = at.bytes;
    accumulator_ = at.accumulator;
    pending_ = at.pending;
}

void BitWriter::overwrite_bits(std::uint64_t at, std::uint64_t value, std::uint32_t n) {
    if (n > 64 || at + n > bit_count()) {
        platform::panic("overwrite_bits: bits past the writer's end");
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t bit = at + i;
        const bool on = ((value >> i) & 1) != 0;
        // A written bit lies either in a completed byte or still in the accumulator. With size_ 2
        // and 3 bits pending, bits 0 to 15 are in the buffer and bit 17 is bit 1 of the
        // accumulator.
        if (bit / 8 < size_) {
            const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
            std::uint8_t& byte = buffer_[static_cast<std::size_t>(bit / 8)];
            byte = static_cast<std::uint8_t>(on ? byte | mask : byte & ~mask);
        } else {
            const std::uint64_t mask = std::uint64_t{1} << (bit - size_ * 8);
            accumulator_ = on ? accumulator_ | mask : accumulator_ & ~mask;
        }
    }
}

std::vector<std::uint8_t> BitWriter::finish_bits() {
    if (pending_ != 0) {
        put(0, 8 - pending_);
    }
    // Cuts off the slack and spare room, so that the caller gets just the completed bytes.
    buffer_.resize(size_);
    std::vector<std::uint8_t> out = std::move(buffer_);
    // A moved-from vector has no promised contents; emptied along with size_, it makes the next
    // write grow it afresh.
    buffer_.clear();
    size_ = 0;
    accumulator_ = 0;
    pending_ = 0;
    return out;
}

// ---- reader ----

// Takes n (at most 64) bits the caller has checked are there, a byte's worth
// at a time.
std::uint64_t BitReader::take(std::uint32_t n) {
    std::uint64_t result = 0;
    std::uint32_t got = 0;
    while (got < n) {
        const std::uint32_t shift = static_cast<std::uint32_t>(position_ % 8);
        // Stops at the byte's end or at the last bit wanted: 10 bits from position 5 come as 3 and
        // then 7.
        const std::uint32_t step = std::min<std::uint32_t>(8 - shift, n - got);
        const std::uint64_t byte = data_[position_ / 8] >> shift;
        result |= (byte & low_mask(step)) << got;
        got += step;
        position_ += step;
    }
    return result;
}

WireResult<std::uint64_t> BitReader::read_bits(std::uint32_t n) {
    if (n > 64) {
        return wire_invalid("bit count > 64");
    }
    if (bits_available() < n) {
        return wire_truncated();
    }
    return take(n);
}

WireResult<std::int64_t> BitReader::read_signed_bits(std::uint32_t n) {
    KR_TRY(raw, read_bits(n));
    std::uint64_t v = *raw;
    // Copies the sign bit upwards: 4 bits 1110 read as 14 and become -2. Zero bits have no sign
    // bit to look at, and 64 need no filling.
    if (n > 0 && n < 64 && ((v >> (n - 1)) & 1) != 0) {
        v |= ~low_mask(n);
    }
    return static_cast<std::int64_t>(v);
}

WireResult<bool> BitReader::read_bit() {
    if (bits_available() < 1) {
        return wire_truncated();
    }
    return take(1) != 0;
}

WireResult<std::uint64_t> BitReader::read_varint() {
    std::uint64_t result = 0;
    for (std::uint32_t i = 0;;) {
        if (bits_available() < 8) {
            return wire_truncated();
        }
        const std::uint64_t unit = take(8);
        // The tenth group may only supply bit 63.
        if (i == 9 && (unit & 0x7f) > 1) {
            return wire_invalid("varint overflow");
        }
        result |= (unit & 0x7f) << (7 * i);
        if ((unit & 0x80) == 0) {
            return result;
        }
        // Reached when the tenth byte still asks for another. A tenth byte of 0x81 ends here, one
        // of 0x02 at the overflow check above.
        if (++i == 10) {
            return wire_invalid("varint too long");
        }
    }
}

WireResult<std::uint64_t> BitReader::read_varint_count() {
    KR_TRY(count, read_varint());
    // Measured after the varint itself is consumed: with 39 bits left, a count of 4 passes and 5
    // fails.
    if (*count > bits_available() / 8) {
        return wire_invalid("count");
    }
    return count;
}

WireResult<std::vector<std::uint8_t>> BitReader::read_bytes(std::uint64_t n) {
    // Compared in whole bytes so that a huge n neither overflows nor allocates.
    if (n > bits_available() / 8) {
        return wire_truncated();
    }
    std::vector<std::uint8_t> out;
    // Not only faster: the unaligned loop reads one byte past the run, which need not exist when
    // an aligned run ends the data.
    if (position_ % 8 == 0) {
        const auto begin = data_.begin() + static_cast<std::ptrdiff_t>(position_ / 8);
        out.assign(begin, begin + static_cast<std::ptrdiff_t>(n));
        position_ += n * 8;
        return out;
    }
    // Unaligned: each output byte is the top of one input byte and the bottom
    // of the next. The next byte always exists, since the n bytes end
    // part-way into it.
    const std::size_t first = static_cast<std::size_t>(position_ / 8);
    const std::uint32_t shift = static_cast<std::uint32_t>(position_ % 8);
    out.resize(n);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // With a shift of 3, five bits come from the first byte and three from the next; the cast
        // drops what the left shift pushes above the byte.
        out[i] = static_cast<std::uint8_t>((data_[first + i] >> shift) |
                                           (data_[first + i + 1] << (8 - shift)));
    }
    position_ += n * 8;
    return out;
}

WireResult<std::string> BitReader::read_text(std::uint64_t n) {
    // Must come before subspan, whose behaviour is undefined for a range past the end.
    if (n > bits_available() / 8) {
        return wire_truncated();
    }
    if (position_ % 8 == 0) {
        // Aligned: decode straight from the input without an extra copy.
        const std::span<const std::uint8_t> slice = data_.subspan(position_ / 8, n);
        position_ += n * 8;
        return to_valid_utf8(slice);
    }
    KR_TRY(bytes, read_bytes(n));
    return to_valid_utf8(*bytes);
}

WireResult<std::string> BitReader::read_length_prefixed_bytes() {
    KR_TRY(n, read_varint());
    // A length larger than the data fails as truncated in read_text. Since the result is made
    // valid UTF-8, bytes that were not valid text do not come back as written.
    return read_text(*n);
}

}  // namespace kr::platform
