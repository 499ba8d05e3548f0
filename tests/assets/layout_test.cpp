#include "assets/layout.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ron/unicode.h"

namespace kr::assets {
namespace {

TEST(Latin1ToString, EveryByteBecomesTheCharacterWithItsCode) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "Bob 1", "Bob 1"},
        {"nul kept", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
        {"e acute", "\xE9", "\xC3\xA9"},
        {"c1 control, no code page", "\x80\x9F", "\xC2\x80\xC2\x9F"},
        {"no-break space", "\xA0", "\xC2\xA0"},
        {"last byte", "\xFF", "\xC3\xBF"},
        {"bytes that look like UTF-8", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(latin1_to_string(c.bytes), c.text);
    }
}

TEST(Latin1ToString, DecodesAllByteValuesToValidUtf8InOrder) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const std::string text = latin1_to_string(bytes);
    ASSERT_TRUE(ron::is_valid_utf8(text));
    std::size_t pos = 0;
    for (char32_t expected = 0; expected < 256; ++expected) {
        const ron::Decoded d = ron::decode_utf8(text, pos);
        ASSERT_EQ(d.cp, expected);
        pos += d.len;
    }
    EXPECT_EQ(pos, text.size());
}

TEST(NormalizeMissionPath, GivesTheConvertedMissionOfTheEarlierForms) {
    struct Case {
        const char* text;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"~/data/missions/Desert.mis", "missions/desert.ron"},
        {".\\game\\data\\missions\\KR1_1.MIS", "missions/kr1_1.ron"},
        {"././~/data/missions/x.mis", "missions/x.ron"},
        {"/game/data/missions/a.mis", "missions/a.ron"},
        {"//~/data/missions/a.mis", "missions/a.ron"},
        {"GAME/Data/Missions/Canyon.mis", "missions/canyon.ron"},
        {"  ~/data/missions/a.mis\t", "missions/a.ron"},
        {"~/data/missions/NoExt", "missions/noext.ron"},
        // Only ".mis" and ".MIS" are extensions; other spellings stay.
        {"~/data/missions/X.Mis", "missions/x.mis.ron"},
        {"~/data/missions/a.mis.mis", "missions/a.mis.ron"},
        // Not a mission in the earlier game's folder.
        {"missions/x.ron", std::nullopt},
        {"x", std::nullopt},
        {"~/data/missions/sub/x.mis", std::nullopt},
        {"~/data/missions/.mis", std::nullopt},
        {"~/data/missions/", std::nullopt},
        {"game/data/missions", std::nullopt},
        {"~/data/missionsX/a.mis", std::nullopt},
        {"base/~/data/missions/a.mis", std::nullopt},
        {"./", std::nullopt},
        {"/", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalize_mission_path(c.text), c.path);
    }
}

}  // namespace
}  // namespace kr::assets
