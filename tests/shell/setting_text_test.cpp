#include "shell/setting_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::shell {
namespace {

using Strings = std::vector<std::string>;
using Numbers = std::vector<std::uint32_t>;

TEST(BotSlotKeys, NamesTheThreeKeysOfASlot) {
    struct Case {
        std::int32_t n;
        std::array<const char*, 3> keys;
    };
    const Case kCases[] = {
        {0, {"server.bot.0", "server.bot_name.0", "server.bot_team.0"}},
        {12, {"server.bot.12", "server.bot_name.12", "server.bot_team.12"}},
        {-1, {"server.bot.-1", "server.bot_name.-1", "server.bot_team.-1"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.n);
        const auto keys = bot_slot_keys(c.n);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(keys[i], c.keys[i]);
        }
    }
}

TEST(RemoveTextIgnoringCase, DropsEveryAsciiCaseVariantAndKeepsTheOrder) {
    Strings list = {"Host:1", "a", "HOST:1", "host:1 ", "b", "host:1", "h\xC3\x93st:1"};
    remove_text_ignoring_case(list, "host:1");
    EXPECT_EQ(list, (Strings{"a", "host:1 ", "b", "h\xC3\x93st:1"}));

    Strings none = {"x", "y"};
    remove_text_ignoring_case(none, "z");
    EXPECT_EQ(none, (Strings{"x", "y"}));
}

TEST(SplitTabList, CutsAtEveryTabKeepingEmptyPieces) {
    struct Case {
        const char* name;
        SettingValue value;
        Strings pieces;
    };
    const Case kCases[] = {
        {"empty", SettingValue::Text{""}, {}},
        {"one", SettingValue::Text{"a"}, {"a"}},
        {"two", SettingValue::Text{"a\tb"}, {"a", "b"}},
        {"trailing tab", SettingValue::Text{"a\t"}, {"a", ""}},
        {"one tab", SettingValue::Text{"\t"}, {"", ""}},
        {"doubled tab", SettingValue::Text{"a\t\tb"}, {"a", "", "b"}},
        {"pieces not trimmed", SettingValue::Text{" a \t b"}, {" a ", " b"}},
        {"int", SettingValue::Int{5}, {"5"}},
        {"float", SettingValue::Float{0.5f}, {"0.5"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_tab_list(c.value), c.pieces);
    }
}

TEST(SplitMapRotation, CutsAtWhiteSpaceAndCommasDroppingEmptyPieces) {
    struct Case {
        const char* text;
        Strings names;
    };
    const Case kCases[] = {
        {"a, b,,c", {"a", "b", "c"}},
        {" , ,, ", {}},
        {"", {}},
        {"Desert\tIsland\r\nKR1_1", {"Desert", "Island", "KR1_1"}},
        {"a\xE3\x80\x80"
         "b",
         {"a", "b"}},  // ideographic space
        {"a\xC2\xA0"
         "b",
         {"a", "b"}},                             // no-break space
        {"caf\xC3\xA9,x", {"caf\xC3\xA9", "x"}},  // names kept unchanged
        {"a;b", {"a;b"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_map_rotation(c.text), c.names);
    }
}

TEST(ParseUnsignedNumberText, AcceptsOnePlusSignAndDigitsWithinU32) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Case kCases[] = {
        {"0", 0u},
        {"+7", 7u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1x", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_unsigned_number_text(c.text), c.value);
    }
}

TEST(ParseResolutionText, SkipsWordsThatAreNotNumbers) {
    struct Case {
        const char* text;
        Numbers numbers;
    };
    const Case kCases[] = {
        {"  1280\t720 ", {1280, 720}},
        {"1280 x 720", {1280, 720}},
        {"1280", {1280}},
        {"1024x768", {}},
        {"4294967296 720 32", {720, 32}},
        {"+800 600 32", {800, 600, 32}},
        {"-1 5", {5}},
        {"800\xE3\x80\x80"
         "600",
         {800, 600}},
        {"", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_resolution_text(c.text), c.numbers);
    }
}

TEST(ParseBlankSeparatedNumbers, FailsOnAnyPieceThatIsNotANumber) {
    struct Case {
        const char* text;
        std::optional<Numbers> numbers;
    };
    const Case kCases[] = {
        {"1024 768 32", Numbers{1024, 768, 32}},
        {"1024 768", Numbers{1024, 768}},
        {"+1024 768 32", Numbers{1024, 768, 32}},
        {"7", Numbers{7}},
        {"1024  768 32", std::nullopt},
        {" 1024 768 32", std::nullopt},
        {"1024 768 32 ", std::nullopt},
        {"1024\t768 32", std::nullopt},
        {"1024 x 768", std::nullopt},
        {"4294967296 1 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_blank_separated_numbers(c.text), c.numbers);
        EXPECT_EQ(parse_space_separated_u32(c.text), c.numbers);
    }
}

TEST(SplitAtDoubleColon, KeepsEmptyPieces) {
    struct Case {
        const char* text;
        Strings pieces;
    };
    const Case kCases[] = {
        {"Server::BotName", {"Server", "BotName"}},
        {"Server::::BotName", {"Server", "", "BotName"}},
        {"a::", {"a", ""}},
        {"::a", {"", "a"}},
        {":::", {"", ":"}},
        {"a:b", {"a:b"}},
        {"", {""}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_at_double_colon(c.text), c.pieces);
        EXPECT_EQ(split_double_colon(c.text), c.pieces);
    }
}

TEST(SnakeCase, BreaksBeforeCapitalsThatStartAWord) {
    struct Case {
        const char* piece;
        const char* snake;
    };
    const Case kCases[] = {
        {"BotName", "bot_name"},
        {"ABCName", "abc_name"},
        {"allowD3D", "allow_d3_d"},
        {"IPAddress", "ip_address"},
        {"name2Go", "name2_go"},
        {"already_lower", "already_lower"},
        {"X", "x"},
        {"ABC", "abc"},
        {"Max_FPS", "max_fps"},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // only ASCII capitals change
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.piece);
        EXPECT_EQ(snake_case(c.piece), c.snake);
        EXPECT_EQ(to_snake_case(c.piece), c.snake);
    }
}

TEST(SnakeCase, ConvertsEachPieceInOrder) {
    const Strings pieces = {"Server", "BotName", "ABCName"};
    const Strings snake = {"server", "bot_name", "abc_name"};
    EXPECT_EQ(snake_case_pieces(pieces), snake);
    EXPECT_EQ(snake_case_each(pieces), snake);
    EXPECT_EQ(snake_case_pieces({}), Strings{});
}

TEST(ScriptValueAsF32, EachFormReadsAsAFloat) {
    struct Case {
        SettingValue value;
        float expected;
    };
    const Case kCases[] = {
        {SettingValue::Float{-2.5f}, -2.5f},
        {SettingValue::Int{7}, 7.0f},
        // A negative integer is taken as unsigned 32-bit.
        {SettingValue::Int{-1}, 4294967296.0f},
        {SettingValue::Text{" 1.25x"}, 1.25f},
        // 256 bytes and more read as 0.
        {SettingValue::Text{"1" + std::string(255, ' ')}, 0.0f},
        {SettingValue::Text{"1" + std::string(254, ' ')}, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(setting_value_to_string(c.value));
        EXPECT_EQ(script_value_as_f32(c.value), c.expected);
    }
}

}  // namespace
}  // namespace kr::shell
