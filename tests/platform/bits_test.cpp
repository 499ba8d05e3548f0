/*
 * Checks the bit-level wire format by writing values with BitWriter, finishing to bytes and
 * reading them back with BitReader, or by comparing against bytes worked out by hand. Bits fill
 * each byte from the low end, so many tests repeat the same work behind a few leading bits to
 * cover unaligned positions. Reads return a result that holds either a value or a WireError, and
 * tests of bad input compare that error whole. Several failure tests then read again from the same
 * reader, which relies on a failed read leaving its position alone.
 */
#include "platform/bits.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The callers here pass string literals, so the viewed text lives for the whole program.
WireError invalid(std::string_view text) {
    return WireError{WireError::Invalid{text}};
}
const WireError kTruncated{WireError::Truncated{}};

TEST(BitWriter, PacksLeastSignificantBitFirstAcrossBytes) {
    // The first three bits are 101, and the low five ones of 0xff complete the byte as 0b11111101,
    // or 0xfd. The three ones left over stay pending until finish_bits pads them with zeros to
    // 0x07.
    BitWriter w(64);
    w.write_bits(0b101, 3);
    w.write_bits(0xff, 8);
    EXPECT_EQ(w.bytes(), (Bytes{0xfd}));
    EXPECT_EQ(w.pending(), 3u);
    EXPECT_EQ(w.finish_bits(), (Bytes{0xfd, 0x07}));
}

TEST(BitWriter, OverwritesBitsInCompletedBytesAndPendingOnes) {
    BitWriter w;
    w.write_bits(0b11, 2);
    w.write_bits(0, 8);  // kept for a value known later
    w.write_bits(0b1, 1);
    // Eleven bits are written by now, so bits 2 to 9 cover the top six bits of the completed byte
    // and two of the three pending ones. The last bit written, at position 10, must survive, as
    // the final read checks.
    w.overwrite_bits(2, 0xa5, 8);  // across the first byte and the pending bits
    w.overwrite_bits(0, 0b01, 2);
    const Bytes out = w.finish_bits();
    BitReader reader(out);
    EXPECT_EQ(*reader.read_bits(2), 0b01u);
    EXPECT_EQ(*reader.read_bits(8), 0xa5u);
    EXPECT_EQ(*reader.read_bit(), true);
}

TEST(BitWriter, MasksValueToCountAndSplitsWideValues) {
    BitWriter w;
    w.write_bits(0xffff'ffff'ffff'fff0, 0);  // nothing
    w.write_bits(0xff, 2);                   // only the low two bits
    w.write_bit(false);
    // Starting at bit 3, this value spans nine bytes, so it cannot be handled as one aligned
    // 64-bit store.
    w.write_bits(0x0123'4567'89ab'cdef, 64);
    w.write_bits(0x1f, 5);
    const Bytes out = w.finish_bits();
    ASSERT_EQ(out.size(), 9u);  // 3 + 64 + 5 = 72 bits
    BitReader reader(out);
    EXPECT_EQ(*reader.read_bits(2), 3u);
    EXPECT_EQ(*reader.read_bit(), false);
    EXPECT_EQ(*reader.read_bits(64), 0x0123'4567'89ab'cdefu);
    EXPECT_EQ(*reader.read_bits(5), 0x1fu);
    EXPECT_EQ(reader.bits_available(), 0u);
}

// A bit string written a word at a time must give the bits one bit at a
// time would, whatever is pending before it, for whole, part and
// over-56-bit tail words, and the writer must go on after it as before.
TEST(BitWriter, WordsGiveTheBitsOfSingleWritesAtAnyAlignment) {
    const std::array<std::uint64_t, 3> all = {0x0123'4567'89ab'cdef, 0xfedc'ba98'7654'3210,
                                              0xa5a5'5a5a'f00f'0ff0};
    const std::uint32_t counts[] = {0, 1, 31, 56, 57, 63, 64, 65, 120, 128, 150, 192};
    for (std::uint32_t lead = 0; lead < 9; ++lead) {
        for (const std::uint32_t n : counts) {
            SCOPED_TRACE(testing::Message() << "lead " << lead << " bits " << n);
            // The bits past n are zero, as the writer asks.
            std::array<std::uint64_t, 3> words{};
            // For n = 65 this copies all of the first word and only bit 0 of the second; the third
            // stays zero.
            for (std::uint32_t i = 0; i < n; ++i) {
                words[i / 64] |= all[i / 64] & (std::uint64_t{1} << (i % 64));
            }
            BitWriter wide(2);
            BitWriter single(2);
            for (BitWriter* w : {&wide, &single}) {
                // Nine one bits are enough for every lead from 0 to 8, which covers each pending
                // count plus one already completed byte.
                w->write_bits(0x1ff, lead);
            }
            wide.write_words(words, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                single.write_bit(((words[i / 64] >> (i % 64)) & 1) != 0);
            }
            for (BitWriter* w : {&wide, &single}) {
                // Six more bits expose a wrong pending count or stray bits left behind by
                // write_words, which comparing straight after it could miss.
                w->write_bits(0x2d, 6);
            }
            EXPECT_EQ(wide.bit_count(), single.bit_count());
            EXPECT_EQ(wide.finish_bits(), single.finish_bits());
        }
    }
}

TEST(BitWriter, RewindDropsWhatFollowsTheMarkAtAnyAlignment) {
    for (std::uint32_t lead = 0; lead < 9; ++lead) {
        SCOPED_TRACE(lead);
        BitWriter kept;
        BitWriter taken_back;
        kept.write_bits(0x1ab, lead);
        taken_back.write_bits(0x1ab, lead);
        const BitWriter::Mark mark = taken_back.mark();
        // The 35 bits after the mark are all ones and complete at least four bytes, so rewind has
        // to drop whole bytes as well as restore the pending bits. Any one left behind would show
        // up in the zeros of the 0x2d written next.
        taken_back.write_bits(0xffff'ffff, 32);
        taken_back.write_bits(0x7, 3);
        taken_back.rewind(mark);
        EXPECT_EQ(taken_back.bit_count(), lead);
        kept.write_bits(0x2d, 7);
        taken_back.write_bits(0x2d, 7);
        EXPECT_EQ(taken_back.finish_bits(), kept.finish_bits());
    }
}

TEST(BitWriter, FinishAddsNothingWhenAlignedAndEmptyYieldsNoBytes) {
    BitWriter empty;
    EXPECT_TRUE(empty.finish_bits().empty());
    BitWriter w;
    w.write_bits(0xabcd, 16);
    // The low byte comes first, and 16 bits fill two bytes exactly, so no padding byte follows.
    EXPECT_EQ(w.finish_bits(), (Bytes{0xcd, 0xab}));
    // The writer is empty again afterwards.
    EXPECT_TRUE(w.finish_bits().empty());
}

TEST(BitWriter, VarintAlignedAndShiftedByOneBit) {
    BitWriter aligned;
    aligned.write_varint(300);
    // 300 is 0b10'0101100: the low seven bits, 0x2c, go first with the continuation bit set,
    // giving 0xac, and the remaining 2 follows as 0x02.
    EXPECT_EQ(aligned.finish_bits(), (Bytes{0xac, 0x02}));

    BitWriter shifted;
    shifted.write_bit(true);
    shifted.write_varint(300);
    // The same two groups move up one bit behind the leading 1: (0x02ac << 1) | 1 is 0x0559. That
    // makes 17 bits, so the top bit of the second group, a zero, needs a third byte.
    EXPECT_EQ(shifted.finish_bits(), (Bytes{0x59, 0x05, 0x00}));

    BitWriter zero;
    zero.write_varint(0);
    EXPECT_EQ(zero.finish_bits(), (Bytes{0x00}));
}

TEST(BitStream, VarintsRoundTripAlignedAndUnaligned) {
    // The values sit on either side of the points where another seven-bit group is needed, such as
    // 127 and 128 or 16383 and 16384. From 1ull << 63 upwards a tenth group is needed.
    const std::uint64_t values[] = {
        0, 1, 127, 128, 300, 16383, 16384, 1ull << 35, (1ull << 63) - 1, 1ull << 63, ~0ull};
    for (const std::uint32_t lead : {0u, 3u}) {
        BitWriter w;
        w.write_bits(0, lead);
        for (const std::uint64_t v : values) {
            w.write_varint(v);
        }
        const Bytes out = w.finish_bits();
        BitReader r(out);
        ASSERT_TRUE(r.read_bits(lead).ok());
        for (const std::uint64_t v : values) {
            SCOPED_TRACE(v);
            const WireResult<std::uint64_t> got = r.read_varint();
            ASSERT_TRUE(got.ok()) << describe(got.error());
            EXPECT_EQ(*got, v);
        }
    }
    BitWriter big;
    big.write_varint(~0ull);
    EXPECT_EQ(big.finish_bits().size(), 10u);
}

TEST(BitReader, VarintLimits) {
    struct Case {
        const char* name;
        Bytes data;
        // Each row sets exactly one of value and error; the loop below branches on value and
        // dereferences error without a check otherwise.
        std::optional<std::uint64_t> value;
        std::optional<WireError> error;
    };
    // Nine groups carry 63 bits, so the tenth can add only bit 63. A last byte of 0x01 therefore
    // completes the largest value, 0x02 would set bit 64, and 0x81 has a payload that fits but
    // asks for an eleventh group.
    const Bytes nine_ff(9, 0xff);
    auto with_last = [&](std::uint8_t last) {
        Bytes b = nine_ff;
        b.push_back(last);
        return b;
    };
    const Case cases[] = {
        {"largest u64", with_last(0x01), ~0ull, std::nullopt},
        {"tenth group past bit 63", with_last(0x02), std::nullopt, invalid("varint overflow")},
        {"eleventh unit announced", with_last(0x81), std::nullopt, invalid("varint too long")},
        {"longer than needed is accepted", {0x80, 0x00}, 0u, std::nullopt},
        {"ends inside the varint", {0x80}, std::nullopt, kTruncated},
        {"empty", {}, std::nullopt, kTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitReader r(c.data);
        const WireResult<std::uint64_t> got = r.read_varint();
        if (c.value) {
            ASSERT_TRUE(got.ok()) << describe(got.error());
            EXPECT_EQ(*got, *c.value);
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), *c.error);
        }
    }
    // Fewer than 8 bits left is truncation even when they would look complete.
    const Bytes one{0x00};
    // After one bit is read, seven zero bits remain, which is less than one whole group.
    BitReader r(one);
    ASSERT_TRUE(r.read_bit().ok());
    EXPECT_EQ(r.read_varint().error(), kTruncated);
}

TEST(BitReader, BitCountAbove64IsInvalidBeforeLengthCheck) {
    // The 128 bits here could supply 65, so the error comes from the limit on the count and not
    // from running out of data. Neither refused read moves the position.
    const Bytes data(16, 0xaa);
    BitReader r(data);
    EXPECT_EQ(r.read_bits(65).error(), invalid("bit count > 64"));
    EXPECT_EQ(r.read_signed_bits(65).error(), invalid("bit count > 64"));
    EXPECT_EQ(r.position(), 0u);
    EXPECT_EQ(*r.read_bits(0), 0u);
}

TEST(BitReader, TruncatedReadBitsLeavesPositionUnchanged) {
    const Bytes data(8, 0xff);
    BitReader r(data);
    ASSERT_TRUE(r.read_bit().ok());
    // Only 63 of the 64 bits are left. Because the failed read consumes nothing, the next one can
    // still take all 63.
    EXPECT_EQ(r.read_bits(64).error(), kTruncated);
    EXPECT_EQ(r.position(), 1u);
    EXPECT_EQ(*r.read_bits(63), (1ull << 63) - 1);
    EXPECT_EQ(r.read_bit().error(), kTruncated);
}

TEST(BitReader, SignedBitsSignExtend) {
    struct Case {
        std::uint64_t bits;
        std::uint32_t n;
        std::int64_t value;
    };
    // The highest of the n bits is the sign: 0b100 in three bits is 4 - 8 = -4, while 0b011 stays
    // 3. A width of 64 leaves nothing to extend, and a width of 0 has no sign bit and gives 0.
    const Case cases[] = {
        {0b111, 3, -1},  {0b011, 3, 3},
        {0b100, 3, -4},  {0x8000, 16, -32768},
        {~0ull, 64, -1}, {1ull << 63, 64, INT64_MIN},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        BitWriter w;
        w.write_bits(c.bits, c.n);
        const Bytes out = w.finish_bits();
        BitReader r(out);
        EXPECT_EQ(*r.read_signed_bits(c.n), c.value);
    }
}

TEST(BitReader, VarintCountMustFitTheWholeBytesLeft) {
    {
        // A count of 5 with four bytes behind it is refused as soon as it is read, so a caller
        // need not size anything by a count the data cannot hold.
        const Bytes data{0x05, 1, 2, 3, 4};
        BitReader r(data);
        EXPECT_EQ(r.read_varint_count().error(), invalid("count"));
    }
    {
        const Bytes data{0x05, 1, 2, 3, 4, 5};
        BitReader r(data);
        EXPECT_EQ(*r.read_varint_count(), 5u);
    }
    {
        // Unaligned: 5 bytes after the count but only 4 whole ones left.
        BitWriter w;
        w.write_bit(true);
        w.write_varint(5);
        // 1 + 8 + 39 is 48 bits, so finish_bits adds no padding that would make up the missing
        // bit. After the count 39 bits remain, which is four whole bytes and seven bits.
        w.write_bits(0, 39);
        const Bytes out = w.finish_bits();
        BitReader r(out);
        ASSERT_TRUE(r.read_bit().ok());
        EXPECT_EQ(r.read_varint_count().error(), invalid("count"));
    }
}

TEST(BitStream, BytesRoundTripAtAnyBitOffset) {
    const Bytes payload{0x00, 0xa5, 0xff};
    for (std::uint32_t lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        BitWriter w;
        w.write_bits(0x55, lead);
        w.write_bytes(payload);
        // The prefix counts bytes, not characters: "hé" is three bytes in UTF-8.
        w.write_length_prefixed_bytes(std::string_view("hé"));
        const Bytes out = w.finish_bits();
        BitReader r(out);
        ASSERT_EQ(*r.read_bits(lead), 0x55u & ((1u << lead) - 1));
        EXPECT_EQ(*r.read_bytes(3), payload);
        EXPECT_EQ(*r.read_length_prefixed_bytes(), "hé");
        // Everything written has been read, so at most the zero padding of the last byte remains.
        EXPECT_LT(r.bits_available(), 8u);
    }
}

TEST(BitReader, ByteRunsPastTheEndAreTruncatedWithoutAllocating) {
    const Bytes data{0x61, 0x62, 0x63};
    BitReader r(data);
    EXPECT_EQ(r.read_bytes(4).error(), kTruncated);
    // Eight times this count, or the one below, does not fit in 64 bits, so the length check must
    // give truncation even where a bit length would wrap.
    EXPECT_EQ(r.read_text(~0ull).error(), kTruncated);
    EXPECT_EQ(r.read_bytes(~0ull / 4).error(), kTruncated);
    EXPECT_EQ(*r.read_text(3), "abc");
    EXPECT_TRUE(r.read_bytes(0)->empty());

    // A length prefix far beyond the data.
    BitWriter w;
    w.write_varint(~0ull);
    const Bytes out = w.finish_bits();
    BitReader big(out);
    // Unlike read_varint_count, which reports an oversized count as invalid, this read reports it
    // as truncated.
    EXPECT_EQ(big.read_length_prefixed_bytes().error(), kTruncated);
}

TEST(BitReader, TextReplacesInvalidUtf8) {
    struct Case {
        Bytes data;
        const char* text;
    };
    // One replacement character stands for the longest start of a valid sequence, and otherwise
    // for a single byte. So e2 82 gives one, while ed a0 80 gives three, because a0 may not follow
    // ed. Literals are split before "b" and "A", which a hex escape would otherwise absorb as
    // digits.
    const Case cases[] = {
        {{0x61, 0xff, 0x62},
         "a\xEF\xBF\xBD"
         "b"},
        {{0xc3, 0xa9}, "\xC3\xA9"},                                    // é kept
        {{0xf0, 0x9f, 0x98, 0x80}, "\xF0\x9F\x98\x80"},                // 4-byte kept
        {{0xc0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong NUL
        {{0xed, 0xa0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {{0xe2, 0x82}, "\xEF\xBF\xBD"},                                // cut short at the end
        {{0xe2, 0x82, 0x41},
         "\xEF\xBF\xBD"
         "A"},  // broken, resumes at A
        {{0xf4, 0x90, 0x80, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BitReader r(c.data);
        EXPECT_EQ(*r.read_text(c.data.size()), c.text);
    }
}

TEST(WireError, KindNumbersAndDescriptions) {
    // The kinds are pinned as plain numbers, so renumbering them fails here even if the rest of
    // the code agrees with itself.
    EXPECT_EQ(kTruncated.kind(), 0u);
    EXPECT_EQ(WireError{WireError::UnknownKind{12}}.kind(), 1u);
    EXPECT_EQ(WireError{WireError::BadMagic{}}.kind(), 2u);
    EXPECT_EQ(WireError{WireError::TooLarge{}}.kind(), 3u);
    EXPECT_EQ(WireError{WireError::TooSmall{}}.kind(), 4u);
    EXPECT_EQ(invalid("count").kind(), 5u);
    EXPECT_EQ(describe(invalid("varint overflow")), "varint overflow");
    EXPECT_EQ(describe(WireError{WireError::Truncated{4}}), "truncated (4 more bytes)");
    EXPECT_EQ(describe(WireError{WireError::UnknownKind{12}}), "unknown kind 12");
}

}  // namespace
}  // namespace kr::platform
