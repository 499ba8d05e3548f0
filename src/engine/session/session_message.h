#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "game/object_events.h"
#include "gameplay/messages.h"
#include "net/tagged_text.h"
#include "platform/bits.h"

// One reliable message between a game server's host and one remote client:
// the rules' traffic wrapped together with the engine's own steps of a
// mission load, sounds, shot events, pings and player rows.
namespace kr::engine {

namespace session {

struct Command {
    gameplay::ClientCommand command;
    bool operator==(const Command&) const = default;
};
struct Game {
    gameplay::GameMessage message;
    bool operator==(const Game&) const = default;
};
struct LoadData {
    std::string phase;
    std::vector<std::string> used_files;
    std::uint64_t definition_digest = 0;
    std::uint32_t definition_count = 0;
    bool operator==(const LoadData&) const = default;
};
struct LoadDataAck {
    std::string phase;
    bool operator==(const LoadDataAck&) const = default;
};
struct MissionInfo {
    std::string path;
    std::uint64_t fingerprint = 0;
    bool operator==(const MissionInfo&) const = default;
};
struct MissionLoaded {
    bool operator==(const MissionLoaded&) const = default;
};
struct LoadReset {
    bool operator==(const LoadReset&) const = default;
};
struct Sound {
    std::string profile;
    // The raw bits of x, y and z, so that a NaN position travels unchanged.
    std::optional<std::array<std::uint32_t, 3>> position_bits;
    bool operator==(const Sound&) const = default;
};
// One object event with the step it belongs to.
struct ObjectEventMessage {
    std::uint32_t step = 0;
    game::NetObjectEvent event;
    bool operator==(const ObjectEventMessage&) const = default;
};
struct PlayerPing {
    std::uint32_t player = 0;
    std::uint32_t ms = 0;
    bool operator==(const PlayerPing&) const = default;
};
struct Pings {
    std::vector<PlayerPing> pings;
    bool operator==(const Pings&) const = default;
};
struct PlayerRows {
    std::vector<std::array<std::uint32_t, 4>> rows;
    bool operator==(const PlayerRows&) const = default;
};
struct ModEntry {
    std::string name;
    std::string version;
    std::uint64_t digest = 0;
    bool operator==(const ModEntry&) const = default;
};
struct GameMods {
    std::vector<ModEntry> mods;
    bool operator==(const GameMods&) const = default;
};

}  // namespace session

// The wire kind is the variant's kind number: 0 to 6, then 8 to 12 (7 is not
// assigned).
using SessionMessage =
    std::variant<session::Command, session::Game, session::LoadData, session::LoadDataAck,
                 session::MissionInfo, session::MissionLoaded, session::LoadReset, session::Sound,
                 session::ObjectEventMessage, session::Pings, session::PlayerRows,
                 session::GameMods>;

// The wire kind byte of a message.
std::uint8_t session_message_kind(const SessionMessage& message);

// The message's bytes, the last one padded with zero bits. Only a Game
// message uses the destination's text table (and may add to it).
std::vector<std::uint8_t> encode_session_message(const SessionMessage& message,
                                                 net::TextTable& table);
// The same bytes into out, whose storage is kept: a sender that reuses one
// buffer allocates nothing per message.
void encode_session_message(const SessionMessage& message, net::TextTable& table,
                            std::vector<std::uint8_t>& out);
// The bytes of ObjectEventMessage{step, event} into out, as above, without
// copying the event into a message first.
void encode_object_event_message(std::uint32_t step, const game::NetObjectEvent& event,
                                 std::vector<std::uint8_t>& out);

// One message, or the first error met; nothing partial comes back. Bytes
// after the last field are ignored. An unknown kind fails with UnknownKind.
platform::WireResult<SessionMessage> decode_session_message(std::span<const std::uint8_t> bytes,
                                                            net::TextTable& table);

}  // namespace kr::engine
