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
    const std::size_t fields = player_summary.empty()
                                   ? 0
                                   : static_cast<std::size_t>(std::count(
                                         player_summary.begin(), player_summary.end(), '\t')) +
                                         1;
    if ((fields + 1) / 2 != scores.size()) {
        return {};
    }
    std::vector<std::int16_t> out;
    out.reserve(scores.size());
    for (const std::optional<double>& score : scores) {
        double value = score.value_or(0.0);
        if (std::isnan(value)) {
            value = 0.0;
        }
        value = std::clamp(std::round(value), -32768.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(value));
    }
    return out;
}

net::ServerInfo build_server_info(const HostContext& host) {
    net::ServerInfo info;
    info.game_type = std::string(shell::kProductName);
    info.name = shell::get_setting_string(host.vars, "server.name");
    if (const auto& state = host.server_state) {
        info.mission_type = state->game_type;
        info.mission_info = state->game_summary;
        info.mission_id = state->mission_name;
        info.player_text = state->player_summary;
        info.scores =
            server_info_scores(gameplay::server_info_players(*state), state->player_summary);
        const auto [humans, bots] = gameplay::player_counts(*state);
        info.players = count_byte(humans + bots);
        info.bots = count_byte(bots);
        info.dedicated = state->dedicated;
    }
    info.mods = collect_gameplay_mods(host.assets.mods);
    info.version = std::string(kServerInfoVersion);
    const std::optional<net::SocketAddress> local = server_local_address(host.session);
    // The same id the master servers are given; without a socket the port
    // part is 0, leaving the session's own random value.
    info.instance_id =
        net::compute_instance_id(local ? local->port : 0, host.session.instance_random);
    info.build = protocol_identity(host.session);
    info.min_protocol = kInfoProtocolVersion;
    info.max_protocol = kInfoProtocolVersion;
    info.cpu_mhz = net::cpu_mhz();
    info.password = !shell::get_setting_string(host.vars, "server.password").empty();
    info.modded = false;
    const std::int64_t max_players =
        leading_integer(shell::get_setting_string(host.vars, "server.max_players")).value_or(0);
    info.max_players = static_cast<std::uint8_t>(std::clamp<std::int64_t>(max_players, 0, 255));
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
    if (host.session.accepting) {
        host.session.server->set_info_record(net::write_lan_info(build_server_info(host)));
    } else {
        host.session.server->set_info_record(std::nullopt);
    }
}

}  // namespace kr::engine
