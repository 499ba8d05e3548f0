/*
 * Turns the master's state into one compact JSON string by appending to a single buffer from left
 * to right. stats_json writes the head and the counters, then walks the sorted address list and
 * looks each address up in the server map; append_info adds the record of a server if it is recent
 * enough. The field helpers write no commas, so their callers place them. Free text goes through
 * append_json_string, which repairs and escapes it.
 */
#include "master/stats_json.h"

#include <array>
#include <cstdio>

#include "platform/utf8.h"

namespace kr::master {

namespace {

constexpr NetDuration kInfoLifetime = std::chrono::seconds(90);

// Yields 0 when `then` lies after `now`, since the unsigned result could not hold a negative age.
std::uint64_t seconds_since(NetTime then, NetTime now) {
    return now > then ? net::whole_seconds(now - then) : 0;
}

// The name is copied unescaped, so it must hold no quote, backslash or control character; the
// callers here pass plain literals.
void append_field(std::string& out, std::string_view name, std::uint64_t value) {
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
}

void append_text_field(std::string& out, std::string_view name, std::string_view value) {
    out += '"';
    out += name;
    out += "\":";
    append_json_string(out, value);
}

void append_info(std::string& out, const ReceivedInfo& received, NetTime now) {
    const net::ServerInfo& info = received.info;
    out += '{';
    append_text_field(out, "name", info.name);
    out += ',';
    append_text_field(out, "game_type", info.game_type);
    out += ',';
    append_text_field(out, "mission_type", info.mission_type);
    out += ',';
    append_text_field(out, "mission", net::tab_field_2(info));
    out += ',';
    append_field(out, "players", info.players);
    out += ',';
    append_field(out, "bots", info.bots);
    out += ',';
    // The counts come from the record as received, so bots may exceed players: 3 players with 5
    // bots gives 0, where a plain subtraction would end up as a huge number.
    append_field(out, "humans", info.players > info.bots ? info.players - info.bots : 0);
    out += ',';
    append_field(out, "max_players", info.max_players);
    out += ",\"password\":";
    out += info.password ? "true" : "false";
    out += ",\"dedicated\":";
    out += info.dedicated ? "true" : "false";
    out += ',';
    append_text_field(out, "version", info.version);
    // Sixteen hex digits and the terminating null. The build goes out as a string because readers
    // that hold numbers as doubles lose precision above 2^53.
    std::array<char, 17> build{};
    std::snprintf(build.data(), build.size(), "%016llx",
                  static_cast<unsigned long long>(info.build));
    out += ",\"build\":\"";
    out += std::string_view(build.data(), 16);
    out += "\",";
    append_field(out, "age", seconds_since(received.received, now));
    out += '}';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    // Records arrive from strangers: a broken sequence must not make the
    // document invalid.
    const std::string valid = to_valid_utf8(text);
    out += '"';
    for (const char c : valid) {
        // Where char is signed, a UTF-8 byte from 0x80 up is negative and would pass for a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 32) {
            std::array<char, 7> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
            out += escaped.data();
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string stats_json(const MasterState& state, std::uint64_t uptime_seconds, NetTime now) {
    const MasterCounters& c = state.counters;
    std::string out;
    out.reserve(256 + state.sorted.size() * 96);
    out += "{\"master\":{";
    append_text_field(out, "product", platform::kProductName);
    out += ',';
    append_text_field(out, "version", platform::kVersion);
    out += ',';
    append_field(out, "uptime", uptime_seconds);
    out += "},\"stats\":{";
    append_field(out, "servers", state.servers.size());
    out += ',';
    append_field(out, "heartbeats", c.heartbeats);
    out += ',';
    append_field(out, "challenges", c.challenges);
    out += ',';
    append_field(out, "registrations", c.registrations);
    out += ',';
    append_field(out, "list_requests", c.list_requests);
    out += ',';
    append_field(out, "introductions", c.introductions);
    out += ',';
    append_field(out, "dropped", c.dropped);
    out += ',';
    append_field(out, "malformed", c.malformed);
    out += ',';
    append_field(out, "info_queries", c.info_queries);
    out += ',';
    append_field(out, "info_replies", c.info_replies);
    out += "},\"servers\":[";
    bool first = true;
    for (const net::SocketAddress& address : state.sorted) {
        const auto entry = state.servers.find(address);
        if (entry == state.servers.end()) {
            continue;
        }
        if (!first) {
            out += ',';
        }
        // Cleared after the lookup, so a skipped address leaves no stray comma.
        first = false;
        out += "{\"address\":\"";
        out += net::address_text(address);
        out += "\",";
        append_field(out, "last_seen", seconds_since(entry->second.last_heartbeat, now));
        out += ",\"info\":";
        const auto& info = entry->second.info;
        // A record exactly 90 seconds old still counts; an older one, or none, gives null while
        // the server stays listed.
        if (info && !(now - info->received > kInfoLifetime)) {
            append_info(out, *info, now);
        } else {
            out += "null";
        }
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace kr::master
