/*
 * Tests the import of old script lines such as moveMap.bind(keyboard, w, moveforward); into a
 * Binds value. import_legacy_binds changes the given Binds in place and returns the lines it could
 * not apply, so the tests check both the resulting maps and the returned rest. They cover the
 * accepted spellings, the refused lines, and how a new line replaces or removes bindings that are
 * already there. The last test calls the lookups for command names, key texts and maps directly.
 */
#include "gameplay/binds_import.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

Binding binding(Device device, std::string key, BindAction action,
                std::optional<float> scale = std::nullopt, bool invert = false) {
    Binding b;
    b.device = device;
    b.key = std::move(key);
    b.action = action;
    b.scale = scale;
    b.invert = invert;
    return b;
}

// The bindings of one map after importing `script` into nothing.
std::vector<Binding> imported(std::string_view script, std::string_view map = "MoveMap") {
    Binds binds;
    const auto rest = import_legacy_binds(binds, script);
    // The streamed message is evaluated only when the assertion fails, that is when rest has an
    // element, so front() is never called on an empty vector.
    EXPECT_TRUE(rest.empty()) << rest.front();
    for (const BindMap& m : binds.maps) {
        // This comparison is case-sensitive on purpose: MOVEMAP.Bind has to end up in a map
        // spelled MoveMap, even though no such map existed before the import.
        if (m.name == map) {
            return m.binds;
        }
    }
    ADD_FAILURE() << "no map " << map;
    return {};
}

TEST(BindsImport, AppliesBindAndBindCmdLines) {
    struct Case {
        const char* line;
        const char* map;
        Binding binding;
    };
    const Case kCases[] = {
        {"moveMap.bind(keyboard, w, moveforward);", "MoveMap",
         binding(Device::Keyboard, "w", BindAction::MoveForward)},
        {"MOVEMAP.Bind(keyboard0, \"ctrl q\", krQuit2);", "MoveMap",
         binding(Device::Keyboard, "ctrl q", BindAction::Quit)},
        {"GlobalActionMap.bindCmd(keyboard, \"alt enter\", \"toggleFullScreen();\", \"\");",
         "GlobalActionMap", binding(Device::Keyboard, "alt enter", BindAction::ToggleFullScreen)},
        {"moveMap.bind(mouse0, xaxis, S, 0.5, yaw);", "MoveMap",
         binding(Device::Mouse, "xaxis", BindAction::Yaw, 0.5f)},
        {"moveMap.bind(mouse0, xaxis, sd, 0.3, 0.2, yaw);", "MoveMap",
         binding(Device::Mouse, "xaxis", BindAction::Yaw, 0.3f)},
        {"moveMap.bind(mouse0, xaxis, DS, 0.3, 0.2, yaw);", "MoveMap",
         binding(Device::Mouse, "xaxis", BindAction::Yaw, 0.2f)},
        {"moveMap.bind(mouse0, xaxis, S, yaw);", "MoveMap",
         binding(Device::Mouse, "xaxis", BindAction::Yaw)},
        {"moveMap.bind(mouse0, yaxis, I, pitch);", "MoveMap",
         binding(Device::Mouse, "yaxis", BindAction::Pitch, std::nullopt, true)},
        {"moveMap.bind(keyboard, d, moveright2);", "MoveMap",
         binding(Device::Keyboard, "d", BindAction::MoveRight)},
        {"moveMap.bind(keyboard, q, krquit);", "MoveMap",
         binding(Device::Keyboard, "q", BindAction::Quit)},
        {"moveMap.bind(keyboard, \",\", voteYes);", "MoveMap",
         binding(Device::Keyboard, ",", BindAction::VoteYes)},
        {"moveMap.bind(keyboard, \"a\\\"b\", voteNo);", "MoveMap",
         binding(Device::Keyboard, "a\"b", BindAction::VoteNo)},
        {"  myMap . bind ( keyboard , x , MOUSEFIRE ) ;  ", "myMap",
         binding(Device::Keyboard, "x", BindAction::Fire)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        const auto binds = imported(c.line, c.map);
        ASSERT_EQ(binds.size(), 1u);
        EXPECT_EQ(binds[0], c.binding);
    }
}

TEST(BindsImport, ReturnsTheLinesItCannotApply) {
    Binds binds;
    // The input mixes both line endings and ends without one. Lines come back in order, trimmed
    // and without their line end, while blank and comment lines are dropped. A single "/" is not a
    // comment, and a bracket in the wrong place or missing must not upset the parser. The bind
    // lines refused here also name moveMap without creating it.
    const auto rest = import_legacy_binds(binds,
                                          "moveMap.bind(joystick0, button0, mouseFire);\r\n"
                                          "moveMap.bind(keyboard, x, jump);\n"
                                          "  moveMap.bind(keyboard, x);\n"
                                          "new ActionMap(moveMap);\n"
                                          "moveMap.push();\n"
                                          "// a comment\n"
                                          "\n"
                                          " \t \n"
                                          "/\n"
                                          "map.bind)(\n"
                                          "moveMap.bind(keyboard, x, voteYes\n"
                                          "moveMap.bind");
    const std::vector<std::string> expected = {
        "moveMap.bind(joystick0, button0, mouseFire);",
        "moveMap.bind(keyboard, x, jump);",
        "moveMap.bind(keyboard, x);",
        "new ActionMap(moveMap);",
        "moveMap.push();",
        "/",
        "map.bind)(",
        "moveMap.bind(keyboard, x, voteYes",
        "moveMap.bind",
    };
    EXPECT_EQ(rest, expected);
    // moveMap.push() names a map but applies nothing, so no map is made.
    EXPECT_TRUE(binds.maps.empty());
}

TEST(BindsImport, ALaterLineRebindsTheSameKey) {
    Binds binds;
    binds.maps.push_back({"MoveMap",
                          {binding(Device::Keyboard, "a", BindAction::MoveLeft),
                           binding(Device::Keyboard, "left", BindAction::MoveLeft),
                           binding(Device::Mouse, "a", BindAction::Fire),
                           binding(Device::Keyboard, "ctrl q", BindAction::Chat)}});
    // Keys match by device and by text with runs of spaces reduced to one, but case counts. So
    // "ctrl  q" replaces "ctrl q" and is stored with its two spaces, while "CTRL Q" is added
    // beside it. A replaced binding is removed and the new one goes to the end, which is why "a"
    // moves behind the entries that were left alone.
    const auto rest = import_legacy_binds(binds,
                                          "movemap.bind(keyboard, a, voteYes);\n"
                                          "moveMap.bind(keyboard, \"ctrl  q\", voteNo);\n"
                                          "moveMap.bind(keyboard, \"CTRL Q\", voteMenu);\n");
    EXPECT_TRUE(rest.empty());
    ASSERT_EQ(binds.maps.size(), 1u);
    const std::vector<Binding> expected = {
        binding(Device::Keyboard, "left", BindAction::MoveLeft),
        binding(Device::Mouse, "a", BindAction::Fire),
        binding(Device::Keyboard, "a", BindAction::VoteYes),
        binding(Device::Keyboard, "ctrl  q", BindAction::VoteNo),
        binding(Device::Keyboard, "CTRL Q", BindAction::VoteMenu),
    };
    EXPECT_EQ(binds.maps[0].binds, expected);
}

TEST(BindsImport, AnEmptyCommandUnbindsTheKey) {
    Binds binds;
    binds.maps.push_back({"MoveMap",
                          {binding(Device::Keyboard, "a", BindAction::MoveLeft),
                           binding(Device::Keyboard, " a ", BindAction::Chat),
                           binding(Device::Mouse, "a", BindAction::Fire)}});
    // An empty command removes every match, so both "a" and " a " go, while the mouse binding with
    // the same text stays. The second line has nothing to remove but still counts as applied, and
    // so it creates an empty otherMap.
    const auto rest = import_legacy_binds(binds,
                                          "moveMap.bind(keyboard, a, \"\");\n"
                                          "otherMap.bind(keyboard, a, \"\");");
    EXPECT_TRUE(rest.empty());
    ASSERT_EQ(binds.maps.size(), 2u);
    EXPECT_EQ(binds.maps[0].binds,
              std::vector<Binding>{binding(Device::Mouse, "a", BindAction::Fire)});
    EXPECT_EQ(binds.maps[1].name, "otherMap");
    EXPECT_TRUE(binds.maps[1].binds.empty());
}

TEST(BindsImport, CommandNamesAndKeyTexts) {
    EXPECT_EQ(legacy_bind_action(" ESCAPEFROMGAME "), BindAction::EscapeFromGame);
    EXPECT_EQ(legacy_bind_action("cyclekrrendermode"), BindAction::CycleRenderMode);
    // A trailing digit is accepted only where that numbered command exists: movebackward4 is known
    // and moveleft4 is not. The word "Unknown" gives no action either, although the enum has a
    // value of that name.
    EXPECT_EQ(legacy_bind_action("movebackward4"), BindAction::MoveBackward);
    EXPECT_EQ(legacy_bind_action("toggleMessageHud3"), BindAction::Chat);
    EXPECT_EQ(legacy_bind_action("voteMenu"), BindAction::VoteMenu);
    EXPECT_EQ(legacy_bind_action("Unknown"), std::nullopt);
    EXPECT_EQ(legacy_bind_action("moveleft4"), std::nullopt);
    EXPECT_EQ(legacy_bind_action(""), std::nullopt);
    // The last character before the closing quote is U+2003, an em space, so trimming has to know
    // Unicode spaces and not just ASCII ones. Case is left as it was.
    EXPECT_EQ(normalize_key_text("  ctrl \t  q \xe2\x80\x83"), "ctrl q");
    EXPECT_EQ(normalize_key_text("Alt Enter"), "Alt Enter");

    Binds binds;
    binds.maps.push_back({"MoveMap", {}});
    // Comparing addresses proves that the result refers to the element inside the vector and is
    // not a copy. Adding a map may move the elements, so a reference obtained earlier must not be
    // used after a later add.
    EXPECT_EQ(&find_or_add_bind_map(binds, "MOVEMAP"), &binds.maps[0]);
    EXPECT_EQ(find_or_add_bind_map(binds, "Extra").name, "Extra");
    EXPECT_EQ(binds.maps.size(), 2u);
}

}  // namespace
}  // namespace kr::gameplay
