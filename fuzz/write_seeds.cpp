// Writes the binary seeds of the fuzz targets into OUT_DIR/<target>/: shapes
// and terrains from the project's writers, texts with zero bytes or broken
// UTF-8, and for the endpoint and
// connection targets the datagrams of real sessions, captured from the
// endpoints themselves and laid out as the targets' scripts. Made at every
// fuzz run, so the seeds follow every change of a format or a handshake.
//
// usage: write_fuzz_seeds OUT_DIR

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

#include "../tests/support/dts_writer.h"
#include "../tests/support/fake_router.h"
#include "../tests/support/mis_writer.h"
#include "../tests/support/picture_files.h"
#include "../tests/support/sound_files.h"
#include "../tests/support/terrain_gen.h"
#include "assets/terrain.h"
#include "datagram_script.h"
#include "engine/session/session_message.h"
#include "game/input_command.h"
#include "game/object_events.h"
#include "game/snapshot.h"
#include "gameplay/message_coding.h"
#include "import/mapping.h"
#include "net/input_moves.h"
#include "net/master_message.h"
#include "net/server_info.h"
#include "net_harness.h"
#include "platform/file_read.h"
#include "shell/banlist.h"
#include "shell/hiscores.h"
#include "shell/progress.h"
#include "shell/roster.h"
#include "standin.h"

namespace {

namespace fs = std::filesystem;
using kr::fuzz::Bytes;
using kr::fuzz::script_control;

// The advances of datagram_script.h by index.
constexpr std::uint8_t kAt1ms = 1;
constexpr std::uint8_t kAt10ms = 2;
constexpr std::uint8_t kAt50ms = 3;

// Actions of the harnesses that the sessions below use.
constexpr std::uint8_t kServerAcceptAll = 7;
constexpr std::uint8_t kServerSendBack = 3;
constexpr std::uint8_t kClientQueueAndSend = 1;
constexpr std::uint8_t kClientResend = 3;
constexpr std::uint8_t kConnectionSend = 2;
constexpr std::uint8_t kConnectionQueueAllAndSend = 4;

struct SeedError : std::exception {
    explicit SeedError(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

void write_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw SeedError("cannot write " + path.string());
    }
}

void write_file(const fs::path& path, const Bytes& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Takes every datagram waiting at `at`.
std::vector<Bytes> drain(kr::test::MemoryNetwork& network, const kr::net::SocketAddress& at) {
    std::vector<Bytes> out;
    for (auto& datagram : network.inboxes[at]) {
        out.push_back(std::move(datagram.bytes));
    }
    network.inboxes[at].clear();
    return out;
}

void write_dts_seeds(const fs::path& dir) {
    using kr::test::write_dts;
    kr::test::DtsWriteOptions v23;
    v23.version = 23;
    write_file(dir / "empty_v23.dts", write_dts(kr::assets::Shape{}, v23).bytes);
    for (const std::uint16_t version : {23, 24, 25}) {
        kr::test::DtsWriteOptions o;
        o.version = version;
        kr::assets::Shape shape = kr::test::sample_shape();
        if (version == 23) {
            shape.ground_translations.clear();  // a version 23 file has none
        }
        write_file(dir / ("sample_v" + std::to_string(version) + ".dts"),
                   write_dts(shape, o).bytes);
    }

    kr::test::DtsWriteOptions skipped;
    skipped.decals = 2;
    skipped.decal_states = 3;
    skipped.triggers = 2;
    skipped.merge_indices = 3;
    skipped.decal_mesh_sizes = {2, 3, 1};
    skipped.sort_sizes = {1, 2, 3, 4, 5};
    skipped.dropped_set = {3, 40};
    skipped.skin_vertices = kr::test::SkinVertices::Both;
    skipped.smallest_visible = std::pair{0.5f, 2};
    write_file(dir / "skipped_records_v24.dts", write_dts(kr::test::sample_shape(), skipped).bytes);

    kr::assets::Shape two;
    two.names = {"root", "arm"};
    two.nodes = {
        {"root", std::nullopt, kr::test::quat16(0, 0, 0, 32767), {0, 0, 0}},
        {"arm", 0u, kr::test::quat16(0, 23170, 0, 23170), {0, 1, 0}},
    };
    kr::test::DtsWriteOptions v25;
    v25.version = 25;
    write_file(dir / "two_nodes_v25.dts", write_dts(two, v25).bytes);
}

void write_terrain(const fs::path& path, const kr::assets::TerrainFile& terrain) {
    const auto bytes = kr::assets::write_terrain_file(terrain);
    if (!bytes.ok()) {
        throw SeedError(path.string() + ": " + bytes.error());
    }
    write_file(path, *bytes);
}

void write_ter_seeds(const fs::path& dir) {
    kr::assets::TerrainFile minimal;
    minimal.block_shift = 1;
    minimal.heights = {0, 32, 64, 0xffff};
    minimal.material_map = {0, 1, 2, 3};
    write_terrain(dir / "minimal_2x2.ter", minimal);

    kr::assets::TerrainFile named = minimal;
    named.material_names[2] = "terrain/grass";
    named.alpha_maps[2] = std::vector<std::uint8_t>{0, 0xff, 0x80, 0};
    named.material_names[5] = "terrain/mud";
    named.alpha_maps[5] = std::vector<std::uint8_t>{7, 0, 1, 1};
    named.first_text = "first";
    named.second_text = "second";
    write_terrain(dir / "two_named_slots.ter", named);

    kr::test::TerrainGenOptions all;
    all.min_block_shift = all.max_block_shift = 2;
    all.named_slots_in_8 = 8;
    all.max_name_bytes = 12;
    all.max_text_bytes = 8;
    write_terrain(dir / "all_slots_latin1.ter", kr::test::random_terrain(11, all));

    kr::test::TerrainGenOptions eight;
    eight.min_block_shift = eight.max_block_shift = 3;
    eight.max_name_bytes = 16;
    eight.max_text_bytes = 16;
    write_terrain(dir / "random_8x8.ter", kr::test::random_terrain(8, eight));
}

// A real client joins the server harness, trades messages on every channel
// and leaves; every datagram it sends becomes a step.
Bytes server_session(bool second_client) {
    kr::fuzz::ServerHarness h;
    Bytes script;
    std::vector<std::unique_ptr<kr::net::NetClient>> clients;
    const std::size_t count = second_client ? 2 : 1;
    for (std::size_t i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<kr::net::NetClient>(
            std::make_unique<kr::test::MemoryTransport>(h.network,
                                                        kr::fuzz::ServerHarness::kSources[i]),
            kr::fuzz::kHarnessBuild, 0, 0x100 + i));
        const Bytes payload = {2, 'p', static_cast<std::uint8_t>('0' + i)};
        (void)clients[i]->connect(kr::fuzz::kHarnessServer, payload, h.now);
    }
    auto feed = [&](std::uint8_t advance, std::uint8_t action) {
        // The datagrams arrive in the order sent; each tells its source.
        std::vector<kr::test::MemoryDatagram> arrived;
        for (auto& datagram : h.network->inboxes[kr::fuzz::kHarnessServer]) {
            arrived.push_back(std::move(datagram));
        }
        h.network->inboxes[kr::fuzz::kHarnessServer].clear();
        for (std::size_t i = 0; i < arrived.size(); ++i) {
            std::uint8_t source = 0;
            while (kr::fuzz::ServerHarness::kSources[source] != arrived[i].from) {
                ++source;
            }
            const std::uint8_t control = script_control(source, i == 0 ? advance : 0, action);
            kr::fuzz::append_step(script, control, arrived[i].bytes);
            h.step({control, arrived[i].bytes});
        }
    };
    for (int round = 0; round < 4; ++round) {
        feed(kAt1ms, kServerAcceptAll);
        for (auto& c : clients) {
            c->poll(h.now);
        }
    }
    for (auto& c : clients) {
        if (c->state() != kr::net::ClientState::Connected) {
            throw SeedError("the server session did not connect");
        }
    }
    const Bytes big(3000, 0x5a);
    for (int round = 0; round < 6; ++round) {
        for (auto& c : clients) {
            kr::net::Connection& conn = *c->connection();
            const Bytes small = {static_cast<std::uint8_t>(round), 1, 2};
            (void)conn.queue_message(0, round == 1 ? big : small, h.now);
            (void)conn.queue_message(1, small, h.now);
            (void)conn.queue_message(2, small, h.now);
            (void)conn.send(h.now, c->transport());
        }
        feed(kAt10ms, kServerSendBack);
        for (auto& c : clients) {
            c->poll(h.now);
            (void)c->take_events();
        }
    }
    clients.front()->disconnect(
        kr::net::DisconnectReason{kr::net::DisconnectReason::Closed{"leaving"}}, true, h.now);
    feed(kAt50ms, 0);
    return script;
}

// An information query, as the browser sends it, then a stranger's Data.
Bytes server_queries() {
    kr::fuzz::ServerHarness h;
    Bytes script;
    const Bytes query =
        kr::net::encode_game_packet(kr::net::InfoQuery{kr::net::kProtocolVersion, 0x1234});
    kr::fuzz::append_step(script, script_control(1, kAt1ms, 0), query);
    const Bytes data = kr::net::encode_game_packet(kr::net::Data{{1, 1, 0, 0}, {}});
    kr::fuzz::append_step(script, script_control(2, kAt1ms, 0), data);
    for (const auto& step : kr::fuzz::split_script(script)) {
        h.step(step);
    }
    return script;
}

// A real server takes the client harness in, then trades messages with it;
// every datagram the server sends becomes a step.
Bytes client_session() {
    kr::fuzz::ClientHarness h;
    kr::net::NetServerConfig config;
    config.build = kr::fuzz::kHarnessBuild;
    kr::net::NetServer server(
        std::make_unique<kr::test::MemoryTransport>(h.network, kr::fuzz::kHarnessServer), config,
        0x200);
    Bytes script;
    // The first request went out before the server was there: the owner
    // sends it again.
    const Bytes none;
    kr::fuzz::append_step(script, script_control(0, 0, kClientResend), none);
    h.step({script_control(0, 0, kClientResend), none});
    auto serve = [&] {
        server.poll(h.now);
        for (const kr::net::ServerEvent& e : server.take_events()) {
            if (const auto* r = std::get_if<kr::net::ServerEvent::ConnectionRequest>(&e.detail)) {
                (void)server.accept_pending(r->pending_id, h.now);
            }
        }
    };
    auto feed = [&](std::uint8_t advance, std::uint8_t action) {
        const std::vector<Bytes> arrived = drain(*h.network, kr::fuzz::ClientHarness::kAddress);
        for (std::size_t i = 0; i < arrived.size(); ++i) {
            const std::uint8_t control = script_control(0, i == 0 ? advance : 0, action);
            kr::fuzz::append_step(script, control, arrived[i]);
            h.step({control, arrived[i]});
        }
    };
    for (int round = 0; round < 4; ++round) {
        serve();
        feed(kAt1ms, 0);
    }
    if (h.client().state() != kr::net::ClientState::Connected) {
        throw SeedError("the client session did not connect");
    }
    const Bytes big(3000, 0xa5);
    for (int round = 0; round < 6; ++round) {
        const std::vector<std::uint32_t> ids = server.connection_ids();
        const Bytes small = {static_cast<std::uint8_t>(round), 7};
        for (const std::uint8_t channel : {0, 1, 2}) {
            (void)server.send_message(ids.front(), channel,
                                      round == 1 && channel == 0 ? big : small, h.now);
        }
        server.flush_all(h.now);
        feed(kAt10ms, kClientQueueAndSend);
        serve();
    }
    server.disconnect(server.connection_ids().front(),
                      kr::net::DisconnectReason{kr::net::DisconnectReason::Closed{"closing"}},
                      h.now);
    feed(kAt50ms, 0);
    if (h.client().state() != kr::net::ClientState::Idle) {
        throw SeedError("the client session did not close");
    }
    return script;
}

// A real peer connection sends to the connection harness: a message split
// into chunks, small reliable and unreliable ones, and acknowledgements of
// what the harness sends back.
Bytes connection_session() {
    kr::fuzz::ConnectionHarness h;
    kr::test::MemoryTransport peer_transport(h.network, kr::fuzz::ConnectionHarness::kPeer);
    kr::net::Connection peer(
        kr::fuzz::ConnectionHarness::kAddress, kr::fuzz::ConnectionHarness::kToken,
        kr::net::server_connection_config(), h.now, kr::fuzz::ConnectionHarness::kInitialRtt);
    Bytes script;
    const Bytes big(4000, 0x3c);
    for (int round = 0; round < 8; ++round) {
        const Bytes small = {static_cast<std::uint8_t>(round), 9, 9};
        (void)peer.queue_message(0, round == 0 ? big : small, h.now);
        (void)peer.queue_message(1, small, h.now);
        (void)peer.queue_message(2, small, h.now);
        (void)peer.send(h.now, peer_transport);
        std::vector<Bytes> arrived = drain(*h.network, kr::fuzz::ConnectionHarness::kAddress);
        // The harness checks and clears the log, so take the peer's sends out
        // of it first.
        h.network->log.clear();
        for (std::size_t i = 0; i < arrived.size(); ++i) {
            const std::uint8_t action =
                round % 2 == 0 ? kConnectionQueueAllAndSend : kConnectionSend;
            const std::uint8_t control = script_control(0, i == 0 ? kAt10ms : 0, action);
            kr::fuzz::append_step(script, control, arrived[i]);
            h.step({control, arrived[i]});
        }
        for (const Bytes& bytes : drain(*h.network, kr::fuzz::ConnectionHarness::kPeer)) {
            const auto packet = kr::net::decode_game_packet(bytes);
            if (const auto* d = std::get_if<kr::net::Data>(&*packet)) {
                const auto payload = kr::net::decode_data_payload(d->payload);
                (void)peer.receive(d->header, &*payload, bytes.size(), h.now);
            } else if (const auto* a = std::get_if<kr::net::AckOnly>(&*packet)) {
                (void)peer.receive(a->header, nullptr, bytes.size(), h.now);
            }
            peer.received().clear();
        }
    }
    if (h.ended()) {
        throw SeedError("the connection session ended early");
    }
    return script;
}

// Pictures of every PNG kind, BMPs of either row order, a GIF, and the
// broken ones the decoder refuses: JPEG scans naming tables no segment
// defines, headers claiming huge sizes, files cut short.
void write_picture_seeds(const fs::path& dir) {
    namespace t = kr::test;
    const std::string bmp8 =
        t::bmp_file({2, 3, true, 8, std::string("\0\0\xFF\0\0\xFF\0\0", 8), {0, 1, 1, 0, 0, 1}});
    write_file(dir / "bmp_8bit_top_down.bmp", bmp8);
    write_file(dir / "bmp_8bit_top_down_cut.bmp", bmp8.substr(0, bmp8.size() - 5));
    write_file(dir / "bmp_24bit_top_down.bmp",
               t::bmp_file({3, 2, true, 24, {}, std::vector<std::uint8_t>(18, 0x80)}));
    const std::string gif = t::gif_file({8, 8, {}, std::vector<std::uint8_t>(64, 2)});
    write_file(dir / "gif_4_colours.gif", gif);
    write_file(dir / "gif_cut_inside_lzw.gif", gif.substr(0, gif.size() - 20));
    write_file(dir / "jpeg_claiming_12808x1528_in_141_bytes.jpg",
               t::jpeg_file({.width = 12808, .height = 1528}).substr(0, 141));
    write_file(
        dir / "png_16bit_rgba.png",
        t::png_file({1, 1, 16, 6, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0x00}, {}, {}}));
    write_file(dir / "png_palette_trns.png",
               t::png_file({2, 1, 8, 3, {0, 1}, std::string("\1\2\3\4\5\6", 6), "\x09"}));
    write_file(dir / "png_grey_alpha.png", t::png_file({1, 1, 8, 4, {77, 128}, {}, {}}));
    write_file(dir / "png_grey_1bit.png", t::png_file({2, 1, 1, 0, {0x80}, {}, {}}));
    write_file(dir / "png_claiming_100000.png", t::png_claiming(100000, 100000));
    write_file(dir / "bmp_claiming_100000.bmp", t::bmp_claiming(100000, 100000));
    write_file(dir / "gif_claiming_20000.gif", t::gif_claiming(20000, 16));
    write_file(dir / "jpeg_grey_8x8.jpg", t::jpeg_file({}));
    write_file(dir / "jpeg_scan_names_undefined_ac_table.jpg", t::jpeg_file({.scan_ac_table = 3}));
    write_file(dir / "jpeg_no_tables.jpg",
               t::jpeg_file({.quantisation_table = false, .huffman_tables = false}));
    write_file(dir / "jpeg_no_quantisation_table.jpg", t::jpeg_file({.quantisation_table = false}));
}

// Sound sources of the import: WAV files of each sample width the decoder
// meets (only 16 bits decodes), mono and stereo, and Ogg Vorbis.
void write_audio_file_seeds(const fs::path& dir) {
    namespace t = kr::test;
    const std::vector<int> ramp = {0, 1000, -1000, 32767, -32768, 12, -12, 0};
    write_file(dir / "pcm16_mono.wav", t::wav_int_bytes(ramp, 1, 44100, SF_FORMAT_PCM_16));
    write_file(dir / "pcm16_stereo.wav", t::wav_int_bytes(ramp, 2, 22050, SF_FORMAT_PCM_16));
    write_file(dir / "pcm8_mono.wav",
               t::wav_int_bytes({0, 64, -64, 127}, 1, 8000, SF_FORMAT_PCM_U8));
    write_file(dir / "ogg_mono.ogg",
               t::ogg_bytes(t::sine_frames(1, 22050, 2205, 440, 0.5f), 1, 22050));
    write_file(dir / "ogg_stereo.ogg",
               t::ogg_bytes(t::sine_frames(2, 44100, 2205, 330, 0.4f), 2, 44100));
}

// Texts that need a zero byte or bytes that are not UTF-8.
void write_text_seeds(const fs::path& out) {
    using namespace std::string_view_literals;
    write_file(out / "mod_reader" / "cosmetic_claim_with_rules",
               "(name: \"Heavy\", affects_gameplay: false)\0[TankDef(name: \"T\")]"sv);
    write_file(out / "mod_reader" / "no_manifest_text_with_rules", "\0[]"sv);
    write_file(out / "mod_reader" / "latin1_manifest", "(name: \"Caf\xe9\")"sv);
    write_file(out / "overlaid_text" / "latin1", "caf\xe9\n"sv);
    write_file(out / "overlaid_text" / "overlong_slash",
               "a\xc0\xaf"
               "b"sv);
    write_file(out / "overlaid_text" / "surrogate", "\xed\xa0\x80"sv);
    write_file(out / "overlaid_text" / "cut_sequence", "ok \xe2\x82"sv);
    // The earlier game's script is Latin-1: a guid byte above 0x7f is a
    // character of its own.
    write_file(out / "banlist_reader" / "latin1_script",
               "BanList::addAbsolute(\"Jos\xe9\", \"IP:192.0.2.7:28000\", 1700000000);\r\n"sv);
    write_file(out / "catalog_reader" / "broken_utf8", "(missions: [(id: \"caf\xe9\")])"sv);
    // A command line, its arguments cut at NUL bytes; the last option lacks
    // its value.
    write_file(out / "legacy_args" / "every_option",
               "-dedicated\0-MISSION\0Kr1_5\0-game\0tb\0-prefs\0a.cs\0-windowed\0-OpenGL\0"
               "-monitortwo\0-nosound\0--help\0-log\0 +2\0-connect"sv);
}

// banlist.ron as the writer makes it, with texts that need escapes.
void write_banlist_seeds(const fs::path& dir) {
    namespace sh = kr::shell;
    const sh::BanList list{{
        sh::Ban{"1234", sh::normalize_ban_address("IP:[2001:db8:0:0:1:0:0:1]:28000"), 1700000000},
        sh::Ban{"tab\there \"quoted\"", "myserver", -1},
        sh::Ban{"", "", 0},
    }};
    write_file(dir / "written_three", sh::save_banlist_text(list));
    write_file(dir / "written_empty", sh::save_banlist_text(sh::BanList{}));
}

// progress.ron as the game writes it: empty, and with both lists holding
// names that need escapes and numbers at the ends of their ranges; and a
// hand-written text with the forms only a reader meets.
void write_progress_seeds(const fs::path& dir) {
    using namespace std::string_view_literals;
    write_file(dir / "empty.ron", kr::shell::save_progress(kr::shell::Progress{}));
    kr::shell::Progress progress;
    progress.reached = {{"Pilot", 5}, {"Ann \"A\"\\\u00e9", 4294967295u}, {"", 0}};
    progress.starts = {{"Ann", 18446744073709551615u, 9, 4}, {"Pilot", 0, 0, 2}};
    write_file(dir / "both_lists.ron", kr::shell::save_progress(progress));
    write_file(dir / "unnamed_unknown_fields.ron",
               "// hand-edited\n(starts: [(start: 3, rank: [1, (a: 2)], level: 2, score: 1, "
               "name: \"x\")], version: Some(1), reached: [(\"a\", 1,)],) /* end */"sv);
}

// A stream of every GameMessage kind on one connection, with tagged texts
// that repeat (so later ones are table references), and every ClientCommand,
// each behind the target's side byte.
void write_game_message_seeds(const fs::path& dir) {
    namespace gp = kr::gameplay;
    const auto plain = gp::MessageText::plain;
    const auto tagged = gp::MessageText::tagged;
    const std::vector<gp::GameMessage> messages = {
        gp::ServerMessage{tagged("%1 joined"), gp::MsgClientJoin{tagged("Ann"), "2001", "GreenTeam",
                                                                 "1", "0", "12.5", "0", "1", ""}},
        gp::ServerMessage{tagged("%1 has been eliminated by %2!"),
                          gp::MsgClientKilled{tagged("Ann"), plain("")}},
        gp::ServerMessage{plain("x"), gp::MsgAddTeam{"3", tagged("Green"), "0", "-1"}},
        gp::ServerMessage{plain(""), gp::MsgOther{tagged("MsgVote"), {tagged("Ann"), plain("7")}}},
        gp::ChatMessage{"2001", plain(""), "", tagged("hi ~wsorry"), {plain("a")}},
        gp::CenterPrint{tagged("Round starts"), "3", "1", true},
        gp::BottomPrint{plain("b"), "10", "2", false},
        gp::ClearCenterPrint{},
        gp::ClearBottomPrint{},
        gp::SyncClock{"35", "1", false},
        gp::SyncClock{"0", "0", true},
        gp::MissionStart{"5"},
        gp::MissionEnd{"5"},
        gp::MissionStartPhase1{"6", "arena", "load.ogg"},
        gp::MissionStartPhase2{"6", "arena"},
        gp::MissionStartPhase3{"6", "arena"},
        gp::GameStart{},
        gp::GameEnd{"a1b2"},
        gp::KRClient{{gp::HudKind::lives, "3"}},
        gp::KRClient{{gp::HudKind::soloGameOver, ""}},
        gp::VoteStatus{"arena", 2, 1, 4, 30, true},
        gp::MapList{{{"arena", "The Arena"}, {"pit", ""}}},
    };
    kr::platform::BitWriter writer;
    writer.write_bits(0, 8);
    kr::net::TextTable table;
    for (const gp::GameMessage& m : messages) {
        gp::encode_server_message(writer, table, m);
    }
    write_file(dir / "messages_every_kind", writer.finish_bits());

    const std::vector<gp::ClientCommand> commands = {
        gp::MissionStartPhaseAck{2, "6"},
        gp::SpawnPlayer{},
        gp::MessageSent{"hi"},
        gp::TeamMessageSent{"042"},
        gp::ObjectCommand{gp::ObjectCommandKind::SelectObject, {"12", "x"}},
        gp::CallVote{"arena"},
        gp::CastVote{true},
        gp::MapListRequest{},
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        kr::platform::BitWriter command;
        command.write_bits(1, 8);
        gp::encode_client_command(command, commands[i]);
        write_file(dir / ("command_" + std::to_string(i)), command.finish_bits());
    }
}

// One file per session message kind, as the host and the client write them.
void write_session_message_seeds(const fs::path& dir) {
    namespace s = kr::engine::session;
    const std::vector<kr::engine::SessionMessage> messages = {
        s::Command{kr::gameplay::MessageSent{"hello"}},
        s::Game{kr::gameplay::ServerMessage{
            kr::gameplay::MessageText::tagged("%1 joined"),
            kr::gameplay::MsgOther{kr::gameplay::MessageText::tagged("MsgVote"), {}}}},
        s::LoadData{"1", {"data/tanks.ron", "data/weapons.ron"}, 0x1122334455667788ull, 42},
        s::LoadDataAck{"1"},
        s::MissionInfo{"missions/dm1.mis", 0xfedcba9876543210ull},
        s::MissionLoaded{},
        s::LoadReset{},
        s::Sound{"explosion", std::array<std::uint32_t, 3>{0x3f800000u, 0, 0x40000000u}},
        s::ObjectEventMessage{900, kr::game::net_event::Fired{3, "#0000abcd"}},
        s::Pings{{{1, 20}, {2, 9999}}},
        s::PlayerRows{{{1, 5, 0, 2}}},
        s::GameMods{{{"tracks", "1.0", 77}}},
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        kr::net::TextTable table;
        write_file(dir / ("kind_" + std::to_string(i)),
                   kr::engine::encode_session_message(messages[i], table));
    }
}

// One object event of each wire kind, as a server writes them.
void write_object_event_seeds(const fs::path& dir) {
    namespace e = kr::game::net_event;
    using kr::game::HitKind;
    const std::vector<kr::game::NetObjectEvent> events = {
        e::TankInfo{7, "HeavyTank", "Player", 2},
        e::TankRemoved{7},
        e::FlagAdded{3, "BlueFlag"},
        e::FlagRemoved{3},
        e::MapObjectState{9, "Boost", "BoostPad", {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30}, true, 1},
        e::MapObjectRemoved{9},
        e::ControlInfo{7, "Rocket"},
        e::ProjectileSpawned{40, "Rocket", {1, 2, 3}, {-4, 5, 6}, 7, 12, "brain.dts"},
        e::ProjectileBounced{40, {1, 2, 3}, {4, 5, 6}},
        e::ProjectileExploded{40, "Rocket", {1, 2, 3}, {0, 0, 1}, {HitKind::Static, 5}, 7},
        e::Fired{7, ""},
        e::DryFired{7},
        e::Collided{7, {HitKind::Tank, 8}, 12.5f},
        e::PowerUpSwitched{21, true},
        e::PadUsed{22, 7},
        e::VolcanoErupted{23, 4},
        e::Fired{7, "Rocket"},
        e::UserThreadPlayed{24, 2, 0.5f},
    };
    for (const auto& event : events) {
        kr::platform::BitWriter writer;
        kr::game::encode_object_event(event, writer);
        write_file(dir / ("kind_" + std::to_string(kr::game::object_event_wire_kind(event))),
                   writer.finish_bits());
    }
}

// The client input target: datagram bodies as a client writes them (the
// first byte 0), and raw control records with awkward numbers (the first
// byte 1).
void write_client_input_seeds(const fs::path& dir) {
    using kr::game::TankInput;
    using Move = kr::net::InputMove<TankInput>;
    const auto body = [](const std::vector<Move>& history, std::optional<std::uint32_t> acked,
                         std::optional<std::uint32_t> clock) {
        kr::platform::BitWriter writer;
        writer.write_bits(0, 8);
        kr::net::write_input_moves<kr::game::TankInputCodec>(std::span<const Move>(history), acked,
                                                             writer);
        writer.write_bit(clock.has_value());
        if (clock) {
            writer.write_bits(*clock, 32);
        }
        return writer.finish_bits();
    };
    std::vector<Move> varied;
    for (std::uint32_t sequence = 1; sequence <= 8; ++sequence) {
        TankInput input;
        input.turn = sequence % 2 == 0 ? 1.0f : -0.5f;
        input.throttle = sequence > 4 ? 0.0f : 1.0f;
        input.yaw_turn = -0.5f * static_cast<float>(sequence);
        input.pitch_turn = sequence == 3 ? 0.0f : 0.1f;
        input.buttons = sequence % 3 == 0 ? kr::game::kFireButton : 0;
        varied.push_back({sequence, input});
    }
    write_file(dir / "eight_varied_with_clock", body(varied, std::nullopt, 24));
    TankInput still;
    still.throttle = 1.0f;
    const std::vector<Move> repeated(8, Move{0, still});
    std::vector<Move> numbered = repeated;
    for (std::uint32_t i = 0; i < numbered.size(); ++i) {
        numbered[i].sequence = 65533 + i;
    }
    write_file(dir / "eight_repeats_past_16_bits", body(numbered, 65539, std::nullopt));
    write_file(dir / "four_of_five_unacked_one",
               body(std::vector<Move>(varied.begin(), varied.begin() + 5), 4, 0xffffffffu));

    const float numbers[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -1e30f,
                             6.2831855f,
                             -0.5f,
                             3.5f,
                             0.0625f,
                             -0.0f};
    Bytes records = {1};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        std::uint8_t record[32] = {};
        for (std::size_t field = 0; field < 6; ++field) {
            const float value = numbers[(i + field) % std::size(numbers)];
            std::memcpy(record + field * 4, &value, 4);
        }
        record[24] = static_cast<std::uint8_t>(i);
        records.insert(records.end(), std::begin(record), std::end(record));
    }
    write_file(dir / "awkward_records", records);
}

// Console lines of every command form, one per file.
void write_console_command_seeds(const fs::path& dir) {
    const std::vector<std::string> lines = {
        "help",
        "status",
        "say hello \"all\"",
        "kick +3",
        "ban Ace",
        "map missions/kr1_5.ron",
        "rotation set kr1_5 kr2_5",
        "rotation random ON",
        "next",
        "set server.name \"My \\\"Box\\\"\"",
        "server.max_players = 12;",
        "get server.*",
        "simLag(5, 100);",
        "echo a \"b c\" \"\" d\\e",
        "quit",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        write_file(dir / ("line_" + std::to_string(i)), lines[i]);
    }
}

// The kick and ban target's inputs: the word's byte, then the argument and
// the three players' names, cut at NUL bytes. Exact names before prefixes,
// a prefix of two names, numbers of players and of connections, a name that
// is a number, a name with a control character, and nobody.
void write_kick_ban_seeds(const fs::path& dir) {
    constexpr char kKick = 0, kBan = 1, kCapitals = 2;
    struct Seed {
        const char* name;
        char word;
        std::vector<std::string> texts;
    };
    const Seed seeds[] = {
        {"exact_name_before_prefix", kKick, {"ann", "Ann", "Bob", "Annie"}},
        {"prefix_of_two", kBan, {"An", "Ann", "Bob", "Annie"}},
        {"unique_prefix", kKick | kCapitals, {"bo", "Ann", "Bob", "Annie"}},
        {"player_number", kBan, {"+2", "Ann", "Bob", "Annie"}},
        {"connection_number", kKick, {"1", "Ann", "Bob", "Annie"}},
        {"name_is_a_number", kBan | kCapitals, {"7", "7", "70", "Remy"}},
        {"control_character", kKick, {"Ann", std::string("A\x01nn"), "Bob"}},
        {"quoted_with_space", kBan, {"\"Big Al\"", "Big Al", "Al", "Big"}},
        {"nobody", kKick, {"Zed"}},
    };
    for (const Seed& seed : seeds) {
        std::string bytes(1, seed.word);
        for (std::size_t i = 0; i < seed.texts.size(); ++i) {
            bytes += (i == 0 ? "" : std::string(1, '\0')) + seed.texts[i];
        }
        write_file(dir / seed.name, bytes);
    }
}

// The user files as the game writes them: a roster with statistics and an
// empty one, and the built-in high-score table.
void write_user_file_seeds(const fs::path& out) {
    namespace sh = kr::shell;
    sh::Vars settings;
    sh::Vars roster = sh::new_roster();
    for (const char* name : {"Ann", "Bob \"B\""}) {
        if (!sh::create_player(roster, name, settings).ok()) {
            throw SeedError("cannot create the seed roster");
        }
        sh::record_game_stats(roster, 3, 1);
    }
    sh::record_solo_hiscore(roster, 12000);
    sh::clear_unused_roster_slots(roster);
    write_file(out / "players_reader" / "written_roster", sh::save_players(roster));
    write_file(out / "players_reader" / "written_empty", sh::save_players(sh::new_roster()));
    write_file(out / "hiscores_reader" / "written_builtin",
               sh::save_hiscores(sh::default_hiscore_table()));
    // The user folder of the first-start import: a selector byte (the
    // target's list of places) before each file, the files cut by NUL bytes.
    const auto place = [](char selector, const std::string& text) {
        return std::string(1, selector) + text;
    };
    const std::string cut(1, '\0');
    const std::string players_ron = sh::save_players(roster);
    write_file(out / "user_data_import" / "written_players_beside_script",
               place(8, players_ron) + cut + place(16, "$pref::Player::Name = \"Ann\";\n"));
    write_file(out / "user_data_import" / "written_files_and_scripts",
               place(8, players_ron) + cut +
                   place(11, sh::save_banlist_text(sh::BanList{{sh::Ban{"Bob", "myserver", -1}}})) +
                   cut + place(1, sh::save_hiscores(sh::default_hiscore_table())) + cut +
                   place(6, "$Ban::Name0 = \"Ann\";\n"));
}

// A full snapshot of two tanks and two flags, and the next one coded
// against it, as the server's snapshot writer makes them.
struct SnapshotPair {
    Bytes base;
    Bytes delta;
};

SnapshotPair snapshot_pair() {
    using kr::game::FlagEntry;
    using kr::game::Snapshot;
    using kr::game::TankEntry;
    Snapshot first;
    first.value_key = 3;
    first.values.emplace(kr::game::kTankStateWords, 0u);
    (*first.values)[0] = 0x3f800000u;
    (*first.values)[38] = 12;
    first.tanks[3] = TankEntry{{640, -64, 9}, 0xE0080200u, {32, 0, 0}, 1024, 1024, 0, 128, 2, 0};
    first.tanks[8] =
        TankEntry{{-262143, 262143, 0}, 0x20080200u, {-4095, 4095, 0}, 0, 2047, 700, 255, 31, 9};
    first.flags[5] = FlagEntry{0, {64, 128, -64}, {1, -1, 0}};
    first.flags[6] = FlagEntry{8, {}, {}};
    const std::uint32_t ids[] = {3, 8};
    const auto base = kr::game::encode_snapshot({1, 0, 100, 7, -2, 3, 12}, first, {}, ids, 760);

    Snapshot next = first;
    (*next.values)[0] ^= 0x80000000u;
    next.tanks[3].position[0] += 511;
    next.tanks[3].velocity[1] += 64;
    next.tanks.erase(8);
    next.flags.erase(6);
    next.flags[5].carrier = 3;
    const auto delta = kr::game::encode_snapshot({2, 1, 101, 8, 3, 3, 11}, next, first, ids, 760);
    return {base.bytes, delta.bytes};
}

// The snapshot target: the first byte is the length of a baseline datagram
// (decoded over nothing) that the datagram after it is coded against.
void write_snapshot_seeds(const fs::path& dir) {
    const SnapshotPair pair = snapshot_pair();
    const Bytes& base = pair.base;
    const Bytes& delta = pair.delta;
    const auto framed = [](const std::vector<std::uint8_t>& baseline,
                           const std::vector<std::uint8_t>& datagram) {
        Bytes out = {static_cast<std::uint8_t>(baseline.size())};
        out.insert(out.end(), baseline.begin(), baseline.end());
        out.insert(out.end(), datagram.begin(), datagram.end());
        return out;
    };
    write_file(dir / "full_over_nothing", framed({}, base));
    write_file(dir / "delta_over_baseline", framed(base, delta));
    write_file(dir / "not_a_snapshot", framed({}, {2, 1, 0}));
}
// The host session target's scripts: players that join with their texts,
// walk through the load phases, chat, vote, ask for the map list, drive
// and leave, each step followed by host ticks.
void write_host_session_seeds(const fs::path& dir) {
    namespace gp = kr::gameplay;
    namespace s = kr::engine::session;
    // The actions and tick counts of host_session_fuzz.cpp.
    constexpr std::uint8_t kJoin = 0, kRawPayload = 1, kRawMessage = 2, kInput = 3, kCommand = 4,
                           kLoadAnswer = 5, kLeave = 6;
    constexpr std::uint8_t kTicks1 = 1, kTicks4 = 3, kTicks16 = 4, kTicks40 = 5, kTicks160 = 6,
                           kTicks640 = 7;
    const auto text = [](std::string_view t) { return Bytes(t.begin(), t.end()); };
    const auto command = [&](std::uint8_t pick, std::string_view t) {
        Bytes bytes = {pick};
        bytes.insert(bytes.end(), t.begin(), t.end());
        return bytes;
    };
    const auto join = [&](Bytes& script, std::uint8_t player, std::string_view texts) {
        kr::fuzz::append_step(script, script_control(player, kTicks40, kJoin), text(texts));
        kr::fuzz::append_step(script, script_control(player, kTicks40, 7), {});
        kr::fuzz::append_step(script, script_control(player, kTicks40, 7), {});
    };

    Bytes one;
    join(one, 0, std::string_view("Ann\0\0GoldHeavyTank", 18));
    kr::fuzz::append_step(one, script_control(0, kTicks1, kCommand), command(2, "hello all"));
    kr::fuzz::append_step(one, script_control(0, kTicks1, kCommand), command(3, "team only"));
    kr::fuzz::append_step(one, script_control(0, kTicks1, kCommand), command(7, ""));
    kr::fuzz::append_step(one, script_control(0, kTicks16, kCommand),
                          command(5, "missions/kr1_5.ron"));
    kr::fuzz::append_step(one, script_control(0, kTicks16, kCommand), command(6, "\x01"));
    kr::fuzz::append_step(one, script_control(0, kTicks1, kCommand),
                          command(4,
                                  "\x04"
                                  "12"));
    kr::fuzz::append_step(one, script_control(0, kTicks1, kCommand), command(1, ""));
    // An input datagram of two moves from `first` on, the one before them
    // acknowledged, turning one way and then the other as `first` grows.
    const auto input_datagram = [](std::uint32_t first) {
        using Move = kr::net::InputMove<kr::game::TankInput>;
        kr::game::TankInput input;
        input.throttle = 1.0f;
        input.turn = (first / 32) % 2 == 0 ? 0.5f : -0.5f;
        input.buttons = first % 8 == 0 ? kr::game::kFireButton : 0;
        const std::vector<Move> moves = {{first, input}, {first + 1, input}};
        kr::platform::BitWriter writer;
        kr::net::write_input_moves<kr::game::TankInputCodec>(
            std::span<const Move>(moves), first == 0 ? std::nullopt : std::optional(first - 1),
            writer);
        Bytes datagram = {2};
        const Bytes section = writer.finish_bits();
        datagram.insert(datagram.end(), section.begin(), section.end());
        return datagram;
    };
    kr::fuzz::append_step(one, script_control(0, kTicks1, kInput), input_datagram(0));
    kr::fuzz::append_step(one, script_control(0, kTicks16, kLeave), text("bye"));
    write_file(dir / "join_chat_vote_drive_leave", one);

    // A whole match: two players join and drive a while, one calls a vote
    // for the rotation's other mission and the second's yes passes it; the
    // round ends, the players load the new mission and drive on it, and a
    // second vote takes the server back to the mission it began with (the
    // next input's players find it there); then both leave.
    Bytes match;
    join(match, 0, std::string_view("Ann\0\0GoldHeavyTank", 18));
    join(match, 1, std::string_view("Bob\0\0SilverMediumTank", 21));
    std::uint32_t sequence[2] = {0, 0};
    const auto drive = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            for (std::uint8_t player = 0; player < 2; ++player) {
                kr::fuzz::append_step(match,
                                      script_control(player, i % 2 == 0 ? 0 : kTicks4, kInput),
                                      input_datagram(sequence[player]));
                sequence[player] += 2;
            }
        }
    };
    const auto vote = [&](std::uint8_t caller, std::string_view mission) {
        kr::fuzz::append_step(match, script_control(caller, kTicks16, kCommand), command(7, ""));
        kr::fuzz::append_step(match, script_control(caller, kTicks16, kCommand),
                              command(5, mission));
        kr::fuzz::append_step(match, script_control(caller ^ 1, kTicks16, kCommand),
                              command(6, "\x01"));
        // The round's end and the next mission's load phases.
        for (int i = 0; i < 2; ++i) {
            kr::fuzz::append_step(match, script_control(caller, kTicks640, 7), {});
            kr::fuzz::append_step(match, script_control(caller, 0, 7), {});
        }
        kr::fuzz::append_step(match, script_control(caller, kTicks160, kCommand), command(1, ""));
        kr::fuzz::append_step(match, script_control(caller ^ 1, kTicks16, kCommand),
                              command(1, ""));
    };
    kr::fuzz::append_step(match, script_control(0, kTicks160, kCommand), command(2, "gl hf"));
    drive(48);
    vote(0, "kr2_5");
    drive(48);
    kr::fuzz::append_step(match, script_control(1, kTicks160, kCommand), command(3, "back?"));
    vote(1, "kr1_5");
    drive(16);
    kr::fuzz::append_step(match, script_control(0, kTicks16, kLeave), text("gg"));
    kr::fuzz::append_step(match, script_control(1, kTicks40, kLeave), text("bye"));
    write_file(dir / "whole_match_two_votes_two_missions", match);

    Bytes two;
    join(two, 0, std::string_view("Ann\0\0GoldHeavyTank", 18));
    join(two, 1, std::string_view("Bob\0\0SilverMediumTank", 21));
    kr::fuzz::append_step(two, script_control(1, kTicks1, kCommand), command(5, "kr1_5"));
    kr::fuzz::append_step(two, script_control(0, kTicks16, kCommand), command(6, "\x01"));
    kr::fuzz::append_step(two, script_control(1, kTicks16, kCommand),
                          command(6, std::string_view("\0", 1)));
    kr::fuzz::append_step(two, script_control(0, kTicks16, kJoin), text("Ann"));
    write_file(dir / "two_players_vote_rejoin", two);

    // A player that answers nothing itself and sends the load answers and
    // raw session messages the host does not expect from a player.
    Bytes raw;
    kr::fuzz::append_step(raw, script_control(0, 0, 7), {});
    kr::platform::BitWriter payload;
    payload.write_varint(1);
    kr::fuzz::append_step(raw, script_control(0, kTicks40, kRawPayload), payload.finish_bits());
    kr::fuzz::append_step(raw, script_control(0, kTicks1, kLoadAnswer), text("1"));
    kr::fuzz::append_step(raw, script_control(0, kTicks16, kLoadAnswer), {});
    kr::net::TextTable table;
    for (const kr::engine::SessionMessage& message :
         {kr::engine::SessionMessage{s::Command{gp::MessageSent{"raw"}}},
          kr::engine::SessionMessage{s::LoadDataAck{"2"}},
          kr::engine::SessionMessage{s::Pings{{{1, 20}}}},
          kr::engine::SessionMessage{s::MissionLoaded{}}}) {
        kr::fuzz::append_step(raw, script_control(0, kTicks1, kRawMessage),
                              kr::engine::encode_session_message(message, table));
    }
    write_file(dir / "raw_load_answers_and_messages", raw);
}

// The client session target's scripts: the join runs its course, and the
// server's end then sends the messages, loading data and snapshots of the
// project's own writers, with the server's own ticks running or paused.
void write_client_session_seeds(const fs::path& dir) {
    namespace gp = kr::gameplay;
    namespace s = kr::engine::session;
    // The actions and tick counts of client_session_fuzz.cpp.
    constexpr std::uint8_t kReliable = 0, kSmall = 1, kUnreliable = 2, kAfterTick = 3, kPause = 4,
                           kRejoin = 5, kNextMission = 6;
    constexpr std::uint8_t kTicks1 = 1, kTicks16 = 4, kTicks40 = 5, kTicks640 = 7;
    const auto joined = [](Bytes& script) {
        for (int i = 0; i < 4; ++i) {
            kr::fuzz::append_step(script, script_control(0, kTicks40, 7), {});
        }
    };
    const std::vector<kr::engine::SessionMessage> messages = {
        s::Game{gp::ServerMessage{gp::MessageText::tagged("%1 joined"),
                                  gp::MsgClientJoin{gp::MessageText::tagged("Zed"), "2001",
                                                    "GreenTeam", "1", "0", "12.5", "0", "1", ""}}},
        s::Game{gp::ChatMessage{
            "2001", gp::MessageText::plain(""), "", gp::MessageText::tagged("hi ~wsorry"), {}}},
        s::Game{gp::VoteStatus{"kr1_5", 2, 1, 4, 30, true}},
        s::Game{gp::MapList{{{"missions/kr1_5.ron", "Driftwood Bend"}}}},
        s::Game{gp::SyncClock{"35", "1", false}},
        s::Game{gp::GameEnd{"a1b2"}},
        s::Pings{{{1, 20}, {2, 9999}}},
        s::PlayerRows{{{1, 5, 0, 2}}},
        s::Sound{"explosion", std::array<std::uint32_t, 3>{0x3f800000u, 0, 0x40000000u}},
        s::ObjectEventMessage{900, kr::game::net_event::Fired{3, "#0000abcd"}},
    };
    const SnapshotPair snapshots = snapshot_pair();

    Bytes play;
    joined(play);
    kr::net::TextTable table;
    for (const auto& message : messages) {
        kr::fuzz::append_step(play, script_control(0, kTicks1, kReliable),
                              kr::engine::encode_session_message(message, table));
    }
    kr::fuzz::append_step(play, script_control(0, 0, kPause), {});
    kr::fuzz::append_step(play, script_control(0, kTicks1, kUnreliable), snapshots.base);
    kr::fuzz::append_step(play, script_control(0, kTicks1, kUnreliable), snapshots.delta);
    kr::fuzz::append_step(play, script_control(0, kTicks16, kPause), {});
    write_file(dir / "messages_and_snapshots_in_play", play);

    // Loading data the server never sent in that order: a new load, other
    // game data and another mission, a reset, and the mods list.
    Bytes load;
    kr::fuzz::append_step(load, script_control(0, kTicks1, kPause), {});
    kr::net::TextTable load_table;
    for (const kr::engine::SessionMessage& message :
         {kr::engine::SessionMessage{s::GameMods{{{"tracks", "1.0", 77}}}},
          kr::engine::SessionMessage{s::GameMods{}},
          kr::engine::SessionMessage{
              s::LoadData{"1", {"data/tanks.ron", "data/weapons.ron"}, 0x1122334455667788ull, 42}},
          kr::engine::SessionMessage{s::MissionInfo{"missions/kr1_5.ron", 0xfedcba9876543210ull}},
          kr::engine::SessionMessage{s::LoadReset{}},
          kr::engine::SessionMessage{s::MissionInfo{"missions/../../x.ron", 1}}}) {
        kr::fuzz::append_step(load, script_control(0, kTicks16, kSmall),
                              kr::engine::encode_session_message(message, load_table));
    }
    kr::fuzz::append_step(load, script_control(0, kTicks40, kPause), {});
    joined(load);
    kr::fuzz::append_step(load, script_control(0, kTicks40, kRejoin), {});
    kr::fuzz::append_step(load, script_control(0, kTicks1, kAfterTick),
                          kr::engine::encode_session_message(s::LoadReset{}, load_table));
    joined(load);
    write_file(dir / "loading_data_out_of_turn_and_rejoin", load);

    // A whole visit: the player joins and plays among the server's own
    // messages and snapshots, the operator ends the round twice, so that the
    // server moves on through its rotation's other mission and back to the
    // first, and the player goes through both loads, plays on, leaves and
    // joins again.
    Bytes visit;
    joined(visit);
    kr::net::TextTable visit_table;
    for (int round = 0; round < 2; ++round) {
        for (const auto& message : messages) {
            kr::fuzz::append_step(visit, script_control(0, kTicks16, kReliable),
                                  kr::engine::encode_session_message(message, visit_table));
        }
        kr::fuzz::append_step(visit, script_control(0, kTicks16, kNextMission), {});
        kr::fuzz::append_step(visit, script_control(0, kTicks640, 7), {});
        kr::fuzz::append_step(visit, script_control(0, kTicks640, 7), {});
    }
    kr::fuzz::append_step(visit, script_control(0, kTicks40, kRejoin), {});
    joined(visit);
    write_file(dir / "whole_visit_two_mission_changes_rejoin", visit);
}

// The server browser's scripts: the master list, two pages of one master's
// list, an answer of a listed server and a stranger's datagrams.
void write_server_browser_seeds(const fs::path& dir) {
    constexpr std::uint8_t kAnswer = 1, kResend = 2, kLan = 3;
    const std::string_view masters = "master.example.net, 192.0.2.9:28101,ip:[2001:db8::1]:28100";
    const auto server = kr::net::SocketAddress::v4(203, 0, 113, 7, 28000);
    Bytes script;
    kr::fuzz::append_step(script, 0, Bytes(masters.begin(), masters.end()));
    kr::fuzz::append_step(script, script_control(0, kAt1ms, kAnswer),
                          kr::net::encode_net_message(kr::net::ListReply{
                              0, 0, 2, {server, kr::net::SocketAddress::v4(10, 1, 1, 1, 28000)}}));
    kr::fuzz::append_step(script, script_control(0, kAt1ms, kAnswer),
                          kr::net::encode_net_message(kr::net::ListReply{
                              0, 1, 2, {kr::net::SocketAddress::v4(198, 51, 100, 3, 28002)}}));
    kr::net::ServerInfo info;
    info.name = "Seed";
    info.mission_info = "a\tb\tHill";
    kr::fuzz::append_step(
        script, script_control(2, kAt10ms, kAnswer),
        kr::net::encode_game_packet(kr::net::InfoReply{11, 0, kr::net::write_lan_info(info)}));
    kr::fuzz::append_step(script, script_control(3, kAt50ms, kResend),
                          kr::net::encode_game_packet(kr::net::InfoReply{11, 5, {1, 2}}));
    kr::fuzz::append_step(script, script_control(1, kAt1ms, kLan), {});
    write_file(dir / "two_pages_one_server", script);
}

// A router's answers: its public address, a mapping of port 28000, and a
// refusal.
void write_natpmp_seeds(const fs::path& dir) {
    using kr::test::be16;
    using kr::test::be32;
    write_file(dir / "address", std::string("\0\x80", 2) + be16(0) + be32(1) + "\xCB\x00\x71\x07");
    write_file(dir / "mapping", std::string("\0\x81", 2) + be16(0) + be32(1) + be16(28000) +
                                    be16(29000) + be32(7200));
    write_file(dir / "refused", std::string("\0\x81", 2) + be16(2) + be32(1));
}
}  // namespace

// The master loop's scripts: a heartbeat challenged and then sent with its
// cookie (the harness's own heartbeat first), a restart, a list request,
// an introduction, an info reply after the polling pass, and a closing.
void write_master_loop_seeds(const fs::path& dir) {
    using kr::net::encode_net_message;
    constexpr std::uint8_t kHeartbeatFirst = 1;
    constexpr std::uint8_t kClosingFirst = 2;
    constexpr std::uint8_t kRunPass = 3;
    const auto server = kr::net::SocketAddress::v4(203, 0, 113, 5, 28000);
    Bytes script;
    kr::fuzz::append_step(script, script_control(0, 0, 0),
                          encode_net_message(kr::net::Heartbeat{1, 9, 0, 0x51, false}));
    kr::fuzz::append_step(script, script_control(1, kAt1ms, kHeartbeatFirst),
                          encode_net_message(kr::net::ListRequest{1, 3, 0}));
    kr::fuzz::append_step(script, script_control(0, kAt10ms, kHeartbeatFirst),
                          encode_net_message(kr::net::IntroRequest{1, 4, server}));
    kr::fuzz::append_step(script, script_control(2, kAt50ms, kRunPass),
                          encode_net_message(kr::net::ListRequest{1, 5, 200}));
    kr::net::ServerInfo info;
    info.name = "Seed";
    info.mission_info = "a\tb\tHill";
    kr::fuzz::append_step(
        script, script_control(0, kAt1ms, 0),
        kr::net::encode_game_packet(kr::net::InfoReply{11, 0x1234, kr::net::write_lan_info(info)}));
    kr::fuzz::append_step(script, script_control(3, kAt1ms, kHeartbeatFirst),
                          encode_net_message(kr::net::Punch{1}));
    kr::fuzz::append_step(script, script_control(1, 0, kClosingFirst), Bytes{16, 'K', 'R'});
    write_file(dir / "register_list_intro_close", script);
}

// Mission scripts from the test writer: the realistic mission with CR LF and
// with LF, saved as UTF-16, cut short, with a statement after the end
// marker, and a block and a function after it.
void write_mission_convert_seeds(const fs::path& dir) {
    kr::test::MisScript script = kr::test::realistic_mis_script();
    const std::string crlf = kr::test::write_mis_script(script);
    write_file(dir / "realistic_crlf.mis", crlf);
    std::string utf16 = "\xFF\xFE";
    for (const char c : crlf) {
        utf16 += c;
        utf16 += '\0';
    }
    write_file(dir / "realistic_utf16.mis", utf16);
    write_file(dir / "realistic_cut.mis", std::string_view(crlf).substr(0, crlf.size() / 2));
    script.line_end = "\n";
    script.trailer = "exec(\"lake.cs\");\n";
    write_file(dir / "realistic_lf_trailer.mis", kr::test::write_mis_script(script));
    kr::test::MisScript small;
    small.objects.push_back({"SimGroup", "MissionGroup", std::nullopt, {}, {}});
    small.conditionals.push_back(
        {"$x", "1", "MissionGroup", {{"Flag", "F", std::nullopt, {}, {}}}});
    small.functions.push_back({std::string("Foo"), "onEnter", {"%this"}, {"return %this;"}});
    write_file(dir / "block_and_function.mis", kr::test::write_mis_script(small));
}

// Files of the stand-in installation as the import meets them: a picture of
// each format the install holds and a mask, a sound of each format, a frame
// list and a material list.
// The music target's inputs: a selector byte (streamed voice or music, the
// voice looping), its pitch or the sequence text's length, the text, then
// the Ogg file the tests' encoder writes.
void write_music_stream_seeds(const fs::path& dir) {
    namespace t = kr::test;
    const std::string mono = t::ogg_bytes(t::sine_frames(1, 22050, 2205, 440, 0.5f), 1, 22050);
    const std::string stereo = t::ogg_bytes(t::sine_frames(2, 44100, 8820, 330, 0.4f), 2, 44100);
    write_file(dir / "stream_once_mono", std::string("\x00\x20") + mono);
    write_file(dir / "stream_looping_fast_stereo", std::string("\x02\x60") + stereo);
    const std::string sequence = "1 1 2 3 1 x 3";
    write_file(dir / "music_sequence_mono",
               std::string("\x01") + static_cast<char>(sequence.size()) + sequence + mono);
    write_file(dir / "music_empty_sequence_stereo", std::string("\x01\x00") + stereo);
}

// Every recipe of the mapping the program carries, as the built-in mixer
// gets it.
void write_filter_graph_seeds(const fs::path& dir) {
    for (const kr::import::Entry& entry : kr::import::builtin_mapping().files) {
        if (const auto* sound = std::get_if<kr::import::how::Sound>(&entry.how)) {
            std::string name = entry.asset;
            std::replace(name.begin(), name.end(), '/', '_');
            write_file(dir / ("mapping_" + name), sound->filter);
        }
    }
}

void write_standin_seeds(const fs::path& out) {
    const fs::path install = fs::temp_directory_path() /
                             ("kr_seeds_standin_" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(install);
    if (const kr::Status written = kr::standin::write_standin(install); !written.ok()) {
        throw std::runtime_error(written.error());
    }
    struct Seed {
        const char* target;
        const char* file;
        const char* name;
    };
    const Seed kSeeds[] = {
        {"image_decode", "game/data/shapes/tanks/Tank01.jpg", "standin_picture.jpg"},
        {"image_decode", "game/data/shapes/tanks/bossglass.png", "standin_picture.png"},
        {"image_decode", "game/data/shapes/tanks/tanktread03.bmp", "standin_picture.bmp"},
        {"image_decode", "game/data/skies/skyred04.gif", "standin_picture.gif"},
        {"image_decode", "game/data/shapes/tanks/areaexplosion.alpha.jpg", "standin_mask.jpg"},
        {"audio_file_decode", "game/data/sound/dryfire.wav", "standin_sound.wav"},
        {"audio_file_decode", "game/data/sound/pickuppup.ogg", "standin_sound.ogg"},
        {"list_rewrite", "game/data/shapes/tanks/ltread.ifl", "standin_frames.ifl"},
        {"list_rewrite", "game/data/skies/SkyBlue.dml", "standin_materials.dml"},
        {"import_pictures", "game/data/shapes/tanks/Tank01.jpg", "standin_picture.jpg"},
        {"import_pictures", "game/data/skies/skyred04.gif", "standin_picture.gif"},
        {"import_terrain", "game/data/missions/KR1_1.ter", "standin_terrain.ter"},
    };
    for (const Seed& seed : kSeeds) {
        auto bytes = kr::platform::read_whole_file(install / seed.file);
        if (!bytes.ok()) {
            throw std::runtime_error(bytes.error());
        }
        write_file(out / seed.target / seed.name, *bytes);
    }
    fs::remove_all(install);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fuzz_seeds OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    try {
        write_dts_seeds(out / "dts_reader");
        write_ter_seeds(out / "ter_reader");
        write_mission_convert_seeds(out / "mission_convert");
        write_text_seeds(out);
        write_picture_seeds(out / "texture_decode");
        write_picture_seeds(out / "image_decode");
        write_picture_seeds(out / "image_file");
        write_picture_seeds(out / "import_pictures");
        write_dts_seeds(out / "shape_meshes");
        write_ter_seeds(out / "import_terrain");
        write_music_stream_seeds(out / "music_stream");
        write_filter_graph_seeds(out / "filter_graph");
        write_audio_file_seeds(out / "audio_file_decode");
        write_standin_seeds(out);
        write_user_file_seeds(out);
        write_game_message_seeds(out / "game_message");
        write_session_message_seeds(out / "session_message");
        write_console_command_seeds(out / "console_command");
        write_kick_ban_seeds(out / "kick_ban");
        write_progress_seeds(out / "progress_reader");
        write_banlist_seeds(out / "banlist_reader");
        write_client_input_seeds(out / "client_input");
        write_object_event_seeds(out / "object_event_decode");
        write_snapshot_seeds(out / "snapshot_decode");
        write_master_loop_seeds(out / "master_loop");
        write_host_session_seeds(out / "host_session");
        write_client_session_seeds(out / "client_session");
        write_server_browser_seeds(out / "server_browser");
        write_natpmp_seeds(out / "natpmp_answer");
        write_file(out / "net_server" / "handshake_messages_close", server_session(false));
        write_file(out / "net_server" / "two_clients", server_session(true));
        write_file(out / "net_server" / "info_query_and_stranger", server_queries());
        write_file(out / "net_client" / "handshake_messages_close", client_session());
        write_file(out / "connection_receive" / "chunks_small_unreliable", connection_session());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
