/*
 * Gets the rules' messages, load phases and sounds to a player's client, choosing by connection id
 * between a network peer in the session table and the two ends of the local link. A load runs
 * through send_load_phase1_to and send_load_phase2_to and ends in check_entered. The local link
 * holds the state these share: who was sent the mission, who has a control object and who has
 * entered. reset_connection_load takes back the sent and entered marks, so that the next load
 * passes through the same steps again.
 */
#include "engine/host/host_delivery.h"

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "assets/mods.h"
#include "engine/console/console_log.h"
#include "engine/host/host_mods.h"
#include "gameplay/fingerprint.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "platform/fnv1a.h"

namespace kr::engine {

namespace {

// The local link's end opposite the id; none for an id that is neither end.
std::optional<ClientId> other_local_end(const LocalLink& link, ClientId id) {
    // An end that is not set equals no id, so a half-open link falls through to the last return.
    if (link.client_end == id) {
        return link.server_end;
    }
    if (link.server_end == id) {
        return link.client_end;
    }
    return std::nullopt;
}

void send_one(SessionBlock& session, ClientId id, SessionMessage message) {
    const SessionMessage messages[] = {std::move(message)};
    host_send_session_message(session, id, messages);
}

}  // namespace

std::uint64_t mission_fingerprint(const DataPart& data, const HostMission& loaded_mission,
                                  std::string_view mission) {
    platform::Fnv1a64 hash;
    // A mission that cannot be read adds nothing, and the hash goes on with the references alone.
    if (const auto bytes = assets::read_asset_file(data.assets, mission)) {
        hash.feed(*bytes);
    }
    std::vector<std::string> references;
    if (loaded_mission.loaded) {
        for (const auto& [number, record] : loaded_mission.loaded->objects) {
            const bool prop = equals_ignore_ascii_case(record.class_name, "prop");
            if (!prop && !equals_ignore_ascii_case(record.class_name, "terrain")) {
                continue;
            }
            const std::string_view key = prop ? "shape" : "terrain_file";
            std::string value;
            // The loop does not stop at the first match, so the last field of that name wins. A
            // record without the field leaves the text empty, and that empty reference still joins
            // the list.
            for (const auto& [field, text] : record.fields) {
                if (equals_ignore_ascii_case(field, key)) {
                    value = text;
                }
            }
            references.push_back(std::move(value));
        }
    }
    // Sorting makes the result independent of the order of the objects, and std::unique needs it
    // because it drops only neighbours that are equal. The comparison is exact: "Rock" and "rock"
    // both stay and are each hashed in lower case.
    std::sort(references.begin(), references.end());
    references.erase(std::unique(references.begin(), references.end()), references.end());
    const std::filesystem::path root = data.assets.asset_root;
    const std::filesystem::path base = root / std::filesystem::path(mission).parent_path();
    for (const std::string& reference : references) {
        // The text goes in before the path is resolved, so a reference whose file is missing still
        // changes the fingerprint.
        hash.feed(to_ascii_lower(reference));
        const auto joined = assets::join_asset_path(root, base, reference);
        if (!joined) {
            continue;
        }
        const auto resolved = assets::resolve_asset_path(*joined);
        if (!resolved) {
            continue;
        }
        if (const auto bytes = platform::read_whole_file(*resolved)) {
            hash.feed(*bytes);
        }
    }
    return hash.value;
}

bool is_remote_client(const SessionBlock& session, ClientId id) {
    return session.clients.contains(id);
}

std::optional<ClientId> connection_of_player(const MatchState& match, gameplay::PlayerId player) {
    // The map is unordered: take the smallest id bound to the player so that
    // the answer does not hang on the map's order.
    std::optional<ClientId> found;
    for (const auto& [id, bound] : match.connection_players) {
        // With ids 7 and 3 bound to the same player the answer is 3, whichever the loop meets
        // first.
        if (bound == player && (!found || id < *found)) {
            found = id;
        }
    }
    return found;
}

SessionMessage clone_server_message(const gameplay::GameMessage& message) {
    return session::Game{message};
}

void send_server_message_remote(SessionBlock& session, ClientId id,
                                const gameplay::GameMessage& message) {
    send_one(session, id, clone_server_message(message));
}

void deliver_to_client(LocalLink& link, SessionPart& session, ClientId id,
                       const gameplay::GameMessage& message) {
    if (is_remote_client(session.block, id)) {
        send_server_message_remote(session.block, id, message);
        return;
    }
    // The caller names the server end, but the event is addressed to the client end, so both must
    // be set.
    if (link.server_end == id && link.client_end) {
        queue_host_event(link, HostEvent{HostEvent::LocalMessage{message}, *link.client_end});
    }
}

void send_load_phase1_to(LocalLink& link, SessionPart& session, const DataPart& data, ClientId id,
                         std::string_view mission_counter) {
    if (is_remote_client(session.block, id)) {
        // The client checks its mods first, then the definitions by digest.
        session::GameMods mods;
        for (net::ModEntry& mod : collect_gameplay_mods(data.assets.mods)) {
            mods.mods.push_back({std::move(mod.name), std::move(mod.version), mod.fingerprint});
        }
        const gameplay::DefinitionFingerprint fingerprint =
            gameplay::definition_fingerprint(data.defs);
        const SessionMessage messages[] = {
            std::move(mods), session::LoadData{std::string(mission_counter), data.used_data_names,
                                               fingerprint.digest, fingerprint.count}};
        host_send_session_message(session.block, id, messages);
        return;
    }
    if (const std::optional<ClientId> other = other_local_end(link, id)) {
        // Three records give the pieces 1/3, 2/3 and 3/3; an empty table gives 1/1, so the
        // progress still reaches its end.
        const auto count =
            static_cast<std::uint32_t>(std::max<std::size_t>(data.defs.entries.size(), 1));
        for (std::uint32_t piece = 1; piece <= count; ++piece) {
            queue_connection(link, *other, {ConnectionEvent::DefinitionProgress{piece, count}});
        }
    }
    // Queued even for an id that is neither end of the link. The counter is copied into a string
    // because the event may outlive the caller's view.
    queue_host_event(link, HostEvent{HostEvent::PhaseOneAck{id, std::string(mission_counter)}, id});
}

void send_load_phase2_to(LocalLink& link, SessionPart& session, const DataPart& data,
                         const HostMission& loaded_mission, ClientId id, std::string_view mission) {
    // Must come before either call of check_entered below, which returns early for an id without
    // this mark.
    link.mission_sent.insert(id);
    if (is_remote_client(session.block, id)) {
        send_one(session.block, id,
                 session::MissionInfo{std::string(mission),
                                      mission_fingerprint(data, loaded_mission, mission)});
        check_entered(link, session, id);
        return;
    }
    if (const std::optional<ClientId> other = other_local_end(link, id)) {
        // A mission without loadable objects announces a total of 0 and sends no loaded events.
        const auto total = static_cast<std::uint32_t>(count_loadable_objects(loaded_mission));
        queue_connection(link, *other, {ConnectionEvent::ObjectTotal{total}});
        for (std::uint32_t n = 0; n < total; ++n) {
            queue_connection(link, *other, {ConnectionEvent::ObjectLoaded{}});
        }
    }
    queue_host_event(link, HostEvent{HostEvent::PhaseThree{id}, id});
    check_entered(link, session, id);
}

void check_entered(LocalLink& link, SessionPart& session, ClientId id) {
    // Called both after phase 2 and when a control object is set, so whichever comes second
    // completes the pair. The third test makes later calls do nothing until reset_connection_load
    // removes the mark.
    if (!link.mission_sent.contains(id) || !link.control_objects.contains(id) ||
        link.entered.contains(id)) {
        return;
    }
    // For a remote client entering is only recorded; no message goes out from here.
    if (is_remote_client(session.block, id)) {
        link.entered.insert(id);
        return;
    }
    // An id that is neither end is left unmarked, so a later call can still report it once the
    // link knows it.
    if (const std::optional<ClientId> other = other_local_end(link, id)) {
        link.entered.insert(id);
        queue_connection(link, *other, {ConnectionEvent::Entered{}});
    }
}

void reset_connection_load(LocalLink& link, SessionPart& session, ClientId id) {
    link.mission_sent.erase(id);
    link.entered.erase(id);
    auto found = session.block.clients.find(id);
    // For a connection without a session record, clearing the two marks is the whole reset.
    if (found == session.block.clients.end()) {
        return;
    }
    send_one(session.block, id, session::LoadReset{});
    // The record starts afresh but keeps what ties it to its peer: without
    // the connection and the address nothing more could reach the client.
    SessionClient fresh;
    fresh.connection = found->second.connection;
    fresh.address = found->second.address;
    // The text table outlives the reset too. It can be moved out because the old record is
    // overwritten on the next line.
    fresh.text_table = std::move(found->second.text_table);
    found->second = std::move(fresh);
}

void PlayerSounds::play(gameplay::PlayerId player, std::uint16_t sound,
                        const std::optional<audio::Vec3>& position) {
    audio::AudioBackend* audio = audio_.get();
    // Tested before the audio output, so a bad index is logged on a silent host as well. A table
    // of 4 sounds accepts 0 to 3.
    if (!data_.gameplay_data || sound >= data_.gameplay_data->sounds.entries.size()) {
        console_log(log_, LogLevel::warning,
                    "sound " + std::to_string(sound) + " is not in the sound table");
        return;
    }
    if (!audio) {
        return;
    }
    // The index becomes a profile name through this host's own audio before the recipient is
    // known, so a remote client is sent a name and not an index.
    const std::optional<std::string> profile =
        audio->find_profile(data_.gameplay_data->sounds.entries[sound].name);
    if (!profile) {
        return;
    }
    const std::optional<ClientId> connection = connection_of_player(rules_.match, player);
    if (connection && is_remote_client(session_.block, *connection)) {
        session::Sound message{*profile, std::nullopt};
        if (position) {
            // The floats travel as their raw 32-bit patterns, which keeps them exact: 1.0 is sent
            // as 0x3F800000.
            message.position_bits =
                std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>((*position)[0]),
                                             std::bit_cast<std::uint32_t>((*position)[1]),
                                             std::bit_cast<std::uint32_t>((*position)[2])};
        }
        send_one(session_.block, *connection, std::move(message));
        return;
    }
    // Reached for the local player and also for a player with no connection at all.
    audio->play_profile(*profile, position);
}

}  // namespace kr::engine
