/*
 * Turns the applied bindings into the texts a player reads. binding_display_text splits a binding
 * text into words and joins what key_label makes of each one; the key rows and the vote panel both
 * build on it. bindable_actions looks through the entries of one action map and sorts their texts
 * into a fixed table of command rows, while vote_overlay_text asks vote_key_text for the keys to
 * offer as long as the player has not voted. Nothing is cached, so a later call shows bindings
 * changed since.
 */
#include "gameplay/bind_actions.h"

#include <algorithm>

#include "assets/field_list.h"
#include "platform/ascii.h"

namespace kr::gameplay {
namespace {

struct CommandRow {
    std::string_view label;
    BindAction action;
};

// Screen order. Each row stands for one command of the earlier game's
// scripts, which maps to exactly one action, so rows are matched by action.
constexpr CommandRow kCommandRows[] = {
    {"Forward", BindAction::MoveForward},
    {"Backward", BindAction::MoveBackward},
    {"Turn left", BindAction::MoveLeft},
    {"Turn right", BindAction::MoveRight},
    {"Aim left/right", BindAction::Yaw},
    {"Aim up/down", BindAction::Pitch},
    {"Fire", BindAction::Fire},
    {"Respawn", BindAction::Spawn},
    {"Chat", BindAction::Chat},
    {"Team chat", BindAction::TeamChat},
    {"Chat page up", BindAction::PageMessagesUp},
    {"Chat page down", BindAction::PageMessagesDown},
    {"Vote for a map", BindAction::VoteMenu},
    {"Vote yes", BindAction::VoteYes},
    {"Vote no", BindAction::VoteNo},
    {"Menu", BindAction::EscapeFromGame},
};

struct Label {
    std::string_view word;
    std::string_view label;
};

// The words must be in lower case, since key_label folds its input before comparing. A word
// missing here falls through to the numpad and capital-letter rules.
constexpr Label kKeyLabels[] = {
    {"xaxis", "Mouse X"},   {"yaxis", "Mouse Y"},   {"zaxis", "Wheel"},        {"slash", "/"},
    {"return", "Enter"},    {"pageup", "Page Up"},  {"pagedown", "Page Down"}, {"backslash", "\\"},
    {"button0", "Mouse 1"}, {"button1", "Mouse 2"}, {"button2", "Mouse 3"},
};

constexpr std::string_view kMoveMap = "MoveMap";

}  // namespace

std::string key_label(std::string_view word) {
    std::string lower = to_ascii_lower(word);
    for (const Label& label : kKeyLabels) {
        if (lower == label.word) {
            return std::string(label.label);
        }
    }
    constexpr std::string_view kNumpad = "numpad";
    if (lower.starts_with(kNumpad)) {
        return "Num " + lower.substr(kNumpad.size());
    }
    // Only a leading ASCII letter is raised, so "f1" becomes "F1" while a word that starts with a
    // digit passes unchanged.
    if (!lower.empty() && lower[0] >= 'a' && lower[0] <= 'z') {
        lower[0] = static_cast<char>(lower[0] - 'a' + 'A');
    }
    return lower;
}

std::string binding_display_text(std::string_view binding_text) {
    std::string out;
    assets::for_each_white_space_word(binding_text, [&](std::string_view word) {
        if (!out.empty()) {
            out += '+';
        }
        out += key_label(word);
    });
    return out;
}

std::vector<BindableActionRow> new_action_binding_rows() {
    std::vector<BindableActionRow> rows;
    for (const CommandRow& row : kCommandRows) {
        rows.push_back(BindableActionRow{std::string(row.label), {}});
    }
    return rows;
}

std::vector<BindableActionRow> bindable_actions(const ActionMaps& maps) {
    // The rows start out parallel to kCommandRows, which lets a position in that table serve as
    // the index into them.
    std::vector<BindableActionRow> rows = new_action_binding_rows();
    if (const ActionMap* map = find_action_map(maps, kMoveMap)) {
        for (const ActionMapEntry& entry : map->entries) {
            const auto* row =
                std::find_if(std::begin(kCommandRows), std::end(kCommandRows),
                             [&](const CommandRow& r) { return r.action == entry.action; });
            // An entry whose action has no row, such as ToggleConsole, is not shown.
            if (row == std::end(kCommandRows)) {
                continue;
            }
            std::vector<std::string>& keys =
                rows[static_cast<std::size_t>(row - kCommandRows)].keys;
            std::string text = binding_display_text(entry.binding_text);
            // Entries that differ only in their device give the same text, which is listed once.
            if (std::find(keys.begin(), keys.end(), text) == keys.end()) {
                keys.push_back(std::move(text));
            }
        }
    }
    // Dropping rows shifts the later ones, so it has to wait until no entry needs the table
    // position as an index.
    std::erase_if(rows, [](const BindableActionRow& row) { return row.keys.empty(); });
    return rows;
}

std::string vote_key_text(const ActionMaps& maps, BindAction action) {
    if (const ActionMap* map = find_action_map(maps, kMoveMap)) {
        for (const ActionMapEntry& entry : map->entries) {
            // The earliest entry wins; further keys for the same action are not mentioned.
            if (entry.action == action) {
                return binding_display_text(entry.binding_text);
            }
        }
    }
    return "?";
}

VoteOverlayText vote_overlay_text(const ActionMaps& maps, const VoteState& vote,
                                  std::uint64_t now_ms) {
    VoteOverlayText text;
    text.title = "Vote: switch to " + vote.mission + "?";
    std::string own;
    // An unset own_vote means no vote yet; only when it is set does its value tell yes from no.
    if (!vote.own_vote) {
        own = vote_key_text(maps, BindAction::VoteYes) + " yes / " +
              vote_key_text(maps, BindAction::VoteNo) + " no";
    } else {
        own = *vote.own_vote ? "You voted yes" : "You voted no";
    }
    // Rounds up to whole seconds: 2001 ms left give (2001 + 999) / 1000 = 3, and 1 ms still gives
    // 1. Comparing before subtracting yields 0 after the end, where the unsigned difference would
    // wrap.
    const std::uint64_t seconds =
        vote.ends_at_ms >= now_ms ? (vote.ends_at_ms - now_ms + 999) / 1000 : 0;
    text.detail = own + " \u2014 yes " + std::to_string(vote.yes_votes) + " / no " +
                  std::to_string(vote.no_votes) + " / " + std::to_string(vote.voters) + " player" +
                  (vote.voters == 1 ? "" : "s") + " \u2014 " + std::to_string(seconds) + " s";
    return text;
}

}  // namespace kr::gameplay
