/*
 * Follows a binding text to the action a key event runs: the text is parsed into a modifier mask
 * and a key name, stored in a named map, then matched by events searching an ordered list of map
 * names. ActionMaps carries state from call to call, namely the modifiers that are down and the
 * held keys with the action each press reached. The order of events in a fixture test therefore
 * matters, since a release is answered from the held keys and not by a new search. The last tests
 * cover replacing bindings and the stack of active maps.
 */
#include "gameplay/action_maps.h"

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

TEST(ActionMaps, ParsesBindingTexts) {
    struct Case {
        const char* text;
        std::optional<ParsedBinding> parsed;
    };
    // Shift is 1, control 2 and alt 4, so "rshift lctrl ralt pgdn" gives 1 + 2 + 4 = 7, with left
    // and right counted alike. Words before the last must be modifiers, hence "foo q" and "q w"
    // fail. A modifier standing alone is the key itself and adds no bit.
    const Case kCases[] = {
        {"ctrl  alt   F5", ParsedBinding{6, "f5"}},
        {"lmb", ParsedBinding{0, "button0"}},
        {"Control Esc", ParsedBinding{2, "escape"}},
        {"Ctrl Q", ParsedBinding{2, "q"}},
        {"alt enter", ParsedBinding{4, "return"}},
        {"ctrl", ParsedBinding{0, "lcontrol"}},
        {"rshift lctrl ralt pgdn", ParsedBinding{7, "pagedown"}},
        {"shift MOUSE2", ParsedBinding{1, "button2"}},
        {"\u3000ctrl\tq\u00a0", ParsedBinding{2, "q"}},
        {"foo q", std::nullopt},
        {"q w", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_binding_text(c.text), c.parsed);
    }
}

class KeyLookup : public ::testing::Test {
protected:
    // BindRequest takes make_only before the action and invert before scale, unlike the parameters
    // here. The map need not exist beforehand. A failed assertion leaves only this helper, not the
    // calling test.
    void bind(std::string_view map, Device device, std::string key, BindAction action,
              bool make_only = false, float scale = 1.0f, bool invert = false) {
        ASSERT_FALSE(bind_in_action_map(
            maps, map, BindRequest{device, std::move(key), make_only, action, invert, scale}));
    }
    std::optional<ActionValue> key(std::string name, bool pressed,
                                   Device device = Device::Keyboard) {
        return apply_key_binding(maps, names,
                                 KeyEvent{false, device, pressed, 0.0f, std::move(name)});
    }
    std::optional<ActionValue> axis(std::string name, float value) {
        return apply_key_binding(maps, names,
                                 KeyEvent{true, Device::Mouse, false, value, std::move(name)});
    }

    ActionMaps maps;
    std::vector<std::string> names{"globalactionmap", "movemap"};
};

const std::optional<ActionValue> kNothing;

// Control is let go before q, so at the release of q the modifiers are 0 and "ctrl q" no longer
// matches. The "0" can come only from the action recorded at the press.
TEST_F(KeyLookup, ModifiedKeyReleasesToTheActionItsPressReached) {
    bind("GlobalActionMap", Device::Keyboard, "ctrl q", BindAction::Quit);
    EXPECT_EQ(key("q", true), kNothing);
    EXPECT_EQ(key("q", false), kNothing);

    EXPECT_EQ(key("lcontrol", true), kNothing);
    EXPECT_EQ(key("q", true), (ActionValue{BindAction::Quit, "1"}));
    EXPECT_EQ(key("lcontrol", false), kNothing);
    EXPECT_EQ(maps.modifiers, 0);
    EXPECT_EQ(key("q", false), (ActionValue{BindAction::Quit, "0"}));
}

TEST_F(KeyLookup, RepeatedPressIsIgnoredAndUnmatchedReleaseGivesNothing) {
    bind("movemap", Device::Keyboard, "w", BindAction::MoveForward);
    EXPECT_EQ(key("W", false), kNothing);
    EXPECT_EQ(key("w", true), (ActionValue{BindAction::MoveForward, "1"}));
    EXPECT_EQ(key("w", true), kNothing);
    EXPECT_EQ(key("w", false), (ActionValue{BindAction::MoveForward, "0"}));
    EXPECT_EQ(key("w", false), kNothing);
    // The same key of another device is another input.
    EXPECT_EQ(key("w", true, Device::Mouse), kNothing);
}

// The press does not enter held, so the release finds nothing to end. "esc" and "escape" name the
// same key.
TEST_F(KeyLookup, MakeOnlyActionRunsOncePerPressWithAnEmptyValue) {
    bind("movemap", Device::Keyboard, "esc", BindAction::EscapeFromGame, true);
    EXPECT_EQ(key("escape", true), (ActionValue{BindAction::EscapeFromGame, ""}));
    EXPECT_EQ(key("escape", false), kNothing);
    EXPECT_TRUE(maps.held.empty());
}

TEST_F(KeyLookup, AxisIsScaledInvertedAndNeedsExactModifiers) {
    bind("movemap", Device::Mouse, "xaxis", BindAction::Yaw, false, 0.5f, true);
    bind("movemap", Device::Mouse, "yaxis", BindAction::Pitch, true);
    // 12 * 0.5 = 6, inverted to -6 and written without decimals.
    EXPECT_EQ(axis("xaxis", 12.0f), (ActionValue{BindAction::Yaw, "-6"}));
    EXPECT_EQ(axis("yaxis", 1.0f), kNothing);  // make-only never runs from an axis
    EXPECT_TRUE(maps.held.empty());

    // Nothing is bound to lshift, yet its press still sets the shift bit. The xaxis binding asks
    // for modifiers 0 and stops matching.
    EXPECT_EQ(key("lshift", true), kNothing);
    EXPECT_EQ(axis("xaxis", 12.0f), kNothing);
}

TEST_F(KeyLookup, ModifierKeyAloneMatchesWithoutItsOwnBit) {
    bind("movemap", Device::Keyboard, "lshift", BindAction::Fire);
    // The event's "shift" counts as lshift. A lone modifier is bound with mask 0, so it is matched
    // without its own bit, although that bit is set once the call returns.
    EXPECT_EQ(key("shift", true), (ActionValue{BindAction::Fire, "1"}));
    EXPECT_EQ(maps.modifiers, kModShift);
    EXPECT_EQ(key("lshift", false), (ActionValue{BindAction::Fire, "0"}));
    EXPECT_EQ(maps.modifiers, 0);
}

TEST_F(KeyLookup, FirstNamedMapWithAMatchWins) {
    bind("GlobalActionMap", Device::Keyboard, "F1", BindAction::ToggleHelp);
    bind("MoveMap", Device::Keyboard, "f1", BindAction::Spawn);
    bind("MoveMap", Device::Keyboard, "f2", BindAction::Chat);
    EXPECT_EQ(key("f1", true), (ActionValue{BindAction::ToggleHelp, "1"}));
    // The new order affects new presses only. A name without a map is passed over, and the next
    // press of f1 finds movemap before the global map.
    names = {"nosuchmap", "movemap", "globalactionmap"};
    EXPECT_EQ(key("f2", true), (ActionValue{BindAction::Chat, "1"}));
    // f1 is still held from the press through the global map.
    EXPECT_EQ(key("f1", false), (ActionValue{BindAction::ToggleHelp, "0"}));
    EXPECT_EQ(key("f1", true), (ActionValue{BindAction::Spawn, "1"}));
}

TEST_F(KeyLookup, FocusLossReleasesEveryHeldKey) {
    bind("movemap", Device::Keyboard, "w", BindAction::MoveForward);
    bind("movemap", Device::Keyboard, "escape", BindAction::EscapeFromGame, true);
    bind("movemap", Device::Mouse, "button0", BindAction::Fire);
    // Alt goes down and up again, leaving its bit clear; with it set, the plain "w" binding would
    // not match.
    key("lalt", true);
    key("lalt", false);
    key("w", true);
    key("escape", true);
    key("mouse0", true, Device::Mouse);
    EXPECT_EQ(release_all_keys(maps),
              (std::vector<ActionValue>{{BindAction::MoveForward, "0"}, {BindAction::Fire, "0"}}));
    EXPECT_TRUE(maps.held.empty());
    EXPECT_EQ(key("w", false), kNothing);
}

TEST(ActionMaps, NamesFoldCaseAndBindingReplacesTheSameInput) {
    ActionMaps maps;
    create_action_map(maps, "GlobalActionMap");
    EXPECT_TRUE(action_map_exists(maps, "GLOBALACTIONMAP"));
    EXPECT_EQ(maps.maps[0].name, "globalactionmap");

    EXPECT_FALSE(
        bind_in_action_map(maps, "MOVEMAP", {Device::Keyboard, "ctrl q", false, BindAction::Quit}));
    EXPECT_FALSE(
        bind_in_action_map(maps, "MoveMap", {Device::Mouse, "q", false, BindAction::Fire}));
    // Another spelling of "ctrl q" on the same device, so it replaces that entry, while the
    // mouse's "q" stays. The old entry is removed and the new one goes to the end, which moves
    // Fire to index 0.
    EXPECT_FALSE(bind_in_action_map(maps, "movemap",
                                    {Device::Keyboard, "lcontrol Q", false, BindAction::Chat}));
    const ActionMap* map = find_action_map(maps, "MoveMap");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->entries.size(), 2u);
    EXPECT_EQ(map->entries[0].action, BindAction::Fire);
    EXPECT_EQ(map->entries[1], (ActionMapEntry{"q", "lcontrol Q", false, BindAction::Chat, false,
                                               1.0f, Device::Keyboard, kModControl}));

    EXPECT_EQ(bind_in_action_map(maps, "movemap",
                                 {Device::Keyboard, "foo \"q\"", false, BindAction::Quit}),
              "ActionMap::bind: bad action \"foo \\\"q\\\"\"");
    EXPECT_EQ(find_action_map(maps, "movemap")->entries.size(), 2u);
}

TEST(ActionMaps, ActiveStackOrdersLookupNames) {
    ActionMaps maps;
    create_action_map(maps, "GlobalActionMap");
    create_action_map(maps, "MoveMap");
    create_action_map(maps, "ChatMap");
    activate_action_map(maps, "NeverCreated");
    EXPECT_TRUE(maps.active.empty());

    activate_action_map(maps, "MoveMap");
    activate_action_map(maps, "globalactionmap");
    activate_action_map(maps, "ChatMap");
    // Already active, so the map keeps its place ahead of chatmap and is not added twice.
    activate_action_map(maps, "MOVEMAP");
    // The first flag puts the global map in front, whatever its place in the stack; the second
    // adds the other active maps in order of activation.
    EXPECT_EQ(lookup_map_names(maps, true, true),
              (std::vector<std::string>{"globalactionmap", "movemap", "chatmap"}));
    EXPECT_EQ(lookup_map_names(maps, false, true),
              (std::vector<std::string>{"movemap", "chatmap"}));
    // The global map alone, whether or not it was also activated.
    EXPECT_EQ(lookup_map_names(maps, true, false), (std::vector<std::string>{"globalactionmap"}));

    // Creating an existing map empties and deactivates it.
    bind_in_action_map(maps, "movemap", {Device::Keyboard, "w", false, BindAction::MoveForward});
    create_action_map(maps, "MoveMap");
    EXPECT_TRUE(find_action_map(maps, "movemap")->entries.empty());
    EXPECT_EQ(lookup_map_names(maps, false, true), (std::vector<std::string>{"chatmap"}));
}

}  // namespace
}  // namespace kr::gameplay
