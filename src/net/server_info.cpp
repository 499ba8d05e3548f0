/*
 * Converts a ServerInfo to and from its byte record and derives display texts, compatibility and
 * identity from its fields. The record holds the head, the mods, the players and an optional tail
 * in that order; write_lan_info encodes the tail before the players because its size limits how
 * many of them fit. read_server_info walks the same order, so a change to the layout has to be
 * made on both sides. Mission and player texts stay TAB-separated in the struct and are split on
 * request. The CPU speed and the random part of the instance id are kept in function-local statics
 * for the life of the process.
 */
#include "net/server_info.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "net/bytes.h"
#include "net/packet.h"
#include "net/random.h"
#include "platform/os_info.h"

namespace kr::net {

namespace {

constexpr std::uint8_t kFlagPassword = 1;
constexpr std::uint8_t kFlagDedicated = 2;
constexpr std::uint8_t kFlagModded = 4;

// Version byte, instance id, build, three counts, flags and cpu speed.
constexpr std::size_t kHeadSize = 1 + 8 + 8 + 1 + 1 + 1 + 1 + 2;
// The 5 is one length byte per text: 5 + 24 + 48 + 32 + 64 + 64 = 237. With a 23-byte head, the
// mod count byte, 2 bytes for no players and a 21-byte tail, a record without mods and players
// takes at most 284 bytes.
constexpr std::size_t kLongestTexts =
    5 + kGameTypeLimit + kServerNameLimit + kMissionTypeLimit + kMissionInfoLimit + kMissionIdLimit;
constexpr std::size_t kLongestTail = 1 + kProgramVersionLimit + 2 + 2;
// An empty player text and no scores.
constexpr std::size_t kEmptyPlayers = 1 + 1;
// With an empty mod list every record fits, so there is always room for the
// mod count byte.
static_assert(kHeadSize + kLongestTexts + 1 + kEmptyPlayers + kLongestTail <= kMaxInfoRecord);

// What a reader needs before the texts begin: the instance id and build
// first, then the counts and flags.
constexpr std::size_t kIdsEnd = 17;
constexpr std::size_t kCountsEnd = 21;

// A text with n tabs gives n + 1 pieces, empty ones included, so even an empty text gives one
// piece. The pieces are views, and the text has to outlive them.
std::vector<std::string_view> split_tabs(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
}

void write_head(PacketWriter& w, const ServerInfo& info) {
    w.u8(kServerInfoVersion);
    w.u64(info.instance_id);
    w.u64(info.build);
    w.u8(info.players);
    w.u8(info.max_players);
    w.u8(info.bots);
    std::uint8_t flags = 0;
    if (info.password) {
        flags |= kFlagPassword;
    }
    if (info.dedicated) {
        flags |= kFlagDedicated;
    }
    // Tells the reader of mods even when write_mods leaves some or all of them out.
    if (info.modded || !info.mods.empty()) {
        flags |= kFlagModded;
    }
    w.u8(flags);
    w.u16(info.cpu_mhz);
    w.text8(info.game_type, kGameTypeLimit);
    w.text8(info.name, kServerNameLimit);
    w.text8(info.mission_type, kMissionTypeLimit);
    w.text8(info.mission_info, kMissionInfoLimit);
    w.text8(info.mission_id, kMissionIdLimit);
}

// Lists mods in order while the count byte and the entries stay within limit
// bytes; the first mod that would not fit and every later one are left out.
void write_mods(PacketWriter& w, const std::vector<ModEntry>& mods, std::size_t limit) {
    // The count is known only after the loop, so a zero holds its place. It is found again by
    // position, since a pointer could dangle once the vector grows.
    const std::size_t count_at = w.bytes.size();
    w.u8(0);
    std::size_t written = 0;
    std::size_t used = 1;
    for (const ModEntry& mod : mods) {
        // Each entry is built apart so that its size, after the texts are cut, is known before it
        // is added. The longest takes 1 + 24 + 1 + 12 + 8 = 46 bytes, so three of them and the
        // count byte use 139 of the 140.
        PacketWriter entry(48);
        entry.text8(mod.name, kModNameLimit);
        entry.text8(mod.version, kModVersionLimit);
        entry.u64(mod.fingerprint);
        if (used + entry.bytes.size() > limit || written == 255) {
            break;
        }
        w.raw(entry.bytes);
        used += entry.bytes.size();
        ++written;
    }
    w.bytes[count_at] = static_cast<std::uint8_t>(written);
}

std::vector<std::uint8_t> encode_tail(const ServerInfo& info) {
    // A record without a tail reads back with these same defaults, so leaving it out loses
    // nothing.
    if (info.version.empty() && info.min_protocol == 0 && info.max_protocol == 0) {
        return {};
    }
    PacketWriter tail(24);
    tail.text8(info.version, kProgramVersionLimit);
    tail.u16(info.min_protocol);
    tail.u16(info.max_protocol);
    return std::move(tail.bytes);
}

// Takes as many player pairs as fit both the 255 bytes of a text8 and the
// room the record has left, each taken pair costing two bytes of score.
void write_players(PacketWriter& w, const ServerInfo& info, std::size_t tail_size) {
    // The 2 stands for the length byte of the player text and the score count byte.
    const std::size_t used = w.bytes.size() + tail_size + 2;
    // A plain unsigned subtraction would wrap to a huge budget when long texts and mods already
    // fill the record.
    const std::size_t budget = used < kMaxInfoRecord ? kMaxInfoRecord - used : 0;
    std::string text;
    std::size_t taken = 0;
    for (const auto& [a, b] : server_info_player_pairs(info)) {
        std::string piece;
        if (!text.empty()) {
            piece += '\t';
        }
        piece += a;
        piece += '\t';
        piece += b;
        const std::size_t k = text.size() + piece.size();
        // With pairs of 5 bytes each, the first needs 5 + 2 = 7 bytes of the budget, and both need
        // 11 + 4 = 15, the joining TAB included. Stopping at the first pair that does not fit,
        // instead of skipping it, keeps pair i beside score i.
        if (k > 255 || k + 2 * (taken + 1) > budget) {
            break;
        }
        text += piece;
        ++taken;
    }
    w.text8(text);
    w.u8(static_cast<std::uint8_t>(taken));
    for (std::size_t i = 0; i < taken; ++i) {
        const std::int16_t score = i < info.scores.size() ? info.scores[i] : 0;
        // A negative score travels as its 16 bits, -1 as 65535, and the reader's cast turns it
        // back.
        w.u16(static_cast<std::uint16_t>(score));
    }
}

}  // namespace

std::vector<std::uint8_t> write_lan_info(const ServerInfo& info) {
    PacketWriter w(kMaxInfoRecord);
    write_head(w, info);
    const std::vector<std::uint8_t> tail = encode_tail(info);
    // The mod list has its own 140-byte limit and nothing else: peers lay
    // the record out the same way, so a record with long texts and many mods
    // may grow past what an InfoReply carries. The player list takes what
    // room remains.
    write_mods(w, info.mods, kModListLimit);
    write_players(w, info, tail.size());
    w.raw(tail);
    return std::move(w.bytes);
}

platform::WireResult<ServerInfo> read_server_info(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return platform::wire_truncated(1);
    }
    // Format 1 has neither scores nor mods, format 2 has scores, and format 3 has both.
    const std::uint8_t format = bytes[0];
    if (format == 0 || format > kServerInfoVersion) {
        return platform::wire_invalid("server info format");
    }
    if (bytes.size() < kIdsEnd) {
        return platform::wire_truncated(8);
    }
    if (bytes.size() < kCountsEnd) {
        return platform::wire_truncated(1);
    }

    PacketReader r(bytes.subspan(1));
    ServerInfo info;

    std::uint8_t flags = 0;
    KR_CHECK(r.read(info.instance_id, info.build, info.players, info.max_players, info.bots, flags,
                    info.cpu_mhz));
    info.password = (flags & kFlagPassword) != 0;
    info.dedicated = (flags & kFlagDedicated) != 0;
    info.modded = (flags & kFlagModded) != 0;
    KR_CHECK(
        r.read(info.game_type, info.name, info.mission_type, info.mission_info, info.mission_id));

    if (format >= 3) {
        std::uint8_t count = 0;
        KR_CHECK(r.read(count));
        for (std::uint8_t i = 0; i < count; ++i) {
            ModEntry mod;
            KR_CHECK(r.read(mod.name, mod.version, mod.fingerprint));
            info.mods.push_back(std::move(mod));
        }
    }

    KR_CHECK(r.read(info.player_text));

    if (format >= 2) {
        // This count is not compared with the number of player pairs; server_info_player_rows
        // gives 0 for a missing score and ignores extra ones.
        std::uint8_t count = 0;
        KR_CHECK(r.read(count));
        for (std::uint8_t i = 0; i < count; ++i) {
            std::uint16_t score = 0;
            KR_CHECK(r.read(score));
            info.scores.push_back(static_cast<std::int16_t>(score));
        }
    }

    // A record that ends here keeps an empty version and a protocol range of 0, which
    // is_compatible_server takes as no range. If bytes are left, all three values are read.
    if (r.remaining() > 0) {
        KR_CHECK(r.read(info.version, info.min_protocol, info.max_protocol));
    }
    return info;
}

std::string nth_tab_field(std::string_view text, std::size_t n) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t tab = text.find('\t', start);
        if (tab == std::string_view::npos) {
            return {};
        }
        start = tab + 1;
    }
    const std::size_t end = text.find('\t', start);
    // In "a\tb\tc", field 1 starts at 2 and ends at 3, which gives "b". For the last field, npos
    // as the length takes the rest of the text.
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string tab_field_0(const ServerInfo& info) {
    return nth_tab_field(info.mission_info, 0);
}
std::string tab_field_1(const ServerInfo& info) {
    return nth_tab_field(info.mission_info, 1);
}
std::string tab_field_2(const ServerInfo& info) {
    return nth_tab_field(info.mission_info, 2);
}

std::vector<std::pair<std::string, std::string>> server_info_player_pairs(const ServerInfo& info) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // split_tabs would return one empty piece here, which would show up as a player without a
    // name.
    if (info.player_text.empty()) {
        return pairs;
    }
    const std::vector<std::string_view> pieces = split_tabs(info.player_text);
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        pairs.emplace_back(std::string(pieces[i]),
                           i + 1 < pieces.size() ? std::string(pieces[i + 1]) : std::string());
    }
    return pairs;
}

std::vector<std::tuple<std::string, std::string, std::int16_t>> server_info_player_rows(
    const ServerInfo& info) {
    std::vector<std::tuple<std::string, std::string, std::int16_t>> rows;
    auto pairs = server_info_player_pairs(info);
    rows.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::int16_t score = i < info.scores.size() ? info.scores[i] : 0;
        rows.emplace_back(std::move(pairs[i].first), std::move(pairs[i].second), score);
    }
    return rows;
}

std::string format_mod_label(const ModEntry& mod) {
    if (mod.version.empty()) {
        return mod.name;
    }
    return mod.name + " " + mod.version;
}

bool is_compatible_server(const ServerInfo& info, std::uint16_t reply_protocol_version,
                          std::uint64_t builtin_build) {
    if (info.build != builtin_build) {
        return false;
    }
    // Both ends of the range are inclusive. With a max_protocol of 0, min_protocol is not looked
    // at.
    if (info.max_protocol != 0) {
        return info.min_protocol <= kProtocolVersion && kProtocolVersion <= info.max_protocol;
    }
    return reply_protocol_version == kProtocolVersion;
}

std::uint16_t parse_cpu_mhz(std::string_view cpuinfo) {
    constexpr std::string_view kKey = "cpu MHz";
    bool found = false;
    double largest = 0.0;
    std::size_t start = 0;
    while (start < cpuinfo.size()) {
        std::size_t end = cpuinfo.find('\n', start);
        if (end == std::string_view::npos) {
            // For a last line without a newline, start then moves past the size, which ends the
            // loop.
            end = cpuinfo.size();
        }
        const std::string_view line = cpuinfo.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(kKey)) {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string_view number = line.substr(colon + 1);
        // from_chars does not skip leading blanks and would report an error on them. It stops at
        // the first character that is not part of the number, so text after it does no harm.
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) {
            number.remove_prefix(1);
        }
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // A NaN taken as the first value would stay the largest, because every comparison with it
        // is false, and would pass both clamps below.
        if (ec != std::errc() || std::isnan(value)) {
            continue;
        }
        if (!found || value > largest) {
            largest = value;
            found = true;
        }
    }
    if (!found) {
        return 2000;
    }
    // The clamps come before the cast, since converting a double outside the target's range is
    // undefined. In range the fraction is dropped: 2893.7 gives 2893.
    if (largest >= 65535.0) {
        return 65535;
    }
    if (largest < 1.0) {
        return 1;
    }
    return static_cast<std::uint16_t>(largest);
}

std::uint16_t cpu_mhz() {
    static const std::uint16_t mhz = [] {
        const std::optional<std::string> text = platform::cpu_info_text();
        return text ? parse_cpu_mhz(*text) : std::uint16_t{2000};
    }();
    return mhz;
}

std::uint64_t compute_instance_id(std::uint16_t port, std::uint64_t process_value) {
    // Port 0 with a process value of 6 gives 7. The id must not be 0, because the server browser
    // does not match servers by an id of 0.
    return ((static_cast<std::uint64_t>(port) * kGoldenGamma) ^ process_value) | 1;
}

std::uint64_t instance_id(std::uint16_t port) {
    // Keeping the value gives the same id on every call for one port while the process runs, which
    // lets a browser join one server's answers from several addresses.
    static const std::uint64_t process_value = random_seed();
    return compute_instance_id(port, process_value);
}

}  // namespace kr::net
