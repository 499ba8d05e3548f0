/*
 * Checks a connecting client against the player limit, gives players their names and writes the
 * server's player summary. set_player_name settles on a name by asking player_name_free, which
 * compares it with the clients in client_ids through player_clean_name. refresh_player_summary
 * reads teams and names as they stand at the call, so a later rename shows up after another
 * refresh.
 */
#include "gameplay/player_names.h"

#include <cstdint>
#include <vector>

#include "game/player_name.h"
#include "gameplay/host_hooks.h"
#include "gameplay/script_text.h"
#include "platform/decimal_text.h"

namespace kr::gameplay {

bool replace_bots_on(HostHooks& host) {
    return parse_int_text(host.get_setting(SettingKey::replace_bots)) != 0;
}

std::string check_connect_request(ServerState& state, HostHooks& host, std::string_view address) {
    host.console_print("Connect request from: " + std::string(address));
    std::int64_t replaceable = 0;
    // Bots give up their places when the setting is on and a bot list exists. With player_count 8,
    // three bots and a limit of 6, humans is 5 and the client gets in; with the setting off it is
    // 8 and the server is full.
    if (replace_bots_on(host) && state.bot_ids) {
        for (const auto& [id, player] : state.players) {
            replaceable += player.kind == ConnectionKind::bot ? 1 : 0;
        }
    }
    if (address == kLocalAddress) {
        return "";
    }
    const auto max_players = static_cast<float>(
        platform::parse_number_lenient(host.get_setting(SettingKey::max_players)));
    const std::int64_t humans = static_cast<std::int64_t>(state.player_count) - replaceable;
    if (static_cast<float>(humans) >= max_players) {
        return "CR_SERVERFULL";
    }
    return "";
}

void set_player_name(ServerState& state, PlayerId player, std::string_view requested) {
    const auto found = state.players.find(player);
    if (found == state.players.end()) {
        return;
    }
    MatchPlayer& record = found->second;
    record.named = true;
    // The old name goes first, so player_name_free skips this record and a player asking for its
    // present name again gets no suffix.
    record.name.reset();

    std::string name = game::clean_player_name(requested);
    while (!name.empty() && (name.back() == '_' || name.back() == ' ')) {
        name.pop_back();
    }
    if (name.empty()) {
        name = "Loser";
    }
    if (!player_name_free(state, name)) {
        // The number goes onto the base name each time, not onto the last candidate: with "Ace"
        // and "Ace.1" taken, the result is "Ace.2".
        for (std::uint64_t counter = 1;; ++counter) {
            std::string candidate = name + "." + std::to_string(counter);
            if (player_name_free(state, candidate)) {
                name = std::move(candidate);
                break;
            }
        }
    }
    // The copy has to come before the move below, which empties name. The summary reads plain_name
    // for bots.
    if (keeps_scores(record)) {
        record.plain_name = name;
    }
    record.name = std::move(name);
}

bool player_name_free(const ServerState& state, std::string_view name) {
    for (PlayerId id : state.client_ids) {
        const auto found = state.players.find(id);
        if (found == state.players.end() || !found->second.name || found->second.name->empty()) {
            continue;
        }
        if (player_clean_name(state.players, id) == name) {
            return false;
        }
    }
    return true;
}

std::string player_clean_name(const std::map<PlayerId, MatchPlayer>& players, PlayerId player) {
    const auto found = players.find(player);
    if (found == players.end() || !found->second.name) {
        return "";
    }
    return remove_chars(*found->second.name, kNameColourBytes);
}

std::string player_team_letter(const ServerState& state, PlayerId player) {
    const Team* team = team_of_player(state, player);
    return team != nullptr ? take_chars(team->colour, 1) : "";
}

void refresh_player_summary(ServerState& state) {
    if (!flag_set(state.multiplayer)) {
        return;
    }
    std::vector<std::string> entries;
    for (PlayerId id : state.client_ids) {
        entries.push_back(player_team_letter(state, id) + "\t" +
                          player_clean_name(state.players, id));
    }
    if (state.bot_ids) {
        for (PlayerId id : *state.bot_ids) {
            std::string name;
            const auto found = state.players.find(id);
            if (found != state.players.end() && keeps_scores(found->second) &&
                found->second.plain_name) {
                // A bot without a name still gets an entry, with the name left empty.
                name = remove_chars(*found->second.plain_name, kNameColourBytes);
            }
            entries.push_back(player_team_letter(state, id) + "\t" + name);
        }
    }
    std::string summary;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A teamless player keeps an empty letter field, so the fields stay in pairs: Ace on blue
        // and teamless Bob give "B", "Ace", "" and "Bob" between the TABs.
        summary += (i == 0 ? "" : "\t") + entries[i];
    }
    state.player_summary = std::move(summary);
}

}  // namespace kr::gameplay
