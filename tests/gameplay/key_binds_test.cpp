/*
 * Pins the lookups that turn binding text into values: action, device and condition names, older
 * device spellings with a trailing number, and the name at the front of a script statement. Each
 * test feeds literals to free functions and shares no state with the others. An unmatched action
 * name gives the value Unknown, while an unmatched device or condition gives an empty optional, so
 * callers have to treat the two differently.
 */
#include "gameplay/key_binds.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

TEST(KeyBinds, ActionNamesAreExactAndUnknownCatchesTheRest) {
    EXPECT_EQ(bind_action_names().size(), kBindActionCount);
    // The round trip needs the actions to be numbered from 0 without gaps. It also catches two
    // actions sharing a name, since the name could lead back to only one of them.
    for (std::size_t i = 0; i < kBindActionCount; ++i) {
        const auto action = static_cast<BindAction>(i);
        EXPECT_EQ(bind_action_from_name(bind_action_name(action)), action) << i;
    }
    EXPECT_EQ(bind_action_name(BindAction::VoteMenu), "VoteMenu");
    EXPECT_EQ(bind_action_name(BindAction::TogglePlayerAi), "TogglePlayerAi");
    for (const char* name : {"Jump", "fire", "", "Unknown"}) {
        EXPECT_EQ(bind_action_from_name(name), BindAction::Unknown) << name;
    }
    EXPECT_EQ(bind_action_name(static_cast<BindAction>(43)), "");
}

TEST(KeyBinds, DeviceAndConditionNamesHaveNoFallback) {
    EXPECT_EQ(device_from_name("Mouse"), Device::Mouse);
    EXPECT_EQ(device_from_name("keyboard"), std::nullopt);
    EXPECT_EQ(when_from_name("DebugOrDemo"), When::DebugOrDemo);
    EXPECT_EQ(when_from_name("NotMac"), When::NotMac);
    EXPECT_EQ(when_from_name("debug"), std::nullopt);
    EXPECT_EQ(when_from_name("Linux"), std::nullopt);
}

TEST(KeyBinds, BindingDefaults) {
    const Binding b;
    EXPECT_EQ(b.when, When::Always);
    EXPECT_EQ(b.scale, std::nullopt);
    EXPECT_FALSE(b.invert);
}

TEST(KeyBinds, LegacyDeviceNames) {
    struct Case {
        const char* name;
        std::optional<Device> device;
    };
    // Letter case is ignored and digits may only trail: "mouse12" is a mouse, but "mouse0x" and
    // "0mouse" match nothing.
    const Case kCases[] = {
        {"keyboard0", Device::Keyboard},
        {"KEYBOARD", Device::Keyboard},
        {"keyboard", Device::Keyboard},
        {"mouse12", Device::Mouse},
        {"Mouse0", Device::Mouse},
        {"mouse0x", std::nullopt},
        {"joystick0", std::nullopt},
        {"123", std::nullopt},
        {"", std::nullopt},
        {"0mouse", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(legacy_device_from_name(c.name), c.device);
    }
}

TEST(KeyBinds, ScriptCallNames) {
    struct Case {
        const char* statement;
        const char* name;
    };
    // The cut falls at the last opening bracket, so "f(g()" gives "f(g". Without a bracket the
    // whole statement is the name.
    const Case kCases[] = {
        {"quit()", "quit"},
        {"toggleConsole(1)", "toggleConsole"},
        {"doProfile", "doProfile"},
        {"()", ""},
        {"a()b", "a"},
        {"(", ""},
        {"f(g()", "f(g"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(script_call_name(c.statement), c.name);
    }
}

}  // namespace
}  // namespace kr::gameplay
