#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/key_binds.h"

// The engine's action maps: named lists of entries that tie a device, a key
// and the modifier keys held to an action, the stack of active maps, and the
// key lookup with its held-key table. One registry serves the binding loader,
// the legacy scripts' map commands and the input routing.
namespace kr::gameplay {

// Modifier bits of a binding and of the keys held.
inline constexpr std::uint8_t kModShift = 1;
inline constexpr std::uint8_t kModControl = 2;
inline constexpr std::uint8_t kModAlt = 4;

struct ActionMapEntry {
    // Normalised by normalize_key_name.
    std::string key_name;
    // The key text as the binding gave it, for display.
    std::string binding_text;
    // Runs once per press with an empty value, never from an axis.
    bool make_only = false;
    BindAction action = BindAction::Unknown;
    bool invert = false;
    float scale = 1.0f;
    Device device = Device::Keyboard;
    // Held modifiers that must match exactly.
    std::uint8_t modifiers = 0;
    bool operator==(const ActionMapEntry&) const = default;
};

struct ActionMap {
    // Stored in ASCII lower case; lookups fold the name they are given.
    std::string name;
    std::vector<ActionMapEntry> entries;
    bool operator==(const ActionMap&) const = default;
};

// The entry a press matched, kept until the key's release.
struct HeldKey {
    Device device = Device::Keyboard;
    std::string key_name;
    ActionMapEntry entry;
    bool operator==(const HeldKey&) const = default;
};

struct ActionMaps {
    // In creation order.
    std::vector<ActionMap> maps;
    // Lower-case names, the most recently activated last.
    std::vector<std::string> active;
    // At most one record per (device, key name).
    std::vector<HeldKey> held;
    std::uint8_t modifiers = 0;
};

// One input event from the window layer.
struct KeyEvent {
    bool is_axis = false;
    Device device = Device::Keyboard;
    // For a button or key: press or release.
    bool pressed = false;
    // For an axis: the movement.
    float value = 0.0f;
    std::string key;
};

// An action with the value text it receives: "1" on press, "0" on release,
// the scaled movement of an axis, empty for a make-only action.
struct ActionValue {
    BindAction action = BindAction::Unknown;
    std::string value;
    bool operator==(const ActionValue&) const = default;
};

struct ParsedBinding {
    std::uint8_t modifiers = 0;
    std::string key_name;
    bool operator==(const ParsedBinding&) const = default;
};

// ASCII lower case with the aliases resolved ("esc" is "escape", "lmb" is
// "button0", "ctrl" is "lcontrol" ...).
std::string normalize_key_name(std::string_view text);
// Modifier words followed by one key; none for no word or a word before the
// last that is no modifier.
std::optional<ParsedBinding> parse_binding_text(std::string_view text);

// Creates the map empty and inactive; an existing map of that name is
// emptied and deactivated.
ActionMap& create_action_map(ActionMaps& maps, std::string_view name);
// The map of that name, created empty and inactive when missing.
ActionMap& get_action_map(ActionMaps& maps, std::string_view name);
const ActionMap* find_action_map(const ActionMaps& maps, std::string_view name);
bool action_map_exists(const ActionMaps& maps, std::string_view name);
// Puts an existing map on top of the active list; an unknown name does nothing.
void activate_action_map(ActionMaps& maps, std::string_view name);
void deactivate_action_map(ActionMaps& maps, std::string_view name);

struct BindRequest {
    Device device = Device::Keyboard;
    std::string key_text;
    bool make_only = false;
    BindAction action = BindAction::Unknown;
    bool invert = false;
    float scale = 1.0f;
};

// Replaces every entry of the map (created when missing) with the same
// device, modifiers and key by the new one, appended last. A key text that is
// no binding changes nothing and gives the error text.
std::optional<std::string> bind_in_action_map(ActionMaps& maps, std::string_view map_name,
                                              const BindRequest& request);

// The names the input routing looks keys up in: "globalactionmap" first when
// asked for and present, then, when asked for, the active maps from the top
// down without the global one.
std::vector<std::string> lookup_map_names(const ActionMaps& maps, bool with_global,
                                          bool with_pushed);

// The action one event reaches through the named maps, in their order; the
// press of a key records what it matched so that its release reaches the same
// action.
std::optional<ActionValue> apply_key_binding(ActionMaps& maps,
                                             const std::vector<std::string>& names,
                                             const KeyEvent& event);

// Focus loss: every held key is let go at once and the modifiers clear; the
// "0" of each held action that is not make-only, in the order of the presses.
std::vector<ActionValue> release_all_keys(ActionMaps& maps);

}  // namespace kr::gameplay
