#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/action_maps.h"
#include "gameplay/client_play.h"
#include "gameplay/key_binds.h"

// What the controls and help screens and the vote panel show of the applied
// bindings: the keys of "MoveMap", under their display names.
namespace kr::gameplay {

struct BindableActionRow {
    std::string label;
    // Display texts in binding order, without repeats.
    std::vector<std::string> keys;
    bool operator==(const BindableActionRow&) const = default;
};

// The display label of one word of a binding text ("numpad8" is "Num 8",
// "xaxis" is "Mouse X", "ctrl" is "Ctrl").
std::string key_label(std::string_view word);
// The words' labels joined with "+": "ctrl q" shows as "Ctrl+Q".
std::string binding_display_text(std::string_view binding_text);

// The sixteen command rows in screen order, without keys.
std::vector<BindableActionRow> new_action_binding_rows();
// The rows that "MoveMap" binds, with their keys.
std::vector<BindableActionRow> bindable_actions(const ActionMaps& maps);

struct VoteOverlayText {
    std::string title;
    std::string detail;
    bool operator==(const VoteOverlayText&) const = default;
};

// The display text of the first "MoveMap" key for the action, or "?".
std::string vote_key_text(const ActionMaps& maps, BindAction action);
VoteOverlayText vote_overlay_text(const ActionMaps& maps, const VoteState& vote,
                                  std::uint64_t now_ms);

}  // namespace kr::gameplay
