#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link_conditions.h"
#include "platform/result.h"

// The load client's command line.
namespace kr::load {

struct LoadOptions {
    std::string server;  // HOST:PORT of the dedicated server
    std::filesystem::path assets;
    std::uint32_t clients = 16;
    double duration_s = 60.0;
    std::uint64_t seed = 1;
    LinkConditions up;
    LinkConditions down;
    // The server's standard output, written with --net-stats: its "[net]"
    // lines are the other end of the reliable-message check.
    std::optional<std::filesystem::path> server_log;
    // The server's process: its CPU share and resident memory are reported.
    std::optional<long> server_pid;
    // The CPU share is measured after this much of the run.
    double warmup_s = 10.0;
    // Resident memory may grow by at most this much after the first minute.
    std::optional<double> rss_growth_limit_pct;
    // A join refused with this reason is an answer, not a problem.
    std::optional<std::string> allowed_reject;
    // Joins start this far apart.
    double join_spread_ms = 0.0;
    std::string name = "load";
    // --help (or -h) was asked: the usage is the whole answer.
    bool help = false;
};

inline constexpr std::string_view kLoadUsage =
    "usage: korvel_load --server HOST:PORT --assets DIR [--clients N] [--duration S] [--seed N]\n"
    "       [--loss P] [--duplicate P] [--reorder P] [--delay MS] [--jitter MS]\n"
    "       (each also as --up-... for what the clients send, --down-... for what they receive)\n"
    "       [--server-log FILE] [--server-pid PID] [--warmup S] [--rss-growth-limit PCT]\n"
    "       [--allow-reject REASON] [--join-spread MS] [--name PREFIX]\n";

// The options of args (without the program name); an error names the bad one.
Result<LoadOptions> parse_load_options(std::span<const std::string> args);

}  // namespace kr::load
