#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/host/host_mission.h"
#include "engine/session/session_message.h"
#include "gameplay/host_hooks.h"
#include "gameplay/messages.h"

// The player on this machine plays on its own server without a socket: both
// ends of that link are sessions with their own ClientId, and what would
// travel between them goes through the host event queue, which the host tick
// works through once per step. The same queue carries remote clients'
// commands and acknowledgements and what the menus are told about the
// connection.
namespace kr::engine {

struct ClientPart;
struct ConsoleLog;
struct HostContext;
struct RulesPart;
struct SessionPart;
struct WorldPart;

// Local sessions take 1, 2, 3 ...; remote clients start at 0x40000000.
using ClientId = std::uint32_t;

// What happened to the connection of the player at this machine, for the
// menus. The kind numbers are the variant indexes.
struct ConnectionEvent {
    struct Connected {
        bool operator==(const Connected&) const = default;
    };
    struct Entered {
        bool operator==(const Entered&) const = default;
    };
    struct Dropped {
        std::string reason;
        bool operator==(const Dropped&) const = default;
    };
    struct ServerTimedOut {
        bool operator==(const ServerTimedOut&) const = default;
    };
    struct Failed {
        std::string text;
        bool operator==(const Failed&) const = default;
    };
    struct Rejected {
        std::string reason;
        bool operator==(const Rejected&) const = default;
    };
    struct TimedOut {
        bool operator==(const TimedOut&) const = default;
    };
    struct DefinitionProgress {
        std::uint32_t number = 0;
        std::uint32_t count = 0;
        bool operator==(const DefinitionProgress&) const = default;
    };
    struct ObjectTotal {
        std::uint32_t count = 0;
        bool operator==(const ObjectTotal&) const = default;
    };
    struct ObjectLoaded {
        bool operator==(const ObjectLoaded&) const = default;
    };
    struct LightingDone {
        bool operator==(const LightingDone&) const = default;
    };

    std::variant<Connected, Entered, Dropped, ServerTimedOut, Failed, Rejected, TimedOut,
                 DefinitionProgress, ObjectTotal, ObjectLoaded, LightingDone>
        detail;

    bool operator==(const ConnectionEvent&) const = default;
    std::uint32_t kind() const { return static_cast<std::uint32_t>(detail.index()); }
};

// One entry of the host event queue. The messages a remote server sends this
// machine's client join the list with the client side of the session layer.
struct HostEvent {
    struct Connection {
        ConnectionEvent event;
    };
    struct EndSession {
        ClientId id = 0;
    };
    struct LocalMessage {
        gameplay::GameMessage message;
    };
    struct Command {
        ClientId id = 0;
        gameplay::ClientCommand command;
    };
    struct PhaseOneAck {
        ClientId id = 0;
        std::string mission_counter;
    };
    struct PhaseThree {
        ClientId id = 0;
    };
    // A message of the remote server for this machine's client session.
    struct FromServer {
        ClientId id = 0;
        SessionMessage message;
    };

    std::variant<Connection, EndSession, LocalMessage, Command, PhaseOneAck, PhaseThree, FromServer>
        detail;
    // The session the event hangs on: when it has gone by the time the event's
    // turn comes, the event is released unrun.
    std::optional<ClientId> depends_on;
};

// The local link's part of the host.
struct LocalLink {
    // First in, first out.
    std::deque<HostEvent> events;
    std::set<ClientId> local_sessions;
    // Incremented before each use.
    std::uint32_t local_counter = 0;
    // The end that stands for the player's own client, and the one under
    // which the rules know the player.
    std::optional<ClientId> client_end;
    std::optional<ClientId> server_end;
    // The session of the person at this machine: the client end in a local
    // game, the remote session when joined to another server.
    std::optional<ClientId> player_session;
    // Per-connection tables: the object each connection controls, the
    // connections that were sent the mission and those that entered it.
    std::map<ClientId, gameplay::ObjectId> control_objects;
    std::set<ClientId> mission_sent;
    std::set<ClientId> entered;
};

// Where the host hands what its queue carries on to parts that live outside
// it: the menus' connection handler, and the menus and loading screens, which
// see every game message after the client's receiver (server_messages.h).
struct HostEventSink {
    virtual ~HostEventSink() = default;
    virtual void connection_event(const ConnectionEvent& event) = 0;
    virtual void local_message(const gameplay::GameMessage& message) = 0;
};

// The client side of this machine as the host event queue and the local
// link reach it: a connection event of the player's own session (the engine's
// own reaction, MissionLoader::on_connection_event, then the menus'), a game message of
// the local server for the client's receiver, and a remote server's message
// for the client session (check_join_mission). The host carries them out
// (HostClientSide); a test may record them.
struct ClientSideEvents {
    virtual ~ClientSideEvents() = default;
    virtual void connection_event(const ConnectionEvent& event) = 0;
    virtual void local_message(const gameplay::GameMessage& message) = 0;
    virtual void server_message(ClientId session_id, const SessionMessage& message) = 0;
};

// The host's client side, with the host's rules hooks.
struct HostClientSide final : ClientSideEvents {
    HostClientSide(HostContext& host, gameplay::HostHooks& hooks) : host_(host), hooks_(hooks) {}
    void connection_event(const ConnectionEvent& event) override;
    void local_message(const gameplay::GameMessage& message) override;
    void server_message(ClientId session_id, const SessionMessage& message) override;

private:
    HostContext& host_;
    gameplay::HostHooks& hooks_;
};

// Whether a remote client is still in the session table; the host's own
// sessions are checked by the host.
using RemoteSessionCheck = std::function<bool(ClientId)>;

// Whether a queued event for the id may still run: a live local session, or
// a remote client the check knows.
bool session_is_live(const LocalLink& link, ClientId id, const RemoteSessionCheck& remote);

// Queues an event for the next run of the queue.
void queue_host_event(LocalLink& link, HostEvent event);

// Queues a connection event that runs while the session `depends_on` is live.
void queue_connection(LocalLink& link, ClientId depends_on, ConnectionEvent event);

// Runs the events queued so far, in order; those queued meanwhile wait for
// the next run. An event whose session has gone is released unrun.
void process_host_events(LocalLink& link, RulesPart& rules, gameplay::HostHooks& hooks,
                         ClientSideEvents& client_side, const RemoteSessionCheck& remote = {});

// A new local session: the next id, live from now on.
ClientId new_local_id(LocalLink& link);
// Whether the id is a live local session.
bool is_local_session(const LocalLink& link, ClientId id);

// Ends one local session and what hangs on it: ending the client end ends the
// server end; ending the server end drops its player and tells the client end
// "Server shut down". An id that is no local session changes nothing.
void end_client_session(LocalLink& link, RulesPart& rules, gameplay::HostHooks& hooks,
                        ClientSideEvents& client_side, ClientId id);

// Sends a command of the player at this machine to the local server through
// the queue, or over the connection when the player is on a remote server;
// with neither the command is dropped.
void send_client_command(LocalLink& link, SessionPart& session,
                         const gameplay::ClientCommand& command);

// The object the local player controls, in the host's own game or, joined
// to another machine's server, the one its snapshots name: whether the
// world's registry knows it, and its id; (false, 0) without one.
std::pair<bool, gameplay::ObjectId> local_player_object(const LocalLink& link,
                                                        const WorldPart& world,
                                                        const ClientPart& client);

// The records of the loaded mission a client loads: those of the 15 loadable
// classes (ASCII case ignored); 0 without a mission.
std::size_t count_loadable_objects(const HostMission& mission);

}  // namespace kr::engine
