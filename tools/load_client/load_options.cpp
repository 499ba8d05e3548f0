/*
 * Turns the command-line arguments into a LoadOptions, or into an error that names the option at
 * fault. The arguments are walked once as name and value pairs; the name without its dashes picks
 * the field, and the small parsers in the unnamed namespace check numeric values before they are
 * stored. Link conditions go through one setter, used for the sending side, the receiving side or
 * both. A repeated option overwrites the earlier value, and the two required options are checked
 * after the walk.
 */
#include "load_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ip_text.h"

namespace kr::load {

namespace {

// Accepts a finite number of zero or more that fills the whole text: "2.5" gives 2.5, while "2.5s"
// stops strtod before the end and gives none. errno has to be cleared first, since strtod sets it
// on a range error but does not reset it on success.
std::optional<double> parse_number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value;
}

// The limit is that of 32 bits although the result is wider, so the cast to the 32-bit client
// count loses nothing.
std::optional<std::uint64_t> parse_count(const std::string& text) {
    return platform::parse_unsigned_decimal(text, std::numeric_limits<std::uint32_t>::max());
}

// Sets one condition of the link; false when `key` names none.
bool set_condition(LinkConditions& link, std::string_view key, double value) {
    if (key == "loss" || key == "duplicate" || key == "reorder") {
        // These three are fractions from 0 to 1: five percent is 0.05, and 5 is refused.
        if (value > 1.0) {
            return false;
        }
        (key == "loss" ? link.loss : key == "duplicate" ? link.duplicate : link.reorder) = value;
        return true;
    }
    // Whole milliseconds are stored; the cast drops the fraction, so 2.9 becomes 2.
    if (key == "delay" || key == "jitter") {
        (key == "delay" ? link.delay : link.jitter) =
            std::chrono::milliseconds(static_cast<std::int64_t>(value));
        return true;
    }
    return false;
}

}  // namespace

Result<LoadOptions> parse_load_options(std::span<const std::string> args) {
    LoadOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Help returns before the check for --server and --assets, so it works without them; an
        // error in an earlier argument is still returned first.
        if (name == "--help" || name == "-h") {
            o.help = true;
            return o;
        }
        if (i + 1 >= args.size()) {
            return err(name + " needs a value");
        }
        const std::string& value = args[++i];
        const auto bad = [&] { return err("bad value for " + name + ": " + value); };
        std::string_view key = name;
        if (!key.starts_with("--")) {
            return err("unknown option " + name);
        }
        key.remove_prefix(2);
        if (key == "server") {
            o.server = value;
        } else if (key == "assets") {
            o.assets = value;
        } else if (key == "server-log") {
            o.server_log = value;
        } else if (key == "allow-reject") {
            o.allowed_reject = value;
        } else if (key == "name") {
            o.name = value;
        } else if (key == "clients" || key == "seed" || key == "server-pid") {
            const auto n = parse_count(value);
            if (!n || (key == "clients" && *n == 0)) {
                return bad();
            }
            if (key == "clients") {
                o.clients = static_cast<std::uint32_t>(*n);
            } else if (key == "seed") {
                o.seed = *n;
            } else {
                o.server_pid = static_cast<long>(*n);
            }
        } else {
            const auto number = parse_number(value);
            if (!number) {
                return bad();
            }
            if (key == "duration") {
                o.duration_s = *number;
            } else if (key == "warmup") {
                o.warmup_s = *number;
            } else if (key == "rss-growth-limit") {
                o.rss_growth_limit_pct = *number;
            } else if (key == "join-spread") {
                o.join_spread_ms = *number;
            } else if (key.starts_with("up-")) {
                if (!set_condition(o.up, key.substr(3), *number)) {
                    return bad();
                }
            } else if (key.starts_with("down-")) {
                if (!set_condition(o.down, key.substr(5), *number)) {
                    return bad();
                }
            } else if (key == "loss" || key == "duplicate" || key == "reorder" || key == "delay" ||
                       key == "jitter") {
                // The plain form sets both directions. Both calls get the same key and value, so
                // they accept or refuse alike.
                if (!set_condition(o.up, key, *number) || !set_condition(o.down, key, *number)) {
                    return bad();
                }
            } else {
                return err("unknown option " + name);
            }
        }
    }
    if (o.server.empty() || o.assets.empty()) {
        return err("--server and --assets are needed");
    }
    return o;
}

}  // namespace kr::load
