/*
 * Runs one simulated player as a state machine stepped by tick. The host's callbacks,
 * connection_event and local_message, set the session, the join time and the mission flags, and
 * tick acts on them. After each host step sample copies the connection's counts and digests into
 * the session, and on_report and resolve_pending compare them with what the server reported. A
 * session lasts from start_join to end_session, which adds its counts to the totals before
 * dropping it, so whatever must outlive a connection belongs in the totals or the client itself.
 */
#include "load_client.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <variant>

#include "engine/client/client_connect.h"
#include "engine/client/client_replication.h"
#include "engine/host/local_link.h"
#include "engine/session/session.h"
#include "gameplay/messages.h"
#include "gameplay/move_input.h"
#include "gameplay/server_state.h"
#include "net/client.h"
#include "net/transport.h"
#include "platform/decimal_text.h"
#include "platform/fnv1a.h"

namespace kr::load {

namespace {

// A dead tank asks to come back this often, as a player pressing the key.
constexpr std::chrono::seconds kRespawnEvery{3};
// The wait after a lost connection or a failed join; a handshake that timed out is retried without
// it.
constexpr std::chrono::seconds kRejoinAfter{1};

std::string hex(std::uint64_t value) {
    // Sixteen digits and the terminator; zero padding keeps the width fixed, so 255 prints as
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

// The index goes into the seed, so clients of one run draw different controls while the same
// options and index give the same draws again.
LoadClient::LoadClient(std::uint32_t index, const LoadOptions& options,
                       const assets::AssetIndex& assets)
    : index_(index),
      options_(options),
      name_(options.name + std::to_string(index)),
      random_{options.seed * platform::Fnv1a64::kPrime + index} {
    host_.console.log.echo = false;
    host_.data.asset_dir = options.assets;
    host_.data.assets = assets;
    host_.rules.server_state = gameplay::new_server_state();
    // The host keeps this object's address and the hooks and parts are built on host_, so a
    // LoadClient must stay where it was constructed.
    host_.client_side = this;
    const LinkConditions up = options.up;
    const LinkConditions down = options.down;
    // Drawn even when the link has no conditions, so the control draws that follow are the same
    // with or without them. The factory captures the value, so each new socket starts the same
    // sequence of link choices from its beginning.
    const std::uint64_t link_seed = random_.next();
    host_.session.block.transport_factory =
        [up, down, link_seed](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
        KR_TRY(pair, net::bind_udp_sockets(port, net::BindScope::Loopback));
        std::unique_ptr<net::Transport> socket = std::move(*pair);
        if (!up.any() && !down.any()) {
            return socket;
        }
        return std::unique_ptr<net::Transport>(
            std::make_unique<ConditionedSocket>(std::move(socket), up, down, link_seed));
    };
    // The reload comes first so that the loop marks the entries it leaves in the registry.
    hooks_.reload_game_data();
    for (assets::DefRegistryEntry& entry : host_.data.defs.entries) {
        entry.permanent = true;
    }
    // Spreads the joins by index: with a spread of 50 ms client 0 is due at once and client 3
    // after 150 ms. Counting in microseconds keeps fractions of a millisecond.
    join_at_ = Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(
                                  options.join_spread_ms * 1000.0 * index));
}

void LoadClient::problem(const std::string& text) {
    problems_.push_back(name_ + ": " + text);
    std::fprintf(stderr, "problem: %s: %s\n", name_.c_str(), text.c_str());
}

// The session is created before the join call, so that an event arriving from then on has one to
// write to. Clearing join_at_ keeps the next tick from joining again.
void LoadClient::start_join(Clock::time_point now) {
    join_at_.reset();
    entered_ = false;
    session_.emplace();
    (void)engine::join_remote_server(host_.link, host_.client, host_.loading, host_.user,
                                     {options_.server, "", name_});
    last_spawn_ = now;
}

// Adds the session to the totals once; a second call finds no session and does nothing. The
// traffic counts are those of the last sample, and reports still pending are dropped with the
// session.
void LoadClient::end_session(Clock::time_point now) {
    if (!session_) {
        return;
    }
    totals_.reliable_received += session_->last_stats.reliable_received;
    totals_.reliable_sent += session_->last_stats.reliable_sent;
    totals_.bytes_in += session_->last_stats.bytes_received;
    totals_.bytes_out += session_->last_stats.bytes_sent;
    totals_.snapshots += session_->snapshots;
    totals_.snapshots_rejected += session_->snapshots_rejected;
    totals_.snapshots_late += session_->snapshots_late;
    if (session_->connected) {
        totals_.connected_s += seconds_between(session_->connected_at, now);
    }
    session_.reset();
}

void LoadClient::connection_event(const engine::ConnectionEvent& event) {
    using E = engine::ConnectionEvent;
    const auto now = Clock::now();
    // Set by leave(), so that our own closing is not recorded as a lost connection and does not
    // schedule a rejoin.
    if (leaving_) {
        return;
    }
    if (std::holds_alternative<E::Connected>(event.detail)) {
        if (session_) {
            session_->connected = true;
            session_->connected_at = now;
        }
        ++totals_.joins;
        return;
    }
    if (std::holds_alternative<E::Entered>(event.detail)) {
        return;
    }
    // Read before end_session clears the session; the reconnect count below depends on it.
    const bool was_connected = session_ && session_->connected;
    if (const auto* rejected = std::get_if<E::Rejected>(&event.detail)) {
        if (options_.allowed_reject != rejected->reason) {
            problem("join refused: " + rejected->reason);
        }
        // Once this is set tick starts no further join, whether the refusal was the allowed one or
        // a problem.
        rejected_ = rejected->reason;
        end_session(now);
        return;
    }
    if (std::holds_alternative<E::TimedOut>(event.detail)) {
        // The handshake had no answer in time: the server's connect limits
        // may have passed it over. Try again at once.
        ++totals_.connect_retries;
        end_session(now);
        join_at_ = now;
        return;
    }
    std::string what = "connection lost";
    if (const auto* dropped = std::get_if<E::Dropped>(&event.detail)) {
        what = "dropped: " + dropped->reason;
    } else if (std::holds_alternative<E::ServerTimedOut>(event.detail)) {
        what = "server timed out";
    } else if (const auto* failed = std::get_if<E::Failed>(&event.detail)) {
        what = "join failed: " + failed->text;
    } else {
        return;  // loading progress
    }
    problem(what);
    end_session(now);
    // Counted when the connection is lost, not when the rejoin succeeds. A join that failed before
    // connecting is a problem but no reconnect.
    if (was_connected) {
        ++totals_.reconnects;
    }
    join_at_ = now + kRejoinAfter;
}

void LoadClient::local_message(const gameplay::GameMessage& message) {
    if (std::holds_alternative<gameplay::MissionStart>(message)) {
        entered_ = true;
        // True only after a MissionEnd, so the first mission a client enters opens no window for
        // late snapshots. The flag is handed to sample, which opens the window.
        mission_started_ = changing_mission_;
        engine::send_client_command(host_.link, host_.session, gameplay::SpawnPlayer{});
    } else if (std::holds_alternative<gameplay::MissionEnd>(message)) {
        // The next mission loads: no snapshots until it starts.
        entered_ = false;
        changing_mission_ = true;
        if (session_) {
            // Without this the time spent loading would count as the longest gap between
            // snapshots.
            session_->last_snapshot_at.reset();
        }
    }
}

// Each tick has one chance in 30 of a new intent, so at 32 ms a step one lasts about 960 ms on
// average. On the other ticks the move state is left alone and the last intent stands.
void LoadClient::pick_controls() {
    // A new intent now and then, held for a second or so as a player would.
    if (random_.next() % 30 != 0) {
        return;
    }
    // The intent as a player's bound actions leave it in the move state; the
    // game step turns it into the tank's input.
    gameplay::MoveState& move = host_.client.client_play.move;
    // Turn runs from -1 to 1, throttle from -0.5 to 1 and yaw from -0.1 to 0.1. A draw of 0.5
    // gives 0, 0.25 and 0, so the tank drives forward more often than back.
    const double turn = 2.0 * random_.next_unit() - 1.0;
    const double throttle = 1.5 * random_.next_unit() - 0.5;
    const double yaw = 0.2 * random_.next_unit() - 0.1;
    const bool fire = random_.next_unit() < 0.3;
    gameplay::set_move_action_text(move, gameplay::BindAction::MoveRight,
                                   platform::format_f64(turn));
    gameplay::set_move_action_text(move, gameplay::BindAction::MoveForward,
                                   platform::format_f64(throttle));
    gameplay::set_move_direction(move, gameplay::BindAction::TurnRight, "1",
                                 platform::format_f64(yaw));
    // The fire button is held from one press to its release.
    if (fire != fire_held_) {
        // Counts changes of the button, not ticks held: draws of 0.1, 0.2 and 0.8 from a released
        // button count a press, nothing, then a release.
        gameplay::count_fire_trigger(move);
        fire_held_ = fire;
    }
}

// The order matters: the controls are set before the host step that uses them, and sample runs
// after it so that resolve_pending judges the reports by this step's counts.
void LoadClient::tick(Clock::time_point now) {
    if (join_at_ && now >= *join_at_ && !rejected_) {
        start_join(now);
    }
    if (entered_ && now - last_spawn_ >= kRespawnEvery) {
        engine::send_client_command(host_.link, host_.session, gameplay::SpawnPlayer{});
        last_spawn_ = now;
    }
    pick_controls();
    engine::host_tick(host_, hooks_, parts_);
    sample(now);
    resolve_pending(now);
}

void LoadClient::sample(Clock::time_point now) {
    if (!session_) {
        return;
    }
    net::NetClient* client = host_.session.block.client.get();
    net::Connection* connection = client ? client->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    session_->port = client->transport().local_address().port;
    const net::ConnectionStats stats = connection->stats(engine::session_now(host_.session.block));
    // emplace keeps the first digest stored for a count, so quiet ticks add nothing. Only counts
    // seen at a sample are stored: going from 5 to 8 in one step leaves no digest for 6 or 7.
    session_->received_digests.emplace(stats.reliable_received, stats.reliable_received_digest);
    session_->sent_digests.emplace(stats.reliable_sent, stats.reliable_sent_digest);
    // One entry for each change of the count, with the time it was first seen; on_report uses
    // these times to tell which messages are overdue.
    if (session_->sent_times.empty() || session_->sent_times.back().second != stats.reliable_sent) {
        session_->sent_times.emplace_back(now, stats.reliable_sent);
    }
    session_->last_stats = stats;
    if (host_.client.client_replication) {
        const engine::ClientReplication& r = *host_.client.client_replication;
        // The replication starts afresh with each mission and its counts with
        // it: a count below the last one seen is a new mission's, all of it new.
        const auto grown = [](std::uint64_t now_count, std::uint64_t& seen) {
            // With 40 seen, a count of 43 adds 3; if the next mission's count then stands at 2, it
            // adds 2 instead of wrapping below zero.
            const std::uint64_t added = now_count >= seen ? now_count - seen : now_count;
            seen = now_count;
            return added;
        };
        const std::uint64_t decoded = grown(r.snapshots_received, session_->seen_snapshots);
        const std::uint64_t rejected = grown(r.snapshots_rejected, session_->seen_rejected);
        if (decoded > 0) {
            // Several snapshots decoded in one step count as one arrival, so gaps are measured
            // from tick to tick. The first snapshot after entering has nothing to be measured
            // from.
            if (entered_ && session_->last_snapshot_at) {
                const double gap =
                    std::chrono::duration<double, std::milli>(now - *session_->last_snapshot_at)
                        .count();
                totals_.longest_gap_ms = std::max(totals_.longest_gap_ms, gap);
            }
            session_->last_snapshot_at = now;
            session_->snapshots += decoded;
        }
        // Done before the refusals are judged, so those found in this same sample already fall
        // inside the window. The window runs from the first sample that has a replication after
        // the start, not from the start message.
        if (mission_started_) {
            mission_started_ = false;
            changing_mission_ = false;
            late_until_ = now + kLateSnapshotsAfterStart;
        }
        if (rejected > 0 && (changing_mission_ || now < late_until_)) {
            session_->snapshots_late += rejected;
        } else if (rejected > 0) {
            session_->snapshots_rejected += rejected;
            problem("snapshot not decoded (" + std::to_string(session_->snapshots_rejected) +
                    " so far)");
        }
    }
}

// Settles the server's reports oldest first. A report is ready once the client has received at
// least as many messages as the server had sent.
void LoadClient::resolve_pending(Clock::time_point now) {
    if (!session_) {
        return;
    }
    const std::uint64_t have = session_->last_stats.reliable_received;
    while (!session_->pending.empty()) {
        const PendingReport& report = session_->pending.front();
        if (have >= report.sent) {
            const auto found = session_->received_digests.find(report.sent);
            // A count the client passed between two samples has no digest: with samples at 5 and
            // 9, a report for 7 is dropped as neither a check nor a problem.
            if (found != session_->received_digests.end()) {
                if (found->second != report.digest) {
                    problem("reliable messages from the server differ after " +
                            std::to_string(report.sent) + ": server #" + hex(report.digest) +
                            ", client #" + hex(found->second));
                } else {
                    ++totals_.checks;
                }
            }
            // Counts below this one are never asked for again.
            session_->received_digests.erase(session_->received_digests.begin(),
                                             session_->received_digests.lower_bound(report.sent));
            // report refers to the front entry, so it must not be used after this.
            session_->pending.pop_front();
        } else if (now - report.seen > kDeliveryGrace) {
            problem("reliable messages lost: the server sent " + std::to_string(report.sent) +
                    ", " + std::to_string(have) + " arrived");
            session_->pending.pop_front();
        } else {
            // The reports behind this one arrived later and have waited no longer, so they stay
            // queued too.
            break;
        }
    }
}

void LoadClient::on_report(const ServerClientReport& report, Clock::time_point now) {
    if (!session_) {
        return;
    }
    last_report_ = now;
    totals_.server_sent = report.sent;
    totals_.server_received = report.received;
    // Queued rather than compared now, because the server may have counted messages that are still
    // on their way here.
    session_->pending.push_back({report.sent, report.sent_digest, now});
    // The other way: the server cannot have received more than was sent...
    const std::uint64_t sent = session_->last_stats.reliable_sent;
    if (report.received > sent) {
        problem("the server received " + std::to_string(report.received) + " reliable messages, " +
                std::to_string(sent) + " were sent");
    }
    // No entry means the server's count fell between two samples, and the comparison is skipped.
    const auto found = session_->sent_digests.find(report.received);
    if (found != session_->sent_digests.end()) {
        if (found->second != report.received_digest) {
            problem("reliable messages to the server differ after " +
                    std::to_string(report.received) + ": server #" + hex(report.received_digest) +
                    ", client #" + hex(found->second));
        } else {
            ++totals_.checks;
        }
    }
    // The entry for the reported count itself stays, so a later report with the same count can be
    // compared again.
    session_->sent_digests.erase(session_->sent_digests.begin(),
                                 session_->sent_digests.lower_bound(report.received));
    // ...and has everything sent longer ago than the grace.
    auto& times = session_->sent_times;
    // Ends as the newest count sent more than the grace ago, since each older entry is overwritten
    // by the next.
    std::optional<std::uint64_t> due;
    while (!times.empty() && now - times.front().first > kDeliveryGrace) {
        due = times.front().second;
        times.pop_front();
    }
    if (due && report.received < *due) {
        problem("reliable messages lost: " + std::to_string(*due) + " sent to the server, " +
                std::to_string(report.received) + " arrived");
    }
    if (due) {
        // Puts the overdue count back so that later reports are still held to it, and sample does
        // not add an unchanged count again with a fresh time. Example: with entries 5 at 0 s, 9 at
        // 2 s and 12 at 15 s, a report at 23 s takes off 5 and 9 and puts 9 back at 3 s, still
        // ahead of 12.
        times.emplace_front(now - kDeliveryGrace, *due);
    }
}

// The last sample and end_session come before leave_game, while the connection's counts can still
// be read. With the session gone, the closing steps add nothing more to the totals.
void LoadClient::leave() {
    const auto now = Clock::now();
    sample(now);
    end_session(now);
    leaving_ = true;
    engine::leave_game(host_, hooks_);
    // A few more steps so that the close notice leaves.
    for (int i = 0; i < 3; ++i) {
        engine::host_tick(host_, hooks_, parts_);
    }
}

std::string LoadClient::summary_line() const {
    const ClientTotals& t = totals_;
    char line[512];
    // A client that never connected has no time to divide by; 1 avoids the division by zero.
    const double seconds = t.connected_s > 0.0 ? t.connected_s : 1.0;
    // A line longer than the buffer is cut, not overrun. The strings built for the last argument
    // live until the call ends, so their c_str() pointers hold. A refusal is shown in place of the
    // number of problems.
    std::snprintf(
        line, sizeof line,
        "client %s: joins %llu, reconnects %llu, connect retries %llu, snapshots %llu "
        "(not decoded %llu, late from the last mission %llu), reliable in %llu (server sent %llu), "
        "out %llu (server got %llu), "
        "checks %llu, in %.0f B/s, out %.0f B/s, longest snapshot gap %.0f ms, %s",
        name_.c_str(), static_cast<unsigned long long>(t.joins),
        static_cast<unsigned long long>(t.reconnects),
        static_cast<unsigned long long>(t.connect_retries),
        static_cast<unsigned long long>(t.snapshots),
        static_cast<unsigned long long>(t.snapshots_rejected),
        static_cast<unsigned long long>(t.snapshots_late),
        static_cast<unsigned long long>(t.reliable_received),
        static_cast<unsigned long long>(t.server_sent),
        static_cast<unsigned long long>(t.reliable_sent),
        static_cast<unsigned long long>(t.server_received),
        static_cast<unsigned long long>(t.checks), static_cast<double>(t.bytes_in) / seconds,
        static_cast<double>(t.bytes_out) / seconds, t.longest_gap_ms,
        rejected_ ? ("rejected " + *rejected_).c_str()
                  : (problems_.empty() ? "ok"
                                       : (std::to_string(problems_.size()) + " problems").c_str()));
    return line;
}

}  // namespace kr::load
