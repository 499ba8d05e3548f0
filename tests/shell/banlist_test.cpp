/*
 * Checks a ban list along its whole path: a raw address is reduced to a key, bans enter through
 * add_ban, add_bans or imported legacy lines, and the list is written as text and read back. The
 * guid and the reduced address together identify an entry, and adding the same pair again drops
 * the older entry and appends the newer one. Reading comes in two forms: read_banlist_file fails
 * on a bad entry, while read_banlist_entries keeps the readable entries and reports the others.
 * Expected texts include line ends and error columns, so a change in wording or layout makes these
 * tests fail.
 */
#include "shell/banlist.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {

// GoogleTest finds this by argument-dependent lookup, so it sits in the same namespace as the
// tests' Ban and outside the unnamed one below. Guid and address are printed raw: a quote or line
// break inside them appears unescaped in a failure message.
static void PrintTo(const Ban& ban, std::ostream* os) {
    *os << "Ban(\"" << ban.guid << "\", \"" << ban.ip << "\", " << ban.until << ")";
}

namespace {

// The line ends are mixed on purpose: the attribute line ends in CRLF, the note in a bare LF.
// Making them uniform would break the byte comparisons that start with this text.
constexpr std::string_view kHead =
    "#![enable(implicit_some)]\r\n"
    "// Korvel server ban list (until: Unix time in seconds).\n";

TEST(BanAddress, NormalizesEveryWrittenForm) {
    struct Case {
        const char* text;
        const char* key;
    };
    // A port counts only as an optional plus sign and digits with a value up to 65535. So
    // `:065535` is cut off, while `:65536`, `:-80` and a lone `:+` stay part of the host. A
    // bracketed IPv6 address with a port is also rewritten: lower case, zone dropped, and the
    // first of two equally long zero runs shortened, as in `2001:db8::1:0:0:1`.
    const Case kCases[] = {
        {"IP:192.0.2.7:28000", "192.0.2.7"},
        {"ip:192.0.2.7", "192.0.2.7"},
        // Only the two spellings are a prefix, and the host then holds a colon.
        {"Ip:192.0.2.7:28000", "Ip:192.0.2.7:28000"},
        {"iP:192.0.2.7", "iP:192.0.2.7"},
        {"192.0.2.7:28000", "192.0.2.7"},
        {"192.0.2.7", "192.0.2.7"},
        {"[2001:db8:0:0:0:0:0:1]:28000", "2001:db8::1"},
        {"[2001:DB8::1%eth0]:28000", "2001:db8::1"},
        {"IP:[2001:db8:0:0:1:0:0:1]:1", "2001:db8::1:0:0:1"},
        // Without a port the brackets go and the form stays as written.
        {"[2001:db8:0:0:0:0:0:1]", "2001:db8:0:0:0:0:0:1"},
        {"[[x]]", "x"},
        {"2001:db8::1", "2001:db8::1"},
        {"myserver:28000", "myserver"},
        {"myserver:+80", "myserver"},
        {"myserver:065535", "myserver"},
        {"myserver:-80", "myserver:-80"},
        {"myserver:65536", "myserver:65536"},
        {"myserver:+", "myserver:+"},
        {"myserver:", "myserver:"},
        // A dotted host with a port that no socket address takes.
        {"192.0.2.7:+80", "192.0.2.7"},
        {"999.0.2.7:80", "999.0.2.7"},
        {":28000", ""},
        {"  \"\"IP:192.0.2.7:28000\"  ", "192.0.2.7"},
        {"\t\"myserver:80\"\r\n", "myserver"},
        // Quotes go after the blanks, and blanks inside them stay.
        {"\" 192.0.2.7 \"", " 192.0.2.7 "},
        {"", ""},
        {"\"\"\"", ""},
        {"IP:", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The function exists under two spellings, and each row goes through both so that they
        // cannot drift apart.
        EXPECT_EQ(normalize_ban_address(c.text), c.key);
        EXPECT_EQ(normalise_ban_address(c.text), c.key);
    }
}

// Compares whole strings, because a reader that accepts several layouts would not notice a changed
// indent or line end. Inner lines end in CRLF, but the closing bracket ends in LF alone.
TEST(BanListFile, WritesTheFileToTheByte) {
    const BanList one{{Ban{"1234", "192.0.2.7", 1700000000}}};
    EXPECT_EQ(save_banlist_text(one), std::string(kHead) +
                                          "BanList(\r\n"
                                          "    bans: [\r\n"
                                          "        Ban(\r\n"
                                          "            guid: \"1234\",\r\n"
                                          "            ip: \"192.0.2.7\",\r\n"
                                          "            until: 1700000000,\r\n"
                                          "        ),\r\n"
                                          "    ],\r\n"
                                          ")\n");
    // An empty list is written as `[]` on a single line, not as an opened and closed block.
    EXPECT_EQ(save_banlist_text(BanList{}), std::string(kHead) +
                                                "BanList(\r\n"
                                                "    bans: [],\r\n"
                                                ")\n");
    // render_banlist can report failure, so its result is checked before it is dereferenced. On
    // success it must give the same bytes as save_banlist_text.
    const auto rendered = render_banlist(one);
    ASSERT_TRUE(rendered.ok());
    EXPECT_EQ(*rendered, save_banlist_text(one));
    // The caller passes only the words of the note; the leading `// ` and the LF after it are
    // added by the function.
    EXPECT_EQ(ban_list_file_text(BanList{}, "Other."),
              "#![enable(implicit_some)]\r\n// Other.\nBanList(\r\n    bans: [],\r\n)\n");
}

TEST(BanListFile, ReadsBackWhatItWrites) {
    // Picks values that a careless writer would damage: a quote, a backslash and a line break need
    // escaping, `é` takes two bytes in UTF-8, and the times include both ends of the 64-bit range.
    // Empty guid and address are valid too.
    const BanList list{{
        Ban{"1234", "192.0.2.7", 1700000000},
        Ban{"q\"uote\\d\n", "2001:db8::1", -5},
        Ban{"", "", std::numeric_limits<std::int64_t>::min()},
        Ban{"caf\xc3\xa9", "myserver", std::numeric_limits<std::int64_t>::max()},
    }};
    const auto back = read_banlist_file(save_banlist_text(list));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, list);
}

TEST(BanListFile, ReadsTheLenientForms) {
    struct Case {
        const char* text;
        std::size_t bans;
    };
    // Some rows are used again by index below the loop, so a new case belongs at the end.
    const Case kCases[] = {
        {"()", 0},
        {"BanList()", 0},
        // Field names are exact: "Bans" is some other field.
        {"(Bans: [1])", 0},
        {"(bans: [])", 0},
        {"// a note\n(bans: [(guid: \"a\", ip: \"b\", until: 1)]) // after", 1},
        // Fields in any order, type names left out, unknown fields skipped
        // at both levels whatever their shape.
        {"(note: [1, (x: 2)], bans: [(until: 3, extra: Some(\"x\"), ip: \"b\", guid: \"a\")])", 1},
        {"#![enable(implicit_some)]\r\nBanList(bans: [Ban(guid: \"a\", ip: \"b\", until: -9)])", 1},
        // The same guid and address twice: both entries stay.
        {"(bans: [(guid: \"a\", ip: \"b\", until: 1), (guid: \"a\", ip: \"b\", until: 2)])", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto list = read_banlist_file(c.text);
        // ASSERT leaves the whole test at the first failing row, which keeps the next line from
        // using a result that holds no list.
        ASSERT_TRUE(list.ok()) << list.error();
        EXPECT_EQ(list->bans.size(), c.bans);
    }
    // Row 7 holds the repeated ban. Reading does not merge entries with the same key as add_ban
    // does; both stay, in file order.
    const auto two = read_banlist_file(kCases[7].text);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two->bans[0].until, 1);
    EXPECT_EQ(two->bans[1].until, 2);
    // Dereferenced without its own check because the loop has already asserted that row 6 reads.
    EXPECT_EQ(read_banlist_file(kCases[6].text)->bans[0], (Ban{"a", "b", -9}));
}

TEST(BanListFile, RefusesBrokenFilesWithThePlace) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Places are line:column counted from 1, and the end of a range is exclusive: `1.5` fills
    // columns 37 to 39 and is reported as 1:37-1:40. 9223372036854775808 is one more than the
    // largest signed 64-bit value, so it is out of bounds and is not clamped.
    const Case kCases[] = {
        {"", "1:1: Expected opening `(` for struct `BanList`"},
        {"(bans: [(guid: \"a\", ip: \"b\")])",
         "1:25-1:28: Unexpected missing field named `until` in `Ban`"},
        {"(bans: [(guid: \"a\", guid: \"a\", ip: \"b\", until: 1)])",
         "1:21-1:25: Unexpected duplicate field named `guid` in `Ban`"},
        {"(bans: [], bans: [])", "1:12-1:16: Unexpected duplicate field named `bans` in `BanList`"},
        {"(bans: [(guid: \"a\", ip: \"b\", until: 9223372036854775808)])",
         "1:37-1:56: Integer is out of bounds"},
        {"(bans: [(guid: \"a\", ip: \"b\", until: 1.5)])", "1:37-1:40: Expected integer"},
        {"Bans(bans: [])", "1:1-1:5: Expected struct `BanList` but found `Bans`"},
        {"(bans: [Banned(guid: \"a\", ip: \"b\", until: 1)])",
         "1:9-1:15: Expected struct `Ban` but found `Banned`"},
        {"() ()", "1:3-1:4: Non-whitespace trailing characters"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto list = read_banlist_file(c.text);
        ASSERT_FALSE(list.ok());
        EXPECT_EQ(list.error(), c.error);
    }
}

// An entry that does not read costs only itself: the others stay in file
// order and each refused one keeps its line and the reader's error, the
// same error that read_banlist_file gives for the whole file.
TEST(BanListFile, AnEntryThatDoesNotReadIsRefusedAlone) {
    // The bad entries are all well-formed as text and fail only on a type, a name, a range or a
    // missing field. That is what lets the reader step over them and go on to the next entry.
    const std::string text =
        "BanList(\n"
        "    bans: [\n"
        "        Ban(guid: \"a\", ip: \"192.0.2.1\", until: 10),\n"
        "        Ban(guid: \"b\", ip: \"192.0.2.2\", until: 1.5),\n"
        "        (guid: \"c\", ip: \"192.0.2.3\", until: 30),\n"
        "        Ban(guid: \"d\", ip: 4, until: 40),\n"
        "        Banned(guid: \"e\", ip: \"192.0.2.5\", until: 50),\n"
        "        Ban(\n"
        "            guid: \"f\",\n"
        "            ip: \"192.0.2.6\",\n"
        "        ),\n"
        "        Ban(guid: \"g\", ip: \"192.0.2.7\", until: 99999999999999999999),\n"
        "        Ban(guid: \"h\", ip: \"192.0.2.8\", until: 80, note: [1, (2)]),\n"
        "    ],\n"
        ")\n";
    const auto read = read_banlist_entries(text);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->list.bans,
              (std::vector<Ban>{Ban{"a", "192.0.2.1", 10}, Ban{"c", "192.0.2.3", 30},
                                Ban{"h", "192.0.2.8", 80}}));
    // Plain pairs can be compared and printed by GoogleTest without any support from RefusedBan.
    std::vector<std::pair<std::size_t, std::string>> refused;
    for (const RefusedBan& r : read->refused) {
        refused.emplace_back(r.line, r.error);
    }
    EXPECT_EQ(refused, (std::vector<std::pair<std::size_t, std::string>>{
                           {4, "4:48-4:51: Expected integer"},
                           {6, "6:27-6:28: Expected string"},
                           {7, "7:9-7:15: Expected struct `Ban` but found `Banned`"},
                           {8, "10:29-11:9: Unexpected missing field named `until` in `Ban`"},
                           {12, "12:48-12:68: Integer is out of bounds"},
                       }));
    const auto whole = read_banlist_file(text);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.error(), refused.front().second);

    // Where the text itself breaks, nothing of it is used.
    for (const char* broken : {"(bans: [(guid: \"a\", ip: \"b\", until: 1), (guid: \"x\"",
                               "(bans: [(guid: \"a\", ip: \"b\", until: 1), (guid: ])"}) {
        // Both texts begin with a complete, readable ban, yet it must not be returned. The first
        // text ends in the middle of an entry, the second has a bracket where a value belongs.
        SCOPED_TRACE(broken);
        EXPECT_FALSE(read_banlist_entries(broken).ok());
    }
}

TEST(LegacyBanList, ImportsTheAddAbsoluteLines) {
    // Starts from a list that already holds a ban, to show that an import adds to the list and
    // does not replace it.
    BanList list{{Ban{"held", "10.0.0.1", 5}}};
    import_legacy_banlist(list,
                          "// banned players\r\n"
                          "BanList::addAbsolute(\"1234\", \"IP:192.0.2.7:28000\", 1700000000);\r\n"
                          "   BanList::addAbsolute( 77 ,IP:[2001:db8:0:0:0:0:0:1]:1 , -20 );  \n"
                          "BanList::addAbsolute(\"5\", \"myhost:80\", +42);\n"
                          "\tBanList::addAbsolute(\"\"\"q\"\"\", \"\", 0);");
    // Four of the five lines give a ban; the note line is passed over. Arguments may be bare or
    // quoted and padded with blanks, the time may carry either sign, and the last line needs no
    // line break.
    EXPECT_EQ(list.bans, (std::vector<Ban>{
                             Ban{"held", "10.0.0.1", 5},
                             Ban{"1234", "192.0.2.7", 1700000000},
                             Ban{"77", "2001:db8::1", -20},
                             Ban{"5", "myhost", 42},
                             Ban{"q", "", 0},
                         }));
}

TEST(LegacyBanList, SkipsLinesOfAnyOtherForm) {
    // A line needs exactly three arguments, the exact letter case, nothing but blanks in front and
    // the final semicolon. The time must be a whole number with at most one sign that fits 64
    // bits; 9223372036854775808 drops the line.
    const char* const kLines[] = {
        "BanList::addAbsolute(\"1\", \"2\");",
        "BanList::addAbsolute(\"1\", \"2\", 3, 4);",
        "BanList::addAbsolute(\"1\", \"2\", 3.5);",
        "BanList::addAbsolute(\"1\", \"2\", 1e9);",
        "BanList::addAbsolute(\"1\", \"2\", );",
        "BanList::addAbsolute(\"1\", \"2\", 9223372036854775808);",
        "BanList::addAbsolute(\"1\", \"2\", -+3);",
        "BanList::addAbsolute(\"1\", \"2\", 3)",
        "banlist::addAbsolute(\"1\", \"2\", 3);",
        "BanList::AddAbsolute(\"1\", \"2\", 3);",
        "BanList::addAbsolute();",
        "x BanList::addAbsolute(\"1\", \"2\", 3);",
    };
    for (const char* line : kLines) {
        SCOPED_TRACE(line);
        BanList list;
        import_legacy_banlist(list, line);
        EXPECT_TRUE(list.bans.empty());
    }
    // The lowest 64-bit value must still import. Its digits alone are one above the largest
    // positive value, so a parser that reads them first and negates afterwards would overflow.
    BanList edge;
    import_legacy_banlist(edge, "BanList::addAbsolute(a, b, -9223372036854775808);");
    EXPECT_EQ(edge.bans,
              (std::vector<Ban>{Ban{"a", "b", std::numeric_limits<std::int64_t>::min()}}));
}

TEST(LegacyBanList, ALaterLineForTheSameBanReplacesItAtTheEnd) {
    BanList list{{Ban{"1", "192.0.2.7", 10}, Ban{"2", "192.0.2.8", 20}}};
    // The first line removes the entry with time 10 and appends 30; the last one has the same key
    // once `ip:` is gone, so 50 replaces 30. Guid 2 keeps both its entries because the addresses
    // differ.
    import_legacy_banlist(list,
                          "BanList::addAbsolute(\"1\", \"192.0.2.7:28000\", 30);\n"
                          // Same guid, another address: a ban of its own.
                          "BanList::addAbsolute(\"2\", \"192.0.2.9\", 40);\n"
                          "BanList::addAbsolute(\"1\", \"ip:192.0.2.7\", 50);\n");
    EXPECT_EQ(list.bans, (std::vector<Ban>{
                             Ban{"2", "192.0.2.8", 20},
                             Ban{"2", "192.0.2.9", 40},
                             Ban{"1", "192.0.2.7", 50},
                         }));

    // Replacement also has to work between two lines of the same import, not just against entries
    // held before it.
    BanList twice;
    const char* line = "BanList::addAbsolute(\"g\", \"192.0.2.7\", 1);\n";
    import_legacy_banlist(twice, std::string(line) + line);
    EXPECT_EQ(twice.bans.size(), 1u);
}

TEST(AddBan, OneEntryPerGuidAndAddressKeyTheNewestLast) {
    // Neither half of the key is enough alone: the second call shares only the guid with the first
    // and the third only the address, so all three entries stand until the fourth call.
    BanList list;
    add_ban(list, "g1", "192.0.2.7:28000", 100);
    add_ban(list, "g1", "192.0.2.8", 100);
    add_ban(list, "g2", "192.0.2.7", 100);
    // The same guid from the same address, written another way: replaces the
    // first entry and moves to the end.
    add_ban(list, "g1", "IP:192.0.2.7:28001", 200);
    EXPECT_EQ(list.bans, (std::vector<Ban>{
                             Ban{"g1", "192.0.2.8", 100},
                             Ban{"g2", "192.0.2.7", 100},
                             Ban{"g1", "192.0.2.7", 200},
                         }));

    // An entry stored unreduced is still matched by its key.
    BanList raw{{Ban{"g1", "\"192.0.2.9:5\"", 1}, Ban{"g2", "192.0.2.9", 1}}};
    // The time in the probe is 0 while the stored entry has 1, so removal goes by guid and address
    // only. The stored address is reduced for the comparison as well.
    remove_ban_entries(raw, Ban{"g1", "192.0.2.9", 0});
    EXPECT_EQ(raw.bans, (std::vector<Ban>{Ban{"g2", "192.0.2.9", 1}}));
}

// The whole file's bans at once give the list that adding them one by one
// gives: held entries (one unreduced) replaced by a later twin, repeats
// within the added bans, and guids and keys that would run together.
TEST(AddBan, ManyAtOnceGiveWhatEachInTurnGives) {
    // Held `a`/`bc` and added `ab`/`c` both read `abc` when joined, so a lookup key made by plain
    // concatenation would wrongly treat them as one ban.
    const BanList held{
        {Ban{"g1", "\"192.0.2.9:5\"", 1}, Ban{"g2", "192.0.2.9", 1}, Ban{"a", "bc", 1}}};
    // g3 appears three times with the same reduced address, with times 2, 3 and 4. Only the 4
    // survives, and it stands at its last position, after g2.
    const std::vector<Ban> added = {
        Ban{"g1", "IP:192.0.2.9:28000", 2}, Ban{"g3", "192.0.2.1", 2},  Ban{"ab", "c", 2},
        Ban{"g3", "192.0.2.1:7", 3},        Ban{"g2", "192.0.2.10", 3}, Ban{"g3", "192.0.2.1", 4},
    };
    BanList in_turn = held;
    for (const Ban& ban : added) {
        add_ban(in_turn, ban.guid, ban.ip, ban.until);
    }
    BanList at_once = held;
    add_bans(at_once, added);
    // Comparing the two ways alone would miss a mistake they share, so the result is also compared
    // with a list written out by hand.
    EXPECT_EQ(at_once.bans, in_turn.bans);
    EXPECT_EQ(at_once.bans, (std::vector<Ban>{
                                Ban{"g2", "192.0.2.9", 1},
                                Ban{"a", "bc", 1},
                                Ban{"g1", "192.0.2.9", 2},
                                Ban{"ab", "c", 2},
                                Ban{"g2", "192.0.2.10", 3},
                                Ban{"g3", "192.0.2.1", 4},
                            }));
}

TEST(BanListText, LeavesOutTheBansThatHaveEnded) {
    // The times lie just below, at and just above the moment 100. A ban whose time equals the
    // current moment has already ended; only 101 is kept.
    const BanList list{{Ban{"past", "192.0.2.1", 99}, Ban{"now", "192.0.2.2", 100},
                        Ban{"later", "192.0.2.3", 101}}};
    EXPECT_EQ(unexpired_bans(list, 100), (std::vector<Ban>{Ban{"later", "192.0.2.3", 101}}));
    const auto text = ban_list_text(list, 100);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_TRUE(text->starts_with(kHead)) << *text;
    const auto back = read_banlist_file(*text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->bans, (std::vector<Ban>{Ban{"later", "192.0.2.3", 101}}));
}

}  // namespace
}  // namespace kr::shell
