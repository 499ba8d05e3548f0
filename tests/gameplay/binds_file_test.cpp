/*
 * Tests the text form of the key bindings in both directions: Binds values go through
 * save_binds_text and are compared with exact text, and texts go through load_binds_text and are
 * compared with values or error messages. The two directions then meet in a randomized round trip
 * and in a check that the built-in data/binds.ron equals what the writer gives for its own value.
 * Small helpers build values and unwrap results, so that a failed load or save is reported with
 * its error text.
 */
#include "gameplay/binds_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf8.h"
#include "support/builtin_files.h"

namespace kr::gameplay {
namespace {

Binding binding(Device device, std::string key, BindAction action, When when = When::Always,
                std::optional<float> scale = std::nullopt, bool invert = false) {
    Binding b;
    b.device = device;
    b.key = std::move(key);
    b.action = action;
    b.when = when;
    b.scale = scale;
    b.invert = invert;
    return b;
}

// A failed load is recorded without stopping the test, and the caller gets an empty Binds. Callers
// that index into maps therefore assert the sizes first, or they would read past the end.
Binds load_ok(std::string_view text) {
    auto binds = load_binds_text(text);
    EXPECT_TRUE(binds.ok()) << (binds.ok() ? "" : binds.error());
    return binds.ok() ? *binds : Binds{};
}

std::string save_ok(const Binds& binds, const BindsTextLayout& layout = {}) {
    auto text = save_binds_text(binds, layout);
    EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.error());
    return text.ok() ? *text : std::string();
}

// One binding's text inside the smallest whole file.
std::string one_binding(std::string_view fields) {
    // The text before `fields` is 29 characters long, so the fields start at column 30. The
    // columns in the refusal cases below depend on this.
    return "(maps: [(name: \"M\", binds: [(" + std::string(fields) + ")])])";
}

// Pins the text byte for byte: CRLF line ends, no line end after the closing parenthesis, and
// fields left out while they hold their defaults. The first binding shows no when, scale or
// invert, while the mouse one writes scale and invert but still no when.
TEST(BindsFile, WritesTheDocumentedLayout) {
    Binds binds;
    binds.maps.push_back(
        {"MoveMap",
         {binding(Device::Keyboard, "w", BindAction::MoveForward),
          binding(Device::Mouse, "xaxis", BindAction::Yaw, When::Always, 0.5f, true),
          binding(Device::Keyboard, "ctrl F5", BindAction::CycleTank, When::Debug)}});
    binds.maps.push_back({"GlobalActionMap", {}});
    EXPECT_EQ(save_ok(binds),
              "(\r\n"
              "    maps: [\r\n"
              "        (\r\n"
              "            name: \"MoveMap\",\r\n"
              "            binds: [(device: Keyboard, key: \"w\", action: MoveForward), "
              "(device: Mouse, key: \"xaxis\", action: Yaw, scale: Some(0.5), invert: true), "
              "(device: Keyboard, key: \"ctrl F5\", action: CycleTank, when: Debug)],\r\n"
              "        ),\r\n"
              "        (\r\n"
              "            name: \"GlobalActionMap\",\r\n"
              "            binds: [],\r\n"
              "        ),\r\n"
              "    ],\r\n"
              ")");
    EXPECT_EQ(save_ok(Binds{}), "(\r\n    maps: [],\r\n)");
}

TEST(BindsFile, WritesScalesAndTextsInTheirShortestExactForm) {
    struct Case {
        float scale;
        const char* text;
    };
    // Finite values keep a decimal point and never switch to an exponent. 1e20f is written as 1
    // followed by twenty zeros, the shortest digits that still read back as the same float, not
    // its exact decimal value. The signs of zero and NaN are kept.
    const Case kCases[] = {
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {-0.0f, "-0.0"},
        {1e20f, "100000000000000000000.0"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::quiet_NaN(), "-NaN"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Binds binds;
        binds.maps.push_back(
            {"M", {binding(Device::Mouse, "yaxis", BindAction::Pitch, When::Always, c.scale)}});
        // The closing parenthesis is part of the search, so a longer number that merely starts
        // with the expected digits cannot match.
        EXPECT_NE(save_ok(binds).find("scale: Some(" + std::string(c.text) + ")"),
                  std::string::npos);
    }
    Binds quoted;
    // The explicit length of 15 is needed because the key holds a NUL as its tenth byte; built
    // from the bare literal, the string would end after nine. The last two bytes are U+0301, a
    // combining accent, which the writer must escape.
    quoted.maps.push_back(
        {"M",
         {binding(Device::Keyboard, std::string("a\"b'c\\d\te\0f\x7fg\xcc\x81", 15),
                  BindAction::Chat)}});
    const std::string text = save_ok(quoted);
    EXPECT_NE(text.find(R"(key: "a\"b\'c\\d\te\0f\u{7f}g\u{301}")"), std::string::npos) << text;
    EXPECT_EQ(load_ok(text), quoted);
}

TEST(BindsFile, ReadsWhatTheFormatAllows) {
    const Binding expected = binding(Device::Keyboard, "w", BindAction::MoveForward);
    // Every text must give the same binding: fields in another order, a trailing comma, defaults
    // spelled out, a raw string, unknown fields of several shapes that are skipped, and both
    // comment styles. The line comment ends at the \n before action.
    const char* const kTexts[] = {
        "device: Keyboard, key: \"w\", action: MoveForward",
        "action: MoveForward, key: \"w\", device: Keyboard,",
        "device: Keyboard, key: \"w\", action: MoveForward, when: Always, scale: None",
        "device: Keyboard, key: r#\"w\"#, action: MoveForward, invert: false",
        "device: Keyboard, key: \"w\", action: MoveForward, note: \"hi\", n: 3, r: Rec(a: [1])",
        "device: Keyboard /* the device */, key: \"w\", // comment\n action: MoveForward",
    };
    for (const char* fields : kTexts) {
        SCOPED_TRACE(fields);
        const Binds binds = load_ok(one_binding(fields));
        ASSERT_EQ(binds.maps.size(), 1u);
        ASSERT_EQ(binds.maps[0].binds.size(), 1u);
        EXPECT_EQ(binds.maps[0].binds[0], expected);
    }
    // Type names, a trailing comment and an attribute that allows a bare scale.
    const Binds named = load_ok(
        "#![enable(implicit_some)]\nBinds(maps: [BindMap(name: \"M\", binds: [Binding(device: "
        "Mouse, key: \"xaxis\", action: Jump, scale: 0.25)])])\n// done\n/* really */\n\n");
    ASSERT_EQ(named.maps.size(), 1u);
    // An action name that is not known, here Jump, loads as Unknown instead of failing the file.
    // Device and when names are stricter, as the refusal cases show.
    EXPECT_EQ(named.maps[0].binds[0],
              binding(Device::Mouse, "xaxis", BindAction::Unknown, When::Always, 0.25f));
}

TEST(BindsFile, RefusesTextsOutsideTheFormat) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Spans are line:column, counted from 1, with the end just past the last character. In the
    // second case "device: " fills columns 30 to 37, so `keyboard` covers 38 to 45 and is reported
    // as 1:38-1:46. Names are case-sensitive, and a bare scale is refused here because the text
    // lacks the implicit_some attribute.
    const Case kCases[] = {
        {one_binding("device: Keyboard, key: \"w\", action: Yaw, scale: 0.5"),
         "1:77-1:78: Expected option"},
        {one_binding("device: keyboard, key: \"w\", action: Yaw"),
         "1:38-1:46: Unexpected variant named `keyboard` in enum `Device`, expected either "
         "`Keyboard` or `Mouse` instead"},
        {one_binding("device: Joystick, key: \"w\", action: Yaw"), "`Joystick`"},
        {one_binding("device: Keyboard, key: \"w\", action: Yaw, when: Linux"), "`Linux`"},
        {one_binding("device: Keyboard, key: \"w\", action: Yaw, when: debug"), "`debug`"},
        {one_binding("device: Keyboard, action: Yaw"), "missing field named `key` in `Binding`"},
        {one_binding("device: Keyboard, key: \"w\", key: \"s\", action: Yaw"),
         "1:58-1:61: Unexpected duplicate field named `key` in `Binding`"},
        {"(maps: [(binds: [])])", "missing field named `name` in `BindMap`"},
        {"(maps: [(name: \"M\")])", "missing field named `binds` in `BindMap`"},
        {"()", "1:1-1:2: Unexpected missing field named `maps` in `Binds`"},
        {"Bindings(maps: [])", "1:1-1:9:"},
        {"(maps: []) x", "1:12: "},
        {"#![enable(no_such)] (maps: [])", "no_such"},
        {one_binding("device: Keyboard, key: \"w\", action: Yaw, invert: 1"), "Expected boolean"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto binds = load_binds_text(c.text);
        ASSERT_FALSE(binds.ok());
        EXPECT_NE(binds.error().find(c.error), std::string::npos) << binds.error();
    }
    // Deep nesting inside a skipped field is refused, not followed down.
    const std::string deep =
        one_binding("device: Keyboard, key: \"w\", action: Yaw, x: " + std::string(200, '[') +
                    std::string(200, ']'));
    auto refused = load_binds_text(deep);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("recursion"), std::string::npos) << refused.error();
}

TEST(BindsFile, RefusesToWriteWhatWouldNotReadBack) {
    Binds bad_action;
    // Each value has one defect: an action number without a name, a byte that never occurs in
    // UTF-8, and a lead byte with nothing after it. The writer must report these rather than
    // produce text that loads differently or not at all.
    bad_action.maps.push_back({"M", {binding(Device::Keyboard, "w", static_cast<BindAction>(99))}});
    Binds bad_key;
    bad_key.maps.push_back({"M", {binding(Device::Keyboard, "\xff", BindAction::Chat)}});
    Binds bad_name;
    bad_name.maps.push_back({"\xc3", {}});
    for (const Binds* binds : {&bad_action, &bad_key, &bad_name}) {
        auto text = save_binds_text(*binds);
        ASSERT_FALSE(text.ok());
        EXPECT_FALSE(text.error().empty());
    }
    BindsTextLayout layout;
    // Each comment entry becomes one line of the file, so an entry that contains a line break is
    // refused.
    layout.comment = {"two\nlines"};
    EXPECT_FALSE(save_binds_text(Binds{}, layout).ok());
}

// Scales compare by their bits, except that any NaN equals any NaN.
bool same_scale(std::optional<float> a, std::optional<float> b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    if (!a) {
        return true;
    }
    // If either side is NaN, both must be; the sign and payload of a NaN are not compared. Other
    // values go on to the bit comparison, which tells -0.0 from 0.0.
    if (std::isnan(*a) || std::isnan(*b)) {
        return std::isnan(*a) && std::isnan(*b);
    }
    return std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b);
}

std::string random_text(std::mt19937& rng) {
    // The pool mixes characters that need escaping with the edges of the UTF-8 lengths and ranges:
    // U+E000 follows the surrogates, U+FFFF is the last three-byte character and U+10FFFF the last
    // of all. No surrogate may be added, since it has no valid UTF-8 form.
    static const char32_t kPool[] = {'a',    'Z',    '0',    ' ',     '"',      '\'', '\\',
                                     '\0',   '\t',   '\n',   '\r',    0x7F,     0xE9, 0x301,
                                     0x200B, 0xE000, 0xFFFF, 0x1F600, 0x10FFFF, 0x85, '/'};
    std::string out;
    const int length = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int i = 0; i < length; ++i) {
        append_utf8(
            out, kPool[std::uniform_int_distribution<std::size_t>(0, std::size(kPool) - 1)(rng)]);
    }
    return out;
}

TEST(BindsFile, ReadingAWrittenValueGivesItBack) {
    // The fixed seed makes a failing round repeat on the same build. Another standard library may
    // draw other values from the same seed, because the distributions are not specified exactly.
    std::mt19937 rng(20261217);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 300; ++round) {
        Binds binds;
        for (int m = pick(4); m > 0; --m) {
            BindMap map{random_text(rng), {}};
            for (int b = pick(5); b > 0; --b) {
                // The casts rely on the enumerators being numbered from 0 without gaps.
                Binding one = binding(static_cast<Device>(pick(2)), random_text(rng),
                                      static_cast<BindAction>(pick(int(kBindActionCount))),
                                      static_cast<When>(pick(int(kWhenCount))));
                if (pick(2) == 0) {
                    // Any 32-bit pattern can come up, so infinities, NaNs, subnormal numbers and
                    // negative zero are tried too.
                    one.scale = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
                }
                one.invert = pick(2) == 0;
                map.binds.push_back(one);
            }
            binds.maps.push_back(map);
        }
        for (const bool lines : {false, true}) {
            BindsTextLayout layout;
            layout.binding_lines = lines;
            const std::string text = save_ok(binds, layout);
            SCOPED_TRACE(text);
            const Binds back = load_ok(text);
            ASSERT_EQ(back.maps.size(), binds.maps.size());
            for (std::size_t m = 0; m < binds.maps.size(); ++m) {
                EXPECT_EQ(back.maps[m].name, binds.maps[m].name);
                ASSERT_EQ(back.maps[m].binds.size(), binds.maps[m].binds.size());
                for (std::size_t b = 0; b < binds.maps[m].binds.size(); ++b) {
                    Binding want = binds.maps[m].binds[b];
                    Binding got = back.maps[m].binds[b];
                    EXPECT_TRUE(same_scale(got.scale, want.scale));
                    // The scale is checked on its own and then cleared on both sides, because
                    // float equality would reject two NaNs and accept 0.0 for -0.0.
                    got.scale = want.scale = std::nullopt;
                    EXPECT_EQ(got, want);
                }
            }
        }
    }
}

TEST(BindsFile, TheDefaultFileIsTheWriterOutputOfItsValue) {
    const std::string text = assets::read_builtin("data/binds.ron");
    const Binds defaults = load_ok(text);
    ASSERT_EQ(defaults.maps.size(), 2u);
    EXPECT_EQ(defaults.maps[0].name, "MoveMap");
    EXPECT_EQ(defaults.maps[0].binds.size(), 35u);
    EXPECT_EQ(defaults.maps[1].binds.size(), 13u);
    EXPECT_EQ(defaults.maps[1].binds[11],
              binding(Device::Keyboard, "alt q", BindAction::Quit, When::Mac));
    BindsTextLayout layout;
    layout.binding_lines = true;
    std::size_t start = 0;
    // The file opens with eleven comment lines. They are taken from the text without their "// "
    // and handed back to the writer as layout, since a loaded Binds does not carry them; a bare
    // "//" becomes an empty entry. The step of 2 skips the CRLF.
    for (int i = 0; i < 11; ++i) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        layout.comment.push_back(line.size() > 3 ? line.substr(3) : "");
        start = end + 2;
    }
    EXPECT_EQ(save_ok(defaults, layout), text);
}

}  // namespace
}  // namespace kr::gameplay
