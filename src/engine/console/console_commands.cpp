/*
 * Runs the operator's typed console lines against the live host and answers in plain text.
 * run_console_lines takes the waiting lines one by one, run_console_command parses each and picks
 * the branch for its command type, and the helpers return reply lines instead of printing them.
 * Changes to the match go through HostRulesHooks, several of them by lending the server state to a
 * callback, while listings read host.rules directly, so a listing is made only once a lend has
 * ended. Status and kick both take their players from listed_players and so agree on who is there.
 */
#include "engine/console/console_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_user_files.h"
#include "engine/host/lending.h"
#include "engine/host/server_information.h"
#include "engine/session/session.h"
#include "engine/userdata/asset_setup.h"
#include "gameplay/broadcast.h"
#include "gameplay/chat.h"
#include "gameplay/match_flow.h"
#include "gameplay/messages.h"
#include "gameplay/player_names.h"
#include "gameplay/script_text.h"
#include "gameplay/server_start.h"
#include "net/address.h"
#include "net/server_info.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "shell/setting_keys.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

using namespace console;

// Padding only widens: a longer value is written whole.
std::string pad_left(std::string_view text, std::size_t width) {
    // The comparison has to come before the subtraction because sizes are unsigned: 8 characters
    // at width 6 would otherwise ask for an enormous number of spaces. "12" at width 6 gets four
    // spaces in front.
    std::string out(text.size() < width ? width - text.size() : 0, ' ');
    out += text;
    return out;
}

std::string pad_right(std::string_view text, std::size_t width) {
    std::string out(text);
    if (out.size() < width) {
        out.append(width - out.size(), ' ');
    }
    return out;
}

// The heading and the player rows both pass through here, which keeps their columns in line. The
// separating spaces are added outside the padding, so a value wider than its column still stands
// apart from the next one.
std::string status_row(std::string_view id, std::string_view name, std::string_view address,
                       std::string_view ping, std::string_view loss) {
    return pad_left(id, 6) + "  " + pad_right(name, 20) + " " + pad_right(address, 24) + " " +
           pad_left(ping, 6) + " " + pad_left(loss, 6);
}

// Rounds instead of cutting off: 12.6 becomes "13". snprintf stops at the buffer's end, so a value
// with more than 63 characters is shortened and does not overrun it.
std::string no_decimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// Why a match may hold more players than its limit: the limit turns away
// only those who come next, as the connect check counts them (bots a player
// may replace do not count, and below 1 nobody gets in).
std::string over_limit_reason(bool give_way, double limit) {
    // Checked first, because "fewer than 0" would describe a condition that can never come true.
    if (limit < 1) {
        return "nobody is dropped, and every new player is turned away";
    }
    const std::string shown_limit = no_decimals(limit);
    if (give_way) {
        return "nobody is dropped, and a player joins in a bot's place while fewer than " +
               shown_limit + " people play";
    }
    return "nobody is dropped, and new players are turned away until fewer than " + shown_limit +
           " are in";
}

// Whether a joining player may take a bot's place, and there is a bot.
bool bots_give_way(HostContext& host, std::uint64_t bots) {
    HostRulesHooks hooks(host);
    // Both parts are needed: with replacement on but no bot in the match, there is no place to
    // give up.
    return bots > 0 && gameplay::replace_bots_on(hooks);
}

// What the status lines show of the server information.
std::string current_mission(const HostContext& host) {
    // Fills the "now" part of the map command's usage reply, and is empty while there is no server
    // state.
    return host.rules.server_state ? host.rules.server_state->mission_name : std::string();
}

// The first lines come from the same information a server browser gets, the rows from the
// connections that have a player.
std::vector<std::string> status_lines(HostContext& host) {
    const std::optional<net::SocketAddress> local = server_local_address(host.session.block);
    const std::string address = local ? net::address_text(*local) : "not listening";
    // What a server browser would be told, made afresh.
    const net::ServerInfo info = build_server_info(host.user, host.data, host.session, host.rules);
    std::vector<std::string> lines;
    lines.push_back("server " + info.name + " on " + address +
                    (info.password ? " (password)" : ""));
    // The counts a browser is told; a match above its limit says why its
    // players are more than the limit.
    std::string counts = std::to_string(info.players) + "/" + std::to_string(info.max_players) +
                         " players, " + std::to_string(info.bots) + " bots";
    // With 12 players, 2 bots and a limit of 10, and bots that do not give way, the line ends
    // "12/10 players, 2 bots (over the limit: nobody is dropped, and new players are turned away
    // until fewer than 10 are in)".
    if (info.players > info.max_players) {
        counts += " (over the limit: " +
                  over_limit_reason(bots_give_way(host, info.bots), info.max_players) + ")";
    }
    lines.push_back("mission " + info.mission_id + " " + net::nth_tab_field(info.mission_info, 2) +
                    ", " + info.mission_type + "; " + counts);
    const auto players = listed_players(host.link, host.session, host.rules);
    // Returns before the heading, so an empty server shows no table.
    if (players.empty()) {
        lines.push_back("no players connected");
        return lines;
    }
    lines.push_back(status_row("id", "name", "address", "ping", "loss%"));
    for (const auto& [connection, player] : players) {
        // A player whose connection is not among the server's network clients has no address to
        // show and is listed as "local".
        const auto client = host.session.block.clients.find(connection);
        const std::string where = client != host.session.block.clients.end()
                                      ? net::address_text(client->second.address)
                                      : "local";
        // The dashes stay when there are no network figures for this connection.
        std::string ping = "-";
        std::string loss = "-";
        if (const auto stats = console_net_stats(host.session.block, connection)) {
            ping = no_decimals(stats->first);
            loss = no_decimals(stats->second);
        }
        // The id column is the player's number, not the connection's; kick_or_ban tries the
        // player's number first as well.
        lines.push_back(status_row(std::to_string(player), console_player_name(host.rules, player),
                                   where, ping, loss));
    }
    return lines;
}

// An unsigned 32-bit decimal: an optional '+', digits only.
std::optional<std::uint32_t> player_number(std::string_view text) {
    // "+7" gives 7, while "+", "-1" and "7a" give nothing, and the caller then treats the text as
    // a name.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (!is_ascii_digit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after every digit, so the 64-bit value never grows past 42,949,672,959 and cannot
        // overflow. 4294967295 is accepted, 4294967296 is not.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// What the kick or ban left behind: the time the player's address is kept
// out for and the key that gave it. Nothing for a player without an address
// of its own (a bot, the player at this machine).
std::string ban_note(const HostContext& host, bool kick, std::string_view address) {
    if (address.empty() || address == gameplay::kLocalAddress) {
        return {};
    }
    const std::string_view key = kick ? "server.kick_ban_time" : "server.ban_time";
    const std::int64_t seconds = ban_seconds_of(shell::get_setting_string(host.user.vars, key));
    // Zero means that no ban follows, and the reply names the setting so the operator knows which
    // one to change.
    if (seconds == 0) {
        return std::string("; ") + std::string(key) + " is 0, so no ban";
    }
    // Continues the caller's sentence. With 120 seconds a kick reads "kicked Ann (3) and banned
    // for 120 s (server.kick_ban_time)", a ban "banned Ann (3) for 120 s (server.ban_time)".
    return std::string(kick ? " and banned" : "") + " for " + std::to_string(seconds) + " s (" +
           std::string(key) + ")";
}

// Tries the typed text as a player number, a connection number, a whole name and the beginning of
// a name, in that order, and stops at the first that fits. A player named "7" is thus reached by
// that name only when no listed player or connection has the number 7.
std::string kick_or_ban(HostContext& host, std::string_view verb, const std::string& typed) {
    const auto listed = listed_players(host.link, host.session, host.rules);
    std::vector<gameplay::PlayerId> candidates;
    for (const auto& entry : listed) {
        candidates.push_back(entry.second);
    }
    std::optional<gameplay::PlayerId> target;
    if (const auto number = player_number(typed)) {
        // Player numbers and connection numbers are separate and may coincide; the player number
        // wins, as it is the one the status table shows.
        if (std::find(candidates.begin(), candidates.end(), *number) != candidates.end()) {
            target = *number;
        } else {
            // The log names a player by its connection ("Connection
            // established: ID from ...", "Client ID dropped").
            const auto by_connection = std::find_if(
                listed.begin(), listed.end(), [&](const auto& e) { return e.first == *number; });
            if (by_connection != listed.end()) {
                target = by_connection->second;
            }
        }
    }
    if (!target) {
        // Whole names go before beginnings, so "tom" picks Tom even when Tommy is also in. Of two
        // players with the same name the first listed is taken. The comparison uses the cleaned
        // name, which is the text the operator sees in the status table.
        for (gameplay::PlayerId id : candidates) {
            if (equals_ignore_ascii_case(console_player_name(host.rules, id), typed)) {
                target = id;
                break;
            }
        }
    }
    if (!target) {
        const std::string prefix = to_ascii_lower(typed);
        std::vector<gameplay::PlayerId> matches;
        for (gameplay::PlayerId id : candidates) {
            if (to_ascii_lower(console_player_name(host.rules, id)).starts_with(prefix)) {
                matches.push_back(id);
            }
        }
        if (matches.empty()) {
            return "no player " + typed + " (status lists them)";
        }
        // An unclear beginning is refused and nobody is picked, since a kick cannot be taken back.
        if (matches.size() > 1) {
            return typed + " matches several players";
        }
        target = matches.front();
    }
    // Name and address are read before the kick, because the player's record and connection may be
    // gone afterwards, and the reply needs both.
    const std::string name = console_player_name(host.rules, *target);
    HostRulesHooks hooks(host);
    const std::string address = hooks.player_address(*target);
    if (!console_kick_or_ban(host.rules, hooks, verb, *target)) {
        return std::string(verb) + " failed: no match is running";
    }
    const bool kick = verb == "kick";
    return std::string(kick ? "kicked " : "banned ") + name + " (" + std::to_string(*target) + ")" +
           ban_note(host, kick, address);
}

std::vector<std::string> rotation_listing(const HostContext& host) {
    // Without server state there is no rotation, and the reply is simply empty.
    if (!host.rules.server_state) {
        return {};
    }
    return list_map_rotation(*host.rules.server_state, host.data.assets);
}

// All or nothing: every word is looked up first, then the new list is built beside the current
// one, and only a complete, non-empty list is handed to the rules. Each refusal returns before
// anything has changed.
std::vector<std::string> change_rotation(HostContext& host, const RotationChange& change) {
    std::vector<std::string> found;
    std::string known;
    std::string unknown;
    // Joins words with single spaces; the first word gets none in front.
    const auto append = [](std::string& list, std::string_view word) {
        list += list.empty() ? "" : " ";
        list += word;
    };
    for (const std::string& word : change.missions) {
        // Two forms are kept: the asset path for the rotation, and the word as typed for the
        // reply.
        if (std::optional<std::string> file = find_mission_file(host.data, word)) {
            found.push_back(std::move(*file));
            append(known, word);
        } else {
            append(unknown, word);
        }
    }
    // One unknown word keeps the known ones out too: the operator hears of
    // both, and of every word the change could not take.
    if (!unknown.empty()) {
        const std::string_view done = change.subcommand == "add"      ? " added"
                                      : change.subcommand == "remove" ? " removed"
                                                                      : " set";
        // Adding "red1 nope" when only red1 exists gives "no mission nope: the rotation is
        // unchanged, red1 not added".
        return {"no mission " + unknown + ": the rotation is unchanged" +
                (known.empty() ? std::string() : ", " + known + " not" + std::string(done))};
    }
    std::vector<std::string> list;
    const std::vector<std::string> current =
        host.rules.server_state ? host.rules.server_state->rotation : std::vector<std::string>();
    if (change.subcommand == "set") {
        list = found;
    } else if (change.subcommand == "add") {
        list = current;
        list.insert(list.end(), found.begin(), found.end());
    } else {
        // Any subcommand other than set and add removes. The remaining entries keep their order,
        // and a mission that is not in the rotation changes nothing. Entries are compared as exact
        // paths, so they must have the form find_mission_file returns.
        for (const std::string& entry : current) {
            if (std::find(found.begin(), found.end(), entry) == found.end()) {
                list.push_back(entry);
            }
        }
    }
    // Repeats are dropped and the first place is kept: a current list of A, B with B, C added
    // becomes A, B, B, C and then A, B, C. An entry is moved only after the search has compared
    // it.
    std::vector<std::string> unique;
    for (std::string& entry : list) {
        if (std::find(unique.begin(), unique.end(), entry) == unique.end()) {
            unique.push_back(std::move(entry));
        }
    }
    // Removing the last map is refused, so the rotation in use stays as it was.
    if (unique.empty()) {
        return {"the rotation needs a map"};
    }
    HostRulesHooks hooks(host);
    lend_server_state(host.rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
        gameplay::set_map_rotation(state, h, unique);
    });
    // Read back from the server state after the lend, so the operator sees what the rules hold now
    // and not what was asked for.
    return rotation_listing(host);
}

std::string next_round(HostContext& host) {
    if (!host.rules.server_state || !gameplay::flag_set(host.rules.server_state->game_running)) {
        return "no round is running";
    }
    const gameplay::ServerState& state = *host.rules.server_state;
    // Worked out before the round is ended, as ending it may change the state this reads. A random
    // pick cannot be named in advance; it applies only with at least two maps and no forced next
    // mission. The reference to the state is not used once the lend below begins.
    const std::string next =
        state.random_rotation && state.rotation.size() >= 2 && !state.forced_next_mission
            ? std::string("a random map of the rotation")
            : gameplay::next_rotation_mission(state);
    HostRulesHooks hooks(host);
    lend_server_state(host.rules, hooks, [](gameplay::ServerState& s, gameplay::HostHooks& h) {
        gameplay::arm_round_now(s, h);
    });
    return "round over, next " + next;
}

// Every setting value that the get and set replies show passes through here, refused ones
// included, so that passwords do not reach the console's output. A new reply that shows a value
// has to do the same.
std::string shown_value(std::string_view key, std::string value) {
    return is_password_key(key) ? std::string(kHiddenValue) : std::move(value);
}

std::vector<std::string> get_lines(const shell::Vars& vars, const std::string& key) {
    // A star at the end asks for all keys with that beginning, ignoring ASCII case. "server.*"
    // lists the server settings, and "*" alone leaves an empty beginning and lists everything.
    if (key.ends_with('*')) {
        const std::string prefix = to_ascii_lower(std::string_view(key).substr(0, key.size() - 1));
        std::vector<std::string> lines;
        for (const shell::SettingEntry& entry : vars.entries) {
            if (to_ascii_lower(entry.key).starts_with(prefix)) {
                lines.push_back(
                    entry.key + " = " +
                    shown_value(entry.key, shell::setting_value_to_string(entry.value)));
            }
        }
        if (lines.empty()) {
            return {"no setting matches " + key};
        }
        // The store keeps its own order; sorting the finished lines puts them in order by key.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Asked separately so that a key holding an empty text is told apart from one that is not set.
    if (!shell::has_setting(vars, key)) {
        return {key + " is not set"};
    }
    return {key + " = " + shown_value(key, shell::get_setting_string(vars, key))};
}

// The number a typed value gives: an integer or a float as parsed, or a text
// that is one number whole (a quoted "12").
std::optional<double> typed_number(const shell::SettingValue& value) {
    if (const auto* i = std::get_if<shell::IntForm>(&value.v)) {
        return static_cast<double>(i->value);
    }
    if (const auto* f = std::get_if<shell::FloatForm>(&value.v)) {
        return static_cast<double>(f->value);
    }
    // Only the text form is left at this point; a further form added to the variant would make
    // std::get throw here.
    return platform::parse_whole_f64(std::get<shell::TextForm>(value.v).value);
}

// Both ends belong to the range. For whole-number settings 3.0 passes and 3.5 does not. A NaN
// fails the comparisons and is refused.
bool within(const shell::SettingRange& range, double v) {
    return v >= range.lo && v <= range.hi && (!range.whole || std::floor(v) == v);
}

// What a lower player limit does to a match that holds more than it: the
// players and bots already in stay.
std::string player_limit_note(HostContext& host, double limit) {
    if (!host.rules.server_state) {
        return {};
    }
    const auto [people, bots] = gameplay::player_counts(*host.rules.server_state);
    // A match exactly at the limit gets no note.
    if (static_cast<double>(people + bots) <= limit) {
        return {};
    }
    const bool give_way = bots_give_way(host, bots);
    // With 5 people and 3 replaceable bots at a new limit of 6, the note is " (8 are in, 3 of them
    // bots: nobody is dropped, and a player joins in a bot's place while fewer than 6 people
    // play)". The bots are mentioned only when they give way.
    return " (" + std::to_string(people + bots) + " are in" +
           (give_way ? ", " + std::to_string(bots) + " of them bots" : std::string()) + ": " +
           over_limit_reason(give_way, limit) + ")";
}

// Both checks come before the store is touched, so a refused value leaves the old one in place.
// Keys with neither a range nor a text limit are stored as given.
std::string set_value(HostContext& host, const console::Set& set) {
    shell::Vars& vars = host.user.vars;
    const std::string shown = shell::setting_value_to_string(set.value);
    // A number key's value, once it is known to be one in range.
    double number = 0;
    if (const std::optional<shell::SettingRange> range = shell::setting_range(set.key)) {
        const std::optional<double> typed = typed_number(set.value);
        if (!typed || !within(*range, *typed)) {
            return set.key + ": " + shown_value(set.key, shown) + " refused (" +
                   shell::setting_range_text(*range) + ")";
        }
        number = *typed;
    }
    if (const std::optional<std::size_t> limit = shell::setting_text_limit(set.key)) {
        // The limit counts characters, not bytes, so accented letters do not use it up faster. The
        // reply gives the length and leaves out the value itself.
        if (const std::size_t length = gameplay::count_chars(shown); length > *limit) {
            return set.key + ": " + std::to_string(length) + " characters refused (at most " +
                   std::to_string(*limit) + ")";
        }
    }
    // A key already there keeps its place and spelling; a new one is stored
    // in lower case like every key made from typed input.
    if (shell::has_setting(vars, set.key)) {
        shell::store_setting(vars, set.key, set.value);
    } else {
        shell::store_setting(vars, to_ascii_lower(set.key), set.value);
    }
    std::string reply = set.key + " = " + shown_value(set.key, shown);
    // The value is stored at once, but the running server does not pick it up, so the reply says
    // when it will count.
    if (shell::read_only_at_start(set.key)) {
        reply += " (takes effect on the next start)";
    }
    if (equals_ignore_ascii_case(set.key, "server.max_players")) {
        // The number is filled in only by the range check above; this note relies on the player
        // limit being a setting with a range.
        reply += player_limit_note(host, number);
    }
    return reply;
}

}  // namespace

// Handles every line waiting at the time of the call and returns how many were taken, including
// lines that held no command.
std::size_t run_console_lines(ConsoleInput& input, HostContext& host, std::FILE* out) {
    std::size_t count = 0;
    // Turns false at the first failed write, after which nothing more is written to that stream;
    // the commands themselves still run.
    bool output = true;
    // Standard output is the log's own: its queue never keeps the loop
    // waiting on an operator who does not read, and its failure only ends
    // the echo. Another stream (a test's file) is written here.
    const auto answer = [&](const std::string& text) {
        if (out == stdout) {
            console_output_line(host.console.log, text);
        } else {
            output = output && write_output_line(out, text);
        }
    };
    while (std::optional<std::string> line = take_console_line(input)) {
        // Without echo the operator would not see what the command logged.
        std::vector<std::string> logged;
        // With echo on, the log already shows these lines, and printing them again would double
        // them.
        const bool show_logged = !host.console.log.echo;
        if (show_logged) {
            host.console.log.capture = &logged;
        }
        const std::vector<std::string> replies = run_console_command(host, *line);
        // The log holds a pointer to a vector that lives for one pass of this loop, so it must be
        // cleared before the pass ends. Clearing it ahead of the answers also keeps them out of
        // the vector while it is being walked.
        host.console.log.capture = nullptr;
        if (show_logged) {
            for (const std::string& text : logged) {
                answer(text);
            }
        }
        for (const std::string& reply : replies) {
            answer(reply);
        }
        ++count;
    }
    return count;
}

std::vector<std::string> run_console_command(HostContext& host, std::string_view line) {
    std::optional<ConsoleCommand> command = parse_console_line(line);
    // A line without a command gives no reply at all; a faulty command arrives as Invalid and
    // brings its own message.
    if (!command) {
        return {};
    }
    return std::visit(
        [&](auto& c) -> std::vector<std::string> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Invalid>) {
                return {c.message};
            } else if constexpr (std::is_same_v<C, Help>) {
                return {std::begin(kConsoleHelp), std::end(kConsoleHelp)};
            } else if constexpr (std::is_same_v<C, console::Status>) {
                return status_lines(host);
            } else if constexpr (std::is_same_v<C, Quit>) {
                console_log(host.console.log, LogLevel::normal, "Console: quit");
                // Only a request: the command returns normally, so the reply can still be written
                // before the host acts on the flag.
                host.quit_requested = true;
                return {"shutting down"};
            } else if constexpr (std::is_same_v<C, Say>) {
                HostRulesHooks hooks(host);
                lend_server_state(
                    host.rules, hooks, [&](gameplay::ServerState& s, gameplay::HostHooks& h) {
                        // The leading control character is part of the players' message only; the
                        // log line below goes without it. The escape ends at the S because S is
                        // not a hex digit. A word beginning with a digit or a letter from A to F
                        // would be drawn into it.
                        const gameplay::ServerMessage say =
                            gameplay::console_say("MsgAdminForce", "\x03Server: " + c.text, {});
                        gameplay::broadcast_message(s, h, say.kind, say.message);
                    });
                // The log line is the operator's answer, so nothing is returned: it appears
                // through the echo, or through the capture in run_console_lines when echo is off.
                console_log(host.console.log, LogLevel::normal, "Server: " + c.text);
                return {};
            } else if constexpr (std::is_same_v<C, Kick>) {
                return {kick_or_ban(host, "kick", c.player)};
            } else if constexpr (std::is_same_v<C, Ban>) {
                return {kick_or_ban(host, "ban", c.player)};
            } else if constexpr (std::is_same_v<C, Map>) {
                if (!c.mission) {
                    return {"usage: map MISSION (now " + current_mission(host) + ")"};
                }
                // Looked up before anything is loaded, so a mistyped name leaves the current match
                // running.
                const std::optional<std::string> file = find_mission_file(host.data, *c.mission);
                if (!file) {
                    return {"no mission " + *c.mission};
                }
                HostRulesHooks hooks(host);
                console_load_mission(host.rules, hooks, *file);
                return {"loading " + *file};
            } else if constexpr (std::is_same_v<C, Rotation>) {
                // Without a change the command only lists the rotation.
                return c.change ? change_rotation(host, *c.change) : rotation_listing(host);
            } else if constexpr (std::is_same_v<C, RotationRandom>) {
                HostRulesHooks hooks(host);
                lend_server_state(host.rules, hooks,
                                  [&](gameplay::ServerState& s, gameplay::HostHooks& h) {
                                      gameplay::set_rotation_random(s, h, c.on);
                                  });
                return rotation_listing(host);
            } else if constexpr (std::is_same_v<C, Next>) {
                return {next_round(host)};
            } else if constexpr (std::is_same_v<C, console::Set>) {
                return {set_value(host, c)};
            } else if constexpr (std::is_same_v<C, Get>) {
                return get_lines(host.user.vars, c.key);
            } else if constexpr (std::is_same_v<C, SimLag>) {
                apply_console_sim_lag(host.link, host.session, host.console.log, c.loss, c.lag);
                return {"simulated loss " + c.loss + "%, lag " + c.lag + " ms"};
            } else {
                // Makes a new command type a compile error until it has its own branch; without
                // it, such a type would be handled as Echo.
                static_assert(std::is_same_v<C, Echo>);
                console_log(host.console.log, LogLevel::normal, c.text);
                return {};
            }
        },
        *command);
}

std::vector<std::pair<ClientId, gameplay::PlayerId>> listed_players(const LocalLink& link,
                                                                    const SessionPart& session,
                                                                    const RulesPart& rules) {
    // The player at this machine comes first, then the network connections in sorted order. The
    // order is visible: it is that of the status table, and it decides which of two players with
    // the same name a kick takes.
    std::vector<ClientId> ids;
    if (link.server_end) {
        ids.push_back(*link.server_end);
    }
    for (ClientId id : sorted_connection_ids(session.block)) {
        ids.push_back(id);
    }
    std::vector<std::pair<ClientId, gameplay::PlayerId>> players;
    for (ClientId id : ids) {
        // A connection that has no player yet is left out, so it can be neither listed nor kicked.
        if (const auto player = player_connection(rules.match, id)) {
            players.emplace_back(id, *player);
        }
    }
    return players;
}

std::string console_player_name(const RulesPart& rules, gameplay::PlayerId player) {
    if (!rules.server_state) {
        return "";
    }
    // The lookup takes the state as the rules do; it only reads.
    const gameplay::MatchPlayer* record = gameplay::find_client_player(
        const_cast<gameplay::ServerState&>(*rules.server_state), gameplay::kTargetPlayer, player);
    // Covers both a player the rules do not know and one who has no name yet.
    if (record == nullptr || !record->name) {
        return "";
    }
    const std::string& name = *record->name;
    std::string clean;
    for (std::size_t pos = 0; pos < name.size();) {
        const Decoded d = decode_utf8(name, pos);
        // Drops the control ranges 0x00 to 0x1F and 0x7F to 0x9F, so a name cannot break a line or
        // steer the operator's terminal: "Ann" followed by a line feed comes out as "Ann". Bytes
        // that are not valid UTF-8 are kept unchanged.
        const bool control = d.valid && (d.cp <= 0x1F || (d.cp >= 0x7F && d.cp <= 0x9F));
        if (!control) {
            clean.append(name, pos, d.len);
        }
        // Moves on by the decoded length for kept and dropped characters alike; the loop relies on
        // that length being at least 1 for bad bytes too.
        pos += d.len;
    }
    return clean;
}

std::optional<std::string> find_mission_file(const DataPart& data, std::string_view mission) {
    std::string candidate;
    // A text with a slash is taken as a path, used as typed when it cannot be normalized. A bare
    // name is cut to its stem and built into a mission path. Either way the result counts only if
    // the asset index has it.
    if (mission.find('/') != std::string_view::npos) {
        candidate = assets::normalize_mission_path(mission).value_or(std::string(mission));
    } else {
        candidate = assets::mission_asset_path(assets::file_stem_of(mission));
    }
    if (!assets::asset_exists(data.assets, candidate)) {
        return std::nullopt;
    }
    return candidate;
}

bool set_simulated_net_params(const SessionPart& session, ConsoleLog& log, ClientId id, double loss,
                              double lag) {
    (void)loss;
    (void)lag;
    // An id is known either as a client of the server here or as this machine's own connection
    // while its client exists. The result tells only whether the id was known.
    const bool found = session.block.clients.contains(id) ||
                       (session.block.own_id == id && session.block.client != nullptr);
    if (!found) {
        return false;
    }
    console_log(log, LogLevel::warning,
                "setSimulatedNetParams: not in this build (debug builds or --features net-sim)");
    return true;
}

void apply_console_sim_lag(const LocalLink& link, const SessionPart& session, ConsoleLog& log,
                           std::string_view loss_text, std::string_view lag_text) {
    const double loss = platform::parse_number_lenient(loss_text);
    const float lag = static_cast<float>(platform::parse_number_lenient(lag_text));
    // Each end of the local link gets half, so the two together make up the typed lag: 100 ms
    // becomes 50 and 50. The half passes through its decimal text and back, so the value used is
    // the one that text shows.
    const double half = platform::parse_number_lenient(platform::format_f64(lag * 0.5));
    // The client end must also still have a local session; the server end needs only to be set.
    if (link.client_end && link.local_sessions.contains(*link.client_end)) {
        set_simulated_net_params(session, log, *link.client_end, loss, half);
    }
    if (link.server_end) {
        set_simulated_net_params(session, log, *link.server_end, loss, half);
    }
}

bool is_password_key(std::string_view key) {
    // Matches the word anywhere in the key and in any ASCII case, so a new key is hidden as soon
    // as its name contains "password".
    return to_ascii_lower(key).find("password") != std::string::npos;
}

}  // namespace kr::engine
