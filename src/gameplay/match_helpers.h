#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// The rules' selections over their lists. Each builds a new list in the
// order of its input; a player id without a record is skipped unless said
// otherwise.
namespace kr::gameplay {

struct HostHooks;

// The ids whose team is `team`; an id without a record counts as no team.
std::vector<PlayerId> team_client_ids(const ServerState& state, std::span<const PlayerId> ids,
                                      std::uint8_t team);
// The ids that hear power-up sounds: every kind but 3.
std::vector<PlayerId> sound_client_ids(const ServerState& state, std::span<const PlayerId> ids);
// The ids that may vote: kinds 0 and 1.
std::vector<PlayerId> voter_ids(const ServerState& state, std::span<const PlayerId> ids);

// The id of every team, in table order.
std::vector<std::uint32_t> team_ids(const ServerState& state);
// (team id, "BlueTeam" or "GreenTeam") for every team, in table order.
std::vector<std::pair<std::uint32_t, std::string>> team_name_pairs(const ServerState& state);

// The rotation without the current mission (ASCII case ignored).
std::vector<std::string> other_rotation_missions(std::span<const std::string> rotation,
                                                 std::string_view current);

struct RotationSearchEntry {
    std::string entry;
    std::string stem;
    std::string title;
    bool operator==(const RotationSearchEntry&) const = default;
};
std::vector<RotationSearchEntry> rotation_search_entries(HostHooks& host,
                                                         std::span<const std::string> rotation);
// The entries whose stem or title holds the text as a run of bytes.
std::vector<RotationSearchEntry> rotation_matches(std::span<const RotationSearchEntry> entries,
                                                  std::string_view text);
// (file stem, title) per rotation entry: the map list's entries.
std::vector<MapListEntry> map_list_entries(HostHooks& host, std::span<const std::string> rotation);

// The object ids of the entries; markers are skipped.
std::vector<ObjectId> mission_object_ids(
    const std::optional<std::vector<MissionObjectEntry>>& entries);

// A CenterPrint line count: the text when it reads as a number from 1 to 3,
// else "1".
std::string clamp_print_lines(std::string_view text);

}  // namespace kr::gameplay
