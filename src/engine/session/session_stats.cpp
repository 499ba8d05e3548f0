/*
 * Turns connection and prediction counters into log lines and console figures. report_net_stats
 * walks the server's connections, joins each to its player's snapshot totals, and then adds the
 * client's own connection with the prediction summary, for which it uses correction_p99 and
 * mean_server_queue. console_net_stats looks up a single player and returns numbers instead of
 * text. The totals behind the snapshot average are built up by the server's send pass and are not
 * reset here, so that average covers everything counted so far.
 */
#include "engine/session/session_stats.h"

#include <algorithm>
#include <cmath>

#include "engine/session/session.h"
#include "engine/session/session_poll_parts.h"

namespace kr::engine {

namespace {

// Converts to fractional milliseconds, so 1500 microseconds become 1.5 and are not cut to 1.
double ms_of(net::NetDuration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string stats_line(const std::string& inner, const net::ConnectionStats& stats) {
    // The plus-minus sign is spelled as its two UTF-8 bytes. The loss ratio is a fraction and is
    // scaled to percent, and the digests are printed as 16 hex digits with leading zeros so that
    // lines from both ends can be compared by eye.
    return format_text(
        "[net] %s: rtt %.0f ms \xC2\xB1%.0f, loss %.1f %%, in %.0f B/s, out %.0f B/s, resends "
        "%llu, "
        "reliable sent %llu #%016llx, received %llu #%016llx",
        inner.c_str(), ms_of(stats.rtt), ms_of(stats.rtt_variation),
        static_cast<double>(stats.loss_ratio) * 100.0,
        static_cast<double>(stats.bytes_received_last_second),
        static_cast<double>(stats.bytes_sent_last_second),
        static_cast<unsigned long long>(stats.resends),
        static_cast<unsigned long long>(stats.reliable_sent),
        static_cast<unsigned long long>(stats.reliable_sent_digest),
        static_cast<unsigned long long>(stats.reliable_received),
        static_cast<unsigned long long>(stats.reliable_received_digest));
}

}  // namespace

std::vector<std::string> report_net_stats(SessionBlock& block, SessionHost& host) {
    std::vector<std::string> lines;
    const auto now = session_now(block);
    if (block.server) {
        for (std::uint32_t connection : block.server->connection_ids()) {
            auto* conn = block.server->connection(connection);
            if (conn == nullptr) {
                continue;
            }
            const std::string inner =
                format_text("client %u %s", connection, net::address_text(conn->peer()).c_str());
            // Stays 0 for a connection that has no player yet or whose player has had no snapshot,
            // which also avoids a division by zero. Otherwise 90000 bytes over 60 snapshots give
            // 1500.
            double average = 0.0;
            // Two lookups are needed: the connection number leads to the player's id, and the id
            // to the entry holding the totals.
            if (auto id = block.connection_map.find(connection); id != block.connection_map.end()) {
                auto client = block.clients.find(id->second);
                if (client != block.clients.end() && client->second.snapshot_count > 0) {
                    average = static_cast<double>(client->second.snapshot_bytes) /
                              static_cast<double>(client->second.snapshot_count);
                }
            }
            lines.push_back(stats_line(inner, conn->stats(now)) +
                            format_text(", snapshot avg %.0f B", average));
        }
    }
    // The own line appears only once the server has given this client an id.
    if (block.client && block.client->connection() && block.own_id) {
        auto* conn = block.client->connection();
        lines.push_back(stats_line("server " + net::address_text(conn->peer()), conn->stats(now)));
        const PredictionCounters p = host.prediction_counters();
        lines.push_back(format_text(
            "[net] prediction: %llu of %llu reconciles mispredicted, corrections p99 %.2f m, %llu "
            "snaps; shots %llu predicted, %llu confirmed, %llu faded; server queue %.1f; delay "
            "%.1f ticks",
            static_cast<unsigned long long>(p.mispredicted),
            static_cast<unsigned long long>(p.reconciles),
            static_cast<double>(correction_p99(p.corrections)),
            static_cast<unsigned long long>(p.snapped),
            static_cast<unsigned long long>(p.shots_predicted),
            static_cast<unsigned long long>(p.shots_confirmed),
            static_cast<unsigned long long>(p.shots_faded), mean_server_queue(p.server_queue),
            static_cast<double>(p.delay_ticks)));
    }
    return lines;
}

// Takes its list by value because it sorts it, leaving the caller's samples in their order.
float correction_p99(std::vector<float> corrections) {
    if (corrections.empty()) {
        return 0.0f;
    }
    std::sort(corrections.begin(), corrections.end());
    // The index is rounded down, so it stays inside the list and the result is a real sample,
    // never an interpolation. With 100 corrections 99 * 0.99 is 98.01, which picks index 98, the
    // second largest; with two it picks the smaller.
    const auto index =
        static_cast<std::size_t>(std::floor(static_cast<double>(corrections.size() - 1) * 0.99));
    return corrections[index];
}

double mean_server_queue(std::span<const float> samples) {
    // A shorter list is averaged whole. With 200 samples the first 50 are skipped, which relies on
    // the newest being at the end.
    const std::size_t n = std::min<std::size_t>(samples.size(), 150);
    if (n == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (float sample : samples.subspan(samples.size() - n)) {
        sum += static_cast<double>(sample);
    }
    return sum / static_cast<double>(n);
}

std::optional<std::pair<double, double>> console_net_stats(SessionBlock& block, ClientId id) {
    net::Connection* conn = nullptr;
    auto found = block.clients.find(id);
    // A player connected to the local server is looked up there first. The client's own connection
    // is used only when that does not apply and the id asked for is this client's own.
    if (block.server && found != block.clients.end() && found->second.connection) {
        conn = block.server->connection(*found->second.connection);
    } else if (block.own_id == id && block.client) {
        conn = block.client->connection();
    }
    if (conn == nullptr) {
        return std::nullopt;
    }
    const auto stats = conn->stats(session_now(block));
    // A round trip of zero is treated as no measurement, so the caller gets nothing rather than a
    // misleading 0 ms.
    if (stats.rtt <= net::NetDuration::zero()) {
        return std::nullopt;
    }
    // The ratio becomes percent here too: 0.025 is returned as 2.5.
    return std::pair{ms_of(stats.rtt), static_cast<double>(stats.loss_ratio) * 100.0};
}

}  // namespace kr::engine
