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

ClientId new_local_id(LocalLink& link) {
    ++link.local_counter;
    link.local_sessions.insert(link.local_counter);
    return link.local_counter;
}

bool is_local_session(const LocalLink& link, ClientId id) {
    return link.local_sessions.contains(id);
}

void forget_connection_tables(LocalLink& link, ClientId id) {
    link.control_objects.erase(id);
    link.mission_sent.erase(id);
    link.entered.erase(id);
}

// The engine's own part first (loading screen, lighting, error screens),
// then the menus.
void tell_client_side(HostContext& host, ConnectionEvent event) {
    handle_connection_event(host, event);
    if (host.client_side) {
        host.client_side->connection_event(event);
    }
}

void run_host_event(HostContext& host, gameplay::HostHooks& hooks, const HostEvent& event) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, HostEvent::Connection>) {
                tell_client_side(host, e.event);
            } else if constexpr (std::is_same_v<E, HostEvent::EndSession>) {
                end_client_session(host, hooks, e.id);
            } else if constexpr (std::is_same_v<E, HostEvent::LocalMessage>) {
                client_receive_message(host, e.message);
            } else if constexpr (std::is_same_v<E, HostEvent::Command>) {
                connection_client_command(host, hooks, e.id, e.command);
            } else if constexpr (std::is_same_v<E, HostEvent::PhaseOneAck>) {
                connection_phase1_ack(host, hooks, e.id, e.mission_counter);
            } else if constexpr (std::is_same_v<E, HostEvent::PhaseThree>) {
                send_phase3_to_connection(host, hooks, e.id);
            } else if constexpr (std::is_same_v<E, HostEvent::FromServer>) {
                check_join_mission(host, hooks, e.id, e.message);
            }
        },
        event.detail);
}

}  // namespace

bool session_is_live(const LocalLink& link, ClientId id, const RemoteSessionCheck& remote) {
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

void process_host_events(HostContext& host, gameplay::HostHooks& hooks,
                         const RemoteSessionCheck& remote) {
    // Most steps queue nothing, and taking an empty queue out would still
    // give the host a fresh one's storage.
    if (host.link.events.empty()) {
        return;
    }
    // Taken out whole: what the handlers queue runs in the next step.
    std::deque<HostEvent> events = std::move(host.link.events);
    host.link.events.clear();
    for (const HostEvent& event : events) {
        if (event.depends_on && !session_is_live(host.link, *event.depends_on, remote)) {
            continue;
        }
        run_host_event(host, hooks, event);
    }
}

void connect_local_client(HostContext& host, gameplay::HostHooks& hooks,
                          std::span<const std::string> connect_args) {
    const ClientId client = new_local_id(host.link);
    host.link.player_session = client;
    if (host.link.server_end && is_local_session(host.link, *host.link.server_end)) {
        end_client_session(host, hooks, *host.link.server_end);
    }
    const ClientId server = new_local_id(host.link);
    host.link.client_end = client;
    host.link.server_end = server;

    const std::string reason = rules_connect_check(host, hooks, "local");
    if (!reason.empty()) {
        console_log(host.console.log, 0, "Local connection rejected: " + reason);
        tell_client_side(host, {ConnectionEvent::Rejected{reason}});
        host.link.server_end.reset();
        end_client_session(host, hooks, server);
        return;
    }
    host.client.client_play.lagging = false;
    rules_client_enters(host, hooks, server, connect_args);
    console_log(host.console.log, 0, "Local connection established");
}

void end_client_session(HostContext& host, gameplay::HostHooks& hooks, ClientId id) {
    if (host.link.local_sessions.erase(id) == 0) {
        return;
    }
    if (host.link.player_session == id) {
        host.link.player_session.reset();
    }
    if (host.link.client_end == id) {
        host.link.client_end.reset();
        forget_connection_tables(host.link, id);
        if (host.link.server_end && is_local_session(host.link, *host.link.server_end)) {
            end_client_session(host, hooks, *host.link.server_end);
        }
    } else if (host.link.server_end == id) {
        host.link.server_end.reset();
        forget_connection_tables(host.link, id);
        rules_drop_connection(host, hooks, id);
        if (host.link.client_end && is_local_session(host.link, *host.link.client_end)) {
            forget_connection_tables(host.link, *host.link.client_end);
            host.link.client_end.reset();
            // At once, not through the queue: the link is already gone.
            tell_client_side(host, {ConnectionEvent::Dropped{"Server shut down"}});
        }
    }
    // A remote session of this machine's player hands the drop to the client
    // side of the session layer, which keeps that session.
    if (host.link.client_end == id) {
        host.link.client_end.reset();
    }
    if (host.link.server_end == id) {
        host.link.server_end.reset();
    }
    forget_connection_tables(host.link, id);
    unbind_connection_player(host, hooks, id);
}

void send_client_command(LocalLink& link, SessionPart& session,
                         const gameplay::ClientCommand& command) {
    if (link.client_end && link.server_end) {
        const ClientId server = *link.server_end;
        queue_host_event(link, {HostEvent::Command{server, command}, server});
    } else if (session.block.client && session.block.own_id) {
        client_send_message(session.block, session::Command{command});
    }
}

std::pair<bool, gameplay::ObjectId> local_player_object(const LocalLink& link,
                                                        const WorldPart& world,
                                                        const ClientPart& client) {
    const auto known = [&](gameplay::ObjectId object) {
        return std::pair<bool, gameplay::ObjectId>{
            world.game && gameplay::object_entry(world.game->registry, object) != nullptr, object};
    };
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
            if (equals_ignore_ascii_case(record.class_name, kind)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace kr::engine
