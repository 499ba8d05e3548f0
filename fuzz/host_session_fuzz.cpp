// A real server host playing a network game on the development asset set,
// and two remote players on the in-memory network whose every word comes from
// the input, as datagram_script.h reads it. A step's source picks the player
// (bit 0), its advance how many host ticks follow, and its action what the
// player does with the step's bytes: join with them as its connect texts
// (cut at NUL bytes) or as the raw connect payload, send them as a session
// message or an input datagram, send a client command or a load answer made
// from them, leave, or stop answering the load phases itself. A player that
// answers goes through the load phases as the game's client does. What the
// host sends its players must decode, and the harness checks the host's
// promises after every tick (host_harness.h).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "datagram_script.h"
#include "engine/client/client_connect.h"
#include "engine/session/session.h"
#include "engine/session/session_message.h"
#include "gameplay/messages.h"
#include "host_harness.h"
#include "net/client.h"
#include "net/tagged_text.h"
#include "nul_split.h"

namespace {

using kr::fuzz::require;
namespace engine = kr::engine;
namespace gameplay = kr::gameplay;
namespace net = kr::net;
using Bytes = std::vector<std::uint8_t>;

// Host ticks after a step, by its advance, and in all for one input: enough
// for joins, a long play, a vote's tally, the mission change it brings (the
// round's end, the next mission's load phases) and the leaving, about four
// minutes of the host's clock.
constexpr int kTicks[8] = {0, 1, 2, 4, 16, 40, 160, 640};
constexpr int kMaxTicks = 8000;

std::vector<std::string> split_texts(std::span<const std::uint8_t> bytes) {
    return kr::fuzz::split_at_nul(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The client command the step's bytes stand for: the first byte picks the
// kind, the rest is its text.
gameplay::ClientCommand command_of(std::span<const std::uint8_t> bytes) {
    const std::uint8_t pick = bytes.empty() ? 0 : bytes[0];
    const std::span<const std::uint8_t> rest = bytes.empty() ? bytes : bytes.subspan(1);
    const std::string text(rest.begin(), rest.end());
    const std::uint8_t second = rest.empty() ? 0 : rest[0];
    switch (pick % 8) {
        case 0:
            return gameplay::MissionStartPhaseAck{static_cast<std::uint8_t>(second % 4),
                                                  text.substr(rest.empty() ? 0 : 1)};
        case 1:
            return gameplay::SpawnPlayer{};
        case 2:
            return gameplay::MessageSent{text};
        case 3:
            return gameplay::TeamMessageSent{text};
        case 4:
            return gameplay::ObjectCommand{static_cast<gameplay::ObjectCommandKind>(second % 6),
                                           split_texts(rest.empty() ? rest : rest.subspan(1))};
        case 5:
            return gameplay::CallVote{text};
        case 6:
            return gameplay::CastVote{(second & 1) != 0};
        default:
            return gameplay::MapListRequest{};
    }
}

// One remote player.
struct Player {
    net::SocketAddress address;
    std::unique_ptr<net::NetClient> client;
    net::TextTable from_server;
    net::TextTable to_server;
    bool answers = true;

    void connect(std::span<const std::uint8_t> payload, net::NetTime now, std::uint64_t seed) {
        client = std::make_unique<net::NetClient>(
            std::make_unique<kr::test::MemoryTransport>(network(), address),
            engine::kProtocolIdentity, engine::password_digest(""), seed);
        from_server = {};
        to_server = {};
        (void)client->connect(kr::test::memory_server_address(28000),
                              Bytes(payload.begin(), payload.end()), now);
    }

    void queue(std::uint8_t channel, std::span<const std::uint8_t> bytes, net::NetTime now) {
        if (net::Connection* connection = client ? client->connection() : nullptr) {
            (void)connection->queue_message(channel, bytes, now);
        }
    }
    void send(const engine::SessionMessage& message, net::NetTime now) {
        queue(0, engine::encode_session_message(message, to_server), now);
    }

    // What the server sent: its session messages decode, and an answering
    // player walks through the join as the game's client does.
    void step(net::NetTime now) {
        if (!client) {
            return;
        }
        client->poll(now);
        for (net::ClientEvent& event : client->take_events()) {
            const auto* message = std::get_if<net::ClientEvent::Message>(&event.detail);
            if (message == nullptr) {
                continue;
            }
            require(message->channel <= 2);
            if (message->channel == 2) {
                require(!message->bytes.empty());
                continue;
            }
            const auto decoded = engine::decode_session_message(message->bytes, from_server);
            require(decoded.ok());
            if (answers) {
                answer(*decoded, now);
            }
        }
        if (net::Connection* connection = client->connection()) {
            (void)connection->send(now, client->transport());
            (void)connection->take_acked_sequences();
        }
    }

    void answer(const engine::SessionMessage& message, net::NetTime now) {
        using engine::session::Command;
        if (const auto* data = std::get_if<engine::session::LoadData>(&message)) {
            send(engine::session::LoadDataAck{data->phase}, now);
        } else if (std::holds_alternative<engine::session::MissionInfo>(message)) {
            send(engine::session::MissionLoaded{}, now);
        } else if (const auto* game = std::get_if<engine::session::Game>(&message)) {
            if (const auto* one = std::get_if<gameplay::MissionStartPhase1>(&game->message)) {
                send(Command{gameplay::MissionStartPhaseAck{1, one->mission_counter}}, now);
            } else if (const auto* two =
                           std::get_if<gameplay::MissionStartPhase2>(&game->message)) {
                send(Command{gameplay::MissionStartPhaseAck{2, two->mission_counter}}, now);
            } else if (const auto* three =
                           std::get_if<gameplay::MissionStartPhase3>(&game->message)) {
                send(Command{gameplay::MissionStartPhaseAck{3, three->mission_counter}}, now);
            } else if (std::holds_alternative<gameplay::MissionStart>(game->message)) {
                send(Command{gameplay::SpawnPlayer{}}, now);
            }
        }
    }

    static const std::shared_ptr<kr::test::MemoryNetwork>& network() {
        return kr::fuzz::harness_network();
    }
};

class Session {
public:
    Session() : server_(kr::fuzz::network_game_server()) {
        static std::uint32_t run = 0;
        ++run;
        for (std::size_t i = 0; i < players_.size(); ++i) {
            players_[i].address = net::SocketAddress::v4(10, 3, static_cast<std::uint8_t>(run >> 8),
                                                         static_cast<std::uint8_t>(run),
                                                         static_cast<std::uint16_t>(5000 + i));
        }
        seed_ = std::uint64_t{run} << 8;
    }

    ~Session() {
        // Everyone leaves; the server forgets them before the next input.
        for (Player& p : players_) {
            leave(p, "bye");
        }
        // A player that never said goodbye (it joined again from the same
        // address) is dropped at the connection's time-out. A join still
        // in flight (its handshake's next datagram sent at the last tick)
        // is read first, so that it cannot arrive in the next input's run.
        for (int i = 0;
             i < 600 && (!server_.host.session.block.clients.empty() || server_has_mail()); ++i) {
            tick();
        }
        Player::network()->log.clear();
        server_.forget_lines();
    }

    void step(const kr::fuzz::ScriptStep& s) {
        Player& p = players_[s.source() & 1];
        const net::NetTime now = engine::session_now(server_.host.session.block);
        switch (s.action()) {
            case 0:
                p.connect(engine::connect_payload(split_texts(s.bytes)), now, ++seed_);
                break;
            case 1:
                p.connect(s.bytes, now, ++seed_);
                break;
            case 2:
                p.queue(0, s.bytes, now);
                break;
            case 3:
                p.queue(2, s.bytes, now);
                break;
            case 4:
                p.send(engine::session::Command{command_of(s.bytes)}, now);
                break;
            case 5:
                if (s.bytes.empty()) {
                    p.send(engine::session::MissionLoaded{}, now);
                } else {
                    p.send(
                        engine::session::LoadDataAck{std::string(s.bytes.begin(), s.bytes.end())},
                        now);
                }
                break;
            case 6:
                leave(p, std::string(s.bytes.begin(), s.bytes.end()));
                break;
            default:
                p.answers = !p.answers;
                break;
        }
        const int ticks = std::min(kTicks[(s.control >> 2) & 7], kMaxTicks - ticks_run_);
        ticks_run_ += ticks;
        for (int i = 0; i < ticks; ++i) {
            tick();
        }
        if (ticks == 0) {
            players_step();
        }
    }

private:
    void leave(Player& p, const std::string& reason) {
        if (p.client && p.client->state() != net::ClientState::Idle) {
            const net::NetTime now = engine::session_now(server_.host.session.block);
            p.client->disconnect(net::DisconnectReason{net::DisconnectReason::Closed{reason}}, true,
                                 now);
            if (net::Connection* connection = p.client->connection()) {
                (void)connection->send(now, p.client->transport());
            }
        }
    }

    bool server_has_mail() const {
        const auto& inboxes = Player::network()->inboxes;
        const auto inbox = inboxes.find(kr::test::memory_server_address(28000));
        return inbox != inboxes.end() && !inbox->second.empty();
    }

    void players_step() {
        const net::NetTime now = engine::session_now(server_.host.session.block);
        for (Player& p : players_) {
            p.step(now);
        }
    }

    void tick() {
        server_.tick();
        require(server_.host.session.block.clients.size() <= players_.size());
        players_step();
        Player::network()->log.clear();
    }

    kr::fuzz::FuzzHost& server_;
    std::array<Player, 2> players_;
    std::uint64_t seed_ = 0;
    int ticks_run_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session session;
    for (const kr::fuzz::ScriptStep& step : kr::fuzz::split_script({data, size})) {
        session.step(step);
    }
    return 0;
}
