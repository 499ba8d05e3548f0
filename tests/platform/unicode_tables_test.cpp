#include "platform/unicode_tables.h"

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

TEST(UnicodeTables, ReadRangeEndsGapsAndTheEdgesOfTheCodeSpace) {
    using GC = GeneralCategory;
    struct Case {
        char32_t cp;
        GC category;
        bool xid_start;
        bool alphabetic;
    };
    const Case kCases[] = {
        {0x0000, GC::control, false, false},
        // XID_Start's row U+00F8..U+02C1, with the code point on each side.
        {0x00F7, GC::math_symbol, false, false},
        {0x00F8, GC::lowercase_letter, true, true},
        {0x02C1, GC::modifier_letter, true, true},
        {0x02C2, GC::modifier_symbol, false, false},
        // Between Greek's rows: no row holds it.
        {0x0378, GC::unassigned, false, false},
        // A block of UnicodeData.txt's First/Last pairs, its ends and the
        // code points next to them.
        {0x4DFF, GC::other_symbol, false, false},
        {0x4E00, GC::other_letter, true, true},
        {0x9FFF, GC::other_letter, true, true},
        {0xD800, GC::surrogate, false, false},
        {0xDFFF, GC::surrogate, false, false},
        {0xE000, GC::private_use, false, false},
        {0xF8FF, GC::private_use, false, false},
        {0xF900, GC::other_letter, true, true},
        {0x10FFFD, GC::private_use, false, false},
        {0x10FFFF, GC::unassigned, false, false},
        {0x110000, GC::unassigned, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<unsigned>(c.cp));
        EXPECT_EQ(general_category(c.cp), c.category);
        EXPECT_EQ(in_ranges(XID_START, c.cp), c.xid_start);
        EXPECT_EQ(in_ranges(ALPHABETIC, c.cp), c.alphabetic);
    }
}

}  // namespace
}  // namespace kr::platform
