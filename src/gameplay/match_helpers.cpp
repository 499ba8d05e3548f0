/*
 * Derives small lists and values for the match rules, mostly by one pass over the input that
 * copies what qualifies into a new vector. The player selections look ids up in state.players, and
 * the team lists read the optional team table. The rotation functions share a cache of mission
 * titles kept in the state: rotation_titles fills it through the host, and the search and map list
 * builders then read it by index beside the rotation. That cache is the one thing written to the
 * state here.
 */
#include "gameplay/match_helpers.h"

#include "assets/field_list.h"
#include "assets/layout.h"
#include "gameplay/host_hooks.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"

namespace kr::gameplay {

namespace {

// Each id is looked up on its own, so an id given twice comes out twice. The predicate sees only
// records that exist and needs no check for a missing player.
template <class Keep>
std::vector<PlayerId> select_players(const ServerState& state, std::span<const PlayerId> ids,
                                     Keep keep) {
    std::vector<PlayerId> out;
    for (PlayerId id : ids) {
        const auto found = state.players.find(id);
        if (found != state.players.end() && keep(found->second)) {
            out.push_back(id);
        }
    }
    return out;
}

}  // namespace

std::vector<PlayerId> team_client_ids(const ServerState& state, std::span<const PlayerId> ids,
                                      std::uint8_t team) {
    std::vector<PlayerId> out;
    for (PlayerId id : ids) {
        const auto found = state.players.find(id);
        // An unknown id takes part as kNoTeam, so asking for kNoTeam returns unknown ids too.
        // select_players would drop them, which is why the loop is written out here.
        const std::uint8_t own = found == state.players.end() ? kNoTeam : found->second.team;
        if (own == team) {
            out.push_back(id);
        }
    }
    return out;
}

std::vector<PlayerId> sound_client_ids(const ServerState& state, std::span<const PlayerId> ids) {
    return select_players(state, ids,
                          [](const MatchPlayer& p) { return p.kind != ConnectionKind::scoreless; });
}

std::vector<PlayerId> voter_ids(const ServerState& state, std::span<const PlayerId> ids) {
    return select_players(state, ids, [](const MatchPlayer& p) {
        return p.kind == ConnectionKind::local_client || p.kind == ConnectionKind::remote_client;
    });
}

std::vector<PlayerId> damage_attackers(const std::vector<DamageHit>* hits) {
    std::vector<PlayerId> out;
    if (hits != nullptr) {
        for (const DamageHit& hit : *hits) {
            out.push_back(hit.attacker);
        }
    }
    return out;
}

TeamMemberships team_memberships(const ServerState& state, std::span<const PlayerId> ids) {
    TeamMemberships out;
    for (PlayerId id : ids) {
        const Team* team = team_of_player(state, id);
        // has_team tells whether there is a team; a team_id of 0 alone does not, because it is
        // also the filler for no team.
        out.push_back({id, team != nullptr, team != nullptr ? team->id : 0});
    }
    return out;
}

std::vector<std::uint32_t> team_ids(const ServerState& state) {
    std::vector<std::uint32_t> out;
    if (state.team_table) {
        for (const Team& team : *state.team_table) {
            out.push_back(team.id);
        }
    }
    return out;
}

std::vector<std::pair<std::uint32_t, std::string>> team_name_pairs(const ServerState& state) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    if (state.team_table) {
        for (const Team& team : *state.team_table) {
            out.emplace_back(team.id, team_name_text(team.index));
        }
    }
    return out;
}

std::vector<std::string> other_rotation_missions(std::span<const std::string> rotation,
                                                 std::string_view current) {
    std::vector<std::string> out;
    for (const std::string& entry : rotation) {
        // Every matching entry is dropped, so a mission listed twice disappears altogether, and a
        // rotation that holds nothing but the current mission gives an empty list.
        if (!equals_ignore_ascii_case(entry, current)) {
            out.push_back(entry);
        }
    }
    return out;
}

const std::vector<std::string>& rotation_titles(ServerState& state, HostHooks& host) {
    // The whole rotation is compared by value, so a changed order refills the titles just as a new
    // entry does.
    if (state.titled_rotation != state.rotation) {
        state.rotation_titles.clear();
        for (const std::string& entry : state.rotation) {
            state.rotation_titles.push_back(host.load_mission(entry));
        }
        // Recorded after the titles are complete, since a match promises callers one title per
        // rotation entry; they index both lists with the same i.
        state.titled_rotation = state.rotation;
    }
    return state.rotation_titles;
}

std::vector<RotationSearchEntry> rotation_search_entries(ServerState& state, HostHooks& host) {
    const std::vector<std::string>& titles = rotation_titles(state, host);
    std::vector<RotationSearchEntry> out;
    for (std::size_t i = 0; i < state.rotation.size(); ++i) {
        const std::string& entry = state.rotation[i];
        // The title is repaired before it is lowered, so the search works on valid text; entry
        // keeps the rotation's own spelling.
        out.push_back(
            {entry, assets::file_stem_of(entry), to_ascii_lower(to_valid_utf8(titles[i]))});
    }
    return out;
}

std::vector<RotationSearchEntry> rotation_matches(std::span<const RotationSearchEntry> entries,
                                                  std::string_view text) {
    std::vector<RotationSearchEntry> out;
    for (const RotationSearchEntry& e : entries) {
        // The comparison is by exact bytes and titles have their ASCII letters lowered, so a
        // capital A to Z in the text can never match a title. An empty text matches every entry.
        if (e.stem.find(text) != std::string::npos || e.title.find(text) != std::string::npos) {
            out.push_back(e);
        }
    }
    return out;
}

std::vector<MapListEntry> map_list_entries(ServerState& state, HostHooks& host) {
    const std::vector<std::string>& titles = rotation_titles(state, host);
    std::vector<MapListEntry> out;
    for (std::size_t i = 0; i < state.rotation.size(); ++i) {
        out.push_back({assets::file_stem_of(state.rotation[i]), titles[i]});
    }
    return out;
}

// The pointer leads to the record inside state.players, so it must not be used after that player
// is removed.
MatchPlayer* local_player(ServerState& state) {
    for (auto& [id, player] : state.players) {
        if (player.kind == ConnectionKind::local_client) {
            return &player;
        }
    }
    return nullptr;
}

std::vector<ObjectId> mission_object_ids(
    const std::optional<std::vector<MissionObjectEntry>>& entries) {
    std::vector<ObjectId> out;
    if (entries) {
        for (const MissionObjectEntry& entry : *entries) {
            if (const auto* id = std::get_if<ObjectId>(&entry)) {
                out.push_back(*id);
            }
        }
    }
    return out;
}

std::vector<SpotPosition> heal_spot_positions(std::span<const PowerUpSpot> spots) {
    std::vector<SpotPosition> out;
    for (const PowerUpSpot& spot : spots) {
        if (spot.heal) {
            out.push_back({spot.x, spot.y, spot.z});
        }
    }
    return out;
}

std::vector<ScaleRow> scale_rows(const std::function<std::optional<ScaleRow>()>& next) {
    std::vector<ScaleRow> rows;
    // The source must give an empty result at some point, as nothing else ends the loop.
    while (std::optional<ScaleRow> row = next()) {
        rows.push_back(std::move(*row));
    }
    return rows;
}

std::vector<std::string> lowercase_words(std::string_view text) {
    std::vector<std::string> words;
    assets::for_each_white_space_word(
        text, [&](std::string_view word) { words.push_back(to_ascii_lower(word)); });
    return words;
}

float message_line_value(std::string_view line) {
    return static_cast<float>(platform::parse_number_lenient(line));
}

std::string clamp_print_lines(std::string_view text) {
    if (!text.empty()) {
        const auto lines = static_cast<float>(platform::parse_number_lenient(text));
        // The number is tested but the text itself is returned, so one that reads as 2.5 comes
        // back unchanged, while 0.5 or 4 gives "1". A NaN fails both comparisons and also gives
        // "1".
        if (lines >= 1.0f && lines <= 3.0f) {
            return std::string(text);
        }
    }
    return "1";
}

}  // namespace kr::gameplay
