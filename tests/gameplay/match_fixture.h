#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "gameplay/gameplay_data.h"
#include "gameplay/server_state.h"
#include "platform/ascii.h"
#include "support/recording_host.h"

// A small match on the recording host: players with names and teams, their
// tanks entered as existing objects, and the game data entries a rule needs.
namespace kr::gameplay::test_match {

template <typename Entry>
std::uint16_t add_entry(NamedTable<Entry>& table, Entry entry) {
    const auto index = static_cast<std::uint16_t>(table.entries.size());
    table.index.emplace(to_ascii_lower(entry.name), index);
    table.entries.push_back(std::move(entry));
    return index;
}

template <typename Entry>
Entry named(std::string name) {
    Entry entry;
    entry.name = std::move(name);
    return entry;
}

struct Match {
    ServerState state = new_server_state();
    test::RecordingHost host;

    // Blue id 10, Green id 11, as a team game sets them up.
    void add_teams() {
        state.team_table = std::vector<Team>{
            Team{"Blue Team", "Blue", 0.0, 0.0, {}, 10, kBlueTeam},
            Team{"Green Team", "Green", 0.0, 0.0, {}, 11, kGreenTeam},
        };
    }

    Team& team(std::uint8_t index) { return (*state.team_table)[index]; }

    PlayerId add_player(const std::string& name, std::uint8_t team_index = kNoTeam,
                        ConnectionKind kind = ConnectionKind::remote_client) {
        const PlayerId id = add_match_player(state, host, kind);
        MatchPlayer& player = state.players.at(id);
        player.name = name;
        player.plain_name = name;
        player.team = team_index;
        return id;
    }

    // Enters an existing world object as the player's tank.
    void give_tank(PlayerId player, ObjectId tank) {
        state.object_owners[tank] = ObjectOwner{kOwnerPlayer, player};
        state.players.at(player).tank = tank;
        host.objects.insert(tank);
    }

    MatchPlayer& player(PlayerId id) { return state.players.at(id); }
};

}  // namespace kr::gameplay::test_match
