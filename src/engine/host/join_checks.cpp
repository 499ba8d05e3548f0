/*
 * Answers a remote server's messages while this client joins and plays. check_join_mission drops
 * messages for another session and sends the rest by type to the data check, the mission check or
 * straight into client state. The data check loads the listed files and compares definition
 * digests; the mission check loads the named mission and compares fingerprints. Either one stops
 * at its first mismatch by leaving the server with a text for the player, and acknowledges its
 * phase only after its comparison has passed. Paths the server names for loading pass
 * server_path_problem first.
 */
#include "engine/host/join_checks.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/host_delivery.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_mission.h"
#include "engine/host/host_mods.h"
#include "engine/host/host_session.h"
#include "engine/session/session.h"
#include "engine/world/gamedata.h"
#include "gameplay/client_players.h"
#include "gameplay/fingerprint.h"
#include "platform/ascii.h"
#include "platform/utf8.h"

namespace kr::engine {

namespace {

using namespace std::chrono_literals;

// The path as the player may read it: valid UTF-8 on one line, a NUL, a
// carriage return and a line feed written out (the reason is logged too).
std::string shown_path(std::string_view path) {
    std::string text;
    for (const char c : path) {
        // A path of "a", NUL, "b" becomes the four characters a\0b; line breaks are left to
        // console_one_line below.
        if (c == '\0') {
            text += "\\0";
        } else {
            text += c;
        }
    }
    return to_valid_utf8(console_one_line(text));
}

// The refusals of all checks end here. The HostSession lives for this one call and gives
// leave_server its way back into the host. Callers do nothing more for the message afterwards,
// because its session is being left.
void leave(HostContext& host, gameplay::HostHooks& hooks, ClientId id, std::string_view reason) {
    HostSession session(host, hooks);
    leave_server(host.session.block, session, id, reason);
}

// Letter case is ignored, so "Maps/A.ron" matches a noted "maps/a.ron" and the same file is not
// loaded a second time.
bool known_used_file(const HostContext& host, std::string_view path) {
    return std::any_of(
        host.data.used_data_names.begin(), host.data.used_data_names.end(),
        [&](const std::string& known) { return equals_ignore_ascii_case(known, path); });
}

// Both the stem and the full path go through shown_path, since the server chose the text that the
// player will read.
std::string missing_map_text(std::string_view path) {
    return "You don't have the map \"" + shown_path(assets::file_stem_of(path)) + "\" (" +
           shown_path(path) +
           ") the server plays: install the mod that has it, or copy the map into your mods "
           "folder";
}

// The whole entry must equal a category name; a path that merely contains one does not count.
bool is_data_category(std::string_view name) {
    return std::any_of(
        std::begin(kDataCategories), std::end(kDataCategories),
        [&](const auto& category) { return equals_ignore_ascii_case(category, name); });
}

// The length test must come first: for a text of three bytes, size() - 4 would wrap to a huge
// offset and substr would throw.
bool is_ron_file(std::string_view path) {
    return path.size() >= 4 && equals_ignore_ascii_case(path.substr(path.size() - 4), ".ron");
}

// Brings this client's definitions in line with the server's list and compares the digests. Names
// noted before a refusal stay in used_data_names, so the files they stand for are skipped when a
// later list names them.
void check_load_data(HostContext& host, gameplay::HostHooks& hooks, ClientId id,
                     const session::LoadData& data) {
    // A separate pass before any loading: a bad path at the end of the list still means that
    // nothing from the list was loaded.
    for (const std::string& path : data.used_files) {
        if (const auto problem = server_path_problem(path)) {
            leave(host, hooks, id, *problem);
            return;
        }
    }
    GameDataHost game_data =
        data_host(host.data, host.console.log, audio_of(host.audio), host.data.assets.asset_root);
    for (const std::string& path : data.used_files) {
        if (known_used_file(host, path)) {
            continue;
        }
        // Besides the categories the list names the server's mission files,
        // whose definitions count in the digest: a mission the player does
        // not have is told as such, not as different game data.
        if (!is_data_category(path) && is_ron_file(path) &&
            !assets::asset_exists(host.data.assets, path)) {
            leave(host, hooks, id, missing_map_text(path));
            return;
        }
        // An entry that load_data_category does not take is tried as a mission file. That second
        // result is dropped on purpose, because the digest comparison below decides whether the
        // data agrees.
        note_used_file(host.data.used_data_names, path);
        if (!load_data_category(game_data, path)) {
            (void)load_joined_mission(host.data.assets, game_data, path);
        }
    }
    // Rebuilt once, after the last file and before the fingerprint is taken, so that the digest
    // covers the definitions just loaded.
    rebuild_gameplay_data(game_data);
    const gameplay::DefinitionFingerprint here = gameplay::definition_fingerprint(host.data.defs);
    // Only the digest decides. The counts merely help the player, and they may be equal in the
    // refusal, as in "120 defs here, 120 there", when contents differ.
    if (here.digest != data.definition_digest) {
        leave(host, hooks, id,
              "Game data differs from the server's (" + std::to_string(here.count) +
                  " defs here, " + std::to_string(data.definition_count) + " there)");
        return;
    }
    // Progress is queued in one go after the check: 3 definitions give 1 of 3, 2 of 3 and 3 of 3.
    // The minimum of 1 makes an empty set report 1 of 1 instead of nothing.
    const std::uint32_t pieces = std::max<std::uint32_t>(here.count, 1);
    for (std::uint32_t piece = 1; piece <= pieces; ++piece) {
        queue_connection(host.link, id, {ConnectionEvent::DefinitionProgress{piece, pieces}});
    }
    // The server's own phase value is sent back, which ties the answer to the request it belongs
    // to.
    client_send_message(host.session.block, session::LoadDataAck{data.phase});
}

// Swaps the host's mission for the one the server plays. The old mission is unloaded before the
// first check, so a refusal for a bad path or a missing file leaves no mission loaded.
void check_mission_info(HostContext& host, gameplay::HostHooks& hooks, ClientId id,
                        const session::MissionInfo& info) {
    unload_host_mission(host.mission);
    host.frame.scene_rebuild_requested = true;
    if (const auto problem = server_path_problem(info.path)) {
        leave(host, hooks, id, *problem);
        return;
    }
    if (!assets::asset_exists(host.data.assets, info.path)) {
        leave(host, hooks, id, missing_map_text(info.path));
        return;
    }
    GameDataHost game_data =
        data_host(host.data, host.console.log, audio_of(host.audio), host.data.assets.asset_root);
    MissionLoadHost load{host.data.assets, game_data, host.mission};
    (void)load_host_mission(load, info.path);
    // The load's result is ignored in favour of the loaded flag, which is tested first so that a
    // fingerprint is only taken of a loaded mission. A failed load and a different mission give
    // the player the same text.
    if (!host.mission.loaded ||
        mission_fingerprint(host.data, host.mission, info.path) != info.fingerprint) {
        leave(host, hooks, id, "You don't have this mission (or it differs)");
        return;
    }
    // The total goes out before the single steps: 3 objects queue four events, and a mission
    // without loadable objects queues just the total of 0.
    const auto total = static_cast<std::uint32_t>(count_loadable_objects(host.mission));
    queue_connection(host.link, id, {ConnectionEvent::ObjectTotal{total}});
    for (std::uint32_t n = 0; n < total; ++n) {
        queue_connection(host.link, id, {ConnectionEvent::ObjectLoaded{}});
    }
    client_send_message(host.session.block, session::MissionLoaded{});
    // The joining period is over: back from 15 s to the usual 10 s.
    if (host.session.block.client) {
        host.session.block.client->set_connection_timeout(10s);
    }
}

// The coordinates arrive as the raw bits of 32-bit floats, so 0x3F800000 reads as 1.0 with no
// rounding. A sound without a position gives nullopt, which play_profile receives as it is.
std::optional<audio::Vec3> sound_position(const session::Sound& sound) {
    if (!sound.position_bits) {
        return std::nullopt;
    }
    const auto& bits = *sound.position_bits;
    return audio::Vec3{std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1]),
                       std::bit_cast<float>(bits[2])};
}

}  // namespace

// Both slash kinds separate steps on every platform. Only a step that is exactly ".." is refused:
// "maps/../x.ron" fails while "maps/a..b.ron" passes. An empty path gives no problem.
std::optional<std::string> server_path_problem(std::string_view path) {
    bool bad = path.find('\0') != std::string_view::npos;
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) {
        bad = true;
    }
    // Catches "C:/x" and also "C:x", which names a drive without a slash after it.
    if (path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0])) {
        bad = true;
    }
    std::size_t start = 0;
    // The bound includes path.size() so that the step after a trailing slash is looked at too, as
    // an empty one. For "a/b" start runs 0, 2, 4 and the loop ends, 4 being above the size of 3.
    while (!bad && start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        bad = path.substr(start, end - start) == "..";
        start = end + 1;
    }
    if (!bad) {
        return std::nullopt;
    }
    return "The server named a file outside the asset folder: \"" + shown_path(path) + "\"";
}

void check_join_mission(HostContext& host, gameplay::HostHooks& hooks, ClientId session_id,
                        const SessionMessage& message) {
    if (!host.session.block.own_id || *host.session.block.own_id != session_id) {
        return;
    }
    // Each message type compiles to its own branch alone. There is no final else, so a type
    // without a branch is ignored.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, session::Game>) {
                host.server_messages.receive(m.message);
            } else if constexpr (std::is_same_v<M, session::LoadData>) {
                check_load_data(host, hooks, session_id, m);
            } else if constexpr (std::is_same_v<M, session::MissionInfo>) {
                check_mission_info(host, hooks, session_id, m);
            } else if constexpr (std::is_same_v<M, session::LoadReset>) {
                // Replicated state and mission are dropped together, since both belong to the load
                // being abandoned; no answer is sent.
                reset_client_replication(host.client, host.world);
                unload_host_mission(host.mission);
                host.frame.scene_rebuild_requested = true;
            } else if constexpr (std::is_same_v<M, session::Sound>) {
                audio::AudioBackend& audio = audio_of(host.audio);
                // A profile name this client does not know is skipped without a word, and the
                // session goes on.
                if (audio.find_profile(m.profile)) {
                    (void)audio.play_profile(m.profile, sound_position(m));
                }
            } else if constexpr (std::is_same_v<M, session::Pings>) {
                std::vector<gameplay::PlayerPing> pings;
                for (const session::PlayerPing& ping : m.pings) {
                    pings.push_back({ping.player, ping.ms});
                }
                gameplay::update_player_list(host.client.client_play.player_list, pings);
            } else if constexpr (std::is_same_v<M, session::PlayerRows>) {
                gameplay::apply_player_rows(host.client.client_play.player_list, m.rows, true);
            } else if constexpr (std::is_same_v<M, session::GameMods>) {
                std::vector<net::ModEntry> mods;
                for (const session::ModEntry& mod : m.mods) {
                    mods.push_back({mod.name, mod.version, mod.digest});
                }
                // A returned text is the reason to leave; nullopt keeps the session.
                if (const auto text = check_server_mods(host.user, host.data, mods)) {
                    leave(host, hooks, session_id, *text);
                }
            }
        },
        message);
}

}  // namespace kr::engine
