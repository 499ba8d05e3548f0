#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/session/session_admission.h"
#include "engine/session/session_client_id.h"
#include "engine/session/session_inputs.h"
#include "engine/session/session_master.h"
#include "engine/session/session_message.h"
#include "engine/session/session_own.h"
#include "engine/session/session_port.h"
#include "engine/session/session_send.h"
#include "engine/session/session_stats.h"
#include "engine/session/snapshot_build.h"
#include "game/world.h"
#include "gameplay/messages.h"
#include "net/address.h"
#include "net/client.h"
#include "net/connection.h"
#include "net/input_moves.h"
#include "net/net_time.h"
#include "net/server.h"
#include "net/simulated_link.h"
#include "net/tagged_text.h"
#include "shell/banlist.h"
#include "shell/log_level.h"

// The session layer of a game server: who may join (session_admission.h),
// one record per remote player, the server's port (session_port.h), the
// session clock, the master listing (session_master.h), the players' inputs
// (session_inputs.h), the connection statistics (session_stats.h), the
// player's own session on a remote server (session_own.h) and the per-step
// send (session_send.h). The host holds one SessionBlock, which holds the
// state of them all, and passes what else the layer needs through
// SessionHost.
namespace kr::engine {

using shell::LogLevel;

using ClientInput = net::ClientInputState<game::TankInput>;

struct SessionClient {
    ClientInput input;
    game::TankInput last_command{};
    std::uint32_t missed_ticks = 0;
    std::optional<std::uint32_t> last_taken;
    float input_delay = 0.0f;  // ticks, smoothed
    bool input_delay_known = false;
    bool loaded = false;
    std::uint64_t snapshot_bytes = 0;
    std::uint64_t snapshot_count = 0;
    std::optional<std::uint32_t> connection;
    net::SocketAddress address;
    net::TextTable text_table;
    // The rules must be told of the drop when the session ends.
    bool drop_pending = false;
    PeerSnapshotState snapshots;
};

// What the rest of the host does for the session layer. Every call is made
// on the engine thread.
class SessionHost {
public:
    virtual ~SessionHost() = default;

    // The setting's value as text, "" when it is not set.
    virtual std::string setting(std::string_view key) = 0;
    virtual void log(shell::LogLevel level, std::string_view text) = 0;
    // Loaded from the user data directory when the port first opens.
    virtual void load_ban_list() = 0;
    virtual const shell::BanList& ban_list() = 0;
    // Whole seconds since 1970, 0 before it.
    virtual std::int64_t unix_time();

    // The rules' own connect check: a refusal reason, or "".
    virtual std::string rules_connect_check(ClientId id, std::string_view address_text) = 0;
    virtual void rules_client_enters(ClientId id,
                                     const std::vector<std::string>& connect_texts) = 0;
    virtual void rules_drop_connection(ClientId id) = 0;
    virtual void unbind_connection_player(ClientId id) = 0;
    // Clears the local link ends equal to the id and removes it from the
    // control-object map, the mission-sent set and the entered set.
    virtual void forget_connection(ClientId id) = 0;

    // Into the host event queue.
    virtual void queue_command(ClientId id, gameplay::ClientCommand command) = 0;
    virtual void queue_phase_one_ack(ClientId id, std::string phase) = 0;
    virtual void queue_phase_three(ClientId id) = 0;

    // The snapshot layer's reading of one input datagram (the bytes after
    // its tag) into the player's queue; false when it is unreadable.
    virtual bool read_client_input(std::span<const std::uint8_t> bytes, ClientInput& input) = 0;

    // The rules' player id of a client, when it is bound to one.
    virtual std::optional<std::uint32_t> player_of(ClientId id) = 0;
    // The local player's client id on the server side, when there is one.
    virtual std::optional<ClientId> local_server_end() = 0;
    // The local score board, when a local player is there to see it.
    virtual void post_local_pings(const std::vector<session::PlayerPing>& pings) = 0;
    virtual void post_local_rows(const std::vector<std::array<std::uint32_t, 4>>& rows) = 0;
    // Whether the rules' state is there at all, the rows-changed flag (taken
    // and cleared) and the rows.
    virtual bool has_server_state() = 0;
    virtual bool take_rows_changed() = 0;
    virtual std::vector<std::array<std::uint32_t, 4>> player_rows() = 0;

    // Starts `body` on a thread of its own; false when no thread could be
    // started.
    virtual bool start_thread(std::function<void()> body);

    // The player's own session on a remote server. Events go into the host
    // event queue tagged with the session's id.
    virtual void queue_connection_event(ClientId own, const ServerConnectionEvent& event) = 0;
    virtual void queue_end_session(ClientId own) = 0;
    virtual void queue_from_server(ClientId own, SessionMessage message) = 0;
    // The snapshot layer of the client-side session.
    virtual void receive_snapshot(std::span<const std::uint8_t> datagram) = 0;
    virtual void match_predicted_shot(std::uint32_t step, const game::NetObjectEvent& event) = 0;
    virtual std::uint64_t snapshots_decoded() = 0;
    virtual void set_connection_lagging(ClientId own, bool lagging) = 0;
    virtual PredictionCounters prediction_counters() = 0;
    // Drops the client's snapshot and prediction state.
    virtual void discard_client_session_state() = 0;
};

struct SessionBlock {
    // Remote players of this server, and their connections.
    std::map<ClientId, SessionClient> clients;
    std::map<std::uint32_t, ClientId> connection_map;
    std::uint32_t client_counter = 0;
    bool accepting = false;
    net::NetTime ping_timer{};
    net::NetTime rows_timer{};
    bool lag_compensation = true;

    std::unique_ptr<net::NetServer> server;
    // The server's events of the current poll; kept, so that its storage
    // serves every poll.
    std::vector<net::ServerEvent> server_events;
    // What the send pass reuses from one step to the next: a connection's
    // acknowledged sequences, one event message's bytes, the step's shared
    // events, coded once for every player, and what every player's snapshot
    // of the step shares, refreshed in its storage at the step's first.
    std::vector<std::uint16_t> acked_sequences;
    std::vector<std::uint8_t> message_bytes;
    std::vector<std::vector<std::uint8_t>> step_event_bytes;
    StepSnapshotParts snapshot_parts;
    net::LinkHandle server_link;
    std::optional<std::uint16_t> fixed_port;
    std::optional<std::uint16_t> requested_port;
    // The ports of the last opening when none of them could be bound; empty
    // while the server listens or has not tried.
    std::vector<std::uint16_t> unbound_ports;
    std::optional<std::uint64_t> protocol_identity_override;
    std::optional<TransportFactory> transport_factory;
    // 64 in play; a test may lower it to show a full server.
    std::uint64_t max_connections = 64;
    bool ban_list_loaded = false;

    // Connect requests from addresses still waiting out a wrong-password
    // delay, the newest of each address, oldest first, and the delay state
    // per IP address text.
    std::vector<net::ServerEvent::ConnectionRequest> deferred;
    std::map<std::string, PasswordBackoff> password_backoff;

    bool list_on_master = false;
    std::string master_text;
    std::vector<net::SocketAddress> resolved_masters;
    net::NetTime resolve_start{};
    std::shared_ptr<ResolverChannel> resolver;
    // Set when the wanted text changed but no resolver thread could start:
    // the next poll tries again.
    bool resolve_wanted = false;
    MasterResolver resolve_master_list;
    // The master entries whose failed lookup the log has told, each once
    // until it resolves or the list changes.
    std::vector<std::string> unresolved_told;
    std::vector<MasterStatus> master_status;
    std::uint64_t instance_random = 0;

    std::unique_ptr<PortMapper> port_mapper;
    bool port_mapping_started = false;
    // The status logged last, absent until one is read.
    std::optional<PortMappingReport> port_mapping_logged;

    std::optional<net::NetDuration> stats_interval;
    net::NetTime last_stats{};

    // The player's own session on a remote server: the endpoint, the
    // session's id while the session exists, the texts of the server's Game
    // messages, the address key of the last server that asked for a
    // password, and the lagging mark.
    std::unique_ptr<net::NetClient> client;
    net::LinkHandle client_link;
    std::optional<ClientId> own_id;
    net::TextTable server_text_table;
    std::optional<std::string> password_request;
    bool lagging = false;
    net::NetTime last_snapshot{};

    std::optional<double> fixed_clock_ms;
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
};

// The built-in identity both peers compare in the handshake.
inline constexpr std::uint64_t kProtocolIdentity = 0x4b52'5653'0000'000bull;
std::uint64_t protocol_identity(const SessionBlock& block);

// The session clock: the fixed test clock when set, else the time since the
// block was made.
net::NetTime session_now(const SessionBlock& block);

// Tells the session's simulated links, where there are any, the time of the
// sends and reads that follow.
void set_link_clocks(SessionBlock& block, net::NetTime now);

// One poll of the server side: connection requests, drops, messages, the
// ping and row broadcasts, the master listing, the port mapping, the
// lag-compensation switch and the statistics lines.
void session_poll(SessionBlock& block, SessionHost& host);
// Reads the server's waiting datagrams between polls; what they bring is
// handled at the next poll.
void session_receive(SessionBlock& block);
// How many datagrams the server side has read, 0 without a server.
std::uint64_t session_datagrams_read(const SessionBlock& block);

// Ends a remote player's session; false when the id is not one.
bool handle_server_drop(SessionBlock& block, SessionHost& host, ClientId id,
                        std::string_view reason);
void host_send_session_message(SessionBlock& block, ClientId id,
                               std::span<const SessionMessage> messages);
void broadcast_session_bytes(SessionBlock& block,
                             std::span<const std::pair<ClientId, std::uint32_t>> pairs,
                             std::span<const std::uint8_t> bytes, net::NetTime now);
std::vector<ClientId> sorted_connection_ids(const SessionBlock& block);

// "IP:{}:{}", the address key the rules and the menus see.
std::string peer_address_text(const net::SocketAddress& address);
// The lag-compensation switch for a `server.lag_compensation` text.
bool parse_lag_compensation(std::string_view text);

}  // namespace kr::engine
