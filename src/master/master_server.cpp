/*
 * Runs the master role on the calling thread: it binds the socket, builds the state, starts the
 * statistics endpoint if asked, then loops until the quit flag rises. Each pass handles the
 * waiting datagrams, publishes a statistics document when one is due, prints the log lines the
 * state gathered and sleeps. Only the loop's thread touches the state; the endpoint is handed just
 * the text in the shared document, which a mutex guards.
 */
#include "master/master_server.h"

#include <memory>
#include <utility>

#include "master/stats_endpoint.h"
#include "master/stats_json.h"
#include "net/transport.h"
#include "platform/quit.h"
#include "platform/user_dir.h"

namespace kr::master {

namespace {

// The sleep between passes, in microseconds; a datagram may wait about this long before it is
// handled.
constexpr std::int64_t kPassUs = 5'000;

// One write a line: the statistics listeners log from threads of their own.
void print(std::FILE* out, const std::string& line) {
    std::fputs((line + "\n").c_str(), out);
    std::fflush(out);
}

void print_stamped(std::FILE* out, const std::string& line) {
    print(out, utc_timestamp(platform::unix_time_seconds()) + " [master] " + line);
}

// The caller has built the text already, so the lock is held only for the move and not for the
// JSON work.
void publish(StatsDocument& document, std::string text) {
    const std::lock_guard lock(document.mutex);
    document.text = std::move(text);
}

}  // namespace

std::string utc_timestamp(std::int64_t unix_seconds) {
    return platform::utc_text(unix_seconds, true);
}

// The first number is the present size of the list; the others are running counters.
std::string summary_line(const MasterState& state) {
    const MasterCounters& c = state.counters;
    return std::to_string(state.servers.size()) + " servers; " + std::to_string(c.heartbeats) +
           " heartbeats, " + std::to_string(c.registrations) + " registrations, " +
           std::to_string(c.list_requests) + " lists, " + std::to_string(c.introductions) +
           " introductions, " + std::to_string(c.servers_removed) + " removed, " +
           std::to_string(c.dropped) + " dropped, " + std::to_string(c.malformed) + " malformed";
}

Status master_server_run(const MasterOptions& options, const platform::Clock& clock,
                         std::FILE* out) {
    std::optional<std::string> credentials;
    // Settled before the port is bound. An unset and an empty password both count as missing, so
    // naming a user cannot end in an endpoint without credentials.
    if (options.stats_user) {
        const std::optional<std::string> password = platform::process_env(kStatsPasswordVariable);
        if (!password || password->empty()) {
            return err(std::string("--stats-user needs the password in ") + kStatsPasswordVariable);
        }
        credentials = base64_encode(*options.stats_user + ":" + *password);
    }
    auto bound = net::bind_udp_sockets(options.port);
    if (!bound) {
        return err("UDP port " + std::to_string(options.port) + ": " + bound.error());
    }
    // Taken before the next statement moves the socket out of `bound`.
    const net::SocketAddress local = (*bound)->local_address();
    MasterState state =
        make_master_state(std::move(bound).value(), net::random_seed(), options.public_address);
    print(out, std::string(platform::kProductName) + " master server on UDP " +
                   net::address_text(local));

    const std::int64_t start_us = clock.now_us();
    auto since_start = [&] {
        return NetTime(std::chrono::microseconds(clock.now_us() - start_us));
    };
    auto document = std::make_shared<StatsDocument>();
    // Published before the endpoint starts, so that its first request already finds a document.
    publish(*document, stats_json(state, 0, NetTime{}));
    std::unique_ptr<StatsEndpoint> endpoint;
    if (options.stats_port) {
        KR_TRY(started,
               StatsEndpoint::start(*options.stats_port, options.stats_scope, credentials, document,
                                    [out](const std::string& line) { print_stamped(out, line); }));
        endpoint = std::move(started).value();
        print(out, "stats on " + endpoint->url_text() + " (" +
                       (options.stats_user ? "Basic auth" : "open") + ")");
        state.stats_enabled = true;
    }

    // Empty rather than zero, so the first pass publishes at once; the summary starts from zero
    // and waits a full interval for its first line.
    std::optional<NetTime> last_document;
    NetTime last_summary{};
    while (!platform::quit_flag()) {
        const NetTime now = since_start();
        master_main_loop(state, now);
        if (state.stats_enabled &&
            (!last_document || net::whole_seconds(now - *last_document) >= 1)) {
            publish(*document, stats_json(state, net::whole_seconds(now), now));
            last_document = now;
        }
        for (const std::string& line : state.pending_log) {
            print_stamped(out, line);
        }
        state.pending_log.clear();
        if (options.summary_interval > NetDuration::zero() &&
            now - last_summary >= options.summary_interval) {
            print_stamped(out, summary_line(state));
            last_summary = now;
        }
        // The deadline counts from the end of the pass: after 2 ms of work the next pass starts
        // about 7 ms after this one did.
        clock.sleep_until(platform::deadline_after(clock.now_us(), kPassUs));
    }
    return {};
}

}  // namespace kr::master
