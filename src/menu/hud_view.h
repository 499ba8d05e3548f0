#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the in-game HUD shows in one frame. The game view fills it from the
// client's HUD state, the world and the score board; the HUD draws only this
// record and keeps nothing of it, so the two sides meet here and nowhere
// else.
namespace kr::menu {

// Red, green, blue, alpha, premultiplied as the painter blends them.
using Rgba = std::array<std::uint8_t, 4>;

struct HudMessageLine {
    std::string text;
    // 0..1.
    float opacity = 1.0f;
    // The line's slot counted upwards from the bottom of the message area.
    float row = 0.0f;
    // A team message.
    bool team = false;
    bool operator==(const HudMessageLine&) const = default;
};

// A player name that the message lines draw in its colour.
struct HighlightName {
    std::string text;
    Rgba colour{};
    bool operator==(const HighlightName&) const = default;
};

struct NameTag {
    std::string text;
    // The anchor in physical pixels from the window's top-left corner.
    std::array<float, 2> position{};
    Rgba colour{};
    // 0..1.
    float opacity = 1.0f;
    // Metres from the camera; smaller is nearer.
    float distance = 0.0f;
    bool operator==(const NameTag&) const = default;
};

// The chat line being typed.
struct ChatInput {
    std::string text;
    // The message goes to the own team only.
    bool team = false;
    bool operator==(const ChatInput&) const = default;
};

struct RadarBlip {
    // The object's position minus the player's in the ground plane, metres.
    std::array<float, 2> offset{};
    Rgba colour{};
    // Drawn as a ring instead of a dot.
    bool ring = false;
    // Drawn at all in this frame (blinking blips are off every other phase).
    bool shown = true;
    bool operator==(const RadarBlip&) const = default;
};

struct RadarParams {
    std::int32_t inset_x = 0;
    std::int32_t inset_y = 0;
    std::int32_t blip_size = 0;
    // Carried along; the HUD does not read it.
    std::int32_t reserved = 0;
    // Metres.
    float range = 0.0f;
    float power = 0.0f;
    float scale = 0.0f;
    bool operator==(const RadarParams&) const = default;
};

struct RadarView {
    std::vector<RadarBlip> blips;
    // Degrees.
    float heading = 0.0f;
    RadarParams params;
    bool operator==(const RadarView&) const = default;
};

struct ScoreRow {
    std::string name;
    std::string score;
    // Kills, deaths, assists.
    std::optional<std::array<std::string, 3>> kda;
    std::optional<std::string> ping;
    // Drawn emphasised: the local player's own row.
    bool highlight = false;
    // 0 red, 1 green, 2 blue.
    std::uint8_t team = 0;
    bool operator==(const ScoreRow&) const = default;
};

struct ScoreBoard {
    // One row per team; empty when the game has no teams.
    std::vector<ScoreRow> team_rows;
    std::vector<ScoreRow> player_rows;
    // The kills, deaths and assists columns.
    bool show_kda = false;
    bool show_ping = false;
    bool operator==(const ScoreBoard&) const = default;
};

struct VotePanel {
    std::string title;
    std::string text;
    bool operator==(const VotePanel&) const = default;
};

struct LivesView {
    std::optional<std::string> text;
    // Number of life icons lit.
    std::uint32_t icons = 0;
    bool operator==(const LivesView&) const = default;
};

struct HudView {
    std::vector<HudMessageLine> message_lines;
    std::vector<HighlightName> highlight_names;
    std::vector<NameTag> name_tags;
    std::optional<ChatInput> chat_input;
    std::optional<std::string> center_print;
    std::optional<std::string> bottom_print;
    // Each drawn unchanged.
    std::optional<std::string> clock_text;
    std::optional<std::string> score_text;
    std::optional<std::string> brains_text;
    std::optional<RadarView> radar;
    std::optional<ScoreBoard> score_board;
    std::optional<VotePanel> vote_panel;
    std::optional<LivesView> lives;
    // Milliseconds; the chat input's caret blinks by it.
    std::uint64_t caret_clock_ms = 0;
    // Shows the lag icon.
    bool lagging = false;
    bool operator==(const HudView&) const = default;
};

}  // namespace kr::menu
