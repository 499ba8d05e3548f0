#include "engine/host/server_information.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/host/host_mods.h"
#include "engine/host/host_user_files.h"
#include "net/random.h"
#include "platform/ascii.h"
#include "shell/user_file_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

// The range of versions this build answers for: exactly its own.
constexpr std::uint16_t kInfoProtocolVersion = 11;

std::uint8_t count_byte(std::uint64_t n) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(n, 255));
}

}  // namespace

std::vector<std::int16_t> server_info_scores(std::span<const std::optional<double>> scores,
                                             std::string_view player_summary) {
    std::vector<std::int16_t> out;
    server_info_scores_into(scores, player_summary, out);
    return out;
}

void server_info_scores_into(std::span<const std::optional<double>> scores,
                             std::string_view player_summary, std::vector<std::int16_t>& out) {
    out.clear();
    const std::size_t fields = player_summary.empty()
                                   ? 0
                                   : static_cast<std::size_t>(std::count(
                                         player_summary.begin(), player_summary.end(), '\t')) +
                                         1;
    if ((fields + 1) / 2 != scores.size()) {
        return;
    }
    out.reserve(scores.size());
    for (const std::optional<double>& score : scores) {
        double value = score.value_or(0.0);
        if (std::isnan(value)) {
            value = 0.0;
        }
        value = std::clamp(std::round(value), -32768.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(value));
    }
}

namespace {

// Every field of `info` from the host, over whatever it held before: the
// texts and lists keep their storage. `scores` and `text` are working space.
void fill_server_info(const HostContext& host, net::ServerInfo& info,
                      std::vector<std::optional<double>>& scores, std::string& text) {
    info.game_type.assign(shell::kProductName);
    shell::get_setting_string_into(host.vars, "server.name", info.name);
    if (const auto& state = host.server_state) {
        info.mission_type.assign(state->game_type);
        info.mission_info.assign(state->game_summary);
        info.mission_id.assign(state->mission_name);
        info.player_text.assign(state->player_summary);
        gameplay::server_info_players_into(*state, scores);
        server_info_scores_into(scores, state->player_summary, info.scores);
        const auto [humans, bots] = gameplay::player_counts(*state);
        info.players = count_byte(humans + bots);
        info.bots = count_byte(bots);
        info.dedicated = state->dedicated;
    } else {
        info.mission_type.clear();
        info.mission_info.clear();
        info.mission_id.clear();
        info.player_text.clear();
        info.scores.clear();
        info.players = 0;
        info.bots = 0;
        info.dedicated = false;
    }
    collect_gameplay_mods_into(host.assets.mods, info.mods);
    info.version.assign(kServerInfoVersion);
    const std::optional<net::SocketAddress> local = server_local_address(host.session);
    // The same id the master servers are given; without a socket the port
    // part is 0, leaving the session's own random value.
    info.instance_id =
        net::compute_instance_id(local ? local->port : 0, host.session.instance_random);
    info.build = protocol_identity(host.session);
    info.min_protocol = kInfoProtocolVersion;
    info.max_protocol = kInfoProtocolVersion;
    info.cpu_mhz = net::cpu_mhz();
    shell::get_setting_string_into(host.vars, "server.password", text);
    info.password = !text.empty();
    info.modded = false;
    shell::get_setting_string_into(host.vars, "server.max_players", text);
    const std::int64_t max_players = leading_integer(text).value_or(0);
    info.max_players = static_cast<std::uint8_t>(std::clamp<std::int64_t>(max_players, 0, 255));
}

}  // namespace

net::ServerInfo build_server_info(const HostContext& host) {
    net::ServerInfo info;
    std::vector<std::optional<double>> scores;
    std::string text;
    fill_server_info(host, info, scores, text);
    return info;
}

void refresh_server_info(HostContext& host) {
    if (!host.session.server) {
        return;
    }
    // Drawn once, here or by the master listing, whichever comes first.
    if (host.session.instance_random == 0) {
        host.session.instance_random = net::random_seed();
    }
    if (!host.session.accepting) {
        host.session.server->set_info_record(std::nullopt);
        return;
    }
    // The record is a function of the information alone: while that and
    // the endpoint's answer are what the last encoding gave, encoding again
    // would give the same bytes.
    ServerInfoCache& cache = host.server_info_cache;
    fill_server_info(host, cache.next, cache.scores, cache.text);
    const std::optional<std::vector<std::uint8_t>>& answer =
        host.session.server->config().info_record;
    if (answer && cache.next == cache.info && *answer == cache.record) {
        return;
    }
    std::swap(cache.info, cache.next);
    cache.record = net::write_lan_info(cache.info);
    host.session.server->set_info_record(cache.record);
}

}  // namespace kr::engine
