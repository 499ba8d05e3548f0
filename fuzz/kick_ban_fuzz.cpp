// The console's kick and ban on a real server host playing a network game on
// the development asset set, with three remote players joined over the
// in-memory network under names from the input. The input's first byte picks
// the word (bit 0: "ban" or "kick", bit 1: in capitals); the rest, cut at NUL
// bytes, is the word's argument, then the players' names. Whatever the
// argument, the command answers one line. When the line says a player was
// kicked or banned, it names one of the listed players by its name and
// number, that player and nobody else has left the match, and its address
// is banned; otherwise everybody is still there and nobody is banned. An
// argument that is a listed player's number (with or without '+') always
// picks that player, before any name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/console/console_commands.h"
#include "engine/console/console_input.h"
#include "engine/session/session.h"
#include "host_harness.h"
#include "net/client.h"
#include "nul_split.h"

namespace {

using kr::fuzz::require;
namespace engine = kr::engine;
namespace gameplay = kr::gameplay;
namespace net = kr::net;

constexpr std::size_t kPlayers = 3;
// Host ticks for the players to join, and for their connections to close at
// the end: both happen in a few dozen when nothing is lost.
constexpr int kMaxJoinTicks = 400;
constexpr int kMaxLeaveTicks = 600;

struct Listed {
    engine::ClientId connection = 0;
    gameplay::PlayerId player = 0;
    std::string name;
};

std::vector<Listed> listed(const engine::HostContext& host) {
    std::vector<Listed> out;
    for (const auto& [connection, player] :
         engine::listed_players(host.link, host.session, host.rules)) {
        out.push_back({connection, player, engine::console_player_name(host.rules, player)});
    }
    return out;
}

// The number the argument is, as the console reads a player's: digits alone
// after an optional '+', within 32 bits.
std::optional<std::uint32_t> number_of(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > 0xffffffffu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

class Match {
public:
    Match() : server_(kr::fuzz::network_game_server()) {
        // Each input's players come from addresses of their own.
        static std::size_t run = 0;
        clients_.first_address = (run++ * kPlayers) % (200 * 250);
        server_.host.user.files.bans = {};
    }

    ~Match() {
        for (kr::test::HostClient& c : clients_.clients()) {
            if (c.client->state() != net::ClientState::Idle) {
                const net::NetTime now = engine::session_now(server_.host.session.block);
                c.client->disconnect(net::DisconnectReason{net::DisconnectReason::Closed{"bye"}},
                                     true, now);
                if (net::Connection* connection = c.client->connection()) {
                    (void)connection->send(now, c.client->transport());
                }
            }
        }
        for (int i = 0; i < kMaxLeaveTicks && !server_.host.session.block.clients.empty(); ++i) {
            tick();
        }
        // The next input starts with nobody banned and nothing in flight.
        server_.host.user.files.bans = {};
        kr::fuzz::harness_network()->log.clear();
        kr::fuzz::harness_network()->inboxes.clear();
        server_.forget_lines();
    }

    void join(const std::vector<std::string>& names) {
        clients_.join(kPlayers, {}, engine::session_now(server_.host.session.block), names);
        for (int i = 0; i < kMaxJoinTicks && clients_.started() < kPlayers; ++i) {
            tick();
        }
    }

    void tick() {
        server_.tick();
        clients_.step(engine::session_now(server_.host.session.block));
        (void)clients_.take_bytes_sent_to_clients();
    }

    engine::HostContext& host() { return server_.host; }

private:
    kr::fuzz::FuzzHost& server_;
    kr::test::HostClients clients_{kr::fuzz::harness_network(),
                                   kr::test::memory_server_address(28000)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool ban = (data[0] & 1) != 0;
    std::string word = ban ? "ban" : "kick";
    if ((data[0] & 2) != 0) {
        std::transform(word.begin(), word.end(), word.begin(),
                       [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    }
    std::vector<std::string> texts =
        kr::fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    // One console line: the console cuts what it reads at line ends.
    std::string argument = texts.empty() ? std::string() : texts.front();
    argument.resize(std::min(argument.size(), argument.find_first_of("\r\n")));
    std::vector<std::string> names;
    for (std::size_t i = 1; i < texts.size() && names.size() < kPlayers; ++i) {
        names.push_back(std::move(texts[i]));
    }
    const std::string line = word + " " + argument;
    // Only a kick or a ban runs: an argument can make the line another
    // command (a setting's assignment), which other targets take.
    const auto command = engine::parse_console_line(line);
    if (!command || (!std::holds_alternative<engine::console::Kick>(*command) &&
                     !std::holds_alternative<engine::console::Ban>(*command))) {
        return 0;
    }

    Match match;
    match.join(names);
    engine::HostContext& host = match.host();
    const std::vector<Listed> before = listed(host);
    const std::vector<std::string> replies = engine::run_console_command(host, line);
    for (int i = 0; i < 8; ++i) {
        match.tick();
    }
    const std::vector<Listed> after = listed(host);
    const std::size_t bans = host.user.files.bans.bans.size();

    require(replies.size() == 1);
    const std::string& reply = replies.front();
    require(reply.find_first_of("\r\n") == std::string::npos);
    const std::string done = ban ? "banned " : "kicked ";
    if (!reply.starts_with(done)) {
        require(after.size() == before.size());
        require(bans == 0);
        return 0;
    }
    // Exactly one listed player is gone, the one the reply names.
    require(after.size() + 1 == before.size());
    const auto gone = std::find_if(before.begin(), before.end(), [&](const Listed& b) {
        return std::none_of(after.begin(), after.end(),
                            [&](const Listed& a) { return a.player == b.player; });
    });
    require(gone != before.end());
    require(reply.starts_with(done + gone->name + " (" + std::to_string(gone->player) + ")"));
    require(bans == 1);
    // A typed number of a listed player picks that player first.
    const std::string typed = std::visit(
        [](const auto& c) -> std::string {
            if constexpr (requires { c.player; }) {
                return c.player;
            } else {
                return {};
            }
        },
        *command);
    if (const std::optional<std::uint32_t> number = number_of(typed)) {
        const auto by_player = std::find_if(before.begin(), before.end(),
                                            [&](const Listed& b) { return b.player == *number; });
        const auto by_connection = std::find_if(
            before.begin(), before.end(), [&](const Listed& b) { return b.connection == *number; });
        if (by_player != before.end()) {
            require(gone->player == by_player->player);
        } else if (by_connection != before.end()) {
            require(gone->player == by_connection->player);
        }
    }
    return 0;
}
