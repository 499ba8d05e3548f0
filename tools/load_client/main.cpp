// korvel_load: N headless clients against a running `korvel --dedicated`,
// over an optional bad link, for a given time. One summary line per client
// and a total on standard output, the problems on standard error; the exit
// code is 1 on any protocol problem (a disconnect, a reliable message lost,
// doubled or out of order, a snapshot not decoded) and 2 on a bad command
// line.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "assets/asset_index.h"
#include "load_client.h"
#include "load_options.h"
#include "server_watch.h"

namespace {

using namespace kr::load;
namespace fs = std::filesystem;

constexpr auto kStep = std::chrono::milliseconds(32);
// After the run, how long to wait for the server's next report and for what
// it says was sent to arrive.
constexpr auto kDrainLimit = kDeliveryGrace + std::chrono::seconds(7);

// What watch_server has gathered so far; run prints it after the loop. The CPU share needs two
// samples, at_warmup and last, with the times they were taken; memory growth compares the adjusted
// peak with the value of the first minute.
struct ServerUse {
    std::optional<ProcessSample> at_warmup;
    std::optional<ProcessSample> last;
    Clock::time_point warmup_at;
    Clock::time_point last_at;
    std::optional<std::uint64_t> rss_at_first_minute;
    // Less what the console's kept lines added since the first minute.
    std::uint64_t rss_peak_after_first_minute = 0;
    // Taken together with rss_at_first_minute, so that the memory and the lines to be deducted
    // from it are counted from the same moment.
    std::uint64_t kept_kb_at_first_minute = 0;
    std::uint64_t kept_kb_after_first_minute = 0;
    // Highest whole minute already printed, so that the many samples within one minute give one
    // line.
    int minutes_logged = 0;
};

// Takes one sample per call and folds it into use; without --server-pid it does nothing. The
// warm-up and the minutes are both counted from start.
void watch_server(const LoadOptions& options, Clock::time_point start, Clock::time_point now,
                  const KeptLogLines& kept, ServerUse& use, std::vector<std::string>& problems) {
    if (!options.server_pid) {
        return;
    }
    const auto sample = sample_process(*options.server_pid);
    if (!sample) {
        // Clearing last makes the loss one problem instead of one per step, and keeps the CPU
        // figure out of the total line.
        if (use.last) {
            problems.push_back("server process " + std::to_string(*options.server_pid) +
                               " is gone");
            use.last.reset();
        }
        return;
    }
    const double elapsed = std::chrono::duration<double>(now - start).count();
    // The first sample at or after the warm-up becomes the base of the CPU share; later ones leave
    // it alone.
    if (!use.at_warmup && elapsed >= options.warmup_s) {
        use.at_warmup = sample;
        use.warmup_at = now;
    }
    use.last = sample;
    use.last_at = now;
    const int minute = static_cast<int>(elapsed / 60.0);
    if (minute > use.minutes_logged) {
        use.minutes_logged = minute;
        std::printf("server rss at %d min: %llu kB\n", minute,
                    static_cast<unsigned long long>(sample->rss_kb));
        std::fflush(stdout);
        if (minute == 1) {
            use.rss_at_first_minute = sample->rss_kb;
            use.kept_kb_at_first_minute = kept.bytes / 1024;
        }
    }
    if (use.rss_at_first_minute) {
        // Lines kept since the first minute are taken off before the peak is updated. With 50 kB
        // kept then and 80 kB now, a sample of 100500 kB counts as 100470 kB. The min below stops
        // the unsigned subtraction at zero.
        const std::uint64_t kept_since = kept.bytes / 1024 - use.kept_kb_at_first_minute;
        use.kept_kb_after_first_minute = kept_since;
        use.rss_peak_after_first_minute = std::max(
            use.rss_peak_after_first_minute, sample->rss_kb - std::min(sample->rss_kb, kept_since));
    }
}

// Builds the assets and clients, steps them until the duration and the drain are over, then prints
// the totals. Whatever went wrong on the way is collected in problems, and the exit code follows
// from whether that list is empty.
int run(const LoadOptions& options) {
    std::error_code ec;
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char user_template[] = "/tmp/korvel_load_XXXXXX";
    if (::mkdtemp(user_template) == nullptr) {
        std::fprintf(stderr, "error: no temporary folder\n");
        return 1;
    }
    const fs::path user_dir = user_template;
    const kr::assets::AssetIndex assets =
        kr::assets::build_asset_index(options.assets, user_dir, {});

    std::vector<std::unique_ptr<LoadClient>> clients;
    for (std::uint32_t i = 0; i < options.clients; ++i) {
        clients.push_back(std::make_unique<LoadClient>(i + 1, options, assets));
    }
    std::optional<LogFollower> log;
    if (options.server_log) {
        log.emplace(*options.server_log);
    }
    std::vector<std::string> problems;
    std::uint64_t stalls = 0;  // the server's "[server] stall" lines
    ServerUse use;
    KeptLogLines kept;

    // Hands the reports written since the last step to their clients. The map is rebuilt on each
    // call from the ports the clients have now, so a report whose port belongs to none of them is
    // dropped.
    const auto follow_log = [&](Clock::time_point now) {
        if (!log) {
            return;
        }
        std::unordered_map<std::uint16_t, LoadClient*> by_port;
        for (auto& client : clients) {
            if (client->port() != 0) {
                by_port[client->port()] = client.get();
            }
        }
        for (const std::string& line : log->new_lines()) {
            kept.add(line);
            // A stall is the machine's as often as the server's (a busy
            // machine keeps the step thread waiting for a processor): it is
            // reported and counted, not a problem of the protocol.
            if (line.find("[server] stall") != std::string::npos) {
                ++stalls;
                std::fprintf(stderr, "note: server: %s\n", line.c_str());
            }
            if (const auto report = parse_server_client_line(line)) {
                if (const auto found = by_port.find(report->port); found != by_port.end()) {
                    found->second->on_report(*report, now);
                }
            }
        }
    };

    const auto start = Clock::now();
    // Counted in microseconds so that a fractional duration survives: 1.5 s becomes 1500000.
    const auto end = start + std::chrono::microseconds(
                                 static_cast<std::int64_t>(options.duration_s * 1'000'000.0));
    auto next = start;
    std::optional<Clock::time_point> drain_from;
    for (;;) {
        const auto now = Clock::now();
        // The log comes before the ticks, so a client has its new reports when it ticks, and
        // before watch_server, which deducts the kept lines from this step's sample.
        follow_log(now);
        for (auto& client : clients) {
            client->tick(now);
        }
        watch_server(options, start, now, kept, use, problems);
        if (now >= end) {
            // Set once, at the first step past the end. Moving it on each step would push back
            // both the drain limit and the time after which a report counts.
            if (!drain_from) {
                drain_from = now;
            }
            // Done once every connected client has had a report since the end
            // and what it announced has arrived, or the drain has taken too
            // long (the reports still open then count as lost).
            const bool settled =
                !log || std::all_of(clients.begin(), clients.end(), [&](const auto& c) {
                    return !c->connected() || (c->reported_since(*drain_from) && !c->waiting());
                });
            if (settled || now - *drain_from > kDrainLimit) {
                break;
            }
        }
        next += kStep;
        if (next < Clock::now()) {
            next = Clock::now();  // behind: no burst of catch-up steps
        }
        std::this_thread::sleep_until(next);
    }

    // The totals, then every client leaves.
    ClientTotals sum;
    std::uint32_t connected = 0;
    std::uint32_t rejected = 0;
    for (auto& client : clients) {
        // Asked before leave(), so that the count shows the state at the end of the run.
        connected += client->connected() ? 1 : 0;
        client->leave();
        rejected += client->rejected() ? 1 : 0;
        const ClientTotals& t = client->totals();
        sum.joins += t.joins;
        sum.reconnects += t.reconnects;
        sum.connect_retries += t.connect_retries;
        sum.snapshots += t.snapshots;
        sum.snapshots_rejected += t.snapshots_rejected;
        sum.snapshots_late += t.snapshots_late;
        sum.reliable_received += t.reliable_received;
        sum.reliable_sent += t.reliable_sent;
        sum.server_sent += t.server_sent;
        sum.server_received += t.server_received;
        sum.checks += t.checks;
        sum.bytes_in += t.bytes_in;
        sum.bytes_out += t.bytes_out;
        sum.connected_s += t.connected_s;
        // A maximum among sums: the total line gives the worst gap of a single client.
        sum.longest_gap_ms = std::max(sum.longest_gap_ms, t.longest_gap_ms);
        std::printf("%s\n", client->summary_line().c_str());
        problems.insert(problems.end(), client->problems().begin(), client->problems().end());
        if (log && client->connected() == false && !client->rejected() && t.joins == 0) {
            problems.push_back("client never joined");
        }
    }
    // The connection times of all clients added up. Two clients with 60 s and 600000 bytes each
    // give 1200000 / 120 = 10000 B/s per client. The 1.0 avoids a division by zero when none was
    // connected.
    const double seconds = sum.connected_s > 0.0 ? sum.connected_s : 1.0;
    std::printf(
        "total: clients %u, connected at the end %u, rejected %u, joins %llu, reconnects %llu, "
        "connect retries %llu, snapshots %llu (not decoded %llu, late from the last mission "
        "%llu), reliable server->clients sent "
        "%llu delivered %llu, clients->server sent %llu delivered %llu, checks %llu, "
        "mean per client in %.0f B/s out %.0f B/s, longest snapshot gap %.0f ms",
        options.clients, connected, rejected, static_cast<unsigned long long>(sum.joins),
        static_cast<unsigned long long>(sum.reconnects),
        static_cast<unsigned long long>(sum.connect_retries),
        static_cast<unsigned long long>(sum.snapshots),
        static_cast<unsigned long long>(sum.snapshots_rejected),
        static_cast<unsigned long long>(sum.snapshots_late),
        static_cast<unsigned long long>(sum.server_sent),
        static_cast<unsigned long long>(sum.reliable_received),
        static_cast<unsigned long long>(sum.reliable_sent),
        static_cast<unsigned long long>(sum.server_received),
        static_cast<unsigned long long>(sum.checks), static_cast<double>(sum.bytes_in) / seconds,
        static_cast<double>(sum.bytes_out) / seconds, sum.longest_gap_ms);
    // The times must differ, or wall would be zero. 2.5 CPU seconds over 50 s are 5 % of one core;
    // several busy threads can pass 100 %.
    if (use.at_warmup && use.last && use.last_at > use.warmup_at) {
        const double wall = std::chrono::duration<double>(use.last_at - use.warmup_at).count();
        const double share = (use.last->cpu_seconds - use.at_warmup->cpu_seconds) / wall * 100.0;
        std::printf(", server cpu %.2f %% of one core, server rss %llu kB", share,
                    static_cast<unsigned long long>(use.last->rss_kb));
    }
    if (use.rss_at_first_minute) {
        // A first-minute value of 100000 kB and a peak of 103000 kB give 3 %.
        const double growth = (static_cast<double>(use.rss_peak_after_first_minute) /
                                   static_cast<double>(*use.rss_at_first_minute) -
                               1.0) *
                              100.0;
        std::printf(
            ", rss growth after the first minute %.1f %% beside %llu kB of the console's "
            "kept lines",
            growth, static_cast<unsigned long long>(use.kept_kb_after_first_minute));
        if (options.rss_growth_limit_pct && growth > *options.rss_growth_limit_pct) {
            problems.push_back("server rss grew by " + std::to_string(growth) + " %");
        }
    }
    // Ends the line begun with "total:". The growth check comes before it, so its problem is in
    // the count.
    std::printf(", server stalls %llu, problems %zu\n", static_cast<unsigned long long>(stalls),
                problems.size());
    for (const std::string& p : problems) {
        std::fprintf(stderr, "problem: %s\n", p.c_str());
    }
    std::fflush(stdout);
    // With the error code given, a folder that cannot be removed is not reported and leaves the
    // result as it is.
    fs::remove_all(user_dir, ec);
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto options = parse_load_options(args);
    if (!options.ok()) {
        std::fprintf(stderr, "error: %s\n%.*s", options.error().c_str(),
                     static_cast<int>(kLoadUsage.size()), kLoadUsage.data());
        return 2;
    }
    if (options->help) {
        // Asking for help is no error.
        std::fwrite(kLoadUsage.data(), 1, kLoadUsage.size(), stdout);
        return 0;
    }
    return run(options.value());
}
