/*
 * Covers the two steps that turn binding sets into live maps: merge_binds lays the user's set over
 * the defaults, and apply_binds_to_action_maps copies the bindings whose condition holds into maps
 * that already exist. Merging keeps conditional bindings as they are; they are filtered only on
 * applying. Order matters throughout, because a merged map lists the user's bindings first and a
 * later bind of the same input replaces an earlier one.
 */
#include "gameplay/binds_apply.h"

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

Binding key(std::string text, BindAction action, When when = When::Always) {
    return Binding{Device::Keyboard, std::move(text), action, when, std::nullopt, false};
}

Binding mouse(std::string text, BindAction action) {
    return Binding{Device::Mouse, std::move(text), action, When::Always, std::nullopt, false};
}

// A cut-down default set with one binding of each condition.
Binds small_defaults() {
    // MoveForward has three keys here so that the merge tests can show whether a user binding of
    // one action removes all its defaults or just one.
    Binds binds;
    binds.maps.push_back(BindMap{"MoveMap",
                                 {
                                     key("w", BindAction::MoveForward),
                                     key("numpad8", BindAction::MoveForward),
                                     key("up", BindAction::MoveForward),
                                     key("s", BindAction::MoveBackward),
                                     mouse("xaxis", BindAction::Yaw),
                                     key("z", BindAction::ToggleFreeLook, When::Debug),
                                     key("ctrl F6", BindAction::TogglePlayerAi, When::DebugOrDemo),
                                 }});
    binds.maps.push_back(BindMap{"GlobalActionMap",
                                 {
                                     key("ctrl p", BindAction::Screenshot),
                                     key("alt q", BindAction::Quit, When::Mac),
                                     key("ctrl q", BindAction::Quit, When::NotMac),
                                 }});
    return binds;
}

// Both maps are created up front because applying fills existing maps and does not add new ones.
ActionMaps engine_maps() {
    ActionMaps maps;
    create_action_map(maps, "GlobalActionMap");
    create_action_map(maps, "MoveMap");
    return maps;
}

// The map must exist, since the result of the lookup is used without a check. The texts come back
// as they were written, not in parsed form.
std::vector<std::string> entry_texts(const ActionMaps& maps, std::string_view name) {
    std::vector<std::string> texts;
    for (const ActionMapEntry& entry : find_action_map(maps, name)->entries) {
        texts.push_back(entry.binding_text);
    }
    return texts;
}

TEST(BindsApply, ConditionsDecideWhichBindingsAreApplied) {
    struct Case {
        const char* label;
        BindConditions conditions;
        std::vector<std::string> move_map;
        std::vector<std::string> global_map;
    };
    // The first condition field turns on both the Debug and the DebugOrDemo bindings. The platform
    // only separates Mac from the rest, so "linux" gets "ctrl q" just as "windows" does, and
    // "MacOS" gets "alt q".
    const Case kCases[] = {
        {"release on windows",
         {false, "windows"},
         {"w", "numpad8", "up", "s", "xaxis"},
         {"ctrl p", "ctrl q"}},
        {"release on mac",
         {false, "MacOS"},
         {"w", "numpad8", "up", "s", "xaxis"},
         {"ctrl p", "alt q"}},
        {"developer build",
         {true, "linux"},
         {"w", "numpad8", "up", "s", "xaxis", "z", "ctrl F6"},
         {"ctrl p", "ctrl q"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ActionMaps maps = engine_maps();
        EXPECT_TRUE(apply_binds_to_action_maps(maps, small_defaults(), c.conditions).empty());
        EXPECT_EQ(entry_texts(maps, "movemap"), c.move_map);
        EXPECT_EQ(entry_texts(maps, "globalactionmap"), c.global_map);
    }
}

TEST(BindsApply, MakeOnlyScaleAndBadKeys) {
    Binds binds;
    binds.maps.push_back(BindMap{
        "movemap",
        {
            Binding{Device::Keyboard, "F1", BindAction::ToggleHelp, When::Always, 2.0f, true},
            Binding{Device::Mouse, "yaxis", BindAction::Pitch, When::Always, std::nullopt, true},
            Binding{Device::Mouse, "xaxis", BindAction::Yaw, When::Always, 0.5f, false},
            key("foo q", BindAction::Quit),
            key("j", BindAction::Unknown),
        }});
    binds.maps.push_back(BindMap{"OtherMap", {key("k", BindAction::Chat)}});
    ActionMaps maps = engine_maps();
    // A key text that can't be parsed adds one message and does not stop the rest: "j", which
    // comes after it, is still bound, giving 5 - 1 = 4 entries. OtherMap was not created, so its
    // binding is skipped without a message.
    EXPECT_EQ(apply_binds_to_action_maps(maps, binds, {}),
              (std::vector<std::string>{"ActionMap::bind: bad action \"foo q\""}));
    EXPECT_FALSE(action_map_exists(maps, "othermap"));
    const std::vector<ActionMapEntry>& entries = find_action_map(maps, "MoveMap")->entries;
    ASSERT_EQ(entries.size(), 4u);
    // ToggleHelp becomes make-only on applying, and its scale of 2.0 and its inversion do not
    // reach the entry. Pitch below keeps its inversion and gets scale 1.0 because none was given.
    EXPECT_EQ(entries[0], (ActionMapEntry{"f1", "F1", true, BindAction::ToggleHelp, false, 1.0f,
                                          Device::Keyboard, 0}));
    EXPECT_EQ(entries[1], (ActionMapEntry{"yaxis", "yaxis", false, BindAction::Pitch, true, 1.0f,
                                          Device::Mouse, 0}));
    EXPECT_EQ(entries[2].scale, 0.5f);
    EXPECT_EQ(entries[3].action, BindAction::Unknown);
}

// One user binding of MoveForward drops the defaults on w, numpad8 and up, even though the user
// chose only w. The remaining defaults follow the user's bindings, the merged map takes the user's
// spelling of the name, and a map without a default counterpart goes to the end.
TEST(BindsMerge, UserMapGoesFirstAndDropsDefaultsOfItsActionsAndKeys) {
    Binds merged = small_defaults();
    Binds user;
    user.maps.push_back(
        BindMap{"movemap", {key("w", BindAction::MoveForward), key("S ", BindAction::Fire)}});
    user.maps.push_back(BindMap{"ChatMap", {key("t", BindAction::Chat)}});
    merge_binds(merged, std::move(user));

    ASSERT_EQ(merged.maps.size(), 3u);
    EXPECT_EQ(merged.maps[0].name, "movemap");
    // "S " parses to the key of the default "s", so that default goes too.
    EXPECT_EQ(
        merged.maps[0].binds,
        (std::vector<Binding>{key("w", BindAction::MoveForward), key("S ", BindAction::Fire),
                              mouse("xaxis", BindAction::Yaw),
                              key("z", BindAction::ToggleFreeLook, When::Debug),
                              key("ctrl F6", BindAction::TogglePlayerAi, When::DebugOrDemo)}));
    EXPECT_EQ(merged.maps[1], small_defaults().maps[1]);
    EXPECT_EQ(merged.maps[2], (BindMap{"ChatMap", {key("t", BindAction::Chat)}}));

    // The lower-case user map is still the engine's "MoveMap".
    ActionMaps maps = engine_maps();
    // The z and "ctrl F6" bindings survived the merge but are filtered out here, as this is not a
    // debug run.
    apply_binds_to_action_maps(maps, merged, {false, "windows"});
    EXPECT_EQ(entry_texts(maps, "MoveMap"), (std::vector<std::string>{"w", "S ", "xaxis"}));
}

// Kept defaults come after the user's bindings, and binding the same input again replaces the
// earlier entry. If the default "ctrl p" stayed in the list, applying it would overwrite the
// user's "lcontrol  P" with Screenshot. Keys are therefore compared in parsed form, not as text.
TEST(BindsMerge, KeptDefaultNeverReplacesAUserBindingOfTheSameKey) {
    // The user's text differs from the default's but names the same input.
    Binds merged = small_defaults();
    Binds user;
    user.maps.push_back(
        BindMap{"GlobalActionMap", {key("lcontrol  P", BindAction::ToggleConsole)}});
    user.maps.push_back(BindMap{"MoveMap", {mouse("xaxis", BindAction::Pitch)}});
    merge_binds(merged, std::move(user));
    EXPECT_EQ(merged.maps[1].binds,
              (std::vector<Binding>{key("lcontrol  P", BindAction::ToggleConsole),
                                    key("alt q", BindAction::Quit, When::Mac),
                                    key("ctrl q", BindAction::Quit, When::NotMac)}));

    ActionMaps maps = engine_maps();
    apply_binds_to_action_maps(maps, merged, {false, "windows"});
    std::vector<std::string> names{"globalactionmap"};
    // Control has to go down first to set its bit. The binding says lcontrol, but the mask does
    // not tell the sides apart, so rcontrol serves as well.
    EXPECT_EQ(
        apply_key_binding(maps, names, KeyEvent{false, Device::Keyboard, true, 0, "rcontrol"}),
        std::nullopt);
    EXPECT_EQ(apply_key_binding(maps, names, KeyEvent{false, Device::Keyboard, true, 0, "p"}),
              (ActionValue{BindAction::ToggleConsole, "1"}));
    // The mouse axis of the default Yaw binding is the user's Pitch now.
    EXPECT_EQ(entry_texts(maps, "movemap"),
              (std::vector<std::string>{"xaxis", "w", "numpad8", "up", "s"}));
    EXPECT_EQ(find_action_map(maps, "movemap")->entries[0].action, BindAction::Pitch);
}

}  // namespace
}  // namespace kr::gameplay
