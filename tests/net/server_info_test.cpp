/*
 * Writes server records to bytes, reads them back, and checks what survives the trip and what the
 * reader refuses. Several tests start from one filled-in record and change only the fields they
 * need, while others lay out bytes by hand for older record versions or to pin exact offsets. The
 * size tests rest on one layout: a 23-byte head, five length-prefixed texts, the mods, the players
 * with their scores, and an optional tail. The remaining tests call small helpers that split
 * tab-separated texts, pair players with scores, judge compatibility and pick a CPU speed.
 */
#include "net/server_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "net/bytes.h"
#include "net/packet.h"
#include "platform/splitmix.h"

namespace kr::net {
namespace {

// Leaves modded unset although mods are listed, which the first test relies on. Written out, this
// record takes 161 bytes, the last 10 of them the tail. The offsets in the refusal test are
// counted on exactly these texts, so changing one here moves them.
ServerInfo sample_info() {
    ServerInfo info;
    info.instance_id = 0x1122334455667789ull;
    info.build = 0xabcdef0123456789ull;
    info.players = 3;
    info.max_players = 16;
    info.bots = 1;
    info.password = true;
    info.dedicated = true;
    info.cpu_mhz = 2400;
    info.game_type = "Korvel";
    info.name = "Friday night";
    info.mission_type = "Scrum";
    info.mission_info = "Desert\tLarge\tDune Sea";
    info.mission_id = "dune_sea";
    // The second mod has no version: an empty text still takes its length byte on the wire.
    info.mods = {{"heavier", "1.2", 0x55}, {"nightsky", "", 0x66}};
    info.player_text = "Ann\tRed\tBob\tBlue\tCid\tRed";
    // One score for each of the three player pairs; the values cover a negative number and the
    // largest signed 16-bit one.
    info.scores = {5, -3, 32767};
    info.version = "0.4.3";
    info.min_protocol = 11;
    info.max_protocol = 11;
    return info;
}

// The fields up to the mod list of a record of the given version, as an old
// server would have written them.
PacketWriter record_head(std::uint8_t version) {
    // The widths written here are the record's layout: 1 + 8 + 8 + 4 x 1 + 2 = 23 bytes before the
    // texts. Going through PacketWriter and not write_lan_info keeps the old formats pinned when
    // the current writer changes.
    PacketWriter w;
    w.u8(version);
    w.u64(7);
    w.u64(9);
    w.u8(2);
    w.u8(8);
    w.u8(0);
    w.u8(0);
    w.u16(1800);
    for (const char* text : {"Korvel", "Old", "Scrum", "a\tb\tc", "m"}) {
        w.text8(text);
    }
    return w;
}

TEST(ServerInfo, RecordReadsBackWhole) {
    const ServerInfo info = sample_info();
    const auto bytes = write_lan_info(info);
    auto back = read_server_info(bytes);
    ASSERT_TRUE(back.ok()) << describe(back.error());
    ServerInfo expected = info;
    expected.modded = true;  // a mod list marks the server modded on the wire
    EXPECT_EQ(*back, expected);
}

TEST(ServerInfo, ReaderRefusesBadOrShortRecords) {
    const auto valid = write_lan_info(sample_info());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t kind;
        std::optional<std::uint64_t> bytes_needed;
    };
    // n must not exceed valid.size(), as the end iterator would then lie past the record.
    auto prefix = [&](std::size_t n) {
        return std::vector<std::uint8_t>(valid.begin(), valid.begin() + n);
    };
    // Compared as plain numbers with error().kind(). A case that gives bytes_needed must also fail
    // as Truncated, because std::get throws on any other detail.
    constexpr std::size_t kTruncated = 0;
    constexpr std::size_t kInvalid = 5;
    // bytes_needed is the size of the field being read, not the number of bytes missing. At 16
    // bytes the version and the first 8-byte number have taken 9, so 7 are left for a field of 8.
    // At 33 the name's length byte sits at offset 30 and only 2 of its 12 characters follow, so 12
    // are needed. At 100 the cut falls in the first mod's fingerprint, which fills bytes 93 to
    // 100. One byte short of the end leaves half of the last 2-byte field.
    const Case kCases[] = {
        {"empty", {}, kTruncated, 1},
        {"version 4", {4}, kInvalid, std::nullopt},
        {"version 0", {0, 1, 2, 3}, kInvalid, std::nullopt},
        {"16 bytes", prefix(16), kTruncated, 8},
        {"17 bytes", prefix(17), kTruncated, 1},
        {"20 bytes", prefix(20), kTruncated, 1},
        {"inside the name", prefix(33), kTruncated, 12},
        {"inside the mods", prefix(100), kTruncated, std::nullopt},
        {"inside the tail", prefix(valid.size() - 1), kTruncated, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto result = read_server_info(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), c.kind);
        if (c.kind == kInvalid) {
            EXPECT_EQ(result.error().invalid_text(), "server info format");
        }
        if (c.bytes_needed) {
            EXPECT_EQ(std::get<platform::WireError::Truncated>(result.error().detail).bytes_needed,
                      c.bytes_needed);
        }
    }
    // Every prefix fails but the one that ends where the optional tail
    // begins: that one reads as a record without a tail.
    const std::size_t tail_size = 1 + 5 + 2 + 2;
    // The tail is a length byte, the 5 characters of the version and two 2-byte protocol numbers,
    // so only the prefix of 161 - 10 = 151 bytes reads well. Cuts at 152 to 160 bytes still fail:
    // a tail is either absent or whole.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        SCOPED_TRACE(n);
        auto result = read_server_info(prefix(n));
        if (n == valid.size() - tail_size) {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result->version, "");
            EXPECT_EQ(result->max_protocol, 0);
        } else {
            EXPECT_FALSE(result.ok());
        }
    }
}

TEST(ServerInfo, ReadsOlderRecordVersions) {
    // A version 1 record ends after the player text. The fields it lacks must read as empty or 0
    // and not as a truncation.
    PacketWriter v1 = record_head(1);
    v1.text8("Ann\tRed");
    auto one = read_server_info(v1.bytes);
    ASSERT_TRUE(one.ok()) << describe(one.error());
    EXPECT_EQ(one->cpu_mhz, 1800);
    EXPECT_EQ(one->mission_info, "a\tb\tc");
    EXPECT_EQ(one->player_text, "Ann\tRed");
    EXPECT_TRUE(one->mods.empty());
    EXPECT_TRUE(one->scores.empty());
    EXPECT_EQ(one->version, "");
    EXPECT_EQ(one->max_protocol, 0);

    PacketWriter v2 = record_head(2);
    v2.text8("Ann\tRed");
    // Version 2 adds a count byte and signed 16-bit scores after the player text, still without a
    // mod list before it. 0xfffd reads as 65533 - 65536 = -3.
    v2.u8(1);
    v2.u16(0xfffd);
    auto two = read_server_info(v2.bytes);
    ASSERT_TRUE(two.ok()) << describe(two.error());
    EXPECT_EQ(two->scores, (std::vector<std::int16_t>{-3}));
    EXPECT_TRUE(two->mods.empty());
    EXPECT_EQ(two->version, "");
}

TEST(ServerInfo, CutsTextsAtCharacterBoundaries) {
    struct Case {
        const char* what;
        std::string name;
        std::size_t sent;
    };
    // The name's limit is 48 bytes, not 48 characters. In the second case the two-byte character
    // would fill bytes 48 and 49; a plain cut at 48 would leave half of it, so the whole character
    // goes and 47 bytes remain. In the third it ends exactly at 48 and stays.
    const Case kCases[] = {
        {"60 one-byte characters", std::string(60, 'n'), 48},
        {"two-byte character across the limit", std::string(47, 'n') + "\xc3\xa9" + "x", 47},
        {"exactly the limit", std::string(46, 'n') + "\xc3\xa9", 48},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ServerInfo info;
        info.name = c.name;
        auto back = read_server_info(write_lan_info(info));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->name, c.name.substr(0, c.sent));
    }

    ServerInfo info;
    // The version keeps 16 bytes, a mod's name 24 and its version 12. Longer texts are shortened
    // without an error.
    info.version = "0.4.3-very-long-suffix";
    info.mods = {{std::string(30, 'm'), std::string(20, 'v'), 1}};
    auto back = read_server_info(write_lan_info(info));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->version, "0.4.3-very-long-");
    ASSERT_EQ(back->mods.size(), 1u);
    EXPECT_EQ(back->mods[0].name, std::string(24, 'm'));
    EXPECT_EQ(back->mods[0].version, std::string(12, 'v'));
}

TEST(ServerInfo, ModListStopsAtItsByteLimit) {
    ServerInfo info;
    // Letters and fingerprints follow the index, so the checks below show that the first three
    // mods are kept, in order, and that a mod that does not fit is left out whole.
    for (int i = 0; i < 10; ++i) {
        info.mods.push_back({std::string(24, static_cast<char>('a' + i)), std::string(12, 'v'),
                             static_cast<std::uint64_t>(i)});
    }
    auto back = read_server_info(write_lan_info(info));
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->mods.size(), 3u);
    EXPECT_EQ(back->mods[2].name, std::string(24, 'c'));
    EXPECT_EQ(back->mods[2].fingerprint, 2u);
    EXPECT_TRUE(back->modded);
}

TEST(ServerInfo, WritesPlayerPairsWithTheirScores) {
    ServerInfo info;
    info.player_text = "Ann\tRed\tBob\tBlue";
    info.scores = {5, -3};
    const auto bytes = write_lan_info(info);
    const std::string text = "Ann\tRed\tBob\tBlue";
    // Head (23), five empty texts, no mods, the player text, its pairs.
    std::vector<std::uint8_t> expected_players = {static_cast<std::uint8_t>(text.size())};
    expected_players.insert(expected_players.end(), text.begin(), text.end());
    // The score count, then each score with its low byte first: 5 is 05 00, and -3 is 0xfffd, so
    // fd ff.
    for (std::uint8_t b : {2, 0x05, 0x00, 0xfd, 0xff}) {
        expected_players.push_back(b);
    }
    // The player part is 1 + 16 + 1 + 4 = 22 bytes, which makes 51 in all. Nothing follows it:
    // with the version and protocol range left at their defaults no tail is written.
    ASSERT_EQ(bytes.size(), 23 + 5 + 1 + expected_players.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 29, bytes.end()), expected_players);

    // Scores go with pairs: a missing one is sent as 0, a spare one not at all.
    info.player_text = "Ann\tRed\tBob";
    // Three tab fields make two pairs, the second with an empty last field. The text therefore
    // comes back with a tab at its end.
    info.scores = {7, 8, 9};
    auto back = read_server_info(write_lan_info(info));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->player_text, "Ann\tRed\tBob\t");
    EXPECT_EQ(back->scores, (std::vector<std::int16_t>{7, 8}));
    info.scores = {7};
    back = read_server_info(write_lan_info(info));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->scores, (std::vector<std::int16_t>{7, 0}));
}

TEST(ServerInfo, PlayerListGetsTheRoomLeft) {
    ServerInfo info = sample_info();
    // These texts fill their limits, so 215 bytes are used before the mods. The empty mod list
    // takes 1, the tail 10, and the player text's length byte and the score count 2, which leaves
    // 371 - 228 = 143 for players. The first pair costs 11 + 2 = 13 and the next nine 14 each, 139
    // together. The eleventh needs 15 and only 4 are left, so ten are sent.
    info.name = std::string(48, 'n');
    info.mission_info = std::string(64, 'i');
    info.mission_id = std::string(64, 'd');
    info.mods.clear();
    info.player_text.clear();
    for (int i = 0; i < 60; ++i) {
        info.player_text += (i ? "\t" : "") + std::string("Player") + std::to_string(i) + "\tRed";
        // Appended behind the three scores of sample_info, so score i does not belong to player i.
        // Only the number of scores is compared below.
        info.scores.push_back(static_cast<std::int16_t>(i));
    }
    const auto bytes = write_lan_info(info);
    EXPECT_LE(bytes.size(), kMaxInfoRecord);
    auto back = read_server_info(bytes);
    ASSERT_TRUE(back.ok());
    const auto pairs = server_info_player_pairs(*back);
    EXPECT_GT(pairs.size(), 0u);
    EXPECT_LT(pairs.size(), 60u);
    EXPECT_EQ(back->scores.size(), pairs.size());
    EXPECT_EQ(back->version, "0.4.3");  // the tail is never given up for players
    // One more pair would not have fitted.
    const std::size_t next_pair = std::string("\tPlayer10\tRed").size() + 2;
    // Ten pairs give 367 bytes, and 13 bytes of text plus a 2-byte score would make 382. The size
    // is that of a two-digit player, so the check fits only while the first pair left out is one
    // of those.
    EXPECT_GT(bytes.size() + next_pair, kMaxInfoRecord);
}

TEST(ServerInfo, ModListStopsPast140BytesWhateverTheTexts) {
    ServerInfo info = sample_info();
    // Each text is longer than its field holds, so each is written at its full limit and the mods
    // start as late as they can.
    info.game_type = std::string(30, 'g');
    info.name = std::string(60, 'n');
    info.mission_type = std::string(40, 't');
    info.mission_info = std::string(80, 'i');
    info.mission_id = std::string(80, 'd');
    info.version = std::string(20, 'v');
    info.mods.clear();
    for (int i = 0; i < 10; ++i) {
        info.mods.push_back(
            {std::string(24, 'm'), std::string(12, 'v'), static_cast<std::uint64_t>(i)});
    }
    // Head 23 bytes, texts 5 + 24 + 48 + 32 + 64 + 64 = 237: the mod count
    // sits at byte 260. Each mod is 1 + 24 + 1 + 12 + 8 = 46 bytes, so three
    // make 1 + 3 x 46 = 139 and a fourth would make 185: the count is 3 and
    // the list ends at 399. No room is left for players (371 - 399 - 21 - 2
    // is negative): an empty text and count, 2 bytes. The tail is
    // 1 + 16 + 2 + 2 = 21 bytes: 399 + 2 + 21 = 422.
    const auto bytes = write_lan_info(info);
    // write_lan_info does not hold the record to kMaxInfoRecord here: mods are measured against
    // their own limit, and only the players give way. The first 371 bytes end inside the third
    // mod, which fills bytes 353 to 398.
    ASSERT_EQ(bytes.size(), 422u);
    EXPECT_EQ(bytes[260], 3);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 399, bytes.begin() + 401),
              (std::vector<std::uint8_t>{0, 0}));
    auto back = read_server_info(bytes);
    ASSERT_TRUE(back.ok()) << describe(back.error());
    ASSERT_EQ(back->mods.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->mods[i].fingerprint, i);
    }
    EXPECT_TRUE(back->modded);
    EXPECT_EQ(back->version, std::string(16, 'v'));
    // An InfoReply carries only the first 371 bytes, which read as cut short.
    EXPECT_FALSE(read_server_info(std::span(bytes).first(kMaxInfoRecord)).ok());

    // With the same mods and short texts the 140-byte list is the same.
    info.name = "n";
    info.mission_info = "i";
    info.mission_id = "d";
    // Now 23 + 25 + 2 + 33 + 2 + 2 = 87 bytes precede the mods instead of 260, yet three are still
    // sent: the limit counts the list's own bytes and not the room left in the record.
    back = read_server_info(write_lan_info(info));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->mods.size(), 3u);
}

TEST(ServerInfo, SplitsTabFields) {
    struct Case {
        const char* text;
        std::size_t n;
        const char* field;
    };
    // Fields count from 0. A missing field and an empty one both give an empty text, so a caller
    // cannot tell them apart.
    const Case kCases[] = {
        {"Desert\tLarge\tDune Sea", 0, "Desert"},
        {"Desert\tLarge\tDune Sea", 2, "Dune Sea"},
        {"Desert\tLarge\tDune Sea", 3, ""},
        {"whole", 0, "whole"},
        {"whole", 1, ""},
        {"a\t\tc", 1, ""},
        {"a\t\tc", 2, "c"},
        {"", 0, ""},
        {"a\t", 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " #" << c.n);
        EXPECT_EQ(nth_tab_field(c.text, c.n), c.field);
    }
    const ServerInfo info = sample_info();
    EXPECT_EQ(tab_field_0(info), "Desert");
    EXPECT_EQ(tab_field_1(info), "Large");
    EXPECT_EQ(tab_field_2(info), "Dune Sea");
}

TEST(ServerInfo, PairsPlayerTextsAndScores) {
    ServerInfo info;
    EXPECT_TRUE(server_info_player_pairs(info).empty());

    info.player_text = "Ann\tRed\tBob";
    info.scores = {4};
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(server_info_player_pairs(info), (std::vector<Pair>{{"Ann", "Red"}, {"Bob", ""}}));
    using Row = std::tuple<std::string, std::string, std::int16_t>;
    // Rows are the same pairs with their scores; a pair without a score gets 0.
    EXPECT_EQ(server_info_player_rows(info), (std::vector<Row>{{"Ann", "Red", 4}, {"Bob", "", 0}}));

    // A lone tab is one pair of empty texts, while the empty text above gives no pair at all.
    info.player_text = "\t";
    EXPECT_EQ(server_info_player_pairs(info), (std::vector<Pair>{{"", ""}}));
}

TEST(ServerInfo, LabelsModsByNameAndVersion) {
    EXPECT_EQ(format_mod_label({"heavier", "1.2", 0}), "heavier 1.2");
    // Without a version the label has no trailing space.
    EXPECT_EQ(format_mod_label({"heavier", "", 0}), "heavier");
}

TEST(ServerInfo, CompatibilityNeedsOurBuildAndProtocol) {
    constexpr std::uint64_t kOurs = 77;
    struct Case {
        const char* what;
        std::uint64_t build;
        std::uint16_t min_protocol;
        std::uint16_t max_protocol;
        std::uint16_t reply_protocol;
        bool compatible;
    };
    // The build has to match in each case. With a range given, 11 must lie within it and the
    // reply's own protocol is ignored: 9 to 12 passes with reply protocol 3, and 12 to 14 fails
    // with 11. A range of 0 to 0 is how a record without a tail reads, and there the reply
    // protocol decides.
    const Case kCases[] = {
        {"same build and range", kOurs, 11, 11, 11, true},
        {"wider range", kOurs, 9, 12, 3, true},
        {"another build", 78, 11, 11, 11, false},
        {"range above ours", kOurs, 12, 14, 11, false},
        {"range below ours", kOurs, 8, 10, 11, false},
        {"no tail, reply protocol 11", kOurs, 0, 0, 11, true},
        {"no tail, reply protocol 10", kOurs, 0, 0, 10, false},
        {"no tail, another build", 78, 0, 0, 11, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ServerInfo info;
        info.build = c.build;
        info.min_protocol = c.min_protocol;
        info.max_protocol = c.max_protocol;
        EXPECT_EQ(is_compatible_server(info, c.reply_protocol, kOurs), c.compatible);
    }
}

TEST(ServerInfo, TakesLargestCpuSpeedOfCpuinfo) {
    struct Case {
        const char* what;
        const char* text;
        std::uint16_t mhz;
    };
    // Fractions are cut off, so 3599.998 gives 3599. The fallback of 2000 applies only when no
    // line yields a number; a number that was read is clamped to 1 to 65535 instead, so 0.4 and -5
    // give 1. A line counts only if it begins with the key and has a colon.
    const Case kCases[] = {
        {"largest of several, truncated",
         "processor\t: 0\ncpu MHz\t\t: 1200.000\nprocessor\t: 1\ncpu MHz\t\t: 3599.998\n"
         "cpu MHz\t\t: 2800.5\n",
         3599},
        {"no such line", "processor\t: 0\nmodel name\t: something\n", 2000},
        {"empty file", "", 2000},
        {"unreadable value skipped", "cpu MHz\t: fast\ncpu MHz\t: 800\n", 800},
        {"no colon", "cpu MHz 3000\n", 2000},
        {"only at line start", "  cpu MHz\t: 3000\nx cpu MHz: 4000\n", 2000},
        {"below 1", "cpu MHz\t: 0.4\n", 1},
        {"negative", "cpu MHz\t: -5\n", 1},
        {"above 65535", "cpu MHz\t: 123456.7\n", 65535},
        {"last line without newline", "cpu MHz\t: 1000\ncpu MHz\t: 1500", 1500},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_cpu_mhz(c.text), c.mhz);
    }
    // The real speed depends on the machine, so only its lower bound and its staying the same
    // between calls can be checked.
    EXPECT_GE(cpu_mhz(), 1);
    EXPECT_EQ(cpu_mhz(), cpu_mhz());
}

TEST(ServerInfo, InstanceIdMixesPortAndProcessValue) {
    // The id is the port times kGoldenGamma, modulo 2^64, xored with the process value, with the
    // lowest bit then set. That bit keeps the id from being 0: port 0 with process value 0 gives
    // 1.
    EXPECT_EQ(compute_instance_id(0, 0), 1u);
    EXPECT_EQ(compute_instance_id(1, 0), platform::kGoldenGamma);
    EXPECT_EQ(compute_instance_id(2, 0xff), ((2 * platform::kGoldenGamma) ^ 0xff) | 1);
    // Within one process an id is stable for its port and differs across ports.
    EXPECT_EQ(instance_id(28000), instance_id(28000));
    EXPECT_NE(instance_id(28000), instance_id(28001));
    EXPECT_EQ(instance_id(28000) & 1, 1u);
}

}  // namespace
}  // namespace kr::net
