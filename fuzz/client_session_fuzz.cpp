// A real client host on the development asset set joins a real server host
// over the in-memory network, and the input, as datagram_script.h reads it,
// makes the server's endpoint send the client what it says on the join's
// connection, between the server's own messages, snapshots and loading
// data: a step's action sends its bytes as a session message on the
// reliable channel or the small-message channel, or as a datagram on the
// unreliable one (a snapshot when its first byte is 1), pauses or resumes
// the server's own ticks, has the player leave and join again, or has the
// server's operator end the round, so that the server moves to the next
// mission of its rotation and the client through its load phases. Its
// advance gives how many ticks follow. The client host's promises are
// checked after every tick (host_harness.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "datagram_script.h"
#include "engine/client/client_connect.h"
#include "engine/console/console_commands.h"
#include "engine/host/host.h"
#include "engine/session/session.h"
#include "host_harness.h"

namespace {

using kr::fuzz::require;
namespace engine = kr::engine;
namespace net = kr::net;

// Host ticks after a step, by its advance, and in all for one input: enough
// for joins, a long play, a vote's tally, the mission change it brings (the
// round's end, the next mission's load phases) and the leaving, about four
// minutes of the host's clock.
constexpr int kTicks[8] = {0, 1, 2, 4, 16, 40, 160, 640};
constexpr int kMaxTicks = 8000;

class Join {
public:
    Join() : server_(kr::fuzz::network_game_server()) {
        static std::uint32_t run = 0;
        ++run;
        address_ = net::SocketAddress::v4(10, 4, static_cast<std::uint8_t>(run >> 8),
                                          static_cast<std::uint8_t>(run), 5000);
        start();
    }

    ~Join() {
        leave();
        for (int i = 0; i < 600 && !server_.host.session.block.clients.empty(); ++i) {
            server_.tick();
        }
        kr::fuzz::harness_network()->log.clear();
        server_.forget_lines();
    }

    void step(const kr::fuzz::ScriptStep& s) {
        switch (s.action()) {
            case 0:
            case 1:
            case 2:
                send(s.action(), s.bytes);
                break;
            case 3:
                // Straight after the server's own output of a tick.
                server_.tick();
                send(0, s.bytes);
                break;
            case 4:
                server_paused_ = !server_paused_;
                break;
            case 5:
                leave();
                start();
                break;
            case 6:
                (void)engine::run_console_command(server_.host, "next");
                break;
            default:
                break;
        }
        const int ticks = std::min(kTicks[(s.control >> 2) & 7], kMaxTicks - ticks_run_);
        ticks_run_ += ticks;
        for (int i = 0; i < ticks; ++i) {
            tick();
        }
    }

private:
    // The player's join as the menus start it, once its address has been
    // looked up (a numeric address, read on the lookup thread at once).
    void start() {
        client_ =
            std::make_unique<kr::fuzz::FuzzHost>(kr::fuzz::harness_network(), false, address_);
        engine::join_remote_server(client_->host.link, client_->host.client, client_->host.loading,
                                   client_->host.user, {"10.0.0.1:28000", "", "Remy"});
        for (;;) {
            {
                const std::lock_guard lock(client_->host.client.pending_join->mutex);
                if (client_->host.client.pending_join->result) {
                    break;
                }
            }
            std::this_thread::yield();
        }
    }

    void leave() {
        if (client_) {
            engine::leave_game(client_->host, client_->hooks);
            client_->check();
            client_.reset();
        }
    }

    // The bytes from the server's end of the newest connection to this
    // player, when it has one.
    void send(std::uint8_t channel, std::span<const std::uint8_t> bytes) {
        engine::SessionBlock& block = server_.host.session.block;
        for (auto it = block.clients.rbegin(); it != block.clients.rend(); ++it) {
            if (it->second.address == address_ && it->second.connection) {
                const net::NetTime now = engine::session_now(block);
                (void)block.server->send_message(*it->second.connection, channel, bytes, now);
                block.server->flush_all(now);
                return;
            }
        }
    }

    void tick() {
        if (!server_paused_) {
            server_.tick();
        }
        client_->tick();
        kr::fuzz::harness_network()->log.clear();
    }

    kr::fuzz::FuzzHost& server_;
    std::unique_ptr<kr::fuzz::FuzzHost> client_;
    net::SocketAddress address_;
    bool server_paused_ = false;
    int ticks_run_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Join join;
    for (const kr::fuzz::ScriptStep& step : kr::fuzz::split_script({data, size})) {
        join.step(step);
    }
    return 0;
}
