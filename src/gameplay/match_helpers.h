#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gameplay/host_hooks.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// The rules' selections over their lists. Each builds a new list in the
// order of its input; a player id without a record is skipped unless said
// otherwise.
namespace kr::gameplay {

// The ids whose team is `team`; an id without a record counts as no team.
std::vector<PlayerId> team_client_ids(const ServerState& state, std::span<const PlayerId> ids,
                                      std::uint8_t team);
// The ids that hear power-up sounds: every kind but 3.
std::vector<PlayerId> sound_client_ids(const ServerState& state, std::span<const PlayerId> ids);
// The ids that may vote: kinds 0 and 1.
std::vector<PlayerId> voter_ids(const ServerState& state, std::span<const PlayerId> ids);

// The attacker of every hit of one tank's damage log, in log order; none
// when the tank has no log (`hits` null).
std::vector<PlayerId> damage_attackers(const std::vector<DamageHit>* hits);

// The team of each player involved in one kill.
struct TeamMembership {
    PlayerId player = 0;
    bool has_team = false;
    std::uint32_t team_id = 0;
};
using TeamMemberships = std::vector<TeamMembership>;

// One membership per id: the team of team_table with the record's team
// index; none for no team, a missing record or a match without a table.
TeamMemberships team_memberships(const ServerState& state, std::span<const PlayerId> ids);

// The id of every team, in table order.
std::vector<std::uint32_t> team_ids(const ServerState& state);
// (team id, "BlueTeam" or "GreenTeam") for every team, in table order.
std::vector<std::pair<std::uint32_t, std::string>> team_name_pairs(const ServerState& state);

// The rotation without the current mission (ASCII case ignored).
std::vector<std::string> other_rotation_missions(std::span<const std::string> rotation,
                                                 std::string_view current);

// The title of each mission of the rotation, in rotation order. The host is
// asked once per rotation: the answers are kept in the state until the
// rotation changes.
const std::vector<std::string>& rotation_titles(ServerState& state, HostHooks& host);

struct RotationSearchEntry {
    std::string entry;
    std::string stem;
    // Made valid UTF-8, ASCII letters lowered.
    std::string title;
    bool operator==(const RotationSearchEntry&) const = default;
};
std::vector<RotationSearchEntry> rotation_search_entries(ServerState& state, HostHooks& host);
// The entries whose stem or title holds the text as a run of bytes.
std::vector<RotationSearchEntry> rotation_matches(std::span<const RotationSearchEntry> entries,
                                                  std::string_view text);
// (file stem, title) per rotation entry: the map list's entries.
std::vector<MapListEntry> map_list_entries(ServerState& state, HostHooks& host);

// The local player: the first player in ascending id order that is the
// client in the host's own process; null without one.
MatchPlayer* local_player(ServerState& state);

// The object ids of the entries; markers are skipped.
std::vector<ObjectId> mission_object_ids(
    const std::optional<std::vector<MissionObjectEntry>>& entries);

// One power-up spot as the health floor sees it.
struct PowerUpSpot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool power_up = false;
    bool heal = false;
};
using SpotPosition = std::array<float, 3>;

// The positions (x, y, z) of the spots that hold the heal power-up.
std::vector<SpotPosition> heal_spot_positions(std::span<const PowerUpSpot> spots);

// Collects the rows `next` gives, in order, until it gives none: the list
// handed to HostHooks::set_scale_table.
std::vector<ScaleRow> scale_rows(const std::function<std::optional<ScaleRow>()>& next);

// The words between runs of Unicode white space, ASCII letters lowered.
std::vector<std::string> lowercase_words(std::string_view text);

// The number of a client message line (lenient reading) at 32-bit precision.
float message_line_value(std::string_view line);

// A CenterPrint line count: the text when it reads as a number from 1 to 3,
// else "1".
std::string clamp_print_lines(std::string_view text);

}  // namespace kr::gameplay
