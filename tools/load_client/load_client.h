#pragma once

// One headless player of the load run: a client host of the engine's own
// (no window, silent audio) that joins the server over UDP, drives random
// controls through the client's real input pacing, decodes every snapshot,
// and checks its reliable messages against the server's "[net]" lines.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "link_conditions.h"
#include "load_options.h"
#include "net/random.h"
#include "server_watch.h"

namespace kr::load {

// A report waits this long for the client to catch up with what the server
// said it sent before the missing messages count as lost; the connection
// would have timed out well before.
inline constexpr std::chrono::seconds kDeliveryGrace{20};
// How long after the next mission starts a refused snapshot may still be one
// of the last mission's: the slowest link's delay and a resend or two.
inline constexpr std::chrono::seconds kLateSnapshotsAfterStart{3};

// What one client saw over the whole run, all of its connections together.
struct ClientTotals {
    std::uint64_t joins = 0;
    std::uint64_t reconnects = 0;
    std::uint64_t connect_retries = 0;
    std::uint64_t snapshots = 0;
    std::uint64_t snapshots_rejected = 0;
    // Refused around a mission change: the last mission's snapshots still on
    // the way when the client has let their bases go. Not a problem.
    std::uint64_t snapshots_late = 0;
    std::uint64_t reliable_received = 0;  // delivered to this client
    std::uint64_t reliable_sent = 0;      // queued by this client
    std::uint64_t server_sent = 0;        // the server's latest count for this client
    std::uint64_t server_received = 0;
    std::uint64_t checks = 0;  // reports whose digests were compared and agreed
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
    double connected_s = 0.0;
    // The longest wait between two decoded snapshots once in the game.
    double longest_gap_ms = 0.0;
};

class LoadClient final : public engine::HostEventSink {
public:
    LoadClient(std::uint32_t index, const LoadOptions& options, const assets::AssetIndex& assets);

    // One 32 ms step: joins when due, controls, the host tick, the counts.
    void tick(Clock::time_point now);
    // A server line about this client's current connection.
    void on_report(const ServerClientReport& report, Clock::time_point now);
    // Leaves the server; the connection's counts go into the totals.
    void leave();

    // The client's current source port; 0 while it has no connection.
    std::uint16_t port() const { return session_ ? session_->port : 0; }
    bool connected() const { return session_ && session_->connected; }
    bool rejected() const { return rejected_.has_value(); }
    // Whether reports are still waiting for messages to arrive.
    bool waiting() const { return session_ && !session_->pending.empty(); }
    bool reported_since(Clock::time_point t) const { return last_report_ >= t; }
    const ClientTotals& totals() const { return totals_; }
    const std::vector<std::string>& problems() const { return problems_; }
    std::string summary_line() const;

    void connection_event(const engine::ConnectionEvent& event) override;
    void local_message(const gameplay::GameMessage& message) override;

private:
    struct PendingReport {
        std::uint64_t sent = 0;
        std::uint64_t digest = 0;
        Clock::time_point seen;
    };
    // One connection's checks; a reconnect starts a new one.
    struct Session {
        std::uint16_t port = 0;
        bool connected = false;
        Clock::time_point connected_at;
        // Digest after each count this client was seen at, both ways.
        std::map<std::uint64_t, std::uint64_t> received_digests;
        std::map<std::uint64_t, std::uint64_t> sent_digests;
        std::deque<std::pair<Clock::time_point, std::uint64_t>> sent_times;
        std::deque<PendingReport> pending;
        net::ConnectionStats last_stats;
        // Over the whole connection, every mission together.
        std::uint64_t snapshots = 0;
        std::uint64_t snapshots_rejected = 0;
        std::uint64_t snapshots_late = 0;
        // The replication's own counts at the last sample; they start again
        // from 0 when the server loads the next mission.
        std::uint64_t seen_snapshots = 0;
        std::uint64_t seen_rejected = 0;
        std::optional<Clock::time_point> last_snapshot_at;
    };

    void start_join(Clock::time_point now);
    void end_session(Clock::time_point now);
    void sample(Clock::time_point now);
    void resolve_pending(Clock::time_point now);
    void problem(const std::string& text);
    void pick_controls();

    std::uint32_t index_;
    const LoadOptions& options_;
    std::string name_;
    engine::HostContext host_;
    engine::HostRulesHooks hooks_{host_};
    engine::HostParts parts_{host_, hooks_};
    net::SplitMix64 random_;
    std::optional<Session> session_;
    std::optional<Clock::time_point> join_at_;
    std::optional<std::string> rejected_;
    Clock::time_point last_spawn_{};
    Clock::time_point last_report_{};
    bool entered_ = false;
    bool leaving_ = false;
    // From the end of a mission to a while after the next one starts, while
    // the last mission's snapshots may still arrive.
    bool changing_mission_ = false;
    bool mission_started_ = false;
    bool fire_held_ = false;
    Clock::time_point late_until_{};
    ClientTotals totals_;
    std::vector<std::string> problems_;
};

}  // namespace kr::load
