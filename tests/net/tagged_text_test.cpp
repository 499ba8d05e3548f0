/*
 * Tests the wire form of short texts by comparing exact bytes and by reading written bytes back. A
 * text starts with a varint header whose low two bits tell its kind: 0 a literal, 1 a number, 2 a
 * reference into a table, 3 a new table entry. The bits above hold a byte length, a zigzag value
 * or a table index. Writer and reader keep separate tables that stay equal only while both handle
 * the same texts in the same order, so the round trips start both sides with empty tables.
 */
#include "net/tagged_text.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes no table, so its output can only be a number or a literal.
Bytes as_number(std::string_view text) {
    platform::BitWriter w;
    write_text_as_number(w, text);
    return w.finish_bits();
}

// A number travels wholly in its header, as zigzag value times four plus tag 1. 5 becomes zigzag
// 10, then 10 * 4 + 1 = 0x29, and -1 becomes zigzag 1, then 0x05.
TEST(TaggedText, SmallCanonicalIntegersAreWrittenAsNumbers) {
    EXPECT_EQ(as_number("5"), (Bytes{0x29}));
    EXPECT_EQ(as_number("-1"), (Bytes{0x05}));
    EXPECT_EQ(as_number("0"), (Bytes{0x01}));
}

// A text may go as a number only if the reader's decimal form gives back the same characters, so
// "007" or "-0" must stay literal. Size matters too: 2^60 - 1 has the header 2^63 - 7, which fits
// nine varint bytes, while 2^60 would need a tenth. The limits are not symmetric: 10^18 is a
// number but -10^18 is a literal.
TEST(TaggedText, NonCanonicalOrLargeNumbersAreWrittenAsLiterals) {
    const std::string ten_18 = "1" + std::string(18, '0');
    const std::string two_60 = std::to_string(1ull << 60);
    const std::string two_60_less_1 = std::to_string((1ull << 60) - 1);
    struct Case {
        std::string text;
        bool number;
    };
    const Case cases[] = {
        {"+5", false},
        {"007", false},
        {"-0", false},
        {"5.0", false},
        {" 5", false},
        {"", false},
        {"+", false},
        {"-", false},
        {"5a", false},
        {ten_18, true},
        {"-" + ten_18, false},
        {two_60_less_1, true},
        {"-" + two_60, false},
        {"-123", true},
        {two_60, false},
        {"9223372036854775807", false},
        {"9999999999999999999", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Bytes out = as_number(c.text);
        ASSERT_FALSE(out.empty());
        // A varint sends its lowest seven bits first, so the tag can be read from the first byte
        // whatever the header's length.
        EXPECT_EQ(out[0] & 3, c.number ? 1 : 0);
        platform::BitReader r(out);
        TextTable table;
        const platform::WireResult<TaggedText> back = read_tagged_text(r, table);
        ASSERT_TRUE(back.ok()) << describe(back.error());
        EXPECT_EQ(back->text, c.text);
        EXPECT_FALSE(back->from_table);
        EXPECT_EQ(r.bits_available(), 0u);
    }
}

TEST(TaggedText, RepeatedTextBecomesATableReference) {
    platform::BitWriter w;
    TextTable table;
    for (const char* t : {"a", "b", "a"}) {
        ASSERT_TRUE(write_tagged_text(w, table, t).ok());
    }
    const Bytes out = w.finish_bits();
    // A new entry is length 1 * 4 + 3 = 0x07 and then the character. The second "a" is entry 0, so
    // its reference is the single byte 0 * 4 + 2 = 0x02.
    EXPECT_EQ(out, (Bytes{0x07, 0x61, 0x07, 0x62, 0x02}));

    platform::BitReader r(out);
    TextTable reader_table;
    for (const char* t : {"a", "b", "a"}) {
        SCOPED_TRACE(t);
        const platform::WireResult<TaggedText> got = read_tagged_text(r, reader_table);
        ASSERT_TRUE(got.ok()) << describe(got.error());
        EXPECT_EQ(got->text, t);
        // True for the first appearance as well as for the reference: it marks a text that went
        // through the table, not one that was already there.
        EXPECT_TRUE(got->from_table);
    }
    EXPECT_EQ(reader_table.texts, (std::vector<std::string>{"a", "b"}));
}

TEST(TaggedText, ReferencePastTheTableIsUnknownText) {
    TextTable table;
    table.texts = {"x", "y"};
    // Index 2 is the first one past a table of two, whose valid indexes are 0 and 1.
    const Bytes data{(2 << 2) | 2};
    platform::BitReader r(data);
    EXPECT_EQ(read_tagged_text(r, table).error(),
              (platform::WireError{platform::WireError::Invalid{"unknown text"}}));
    // A huge index, too.
    platform::BitWriter w;
    // Sets every bit above the tag, which makes the index 2^62 - 1, the largest a header can
    // carry.
    w.write_varint((~0ull & ~3ull) | 2);
    const Bytes big = w.finish_bits();
    platform::BitReader rb(big);
    EXPECT_EQ(read_tagged_text(rb, table).error(),
              (platform::WireError{platform::WireError::Invalid{"unknown text"}}));
}

TEST(TaggedText, MalformedInputFailsWithoutAllocating) {
    struct Case {
        const char* name;
        Bytes data;
        platform::WireError error;
    };
    const platform::WireError truncated{platform::WireError::Truncated{}};
    // The huge length is 2^62 - 1 with tag 0, so a bounds check must not overflow when it turns
    // bytes into bits. In the overflowing header nine bytes supply 63 bits, which leaves the tenth
    // room for one bit, and 0x02 needs two.
    const Case cases[] = {
        {"empty", {}, truncated},
        {"literal longer than data", {(5 << 2) | 0, 'a', 'b'}, truncated},
        {"new entry longer than data", {(5 << 2) | 3, 'a'}, truncated},
        {"huge literal length",
         {0xfc, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
         truncated},
        {"header overflow",
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02},
         platform::WireError{platform::WireError::Invalid{"varint overflow"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::BitReader r(c.data);
        TextTable table;
        EXPECT_EQ(read_tagged_text(r, table).error(), c.error);
        // A new entry that fails to read must not take an index, or later references would point
        // at the wrong text.
        EXPECT_TRUE(table.texts.empty());
    }
}

TEST(TaggedText, LargestNumberHeaderDecodes) {
    // The reader takes any zigzag value the header can carry, beyond what the
    // writer sends.
    const Bytes data{0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01};
    platform::BitReader r(data);
    TextTable table;
    // The header is 2^64 - 3: tag 1 and zigzag value 2^62 - 1. That value is odd and so negative,
    // -(2^62 - 1 + 1) / 2 = -2^61.
    EXPECT_EQ(read_tagged_text(r, table)->text, std::to_string(-(std::int64_t{1} << 61)));
}

TEST(TaggedText, TableHoldsAtMost8192TextsOnBothSides) {
    platform::BitWriter w;
    TextTable writer_table;
    // The decimal texts are all different, so each takes a new entry, and "17" lands at index 17.
    // The table writer stores digits as entries here, not as numbers.
    for (std::size_t i = 0; i < kMaxTableTexts; ++i) {
        ASSERT_TRUE(write_tagged_text(w, writer_table, std::to_string(i)).ok());
    }
    // A refused write must leave the stream as it was, since a stray header would put the reader
    // out of step for the reference that follows.
    const std::uint64_t bits_before = w.bit_count();
    const platform::WireStatus over = write_tagged_text(w, writer_table, "one too many");
    ASSERT_FALSE(over.ok());
    EXPECT_TRUE(over.error().is_too_large());
    EXPECT_EQ(w.bit_count(), bits_before);  // nothing written
    EXPECT_EQ(writer_table.index.size(), kMaxTableTexts);
    // Texts already in the full table still go out as references.
    EXPECT_TRUE(write_tagged_text(w, writer_table, "17").ok());
    const Bytes out = w.finish_bits();

    platform::BitReader r(out);
    TextTable reader_table;
    for (std::size_t i = 0; i < kMaxTableTexts; ++i) {
        ASSERT_TRUE(read_tagged_text(r, reader_table).ok());
    }
    EXPECT_EQ(read_tagged_text(r, reader_table)->text, "17");

    // A peer that sends one more new entry is refused before its bytes are read.
    platform::BitWriter extra;
    extra.write_varint((3 << 2) | 3);
    extra.write_bytes(std::string_view("abc"));
    const Bytes extra_bytes = extra.finish_bits();
    platform::BitReader re(extra_bytes);
    const platform::WireResult<TaggedText> refused = read_tagged_text(re, reader_table);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is_too_large());
    // The header 3 * 4 + 3 = 15 fits one byte, so a position of 8 bits shows that the three text
    // bytes were left unread.
    EXPECT_EQ(re.position(), 8u);
    EXPECT_EQ(reader_table.texts.size(), kMaxTableTexts);
}

TEST(TaggedText, CheckedReadRefusesTableTexts) {
    platform::BitWriter w;
    TextTable table;
    write_text_as_number(w, "hello");
    write_text_as_number(w, "42");
    ASSERT_TRUE(write_tagged_text(w, table, "tag").ok());
    ASSERT_TRUE(write_tagged_text(w, table, "tag").ok());
    const Bytes out = w.finish_bits();

    // The four reads share one reader, so a refused text must still be consumed whole. Otherwise
    // the last read would take the "t" of "tag" for a header.
    platform::BitReader r(out);
    TextTable reader_table;
    EXPECT_EQ(*read_tagged_text_checked(r, reader_table), "hello");
    EXPECT_EQ(*read_tagged_text_checked(r, reader_table), "42");
    const platform::WireError refused{platform::WireError::Invalid{"tagged text"}};
    EXPECT_EQ(read_tagged_text_checked(r, reader_table).error(), refused);  // first (tag 3)
    EXPECT_EQ(read_tagged_text_checked(r, reader_table).error(), refused);  // reference
}

TEST(TaggedText, LiteralInvalidUtf8IsReplaced) {
    // The length 3 counts bytes on the wire. The 0xff, which cannot occur in UTF-8, becomes the
    // three bytes of U+FFFD, so the resulting text has five.
    const Bytes data{(3 << 2) | 0, 0x61, 0xff, 0x62};
    platform::BitReader rd(data);
    TextTable table;
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xBD escape.
    EXPECT_EQ(read_tagged_text(rd, table)->text,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(TaggedText, ArgumentListStopsAtItsCountAndHandsBackAReadError) {
    platform::BitWriter w;
    TextTable table;
    for (const char* t : {"go", "7", "go"}) {
        ASSERT_TRUE(write_tagged_text(w, table, t).ok());
    }
    const Bytes out = w.finish_bits();

    platform::BitReader r(out);
    TextTable reader_table;
    // One less than the texts written, so the loop must end by the count while a readable text
    // still waits.
    std::size_t left = 2;
    std::vector<std::string> args;
    while (true) {
        const auto next = read_next_arg_text(r, reader_table, left);
        ASSERT_TRUE(next.ok()) << describe(next.error());
        // An ok result without a text marks the end of the list, which keeps it apart from a read
        // error.
        if (!*next) {
            break;
        }
        args.push_back(**next);
    }
    EXPECT_EQ(args, (std::vector<std::string>{"go", "7"}));
    EXPECT_EQ(left, 0u);

    // A count past the data: the third text reads, the fourth is an error.
    platform::BitReader again(out);
    TextTable again_table;
    left = 4;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(read_next_arg_text(again, again_table, left).ok());
    }
    EXPECT_FALSE(read_next_arg_text(again, again_table, left).ok());
    // Three good reads bring the count from 4 to 1, and the failed one does not lower it.
    EXPECT_EQ(left, 1u);
}

}  // namespace
}  // namespace kr::net
