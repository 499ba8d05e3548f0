#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "audio/audio_backend.h"
#include "engine/host/host_mission.h"
#include "engine/host/local_link.h"
#include "engine/host/match_state.h"
#include "engine/host/rules_part.h"
#include "engine/session/session_message.h"
#include "engine/session/session_part.h"
#include "engine/userdata/data_part.h"
#include "gameplay/messages.h"
#include "gameplay/server_state.h"

// Where what the rules address to a player goes: a remote client hears it
// over its connection, the player at this machine through the host event
// queue, and an id with no way to a client hears nothing. For the local
// player the host also stands in for the absent network client: it reports
// the download progress to the menus and acknowledges the load phases.
namespace kr::engine {

struct ConsoleLog;

// Whether the session table holds a client record for the id.
bool is_remote_client(const SessionBlock& session, ClientId id);

// The connection bound to the rules' player, when there is one.
std::optional<ClientId> connection_of_player(const MatchState& match, gameplay::PlayerId player);

// The session message that carries a copy of the rules' message.
SessionMessage clone_server_message(const gameplay::GameMessage& message);

// The fingerprint a joining client compares: FNV-1a 64 over the mission
// file's bytes, then, for each distinct prop shape and terrain file the
// loaded mission names (sorted by bytes), its lower-cased text and the bytes
// of the file it resolves to beside the mission.
std::uint64_t mission_fingerprint(const DataPart& data, const HostMission& loaded_mission,
                                  std::string_view mission);

// Queues the message on a remote client's connection.
void send_server_message_remote(SessionBlock& session, ClientId id,
                                const gameplay::GameMessage& message);

// A remote client gets the message over its connection, the local link's
// server end through the queue (for the client end); anything else drops it.
void deliver_to_client(LocalLink& link, SessionPart& session, ClientId id,
                       const gameplay::GameMessage& message);

// Phase 1 of a mission load: a remote client is sent the game data; the
// local link's other end hears one progress event per definition record (at
// least one) and the id acknowledges the phase with the same counter.
void send_load_phase1_to(LocalLink& link, SessionPart& session, const DataPart& data, ClientId id,
                         std::string_view mission_counter);

// Phase 2: marks the mission sent; a remote client is sent the mission; the
// local link's other end hears the object total and one loaded event per
// loadable object, and the id goes on to phase 3. Then check_entered.
void send_load_phase2_to(LocalLink& link, SessionPart& session, const DataPart& data,
                         const HostMission& loaded_mission, ClientId id, std::string_view mission);

// A connection that was sent the mission and has a control object counts
// as in the game once; the local link's other end is told so.
void check_entered(LocalLink& link, SessionPart& session, ClientId id);

// Sends the connection back to the start of a mission load; a remote
// client is told so and its session record starts afresh.
void reset_connection_load(LocalLink& link, SessionPart& session, ClientId id);

// Plays the sounds of the game data's sound table for the players. Made once
// with the host; every call passes only the player, the sound and where.
class PlayerSounds {
public:
    // `audio` is the host's sound output, which the host may set after this
    // is made; null while there is none.
    PlayerSounds(SessionPart& session, const DataPart& data, const RulesPart& rules,
                 ConsoleLog& log, const std::unique_ptr<audio::AudioBackend>& audio)
        : session_(session), data_(data), rules_(rules), log_(log), audio_(audio) {}
    PlayerSounds(const PlayerSounds&) = delete;
    PlayerSounds& operator=(const PlayerSounds&) = delete;

    // The sound at the index for the player: sent to a remote player's
    // client, played here for everyone else; nothing without sound output,
    // when the audio knows no profile of that name or when the index lies
    // outside the table (that one with a console line).
    void play(gameplay::PlayerId player, std::uint16_t sound,
              const std::optional<audio::Vec3>& position);

private:
    SessionPart& session_;
    const DataPart& data_;
    const RulesPart& rules_;
    ConsoleLog& log_;
    const std::unique_ptr<audio::AudioBackend>& audio_;
};

}  // namespace kr::engine
