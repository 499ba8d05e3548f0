#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace kr::platform {

// The bit stream and the byte-level decode error that the world's records
// (snapshots, object events, input commands) and the network's datagrams are
// coded with. It is a byte tool, not networking: the world steps the same on
// server and client without the network, so the stream stands below both.

// Why a wire decode failed. Shared by the bit reader, the record coders and
// the datagram decoders; the endpoints count or drop on it and never show it
// to a user.
struct WireError {
    // The data ended before the value. Byte readers say how many more bytes
    // they needed; the bit reader leaves it empty.
    struct Truncated {
        std::optional<std::uint64_t> bytes_needed;
        bool operator==(const Truncated&) const = default;
    };
    // A game datagram's kind byte is not one we know.
    struct UnknownKind {
        std::uint8_t kind = 0;
        bool operator==(const UnknownKind&) const = default;
    };
    struct BadMagic {
        bool operator==(const BadMagic&) const = default;
    };
    // A length, count or table is over its limit.
    struct TooLarge {
        bool operator==(const TooLarge&) const = default;
    };
    // A padded datagram is shorter than its minimum size.
    struct TooSmall {
        bool operator==(const TooSmall&) const = default;
    };
    // A value is not allowed; the text is one fixed literal ("varint overflow").
    struct Invalid {
        std::string_view text;
        bool operator==(const Invalid&) const = default;
    };

    // Alternatives in the order of their kind numbers 0..5.
    std::variant<Truncated, UnknownKind, BadMagic, TooLarge, TooSmall, Invalid> detail;

    bool operator==(const WireError&) const = default;

    // The kind number, 0 Truncated .. 5 Invalid.
    std::size_t kind() const { return detail.index(); }
    bool is_truncated() const { return std::holds_alternative<Truncated>(detail); }
    bool is_too_large() const { return std::holds_alternative<TooLarge>(detail); }
    // The fixed text of an Invalid error, empty for the other kinds.
    std::string_view invalid_text() const;
};

// A short lower-case line for a log or a disconnect reason ("varint overflow",
// "truncated (4 more bytes)", "unknown kind 12").
std::string describe(const WireError& error);

template <typename T>
using WireResult = Result<T, WireError>;
using WireStatus = Result<void, WireError>;

inline Err<WireError> wire_truncated() {
    return Err<WireError>{{WireError::Truncated{}}};
}
inline Err<WireError> wire_truncated(std::uint64_t bytes_needed) {
    return Err<WireError>{{WireError::Truncated{bytes_needed}}};
}
inline Err<WireError> wire_too_small() {
    return Err<WireError>{{WireError::TooSmall{}}};
}
inline Err<WireError> wire_too_large() {
    return Err<WireError>{{WireError::TooLarge{}}};
}
inline Err<WireError> wire_invalid(std::string_view text) {
    return Err<WireError>{{WireError::Invalid{text}}};
}

// Packs values least significant bit first, with no alignment. Whole bytes go
// to the buffer as soon as they are complete, so at most 7 bits wait in the
// accumulator between calls.
class BitWriter {
public:
    explicit BitWriter(std::size_t capacity = 64) { grow_to(capacity); }
    // Writes into the memory of `storage`, whose contents are dropped: a
    // caller coding one record after another reuses one buffer instead of
    // allocating a fresh one each time.
    BitWriter(std::vector<std::uint8_t> storage, std::size_t capacity)
        : buffer_(std::move(storage)) {
        buffer_.resize(buffer_.capacity());
        grow_to(capacity);
    }
    // Writes on after the bytes `storage` holds, keeping them: a datagram's
    // bit-packed payload goes straight after its header.
    static BitWriter after(std::vector<std::uint8_t> storage) {
        const std::size_t kept = storage.size();
        BitWriter w(std::move(storage), kept);
        w.size_ = kept;
        return w;
    }

    // Appends the low n bits of value; n above 64 is a caller's fault.
    // Inline for the short values the snapshots are made of.
    void write_bits(std::uint64_t value, std::uint32_t n) {
        if (n <= kMaxPut) {
            put(value, n);
        } else {
            write_wide_bits(value, n);
        }
    }
    // Appends the first n bits of `words`, each word's lowest bit first: a
    // bit string coded apart goes in a word at a time instead of in short
    // writes. The bits from n on must all be zero: every word then goes out
    // whole, with no mask and no test a word, and the zeros past n are
    // written over by what follows. n above 64 * N is a caller's fault.
    // Inline where called: the call would cost a sixth of the write.
    template <std::size_t N>
    [[gnu::always_inline]] void write_words(const std::array<std::uint64_t, N>& words,
                                            std::uint32_t n) {
        if (buffer_.size() - size_ < (N + 1) * 8) {
            grow_to(size_ + N * 8);
        }
        // Read into locals first: a store of bytes may alias anything, which
        // would make every word and the pending count be read again.
        const std::array<std::uint64_t, N> in = words;
        const std::uint32_t pending = pending_;
        std::uint8_t* out = buffer_.data() + size_;
        std::uint64_t carry = accumulator_;
        // A shift by one and then the rest gives 0 with nothing pending,
        // where a shift by 64 would not.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((store_word(out + 8 * I, carry | (in[I] << pending)),
              carry = (in[I] >> 1) >> (63 - pending)),
             ...);
        }
        (std::make_index_sequence<N>{});
        store_word(out + 8 * N, carry);
        const std::uint32_t total = pending + n;
        size_ += total / 8;
        pending_ = total % 8;
        accumulator_ = out[total / 8] & ((1u << pending_) - 1);
    }
    void write_bit(bool bit) { put(bit ? 1 : 0, 1); }
    void write_varint(std::uint64_t value);
    void write_bytes(std::span<const std::uint8_t> bytes);
    void write_bytes(std::string_view bytes);
    void write_length_prefixed_bytes(std::span<const std::uint8_t> bytes);
    void write_length_prefixed_bytes(std::string_view bytes);

    // Pads the last byte with zero bits and gives up the bytes; the writer is
    // left empty.
    std::vector<std::uint8_t> finish_bits();

    // Where the writer stands, to come back to when what follows turns out
    // not to be wanted (an entry that would overrun a budget).
    struct Mark {
        std::size_t bytes = 0;
        std::uint64_t accumulator = 0;
        std::uint32_t pending = 0;
    };
    Mark mark() const { return {size_, accumulator_, pending_}; }
    // Drops everything written since `at`, which must come from this writer
    // with no finish_bits in between.
    void rewind(const Mark& at);

    // Replaces n (at most 64) bits already written, from bit `at` on: a
    // field kept before its value was known. Bits past the end are a
    // caller's fault.
    void overwrite_bits(std::uint64_t at, std::uint64_t value, std::uint32_t n);

    // A copy of the completed bytes so far (the pending bits are not among
    // them).
    std::vector<std::uint8_t> bytes() const {
        return {buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(size_)};
    }
    std::uint32_t pending() const { return pending_; }
    std::uint64_t bit_count() const { return size_ * 8 + pending_; }

private:
    // The accumulator is stored whole past the completed bytes on every
    // call, so a value costs one wide store instead of a push a byte; the
    // buffer keeps that much room beyond them.
    static constexpr std::size_t kSlack = 8;

    // At most 7 bits are pending between calls, so a value of up to 57 bits
    // fits the accumulator beside them; 56 keeps the mask's shift in range.
    static constexpr std::uint32_t kMaxPut = 56;

    // n is at most kMaxPut here, so nothing is lost off the top of the
    // accumulator.
    void put(std::uint64_t value, std::uint32_t n) {
        accumulator_ |= (value & ((std::uint64_t{1} << n) - 1)) << pending_;
        pending_ += n;
        if (buffer_.size() - size_ < kSlack) {
            grow_to(size_ + kSlack);
        }
        store_accumulator();
        const std::uint32_t whole = pending_ / 8;
        size_ += whole;
        accumulator_ >>= whole * 8;
        pending_ -= whole * 8;
    }
    // Eight bytes of a word, lowest first; a plain copy where the machine is
    // little-endian, which the compiler makes one store.
    static void store_word(std::uint8_t* at, std::uint64_t word) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &word, sizeof word);
        } else {
            for (std::size_t i = 0; i < sizeof word; ++i) {
                at[i] = static_cast<std::uint8_t>(word >> (8 * i));
            }
        }
    }
    // The accumulator's eight bytes at the end of the completed ones.
    void store_accumulator() { store_word(buffer_.data() + size_, accumulator_); }
    // Room for at least `bytes` bytes plus the slack.
    void grow_to(std::size_t bytes);
    void write_wide_bits(std::uint64_t value, std::uint32_t n);

    // Sized to its room: the first size_ bytes are the completed ones.
    std::vector<std::uint8_t> buffer_;
    std::size_t size_ = 0;
    std::uint64_t accumulator_ = 0;
    std::uint32_t pending_ = 0;
};

// Reads what BitWriter wrote. A view: the bytes must outlive the reader. On a
// failure the position may have moved over the bits already taken, except
// that a read_bits that would run past the end moves nothing.
class BitReader {
public:
    BitReader() = default;
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
    BitReader(const std::uint8_t* data, std::size_t length) : data_(data, length) {}

    WireResult<std::uint64_t> read_bits(std::uint32_t n);
    WireResult<std::int64_t> read_signed_bits(std::uint32_t n);
    WireResult<bool> read_bit();
    WireResult<std::uint64_t> read_varint();
    // A varint that counts items of at least one byte each: it may not exceed
    // the whole bytes left, so no caller reserves room for a count the data
    // cannot hold.
    WireResult<std::uint64_t> read_varint_count();
    WireResult<std::vector<std::uint8_t>> read_bytes(std::uint64_t n);
    // n bytes as UTF-8, every invalid sequence replaced by U+FFFD.
    WireResult<std::string> read_text(std::uint64_t n);
    WireResult<std::string> read_length_prefixed_bytes();

    std::span<const std::uint8_t> data() const { return data_; }
    std::size_t length() const { return data_.size(); }
    std::uint64_t position() const { return position_; }
    std::uint64_t bits_available() const {
        return static_cast<std::uint64_t>(data_.size()) * 8 - position_;
    }

private:
    std::uint64_t take(std::uint32_t n);

    std::span<const std::uint8_t> data_;
    std::uint64_t position_ = 0;
};

}  // namespace kr::platform
