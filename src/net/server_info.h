#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/bits.h"

namespace kr::net {

// An enabled mod that changes the game. Equal fingerprints mean the same mod.
struct ModEntry {
    std::string name;
    std::string version;
    std::uint64_t fingerprint = 0;
    bool operator==(const ModEntry&) const = default;
};

// What a game server tells the browser and the master about itself. It rides
// in an InfoReply, which carries at most kMaxInfoRecord bytes of it.
struct ServerInfo {
    std::uint64_t instance_id = 0;
    std::uint64_t build = 0;
    std::uint8_t players = 0;
    std::uint8_t max_players = 0;
    std::uint8_t bots = 0;
    bool password = false;
    bool dedicated = false;
    // Also sent set whenever mods is not empty.
    bool modded = false;
    std::uint16_t cpu_mhz = 0;
    std::string game_type;
    std::string name;
    std::string mission_type;
    // TAB-separated fields; field 2 is the mission's display name.
    std::string mission_info;
    std::string mission_id;
    std::vector<ModEntry> mods;
    // TAB-separated texts, two per player.
    std::string player_text;
    // One per player pair, in the same order.
    std::vector<std::int16_t> scores;
    std::string version;
    std::uint16_t min_protocol = 0;
    std::uint16_t max_protocol = 0;
    bool operator==(const ServerInfo&) const = default;
};

// The record version the writer produces; readers take 1 to 3.
inline constexpr std::uint8_t kServerInfoVersion = 3;

// Byte limits the writer cuts each text to.
inline constexpr std::size_t kGameTypeLimit = 24;
inline constexpr std::size_t kServerNameLimit = 48;
inline constexpr std::size_t kMissionTypeLimit = 32;
inline constexpr std::size_t kMissionInfoLimit = 64;
inline constexpr std::size_t kMissionIdLimit = 64;
inline constexpr std::size_t kModNameLimit = 24;
inline constexpr std::size_t kModVersionLimit = 12;
inline constexpr std::size_t kModListLimit = 140;
inline constexpr std::size_t kProgramVersionLimit = 16;

// The encoded record. Texts are cut at character boundaries; mods that would
// push the list past kModListLimit are left out while the modded flag stays
// set; the player list gets what room is left of kMaxInfoRecord. Only very
// long texts together with many mods make it longer than kMaxInfoRecord.
std::vector<std::uint8_t> write_lan_info(const ServerInfo& info);
platform::WireResult<ServerInfo> read_server_info(std::span<const std::uint8_t> bytes);

// The n-th TAB-separated field of text; empty when there is no such field.
std::string nth_tab_field(std::string_view text, std::size_t n);
std::string tab_field_0(const ServerInfo& info);
std::string tab_field_1(const ServerInfo& info);
std::string tab_field_2(const ServerInfo& info);

// player_text split at every TAB and taken two at a time; an odd last piece
// is paired with an empty text.
std::vector<std::pair<std::string, std::string>> server_info_player_pairs(const ServerInfo& info);
// Each pair with the score at its position, 0 where scores is shorter.
std::vector<std::tuple<std::string, std::string, std::int16_t>> server_info_player_rows(
    const ServerInfo& info);

// "name version", or the name alone when the version is empty.
std::string format_mod_label(const ModEntry& mod);

// Whether this program can join the server: the record's build must equal
// our built-in build value (the host's override plays no part), and the
// protocol range, or without one the protocol of the carrying InfoReply,
// must admit ours.
bool is_compatible_server(const ServerInfo& info, std::uint16_t reply_protocol_version,
                          std::uint64_t builtin_build);

// The CPU speed in MHz named by the text of /proc/cpuinfo: the largest value
// of its "cpu MHz" lines, truncated and clamped to 1..65535; 2000 when there
// is no readable such line.
std::uint16_t parse_cpu_mhz(std::string_view cpuinfo);
// parse_cpu_mhz of this machine's /proc/cpuinfo (2000 when it cannot be
// read), read once per process.
std::uint16_t cpu_mhz();

// The instance id of a server on that port: port times the golden gamma, XOR
// process_value, with the lowest bit set so that it is never 0.
std::uint64_t compute_instance_id(std::uint16_t port, std::uint64_t process_value);
// compute_instance_id with a random value drawn once per process, so that a
// restarted server on the same port gets another id.
std::uint64_t instance_id(std::uint16_t port);

}  // namespace kr::net
