/*
 * Drives a reader that walks a caller's byte buffer front to back: integers come out
 * little-endian, spans are lent, and a read past the end returns an error with its start offset
 * while the position stays put. Within a test all reads share one position, so their order
 * matters.
 */
#include "assets/bytes.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace kr::assets {
namespace {

TEST(ByteReader, AssemblesLittleEndianValues) {
    // The widths 2 + 4 + 1 + 8 use up the 15 bytes exactly, which puts the u32 at the unaligned
    // offset 2 and the u64 at offset 7.
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x78, 0x56, 0x34, 0x12, 0xff, 0xef,
                                             0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x81};
    ByteReader r(bytes);
    EXPECT_EQ(*r.read_u16(), 0x0201);
    EXPECT_EQ(*r.read_u32(), 0x12345678u);
    EXPECT_EQ(*r.read_u8(), 0xff);
    // The top byte's high bit must not be lost to a signed shift.
    EXPECT_EQ(*r.read_u64(), 0x8123456789abcdefu);
    EXPECT_EQ(r.pos(), 15u);
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ShortReadNamesItsStartAndLeavesThePosition) {
    const std::vector<std::uint8_t> bytes(34, 0);
    ByteReader r(bytes);
    // Taking 31 of the 34 bytes leaves 3: one too few for a u32, enough for a u16. 31 is the 0x1f
    // in the message.
    ASSERT_TRUE(r.take_bytes(31).ok());
    auto word = r.read_u32();
    ASSERT_FALSE(word.ok());
    EXPECT_EQ(word.error(), "unexpected end of file at 0x1f");
    EXPECT_EQ(r.pos(), 31u);
    // The bytes left are still there for a smaller read.
    EXPECT_TRUE(r.read_u16().ok());
    EXPECT_EQ(r.pos(), 33u);

    ByteReader empty(std::span<const std::uint8_t>{});
    auto byte = empty.read_u8();
    ASSERT_FALSE(byte.ok());
    EXPECT_EQ(byte.error(), "unexpected end of file at 0x0");
}

TEST(ByteReader, TakesBytesUpToExactlyTheEnd) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    ByteReader r(bytes);
    auto none = r.take_bytes(0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    auto all = r.take_bytes(3);
    ASSERT_TRUE(all.ok());
    // Lent out of the caller's buffer, not copied.
    EXPECT_EQ(all->data(), bytes.data());
    EXPECT_EQ(all->size(), 3u);
    EXPECT_TRUE(r.take_bytes(0).ok());
    EXPECT_FALSE(r.read_u8().ok());
}

TEST(ByteReader, HugeCountFailsInsteadOfWrappingAround) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    ByteReader r(bytes);
    ASSERT_TRUE(r.read_u16().ok());
    // From position 2, adding the largest count would wrap to 1 and the next one to 0, both of
    // which look in range. 3 is the plain case, one more than the 2 bytes left.
    for (std::uint64_t n : {std::numeric_limits<std::uint64_t>::max(),
                            std::numeric_limits<std::uint64_t>::max() - 1, std::uint64_t{3}}) {
        SCOPED_TRACE(n);
        auto taken = r.take_bytes(n);
        ASSERT_FALSE(taken.ok());
        EXPECT_EQ(taken.error(), "unexpected end of file at 0x2");
        EXPECT_EQ(r.pos(), 2u);
    }
}

TEST(ByteReader, EndOfDataMessageWritesLowercaseHex) {
    EXPECT_EQ(end_of_data_message(0), "unexpected end of file at 0x0");
    EXPECT_EQ(end_of_data_message(0xabcdef), "unexpected end of file at 0xabcdef");
    EXPECT_EQ(end_of_data_message(std::numeric_limits<std::uint64_t>::max()),
              "unexpected end of file at 0xffffffffffffffff");
}

}  // namespace
}  // namespace kr::assets
