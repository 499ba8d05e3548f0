/*
 * Drives the in-process connection between this machine's player and its own server, and works off
 * the host event queue. Connecting creates a pair of session ids, one for the client end and one
 * for the server end, and ending either tears down the pair. Commands and notices are queued in
 * LocalLink, then process_host_events hands them one by one to run_host_event, which passes them
 * to the rules or to the ClientSideEvents interface. LocalLink is the shared state throughout: an
 * id counts as a live local session exactly while it is in local_sessions, so every teardown
 * starts by erasing it there.
 */
#include "engine/host/local_link.h"

#include <array>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/client/client_receive.h"
#include "engine/host/host.h"
#include "engine/host/join_checks.h"
#include "engine/host/lending.h"
#include "engine/host/loading_phases.h"
#include "platform/ascii.h"

namespace kr::engine {

namespace {

// Ids count upward and are not handed out again when a session ends, so a queued event for an
// ended session cannot match a later one. A first connection gets 1 for the client end and 2 for
// the server end, a second one 3 and 4.
ClientId new_local_id(LocalLink& link) {
    ++link.local_counter;
    link.local_sessions.insert(link.local_counter);
    return link.local_counter;
}

bool is_local_session(const LocalLink& link, ClientId id) {
    return link.local_sessions.contains(id);
}

// Erasing an id that has no entry does nothing, so teardown may call this more than once for the
// same session. A new per-connection table in LocalLink needs its erase here too, or entries
// outlive their session.
void forget_connection_tables(LocalLink& link, ClientId id) {
    link.control_objects.erase(id);
    link.mission_sent.erase(id);
    link.entered.erase(id);
}

void run_host_event(LocalLink& link, RulesPart& rules, gameplay::HostHooks& hooks,
                    ClientSideEvents& client_side, const HostEvent& event) {
    // The branch is picked at compile time from the alternative's type. There is no final else: a
    // new HostEvent alternative compiles without a branch here, but its events then do nothing.
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, HostEvent::Connection>) {
                client_side.connection_event(e.event);
            } else if constexpr (std::is_same_v<E, HostEvent::EndSession>) {
                end_client_session(link, rules, hooks, client_side, e.id);
            } else if constexpr (std::is_same_v<E, HostEvent::LocalMessage>) {
                client_side.local_message(e.message);
            } else if constexpr (std::is_same_v<E, HostEvent::Command>) {
                connection_client_command(rules, hooks, e.id, e.command);
            } else if constexpr (std::is_same_v<E, HostEvent::PhaseOneAck>) {
                connection_phase1_ack(rules, hooks, e.id, e.mission_counter);
            } else if constexpr (std::is_same_v<E, HostEvent::PhaseThree>) {
                send_phase3_to_connection(rules, hooks, e.id);
            } else if constexpr (std::is_same_v<E, HostEvent::FromServer>) {
                client_side.server_message(e.id, e.message);
            }
        },
        event.detail);
}

}  // namespace

// The engine's own part first (loading screen, lighting, error screens),
// then the menus.
void HostClientSide::connection_event(const ConnectionEvent& event) {
    HostDialogEffects effects(host_);
    handle_connection_event(host_.console.log, host_.loading, host_.link, host_.session,
                            host_.client, host_.legacy, effects, host_.rules, host_.time_scale,
                            event);
    // The menus' handler is optional; without one the engine's own handling above has still run.
    if (host_.client_side) {
        host_.client_side->connection_event(event);
    }
}

void HostClientSide::local_message(const gameplay::GameMessage& message) {
    client_receive_message(host_, message);
}

void HostClientSide::server_message(ClientId session_id, const SessionMessage& message) {
    check_join_mission(host_, hooks_, session_id, message);
}

bool session_is_live(const LocalLink& link, ClientId id, const RemoteSessionCheck& remote) {
    // The check may be empty, as it is by default in process_host_events, and calling an empty
    // std::function throws. Without a check, an id that is not local counts as gone.
    return is_local_session(link, id) || (remote && remote(id));
}

void queue_host_event(LocalLink& link, HostEvent event) {
    link.events.push_back(std::move(event));
}

// g++ 12 follows the move of the event's variant into the queue through
// every alternative and reports the strings of those the index does not hold
// as perhaps uninitialised: a false report, silenced for this function alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void queue_connection(LocalLink& link, ClientId depends_on, ConnectionEvent event) {
    queue_host_event(link, HostEvent{HostEvent::Connection{std::move(event)}, depends_on});
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void process_host_events(LocalLink& link, RulesPart& rules, gameplay::HostHooks& hooks,
                         ClientSideEvents& client_side, const RemoteSessionCheck& remote) {
    // Most steps queue nothing, and taking an empty queue out would still
    // give the host a fresh one's storage.
    if (link.events.empty()) {
        return;
    }
    // Taken out whole: what the handlers queue runs in the next step.
    std::deque<HostEvent> events = std::move(link.events);
    // A moved-from deque is valid but its contents are unspecified, so it is emptied explicitly
    // before handlers can queue into it.
    link.events.clear();
    for (const HostEvent& event : events) {
        // Tested just before each event rather than once for the batch, because an earlier event
        // can end a session. With an EndSession for 2 followed by a Command that depends on 2, the
        // command is skipped. An event without depends_on runs regardless.
        if (event.depends_on && !session_is_live(link, *event.depends_on, remote)) {
            continue;
        }
        run_host_event(link, rules, hooks, client_side, event);
    }
}

void connect_local_client(LocalLink& link, RulesPart& rules, ClientPart& client, ConsoleLog& log,
                          gameplay::HostHooks& hooks, ClientSideEvents& client_side,
                          std::span<const std::string> connect_args) {
    const ClientId client_id = new_local_id(link);
    link.player_session = client_id;
    // The previous server end goes before the new pair is stored. Ending it also drops whatever
    // client_end holds at that moment, which would otherwise be the new client end.
    if (link.server_end && is_local_session(link, *link.server_end)) {
        end_client_session(link, rules, hooks, client_side, *link.server_end);
    }
    const ClientId server = new_local_id(link);
    link.client_end = client_id;
    link.server_end = server;

    // An empty reason means the rules accept the player.
    const std::string reason = rules_connect_check(rules, hooks, "local");
    if (!reason.empty()) {
        console_log(log, LogLevel::normal, "Local connection rejected: " + reason);
        client_side.connection_event({ConnectionEvent::Rejected{reason}});
        // Cleared before the session is ended, so that end_client_session does not treat the id as
        // the server end. The player then gets the rejection alone, without a "Server shut down"
        // event after it.
        link.server_end.reset();
        end_client_session(link, rules, hooks, client_side, server);
        return;
    }
    client.client_play.lagging = false;
    // The rules know the player by the server end's id, not by the client end's.
    rules_client_enters(rules, link, hooks, server, connect_args);
    console_log(log, LogLevel::normal, "Local connection established");
}

void end_client_session(LocalLink& link, RulesPart& rules, gameplay::HostHooks& hooks,
                        ClientSideEvents& client_side, ClientId id) {
    // Erasing first also guards against re-entry: a nested or repeated call for the same id
    // returns here.
    if (link.local_sessions.erase(id) == 0) {
        return;
    }
    if (link.player_session == id) {
        link.player_session.reset();
    }
    // Each branch clears its own end before touching the other, which decides who is told. With
    // client end 1 and server end 2, ending 1 calls this again for 2, which finds no client end
    // and sends no event. Ending 2 directly finds 1 still linked, unlinks it and reports the drop.
    if (link.client_end == id) {
        link.client_end.reset();
        forget_connection_tables(link, id);
        if (link.server_end && is_local_session(link, *link.server_end)) {
            end_client_session(link, rules, hooks, client_side, *link.server_end);
        }
    } else if (link.server_end == id) {
        link.server_end.reset();
        forget_connection_tables(link, id);
        rules_drop_connection(rules, hooks, id);
        if (link.client_end && is_local_session(link, *link.client_end)) {
            forget_connection_tables(link, *link.client_end);
            link.client_end.reset();
            // At once, not through the queue: the link is already gone.
            client_side.connection_event({ConnectionEvent::Dropped{"Server shut down"}});
        }
    }
    // A remote session of this machine's player hands the drop to the client
    // side of the session layer, which keeps that session.
    if (link.client_end == id) {
        link.client_end.reset();
    }
    if (link.server_end == id) {
        link.server_end.reset();
    }
    // Also reached by a session that is neither end, such as a server end already unlinked after a
    // rejection.
    forget_connection_tables(link, id);
    unbind_connection_player(rules, hooks, id);
}

void send_client_command(LocalLink& link, SessionPart& session,
                         const gameplay::ClientCommand& command) {
    if (link.client_end && link.server_end) {
        const ClientId server = *link.server_end;
        // The server end is both the sender the rules see and the session the event depends on, so
        // a command still waiting when the link ends is not run.
        queue_host_event(link, {HostEvent::Command{server, command}, server});
    } else if (session.block.client && session.block.own_id) {
        client_send_message(session.block, session::Command{command});
    }
}

std::pair<bool, gameplay::ObjectId> local_player_object(const LocalLink& link,
                                                        const WorldPart& world,
                                                        const ClientPart& client) {
    const auto known = [&](gameplay::ObjectId object) {
        // The id is returned even when the registry has no entry for it or there is no game;
        // callers must look at the bool first.
        return std::pair<bool, gameplay::ObjectId>{
            world.game && gameplay::object_entry(world.game->registry, object) != nullptr, object};
    };
    // The local link takes precedence, and control_objects is keyed by the server end. Without an
    // entry there, the lookup falls through to the replicated object.
    if (link.client_end && link.server_end) {
        if (const auto found = link.control_objects.find(*link.server_end);
            found != link.control_objects.end()) {
            return known(found->second);
        }
    }
    if (client.client_replication && client.client_replication->control_object) {
        // Joined to another machine's server: the object its snapshots name.
        return known(*client.client_replication->control_object);
    }
    return {false, 0};
}

std::size_t count_loadable_objects(const HostMission& mission) {
    // The size is written out: a longer list fails to compile, while a shorter one leaves empty
    // names at the end.
    static constexpr std::array<std::string_view, 15> kLoadable = {
        "Terrain",       "Sky",        "Sun",      "MissionArea", "Prop",
        "MissionMarker", "SpawnPoint", "WayPoint", "PowerUp",     "Boost",
        "Volcano",       "Flag",       "Tank",     "Camera",      "Projectile"};
    if (!mission.loaded) {
        return 0;
    }
    std::size_t count = 0;
    for (const auto& [number, record] : mission.loaded->objects) {
        for (const std::string_view kind : kLoadable) {
            // The whole name must match, so "tank" counts through "Tank" but "TankProp" does not.
            if (equals_ignore_ascii_case(record.class_name, kind)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace kr::engine
