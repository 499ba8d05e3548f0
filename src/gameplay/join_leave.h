#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// Joining and leaving the match.
namespace kr::gameplay {

struct HostHooks;

// The tank kind a join request's tank text asks for: 0 "LightTank",
// 1 "MediumTank", 2 "HeavyTank", 3 "BabyBoss", any other number
// "MediumTank"; a text that is no number reads as 0.
const char* requested_tank_kind(std::string_view tank);

// Completes the record made by add_match_player: name, score, tank kind and
// team; tells the newcomer the teams and the players, announces it to the
// others and starts its mission load when a mission is ready.
void client_enters_game(ServerState& state, HostHooks& host, PlayerId player, std::string_view name,
                        std::string_view team, std::string_view tank);

// The join notice of a player that is in `players`.
ScriptedMessageKind client_join_message(const std::map<PlayerId, MatchPlayer>& players,
                                        PlayerId id);

struct TeamNoticeTexts {
    std::string id;
    std::string display_name;
    std::string score;
    std::string score_total;
    bool operator==(const TeamNoticeTexts&) const = default;
};
std::vector<TeamNoticeTexts> team_notice_texts(const std::optional<std::vector<Team>>& teams);

// Removes the client's tank, announces the departure and files the
// follow-up events; the record is removed afterwards by remove_player.
void drop_client(ServerState& state, HostHooks& host, PlayerId player);

// Removes the player's tank from the world and from the rules' lists while
// the host still has it; the player's `tank` field is kept.
void clear_player_tank(ServerState& state, HostHooks& host, PlayerId player);

}  // namespace kr::gameplay
