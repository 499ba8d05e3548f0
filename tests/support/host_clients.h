#pragma once

// Remote players of a game server on an in-memory network: the host's
// server port is a MemoryTransport, and each player is a NetClient of its
// own address that walks through the join as the game's client does
// (connect, answer every load phase, report the mission loaded, ask for its
// tank at the mission start) and then sends one input datagram per step.
// One virtual clock drives the host and every player.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/client/client_connect.h"
#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "engine/session/session_message.h"
#include "game/input_command.h"
#include "game/world.h"
#include "gameplay/bots.h"
#include "gameplay/messages.h"
#include "gameplay/server_start.h"
#include "net/address.h"
#include "net/client.h"
#include "net/input_moves.h"
#include "net/tagged_text.h"
#include "platform/bits.h"
#include "shell/vars.h"
#include "support/memory_network.h"

namespace kr::test {

// Where the host's server listens on the in-memory network.
inline net::SocketAddress memory_server_address(std::uint16_t port) {
    return net::SocketAddress::v4(10, 0, 0, 1, port);
}

// Opens the host's server port on the in-memory network, at
// memory_server_address of the requested port (28000 for 0), and runs the
// session clock from 0 in steps that advance_host_clock makes.
inline void use_memory_network(engine::HostContext& host, std::shared_ptr<MemoryNetwork> network) {
    host.session.block.fixed_port = 28000;
    host.session.block.fixed_clock_ms = 0.0;
    host.session.block.transport_factory =
        [network](std::uint16_t port) -> Result<std::unique_ptr<net::Transport>> {
        return std::unique_ptr<net::Transport>(std::make_unique<MemoryTransport>(
            network, memory_server_address(port == 0 ? 28000 : port)));
    };
}

// The server's bot settings for a game with room for max_players and one
// bot for each of the first `bots` rows of the built-in bot table (in turn).
// Bots are not replaced by joining players, so they stay `bots`.
inline void set_server_bots(engine::HostContext& host, std::size_t bots, std::size_t max_players) {
    const auto set = [&](const std::string& key, const std::string& value) {
        shell::set_setting_value(host.user.vars, key, shell::TextForm{value});
    };
    set("server.max_players", std::to_string(max_players));
    set("server.replace_bots", "0");
    set("server.max_bots", std::to_string(bots));
    for (std::size_t slot = 0; slot < bots; ++slot) {
        const gameplay::BuiltinBot& row =
            gameplay::kBuiltinBots[slot % gameplay::kBuiltinBots.size()];
        set("server.bot." + std::to_string(slot), row.tank);
        set("server.bot_name." + std::to_string(slot), row.name);
    }
}

// The menu's hosted network game on the mission, without teams, with the
// bots of set_server_bots.
inline void host_network_game(engine::HostContext& host, gameplay::HostHooks& hooks,
                              std::string_view mission, std::size_t bots, std::size_t max_players) {
    set_server_bots(host, bots, max_players);
    engine::lend_server_state_or_stop(
        host, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
            (void)gameplay::host_custom_game(state, h, mission, false, false);
        });
}

// One host step's worth of the shared clock.
inline void advance_host_clock(engine::HostContext& host) {
    *host.session.block.fixed_clock_ms += 32.0;
}

struct HostClient {
    std::string name;
    net::SocketAddress address;
    std::unique_ptr<net::NetClient> client;
    net::TextTable from_server;
    net::TextTable to_server;
    bool connected = false;
    bool mission_loaded_sent = false;
    // The rules' MissionStart has come: the player is in the game.
    bool started = false;
    // Why the connection ended, when it did.
    std::optional<std::string> dropped;
    // The newest commands, oldest first, numbered from 0.
    std::vector<net::InputMove<game::TankInput>> moves;
    std::uint32_t next_move = 0;
    // Snapshot payloads as they came, kept only when asked for; the test
    // that reads them empties the list.
    bool keep_snapshots = false;
    std::vector<std::vector<std::uint8_t>> snapshots;
};

class HostClients {
public:
    HostClients(std::shared_ptr<MemoryNetwork> network, net::SocketAddress server)
        : network_(std::move(network)), server_(server) {
        make_transport_ = [net = network_](const net::SocketAddress& address) {
            return std::unique_ptr<net::Transport>(std::make_unique<MemoryTransport>(net, address));
        };
    }
    // Players on real sockets: each gets the transport `make` opens for it.
    using TransportMaker =
        std::function<std::unique_ptr<net::Transport>(const net::SocketAddress& address)>;
    HostClients(TransportMaker make, net::SocketAddress server)
        : server_(server), make_transport_(std::move(make)) {}

    // Starts the join of n more players, each at an address of its own, with
    // a name (the given ones in turn, then "Remote" and its number) and one
    // of the given tank kinds in turn.
    void join(std::size_t n, std::span<const std::string> tanks, net::NetTime now,
              std::span<const std::string> names = {}) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = clients_.size();
            HostClient c;
            c.name = k < names.size() ? names[k] : "Remote" + std::to_string(i);
            const std::size_t at = i + first_address;
            c.address = net::SocketAddress::v4(10, 2, static_cast<std::uint8_t>(at / 200),
                                               static_cast<std::uint8_t>(at % 200 + 1),
                                               static_cast<std::uint16_t>(5000 + i));
            c.client = std::make_unique<net::NetClient>(make_transport_(c.address),
                                                        engine::kProtocolIdentity,
                                                        engine::password_digest(""), 0x100 + i);
            const std::string tank = tanks.empty() ? std::string() : tanks[i % tanks.size()];
            const std::string texts[] = {c.name, std::string(), tank};
            connect_ok_ =
                c.client->connect(server_, engine::connect_payload(texts), now).ok() && connect_ok_;
            clients_.push_back(std::move(c));
        }
    }

    // Each player that is in the game queues this step's input datagram:
    // the tag 2, then the move section of its newest commands.
    void queue_inputs(net::NetTime now) {
        for (HostClient& c : clients_) {
            net::Connection* connection = c.client->connection();
            if (!c.started || connection == nullptr) {
                continue;
            }
            game::TankInput input;
            input.throttle = 1.0f;
            input.turn = (c.next_move / 16) % 2 == 0 ? 0.5f : -0.5f;
            c.moves.push_back({c.next_move++, input});
            if (c.moves.size() > net::kMaxSectionMoves) {
                c.moves.erase(c.moves.begin());
            }
            // A clean link with a round trip of about two steps.
            const std::optional<std::uint32_t> acknowledged =
                c.moves.back().sequence >= 2 ? std::optional(c.moves.back().sequence - 2)
                                             : std::nullopt;
            platform::BitWriter writer;
            net::write_input_moves<game::TankInputCodec>(c.moves, acknowledged, writer);
            std::vector<std::uint8_t> bytes{2};
            const std::vector<std::uint8_t> section = writer.finish_bits();
            bytes.insert(bytes.end(), section.begin(), section.end());
            (void)connection->queue_message(2, bytes, now);
        }
    }

    // Every player receives what the server sent, answers the load phases,
    // and sends what it has queued (or a keep-alive).
    void step(net::NetTime now) {
        for (HostClient& c : clients_) {
            c.client->poll(now);
            for (net::ClientEvent& event : c.client->take_events()) {
                handle(c, event, now);
            }
            if (net::Connection* connection = c.client->connection()) {
                connection->send(now, c.client->transport());
                // Nothing here pairs packets with commands; the list is only
                // kept from growing.
                (void)connection->take_acked_sequences();
            }
        }
    }

    // The bytes the server at `server` has sent to the players' addresses
    // since the last call; forgets the network's log.
    std::uint64_t take_bytes_sent_to_clients() {
        std::uint64_t bytes = 0;
        if (!network_) {
            return bytes;
        }
        for (const MemoryDatagram& d : network_->log) {
            if (d.from == server_ && is_client_address(d.to)) {
                bytes += d.bytes.size();
            }
        }
        network_->log.clear();
        return bytes;
    }

    std::size_t started() const {
        std::size_t n = 0;
        for (const HostClient& c : clients_) {
            n += c.started && !c.dropped ? 1 : 0;
        }
        return n;
    }

    // Where the players' addresses start: a server that has just seen the
    // players of one set leave takes a join from a new address at once.
    std::size_t first_address = 0;

    // False when a connect attempt could not even start.
    bool connects_started() const { return connect_ok_; }
    const std::vector<HostClient>& clients() const { return clients_; }
    std::vector<HostClient>& clients() { return clients_; }

private:
    bool is_client_address(const net::SocketAddress& address) const {
        for (const HostClient& c : clients_) {
            if (c.address == address) {
                return true;
            }
        }
        return false;
    }

    void send(HostClient& c, const engine::SessionMessage& message, net::NetTime now) {
        if (net::Connection* connection = c.client->connection()) {
            (void)connection->queue_message(0, engine::encode_session_message(message, c.to_server),
                                            now);
        }
    }

    void handle(HostClient& c, net::ClientEvent& event, net::NetTime now) {
        if (std::holds_alternative<net::ClientEvent::Connected>(event.detail)) {
            c.connected = true;
            return;
        }
        if (const auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
            c.dropped = gone->reason.text();
            return;
        }
        const auto& message = std::get<net::ClientEvent::Message>(event.detail);
        if (message.channel == 2) {
            // A snapshot: drained, not read here.
            if (c.keep_snapshots) {
                c.snapshots.push_back(message.bytes);
            }
            return;
        }
        auto decoded = engine::decode_session_message(message.bytes, c.from_server);
        if (!decoded.ok()) {
            return;
        }
        using engine::session::Command;
        if (const auto* data = std::get_if<engine::session::LoadData>(&*decoded)) {
            send(c, engine::session::LoadDataAck{data->phase}, now);
        } else if (std::holds_alternative<engine::session::MissionInfo>(*decoded)) {
            send(c, engine::session::MissionLoaded{}, now);
            c.mission_loaded_sent = true;
        } else if (const auto* game = std::get_if<engine::session::Game>(&*decoded)) {
            if (const auto* one = std::get_if<gameplay::MissionStartPhase1>(&game->message)) {
                send(c, Command{gameplay::MissionStartPhaseAck{1, one->mission_counter}}, now);
            } else if (const auto* two =
                           std::get_if<gameplay::MissionStartPhase2>(&game->message)) {
                send(c, Command{gameplay::MissionStartPhaseAck{2, two->mission_counter}}, now);
            } else if (const auto* three =
                           std::get_if<gameplay::MissionStartPhase3>(&game->message)) {
                send(c, Command{gameplay::MissionStartPhaseAck{3, three->mission_counter}}, now);
            } else if (std::holds_alternative<gameplay::MissionStart>(game->message)) {
                send(c, Command{gameplay::SpawnPlayer{}}, now);
                c.started = true;
            }
        }
    }

    std::shared_ptr<MemoryNetwork> network_;
    net::SocketAddress server_;
    TransportMaker make_transport_;
    std::vector<HostClient> clients_;
    bool connect_ok_ = true;
};

// Runs host ticks, with the players stepping after each, until every
// player is in the game or max_ticks have passed; gives the ticks run.
template <typename Tick>
int run_until_all_started(engine::HostContext& host, HostClients& clients, Tick&& tick,
                          int max_ticks) {
    int ticks = 0;
    while (clients.started() < clients.clients().size() && ticks < max_ticks) {
        tick();
        advance_host_clock(host);
        clients.step(engine::session_now(host.session.block));
        (void)clients.take_bytes_sent_to_clients();
        ++ticks;
    }
    return ticks;
}

}  // namespace kr::test
