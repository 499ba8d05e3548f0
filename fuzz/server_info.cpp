// Drives the server-information record both ways. The bytes are read as a
// record: what reads must write within the InfoReply limit, read again, and
// write the same bytes a second time. The same bytes also become the fields
// of a record to write, texts with any bytes and any length included: the
// writer must stay within the limit, but for what its mod list adds, and
// produce a readable record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "net/packet.h"
#include "net/server_info.h"

namespace {

using kr::fuzz::require;

// The helpers the browser and the master call on a received record.
void touch_helpers(const kr::net::ServerInfo& info) {
    (void)kr::net::tab_field_0(info);
    (void)kr::net::tab_field_1(info);
    (void)kr::net::tab_field_2(info);
    const auto pairs = kr::net::server_info_player_pairs(info);
    const auto rows = kr::net::server_info_player_rows(info);
    require(rows.size() == pairs.size());
    for (const auto& mod : info.mods) {
        (void)kr::net::format_mod_label(mod);
    }
    (void)kr::net::is_compatible_server(info, kr::net::kProtocolVersion, info.build);
}

// Checks what any written record must satisfy and returns it read back.
kr::net::ServerInfo require_sound_record(const kr::net::ServerInfo& info,
                                         const std::vector<std::uint8_t>& written) {
    // Only the mod list, with its own 140-byte limit as peers lay it out,
    // may take a record of long texts past what an InfoReply carries.
    require(
        written.size() <= kr::net::kMaxInfoRecord ||
        (!info.mods.empty() && written.size() <= kr::net::kMaxInfoRecord + kr::net::kModListLimit));
    auto back = kr::net::read_server_info(written);
    require(back.ok());
    require(back->instance_id == info.instance_id && back->build == info.build);
    require(back->players == info.players && back->max_players == info.max_players &&
            back->bots == info.bots);
    require(back->password == info.password && back->dedicated == info.dedicated);
    require(back->modded == (info.modded || !info.mods.empty()));
    // Mods are only ever left out from the end.
    require(back->mods.size() <= info.mods.size());
    for (std::size_t i = 0; i < back->mods.size(); ++i) {
        require(back->mods[i].fingerprint == info.mods[i].fingerprint);
    }
    require(back->scores.size() <= kr::net::server_info_player_pairs(info).size());
    require(back->scores.size() == kr::net::server_info_player_pairs(*back).size());
    touch_helpers(*back);
    return std::move(*back);
}

// Splits the bytes at every 0 byte into texts for the record's fields.
kr::net::ServerInfo record_from_bytes(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> pieces(1);
    for (std::uint8_t b : bytes) {
        if (b == 0) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(b));
        }
    }
    std::size_t next = 0;
    auto take = [&]() -> std::string {
        return next < pieces.size() ? pieces[next++] : std::string();
    };
    kr::net::ServerInfo info;
    const std::uint8_t first = bytes.empty() ? 0 : bytes[0];
    info.instance_id = bytes.size();
    info.build = first * 0x0101010101010101ull;
    info.players = first;
    info.max_players = static_cast<std::uint8_t>(first * 3);
    info.bots = static_cast<std::uint8_t>(first >> 2);
    info.password = (first & 1) != 0;
    info.dedicated = (first & 2) != 0;
    info.modded = (first & 4) != 0;
    info.cpu_mhz = static_cast<std::uint16_t>(first * 257);
    info.game_type = take();
    info.name = take();
    info.mission_type = take();
    info.mission_info = take();
    info.mission_id = take();
    info.player_text = take();
    for (char c : info.player_text) {
        info.scores.push_back(static_cast<std::int16_t>(c * 131));
    }
    if ((first & 8) != 0) {
        info.version = take();
        info.min_protocol = first;
        info.max_protocol = static_cast<std::uint16_t>(first + 1);
    }
    // Whatever is left becomes mods: name and version from two pieces.
    std::uint64_t fingerprint = 1;
    while (next < pieces.size()) {
        kr::net::ModEntry mod;
        mod.name = take();
        mod.version = take();
        mod.fingerprint = fingerprint++;
        info.mods.push_back(std::move(mod));
    }
    return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);

    if (auto info = kr::net::read_server_info(bytes)) {
        touch_helpers(*info);
        const std::vector<std::uint8_t> written = kr::net::write_lan_info(*info);
        const kr::net::ServerInfo back = require_sound_record(*info, written);
        // Once within the limits, a record writes the same bytes again.
        require(kr::net::write_lan_info(back) == written);
    }

    const kr::net::ServerInfo built = record_from_bytes(bytes);
    (void)require_sound_record(built, kr::net::write_lan_info(built));
    return 0;
}
