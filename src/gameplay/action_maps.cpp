/*
 * Keeps named maps of key bindings and turns key and axis events into action values. Binding text
 * and incoming key names go through the same normalisation, so matching is plain comparison.
 * lookup_map_names lists the maps by precedence; apply_key_binding takes the first match, keeps a
 * copy in maps.held and answers the release from it. The same ActionMaps must therefore see a
 * key's press and its release.
 */
#include "gameplay/action_maps.h"

#include <algorithm>
#include <utility>

#include "assets/field_list.h"
#include "gameplay/gameplay_data.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {
namespace {

struct Alias {
    std::string_view given;
    std::string_view canonical;
};

// Searched once with lowercased text, so given must be lower case and canonical must not need
// another alias.
constexpr Alias kKeyAliases[] = {
    {"esc", "escape"},     {"enter", "return"},   {"pgup", "pageup"},      {"pgdn", "pagedown"},
    {"alt", "lalt"},       {"ctrl", "lcontrol"},  {"control", "lcontrol"}, {"shift", "lshift"},
    {"lmb", "button0"},    {"button", "button0"}, {"mouse0", "button0"},   {"rmb", "button1"},
    {"mouse1", "button1"}, {"mmb", "button2"},    {"mouse2", "button2"},
};

struct ModifierWord {
    std::string_view word;
    std::uint8_t bit;
};

// Both sides of a modifier share one bit, so a binding on "rshift a" also matches with the left
// key held.
constexpr ModifierWord kModifierWords[] = {
    {"shift", kModShift},     {"lshift", kModShift},     {"rshift", kModShift},
    {"ctrl", kModControl},    {"lctrl", kModControl},    {"rctrl", kModControl},
    {"control", kModControl}, {"lcontrol", kModControl}, {"rcontrol", kModControl},
    {"alt", kModAlt},         {"lalt", kModAlt},         {"ralt", kModAlt},
};

// The bit of a modifier key after normalisation; 0 for any other key.
std::uint8_t modifier_key_bit(std::string_view key_name) {
    if (key_name == "lshift" || key_name == "rshift") {
        return kModShift;
    }
    if (key_name == "lcontrol" || key_name == "rcontrol") {
        return kModControl;
    }
    if (key_name == "lalt" || key_name == "ralt") {
        return kModAlt;
    }
    return 0;
}

const ActionMapEntry* find_entry(const ActionMap& map, Device device, std::string_view key,
                                 std::uint8_t modifiers) {
    for (const ActionMapEntry& entry : map.entries) {
        // Modifiers must match exactly: a binding on plain "a" is not found while shift is held.
        if (entry.device == device && entry.modifiers == modifiers && entry.key_name == key) {
            return &entry;
        }
    }
    return nullptr;
}

// The first matching entry of the first named map that has one.
const ActionMapEntry* look_up(const ActionMaps& maps, const std::vector<std::string>& names,
                              Device device, std::string_view key, std::uint8_t modifiers) {
    for (const std::string& name : names) {
        const ActionMap* map = find_action_map(maps, name);
        if (map == nullptr) {
            continue;
        }
        if (const ActionMapEntry* entry = find_entry(*map, device, key, modifiers)) {
            return entry;
        }
    }
    return nullptr;
}

ActionMap* find_action_map_mut(ActionMaps& maps, std::string_view name) {
    for (ActionMap& map : maps.maps) {
        if (equals_ignore_ascii_case(map.name, name)) {
            return &map;
        }
    }
    return nullptr;
}

}  // namespace

std::string normalize_key_name(std::string_view text) {
    std::string lower = to_ascii_lower(text);
    for (const Alias& alias : kKeyAliases) {
        if (lower == alias.given) {
            return std::string(alias.canonical);
        }
    }
    return lower;
}

std::optional<ParsedBinding> parse_binding_text(std::string_view text) {
    std::vector<std::string_view> words;
    assets::for_each_white_space_word(text, [&](std::string_view word) { words.push_back(word); });
    if (words.empty()) {
        return std::nullopt;
    }
    ParsedBinding parsed;
    // Every word but the last has to be a modifier: "ctrl shift F1" gives both bits and the key
    // f1, while "shift" alone is the key lshift without modifiers.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string lower = to_ascii_lower(words[i]);
        const auto it = std::find_if(std::begin(kModifierWords), std::end(kModifierWords),
                                     [&](const ModifierWord& m) { return m.word == lower; });
        if (it == std::end(kModifierWords)) {
            return std::nullopt;
        }
        parsed.modifiers |= it->bit;
    }
    parsed.key_name = normalize_key_name(words.back());
    return parsed;
}

ActionMap& create_action_map(ActionMaps& maps, std::string_view name) {
    // An existing map is reused, but comes back inactive and empty.
    deactivate_action_map(maps, name);
    ActionMap& map = get_action_map(maps, name);
    map.entries.clear();
    return map;
}

ActionMap& get_action_map(ActionMaps& maps, std::string_view name) {
    if (ActionMap* map = find_action_map_mut(maps, name)) {
        return *map;
    }
    maps.maps.push_back(ActionMap{to_ascii_lower(name), {}});
    return maps.maps.back();
}

const ActionMap* find_action_map(const ActionMaps& maps, std::string_view name) {
    for (const ActionMap& map : maps.maps) {
        if (equals_ignore_ascii_case(map.name, name)) {
            return &map;
        }
    }
    return nullptr;
}

bool action_map_exists(const ActionMaps& maps, std::string_view name) {
    return find_action_map(maps, name) != nullptr;
}

void activate_action_map(ActionMaps& maps, std::string_view name) {
    if (!action_map_exists(maps, name)) {
        return;
    }
    // Taking the name out first avoids duplicates and moves the map to the top: with a, b active,
    // activating a leaves b, a, and a is then searched first.
    deactivate_action_map(maps, name);
    maps.active.push_back(to_ascii_lower(name));
}

void deactivate_action_map(ActionMaps& maps, std::string_view name) {
    const std::string lower = to_ascii_lower(name);
    // Exact comparison is enough, because activate_action_map stores names in lower case.
    std::erase(maps.active, lower);
}

std::optional<std::string> bind_in_action_map(ActionMaps& maps, std::string_view map_name,
                                              const BindRequest& request) {
    // Parsed before get_action_map, so that bad text does not create an empty map. The return
    // value is the error message; none means success.
    const std::optional<ParsedBinding> parsed = parse_binding_text(request.key_text);
    if (!parsed) {
        return "ActionMap::bind: bad action " + debug_quoted(request.key_text);
    }
    ActionMap& map = get_action_map(maps, map_name);
    // Rebinding replaces the earlier entry, however the key was spelled: "enter" and "return"
    // share one key name.
    std::erase_if(map.entries, [&](const ActionMapEntry& e) {
        return e.device == request.device && e.modifiers == parsed->modifiers &&
               e.key_name == parsed->key_name;
    });
    map.entries.push_back(ActionMapEntry{parsed->key_name, request.key_text, request.make_only,
                                         request.action, request.invert, request.scale,
                                         request.device, parsed->modifiers});
    return std::nullopt;
}

std::vector<std::string> lookup_map_names(const ActionMaps& maps, bool with_global,
                                          bool with_pushed) {
    std::vector<std::string> names;
    if (with_global && action_map_exists(maps, "globalactionmap")) {
        names.emplace_back("globalactionmap");
    }
    if (!with_pushed) {
        return names;
    }
    // Latest activated first: with a, b active the full list is globalactionmap, b, a. The global
    // map is skipped here so that it is neither listed twice nor let in when with_global is false.
    for (auto it = maps.active.rbegin(); it != maps.active.rend(); ++it) {
        if (*it != "globalactionmap") {
            names.push_back(*it);
        }
    }
    return names;
}

std::optional<ActionValue> apply_key_binding(ActionMaps& maps,
                                             const std::vector<std::string>& names,
                                             const KeyEvent& event) {
    const std::string key = normalize_key_name(event.key);
    if (event.is_axis) {
        const ActionMapEntry* entry = look_up(maps, names, event.device, key, maps.modifiers);
        if (entry == nullptr || entry->make_only) {
            return std::nullopt;
        }
        // A value of 2 with a scale of 0.5 and invert set gives -1. Axis events leave held
        // untouched.
        float value = event.value * entry->scale;
        if (entry->invert) {
            value = -value;
        }
        return ActionValue{entry->action, platform::format_f64(value)};
    }

    const std::uint8_t own_bit = event.device == Device::Keyboard ? modifier_key_bit(key) : 0;
    // Done for every modifier key event, bound or not, since later keys are matched against these
    // bits.
    if (own_bit != 0) {
        maps.modifiers = event.pressed ? maps.modifiers | own_bit : maps.modifiers & ~own_bit;
    }
    const auto held = std::find_if(maps.held.begin(), maps.held.end(), [&](const HeldKey& h) {
        return h.device == event.device && h.key_name == key;
    });

    if (!event.pressed) {
        // A release uses the entry stored at the press, so the action gets its 0 even if modifiers
        // or maps have changed since. A press that matched nothing left no entry, and its release
        // gives nothing.
        if (held == maps.held.end()) {
            return std::nullopt;
        }
        const ActionMapEntry entry = std::move(held->entry);
        maps.held.erase(held);
        if (entry.make_only) {
            return std::nullopt;
        }
        return ActionValue{entry.action, "0"};
    }

    // A repeated press of a key already held gives no second value.
    if (held != maps.held.end()) {
        return std::nullopt;
    }
    // A modifier key does not count as its own modifier: lshift pressed with control held is
    // looked up with the control bit alone.
    const std::uint8_t match_bits = maps.modifiers & ~own_bit;
    const ActionMapEntry* entry = look_up(maps, names, event.device, key, match_bits);
    if (entry == nullptr) {
        return std::nullopt;
    }
    ActionMapEntry copy = *entry;
    copy.modifiers = match_bits;
    // Built before copy is moved into held. A make_only entry gives an empty value at the press
    // and none at the release.
    ActionValue result{copy.action, copy.make_only ? "" : "1"};
    maps.held.push_back(HeldKey{event.device, key, std::move(copy)});
    return result;
}

// Answers the releases still owed. With held emptied, a key's real release arriving later gives
// nothing, so no action gets a second 0.
std::vector<ActionValue> release_all_keys(ActionMaps& maps) {
    std::vector<ActionValue> released;
    for (const HeldKey& held : maps.held) {
        if (!held.entry.make_only) {
            released.push_back(ActionValue{held.entry.action, "0"});
        }
    }
    maps.held.clear();
    maps.modifiers = 0;
    return released;
}

}  // namespace kr::gameplay
