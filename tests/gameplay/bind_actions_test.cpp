/*
 * Checks the texts shown to the player that are worked out from the bindings in force: the display
 * form of one binding, the list of actions with their keys, and the vote panel. Most tests start
 * from default_maps, which fills a fresh ActionMaps from one table and can leave out one action.
 * That shows how the list and the panel behave when a command has no key.
 */
#include "gameplay/bind_actions.h"

#include <gtest/gtest.h>

namespace kr::gameplay {
namespace {

struct Bound {
    Device device;
    const char* key;
    BindAction action;
};

// The in-game keys of the default bindings, as a release build applies them.
constexpr Bound kDefaultMoveMap[] = {
    {Device::Keyboard, "escape", BindAction::EscapeFromGame},
    {Device::Keyboard, "a", BindAction::MoveLeft},
    {Device::Keyboard, "numpad4", BindAction::MoveLeft},
    {Device::Keyboard, "left", BindAction::MoveLeft},
    {Device::Keyboard, "d", BindAction::MoveRight},
    {Device::Keyboard, "numpad6", BindAction::MoveRight},
    {Device::Keyboard, "right", BindAction::MoveRight},
    {Device::Keyboard, "w", BindAction::MoveForward},
    {Device::Keyboard, "numpad8", BindAction::MoveForward},
    {Device::Keyboard, "up", BindAction::MoveForward},
    {Device::Keyboard, "s", BindAction::MoveBackward},
    {Device::Keyboard, "numpad5", BindAction::MoveBackward},
    {Device::Keyboard, "numpad2", BindAction::MoveBackward},
    {Device::Keyboard, "down", BindAction::MoveBackward},
    {Device::Mouse, "xaxis", BindAction::Yaw},
    {Device::Mouse, "yaxis", BindAction::Pitch},
    {Device::Mouse, "button0", BindAction::Fire},
    {Device::Keyboard, "u", BindAction::Chat},
    {Device::Keyboard, "backslash", BindAction::Chat},
    {Device::Keyboard, "slash", BindAction::Chat},
    {Device::Keyboard, "return", BindAction::Chat},
    {Device::Keyboard, "y", BindAction::TeamChat},
    {Device::Keyboard, "pageUp", BindAction::PageMessagesUp},
    {Device::Keyboard, "pageDown", BindAction::PageMessagesDown},
    {Device::Keyboard, "F3", BindAction::StartDemoRecording},
    {Device::Keyboard, "F4", BindAction::StopDemoRecording},
    {Device::Keyboard, "space", BindAction::Spawn},
    {Device::Keyboard, "F12", BindAction::VoteYes},
    {Device::Keyboard, "F11", BindAction::VoteNo},
    {Device::Keyboard, "F10", BindAction::VoteMenu},
};

// Unknown as the default leaves nothing out, because no row of the table has that action. Leaving
// out an action drops all its keys, so VoteMenu takes away F10 and VoteYes takes away F12. The
// maps are built anew on each call, so a test may add bindings to its own copy.
ActionMaps default_maps(BindAction left_out = BindAction::Unknown) {
    ActionMaps maps;
    create_action_map(maps, "GlobalActionMap");
    bind_in_action_map(maps, "GlobalActionMap",
                       {Device::Keyboard, "ctrl p", false, BindAction::Screenshot});
    create_action_map(maps, "MoveMap");
    for (const Bound& b : kDefaultMoveMap) {
        if (b.action != left_out) {
            bind_in_action_map(maps, "MoveMap", {b.device, b.key, false, b.action});
        }
    }
    return maps;
}

TEST(BindActions, DisplayTexts) {
    struct Case {
        const char* binding;
        const char* shown;
    };
    // Mouse buttons are numbered from 0 in a binding but from 1 on screen: "button0" is shown as
    // "Mouse 1" and "BUTTON2" as "Mouse 3". Case and repeated spaces make no difference, and
    // "enter" and "return" share one display name.
    const Case kCases[] = {
        {"ctrl q", "Ctrl+Q"},
        {"numpad8", "Num 8"},
        {"xaxis", "Mouse X"},
        {"button0", "Mouse 1"},
        {"BUTTON2", "Mouse 3"},
        {"zaxis", "Wheel"},
        {"alt  enter", "Alt+Enter"},
        {"return", "Enter"},
        {"pageUp", "Page Up"},
        {"backslash", "\\"},
        {"f10", "F10"},
        {"shift 1", "Shift+1"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(binding_display_text(c.binding), c.shown);
    }
}

TEST(BindActions, DefaultBindingsListEveryRowWithItsKeys) {
    ActionMaps maps = default_maps();
    // A repeated key text is listed once; the global map is never listed.
    bind_in_action_map(maps, "MoveMap",
                       {Device::Keyboard, "alt w", false, BindAction::MoveForward});
    // A separate entry, since the device differs, but its text is "W" again, so the Forward row
    // does not grow.
    bind_in_action_map(maps, "MoveMap", {Device::Mouse, "w", false, BindAction::MoveForward});
    const std::vector<BindableActionRow> rows = bindable_actions(maps);
    // Rows come in a fixed order and not in binding order: escape is bound first, yet its row is
    // last. Within a row the keys do follow binding order, which puts "Alt+W" at the end. The demo
    // recording actions on F3 and F4 are bound in the same map but get no row.
    const std::vector<BindableActionRow> expected = {
        {"Forward", {"W", "Num 8", "Up", "Alt+W"}},
        {"Backward", {"S", "Num 5", "Num 2", "Down"}},
        {"Turn left", {"A", "Num 4", "Left"}},
        {"Turn right", {"D", "Num 6", "Right"}},
        {"Aim left/right", {"Mouse X"}},
        {"Aim up/down", {"Mouse Y"}},
        {"Fire", {"Mouse 1"}},
        {"Respawn", {"Space"}},
        {"Chat", {"U", "\\", "/", "Enter"}},
        {"Team chat", {"Y"}},
        {"Chat page up", {"Page Up"}},
        {"Chat page down", {"Page Down"}},
        {"Vote for a map", {"F10"}},
        {"Vote yes", {"F12"}},
        {"Vote no", {"F11"}},
        {"Menu", {"Escape"}},
    };
    EXPECT_EQ(rows, expected);
}

TEST(BindActions, UnboundCommandsAreLeftOut) {
    std::vector<BindableActionRow> rows = bindable_actions(default_maps(BindAction::VoteMenu));
    ASSERT_EQ(rows.size(), 15u);
    // The full list has "Vote for a map" at index 12; without its key that row goes and "Vote yes"
    // moves up from 13.
    EXPECT_EQ(rows[12].label, "Vote yes");
    EXPECT_TRUE(bindable_actions(ActionMaps{}).empty());
    EXPECT_EQ(new_action_binding_rows().size(), 16u);
}

// Seconds left are rounded up: 20,000 - 9,500 = 10,500 ms shows as 11 s, and 1 ms still shows as 1
// s. Past the end the result has to stay at 0, because the times are unsigned and 20,000 - 25,000
// would wrap to a huge number. Once the player has voted, the choice takes the place of the keys,
// and an unbound key is shown as "?".
TEST(VotePanel, ShowsTheVoteTheKeysAndTheTimeLeft) {
    struct Case {
        const char* label;
        BindAction left_out;
        std::uint32_t voters;
        std::optional<bool> own_vote;
        std::uint64_t now_ms;
        const char* detail;
    };
    // The vote ends at 20,000 ms; 2 yes, 1 no.
    const Case kCases[] = {
        {"not voted", BindAction::Unknown, 3, std::nullopt, 9'500,
         "F12 yes / F11 no \u2014 yes 2 / no 1 / 3 players \u2014 11 s"},
        {"one voter", BindAction::Unknown, 1, std::nullopt, 9'500,
         "F12 yes / F11 no \u2014 yes 2 / no 1 / 1 player \u2014 11 s"},
        {"no yes key", BindAction::VoteYes, 3, std::nullopt, 10'000,
         "? yes / F11 no \u2014 yes 2 / no 1 / 3 players \u2014 10 s"},
        {"voted yes", BindAction::Unknown, 0, true, 19'999,
         "You voted yes \u2014 yes 2 / no 1 / 0 players \u2014 1 s"},
        {"voted no at the end", BindAction::Unknown, 3, false, 20'000,
         "You voted no \u2014 yes 2 / no 1 / 3 players \u2014 0 s"},
        {"past the end", BindAction::Unknown, 3, false, 25'000,
         "You voted no \u2014 yes 2 / no 1 / 3 players \u2014 0 s"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const VoteState vote{"Arena", 20'000, 2, 1, c.voters, c.own_vote};
        // The panel reads its keys from the maps passed in, so the detail text changes with
        // c.left_out.
        EXPECT_EQ(vote_overlay_text(default_maps(c.left_out), vote, c.now_ms),
                  (VoteOverlayText{"Vote: switch to Arena?", c.detail}));
    }
}

}  // namespace
}  // namespace kr::gameplay
