#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "net/server_info.h"
#include "platform/version.h"

// The record a hosted game answers information queries with (the LAN
// browser and the master server), filled from the settings and the match.
namespace kr::engine {

// The version a server reports in its information.
inline constexpr std::string_view kServerInfoVersion = platform::kVersion;

// The record from the host's settings, match and active mods. Without a
// match the game type, mission texts and player texts are empty, the counts
// 0, the dedicated flag false and the score list empty.
net::ServerInfo build_server_info(const UserDataPart& user, const DataPart& data,
                                  const SessionPart& session, const RulesPart& rules);

// The game server endpoint's cached information answer: the encoded record
// while the endpoint takes players, none otherwise. Nothing without an
// endpoint. Run once per connection poll, so every answer is current; the
// record is encoded again only when what goes into it changed.
void refresh_server_info(const UserDataPart& user, const DataPart& data, SessionPart& session,
                         const RulesPart& rules);

// One score per player (humans first, then bots), each rounded and clamped
// to 16 bits, 0 for a player without one; empty when the player summary
// (team and name per player, TAB-separated) counts another number of
// players, so that no score sits beside the wrong name.
std::vector<std::int16_t> server_info_scores(std::span<const std::optional<double>> scores,
                                             std::string_view player_summary);
// The same into `out`, which it replaces.
void server_info_scores_into(std::span<const std::optional<double>> scores,
                             std::string_view player_summary, std::vector<std::int16_t>& out);

}  // namespace kr::engine
