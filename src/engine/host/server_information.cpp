#include "engine/host/server_information.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/host/host_mods.h"
#include "engine/host/host_user_files.h"
#include "net/random.h"
#include "platform/ascii.h"
#include "platform/half_round.h"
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
    // The separators are found by the library's search, which takes many
    // bytes a step, rather than counted one byte at a time.
    std::size_t fields = player_summary.empty() ? 0 : 1;
    for (std::size_t at = player_summary.find('\t'); at != std::string_view::npos;
         at = player_summary.find('\t', at + 1)) {
        ++fields;
    }
    if ((fields + 1) / 2 != scores.size()) {
        return;
    }
    out.reserve(scores.size());
    for (const std::optional<double>& score : scores) {
        double value = score.value_or(0.0);
        if (std::isnan(value)) {
            value = 0.0;
        }
        value = std::clamp(platform::round_half_away(value), -32768.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(value));
    }
}

namespace {

// `field` made `value`; true when it was not already.
bool update_text(std::string& field, std::string_view value) {
    if (field == value) {
        return false;
    }
    field.assign(value);
    return true;
}

template <typename T>
bool update_value(T& field, T value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

// The gameplay mods, into `out` when they are not what it lists already.
bool update_mods(std::span<const assets::ModRecord> mods, std::vector<net::ModEntry>& out) {
    std::size_t n = 0;
    for (const assets::ModRecord& mod : mods) {
        if (!mod.affects_gameplay) {
            continue;
        }
        if (n == out.size() || out[n].name != mod.name || out[n].version != mod.version ||
            out[n].fingerprint != mod.fingerprint) {
            collect_gameplay_mods_into(mods, out);
            return true;
        }
        ++n;
    }
    if (n == out.size()) {
        return false;
    }
    out.resize(n);
    return true;
}

// The fields taken from the settings, read again only when the settings
// changed since `revision` was stamped. True when a field changed.
bool update_setting_fields(const shell::Vars& vars, net::ServerInfo& info,
                           std::optional<std::uint64_t>& revision, std::string& text) {
    const std::optional<std::uint64_t> now = shell::settings_revision(vars);
    if (now && now == revision) {
        return false;
    }
    revision = now;
    shell::get_setting_string_into(vars, "server.name", text);
    bool changed = update_text(info.name, text);
    shell::get_setting_string_into(vars, "server.password", text);
    changed |= update_value(info.password, !text.empty());
    shell::get_setting_string_into(vars, "server.max_players", text);
    const std::int64_t max_players = leading_integer(text).value_or(0);
    changed |= update_value(
        info.max_players, static_cast<std::uint8_t>(std::clamp<std::int64_t>(max_players, 0, 255)));
    return changed;
}

// Every field of the cache's `info` from the host, over whatever it held
// before: a field is written only where it differs, so the texts and lists
// keep their storage and a step that changes nothing copies nothing. True
// when a field changed. The cache's `scores`, `next.scores` and `text` are
// working space; its `settings_revision` is the settings' stamp `info` was
// last filled at (none for a new record).
bool update_server_info(const UserDataPart& user, const DataPart& data, const SessionPart& session,
                        const RulesPart& rules, ServerInfoCache& cache) {
    net::ServerInfo& info = cache.info;
    std::vector<std::optional<double>>& scores = cache.scores;
    std::vector<std::int16_t>& sent_scores = cache.next.scores;
    bool changed = update_text(info.game_type, shell::kProductName);
    if (const auto& state = rules.server_state) {
        changed |= update_text(info.mission_type, state->game_type);
        changed |= update_text(info.mission_info, state->game_summary);
        changed |= update_text(info.mission_id, state->mission_name);
        changed |= update_text(info.player_text, state->player_summary);
        gameplay::server_info_players_into(*state, scores);
        server_info_scores_into(scores, state->player_summary, sent_scores);
        if (sent_scores != info.scores) {
            std::swap(sent_scores, info.scores);
            changed = true;
        }
        const auto [humans, bots] = gameplay::player_counts(*state);
        changed |= update_value(info.players, count_byte(humans + bots));
        changed |= update_value(info.bots, count_byte(bots));
        changed |= update_value(info.dedicated, state->dedicated);
    } else {
        changed |= update_text(info.mission_type, {});
        changed |= update_text(info.mission_info, {});
        changed |= update_text(info.mission_id, {});
        changed |= update_text(info.player_text, {});
        changed |= !info.scores.empty();
        info.scores.clear();
        changed |= update_value<std::uint8_t>(info.players, 0);
        changed |= update_value<std::uint8_t>(info.bots, 0);
        changed |= update_value(info.dedicated, false);
    }
    changed |= update_mods(data.assets.mods, info.mods);
    changed |= update_text(info.version, kServerInfoVersion);
    const std::optional<net::SocketAddress> local = server_local_address(session.block);
    // The same id the master servers are given; without a socket the port
    // part is 0, leaving the session's own random value.
    changed |= update_value(
        info.instance_id,
        net::compute_instance_id(local ? local->port : 0, session.block.instance_random));
    changed |= update_value(info.build, protocol_identity(session.block));
    changed |= update_value(info.min_protocol, kInfoProtocolVersion);
    changed |= update_value(info.max_protocol, kInfoProtocolVersion);
    changed |= update_value(info.cpu_mhz, net::cpu_mhz());
    changed |= update_value(info.modded, false);
    changed |= update_setting_fields(user.vars, info, cache.settings_revision, cache.text);
    return changed;
}

}  // namespace

net::ServerInfo build_server_info(const UserDataPart& user, const DataPart& data,
                                  const SessionPart& session, const RulesPart& rules) {
    ServerInfoCache cache;
    (void)update_server_info(user, data, session, rules, cache);
    return std::move(cache.info);
}

void refresh_server_info(const UserDataPart& user, const DataPart& data, SessionPart& session,
                         const RulesPart& rules) {
    if (!session.block.server) {
        return;
    }
    // Drawn once, here or by the master listing, whichever comes first.
    if (session.block.instance_random == 0) {
        session.block.instance_random = net::random_seed();
    }
    if (!session.block.accepting) {
        session.block.server->set_info_record(std::nullopt);
        return;
    }
    // The record is a function of the information alone: while that and
    // the endpoint's answer are what the last encoding gave, encoding again
    // would give the same bytes.
    ServerInfoCache& cache = session.server_info_cache;
    const bool changed = update_server_info(user, data, session, rules, cache);
    const std::optional<std::vector<std::uint8_t>>& answer =
        session.block.server->config().info_record;
    if (!changed && answer && *answer == cache.record) {
        return;
    }
    cache.record = net::write_lan_info(cache.info);
    session.block.server->set_info_record(cache.record);
}

}  // namespace kr::engine
