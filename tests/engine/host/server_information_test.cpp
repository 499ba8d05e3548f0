/*
 * Tests how a host describes itself to LAN browsers: one record built from its settings, its
 * gameplay mods and the running match. The first tests build that record straight from a
 * HostContext and check it field by field, with one trip through the wire format and back. The
 * later ones open a real endpoint on loopback, which keeps the encoded record as its answer. That
 * answer must follow the settings and the match at the next connection poll or direct refresh, and
 * must go away while the server takes no more players.
 */
#include "engine/host/server_information.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_session.h"
#include "gameplay/server_state.h"
#include "net/packet.h"
#include "net/transport.h"
#include "shell/vars.h"

namespace kr::engine {
namespace {

// A match of 2 humans and 3 bots, team and name per player in the summary.
gameplay::ServerState match_of_five() {
    gameplay::ServerState state = gameplay::new_server_state();
    state.game_type = "Team Battlemode";
    state.game_summary = "linux\t1\tGreen Hills";
    state.mission_name = "kr1_1";
    state.dedicated = true;
    state.client_ids = {1, 2};
    state.bot_ids = std::vector<gameplay::PlayerId>{3, 4, 5};
    // Tab-separated pairs, a team and then a name: ten fields make five players, as many as the
    // two client ids and three bot ids above. server_info_scores() sends scores only when their
    // number fits this text, so keep the two in step.
    state.player_summary = "Green\tAce\tRed\tBee\tGreen\tBot1\tRed\tBot2\tGreen\tBot3";
    return state;
}

// Sets affects_gameplay because a mod without it stays out of the record, and changing such a mod
// would leave the encoding as it was.
assets::ModRecord gameplay_mod(const char* name, const char* version) {
    assets::ModRecord mod;
    mod.name = name;
    mod.version = version;
    mod.affects_gameplay = true;
    return mod;
}

// The host quiet, its server endpoint bound on loopback.
void open_on_loopback(HostContext& host) {
    host.console.log.echo = false;
    // Must be set before allow_connections(true), which opens the endpoint through it. The
    // requested port is ignored and 0 bound instead, so the system picks a free one and tests
    // running side by side do not collide; server_local_address() tells which it was.
    host.session.block.transport_factory =
        [](std::uint16_t) -> Result<std::unique_ptr<net::Transport>> {
        KR_TRY(pair, net::bind_udp_sockets(0, net::BindScope::Loopback));
        return std::unique_ptr<net::Transport>(std::move(*pair));
    };
}

TEST(ServerInformation, FillsTheRecordFromTheSettingsAndTheMatch) {
    HostContext host;
    host.console.log.echo = false;
    // Long enough that the cut to net::kServerNameLimit shows after the round trip at the end,
    // while build_server_info() itself must hand on the full 80 characters.
    const std::string long_name(80, 'n');
    shell::set_setting_string(host.user.vars, "server.name", long_name);
    shell::set_setting_string(host.user.vars, "server.password", "secret");
    shell::set_setting_string(host.user.vars, "server.max_players", "16");
    // Leaves affects_gameplay unset, so only the second mod may turn up in info.mods.
    assets::ModRecord looks;
    looks.name = "Looks";
    assets::ModRecord rules;
    rules.name = "Rules";
    rules.version = "2";
    rules.fingerprint = 99;
    rules.affects_gameplay = true;
    host.data.assets.mods = {looks, rules};
    host.rules.server_state = match_of_five();

    const net::ServerInfo info = build_server_info(host.user, host.data, host.session, host.rules);
    EXPECT_EQ(info.game_type, "Korvel");
    // Passed whole: the record's writer cuts it.
    EXPECT_EQ(info.name, long_name);
    EXPECT_EQ(info.mission_type, "Team Battlemode");
    EXPECT_EQ(info.mission_info, "linux\t1\tGreen Hills");
    EXPECT_EQ(info.mission_id, "kr1_1");
    EXPECT_EQ(info.player_text, host.rules.server_state->player_summary);
    // Players without a score record count 0.
    EXPECT_EQ(info.scores, (std::vector<std::int16_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(info.mods, (std::vector<net::ModEntry>{{"Rules", "2", 99}}));
    EXPECT_EQ(info.version, "0.4.3");
    // The lowest bit is set even here, where no endpoint has been opened.
    EXPECT_EQ(info.instance_id & 1, 1u);
    EXPECT_EQ(info.build, protocol_identity(host.session.block));
    EXPECT_EQ(info.min_protocol, 11);
    EXPECT_EQ(info.max_protocol, 11);
    EXPECT_EQ(info.cpu_mhz, net::cpu_mhz());
    EXPECT_GE(info.cpu_mhz, 1);
    EXPECT_TRUE(info.password);
    EXPECT_TRUE(info.dedicated);
    // Stays false although a gameplay mod is listed in info.mods: the flag does not follow from
    // the list.
    EXPECT_FALSE(info.modded);
    // Bots count as players too: 2 client ids + 3 bot ids = 5, of which info.bots repeats the 3.
    EXPECT_EQ(info.players, 5);
    EXPECT_EQ(info.max_players, 16);
    EXPECT_EQ(info.bots, 3);
    const auto back = net::read_server_info(net::write_lan_info(info));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->name, std::string(net::kServerNameLimit, 'n'));

    struct Case {
        const char* max_players;
        std::uint8_t reported;
    };
    // The setting is free text squeezed into one byte, so it has to be clamped, not truncated: a
    // plain cast would turn 300 into 44 and -4 into 252. A leading space, a plus sign and trailing
    // words are tolerated, and text without a number gives 0.
    const Case kCases[] = {{"300", 255}, {"-4", 0}, {"0", 0},    {" +12 players", 12},
                           {"", 0},      {"x", 0},  {"255", 255}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.max_players);
        shell::set_setting_string(host.user.vars, "server.max_players", c.max_players);
        EXPECT_EQ(build_server_info(host.user, host.data, host.session, host.rules).max_players,
                  c.reported);
    }
}

TEST(ServerInformation, WithoutAMatchTheMatchFieldsAreEmpty) {
    HostContext host;
    host.rules.server_state.reset();
    shell::set_setting_string(host.user.vars, "server.name", "Quiet");
    const net::ServerInfo info = build_server_info(host.user, host.data, host.session, host.rules);
    EXPECT_EQ(info.name, "Quiet");
    // The game type is there without a match; the match's own type goes into mission_type, which
    // is empty here.
    EXPECT_EQ(info.game_type, "Korvel");
    EXPECT_TRUE(info.mission_type.empty());
    EXPECT_TRUE(info.mission_info.empty());
    EXPECT_TRUE(info.mission_id.empty());
    EXPECT_TRUE(info.player_text.empty());
    EXPECT_TRUE(info.scores.empty());
    EXPECT_EQ(info.players, 0);
    EXPECT_EQ(info.bots, 0);
    EXPECT_FALSE(info.dedicated);
    EXPECT_FALSE(info.password);
}

TEST(ServerInformation, ScoresAreSentOnlyWhenTheyCoverThePlayerSummary) {
    struct Case {
        const char* what;
        std::vector<std::optional<double>> scores;
        const char* summary;
        std::vector<std::int16_t> sent;
    };
    // Halves round away from zero (2.5 to 3, -2.5 to -3) and the result is clamped to 16 bits.
    // Players are counted as summary fields divided by two, rounded up: "a\tA\tb" has 3 fields and
    // so 2 players, which fits two scores but not one. On a mismatch the whole list is dropped,
    // because scores are matched to players by position alone.
    const Case kCases[] = {
        {"rounded and clamped",
         {2.5, -2.5, 40000.0, -1e9, std::nullopt, 7.49},
         "a\tA\tb\tB\tc\tC\td\tD\te\tE\tf\tF",
         {3, -3, 32767, -32768, 0, 7}},
        {"an odd last field still counts a player", {1.0, 2.0}, "a\tA\tb", {1, 2}},
        // A player who left between the two reads: no shifted scores.
        {"one field more than the scores cover", {1.0}, "a\tA\tb", {}},
        {"one player fewer than the scores", {1.0, 2.0}, "a\tA", {}},
        {"nobody", {}, "", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server_info_scores(c.scores, c.summary), c.sent);
    }
}

// The answer a LAN browser gets from a hosted game over a real loopback
// socket follows the settings from one connection poll to the next.
TEST(ServerInformation, ABrowserOnLoopbackGetsTheCurrentRecord) {
    HostContext host;
    open_on_loopback(host);
    shell::set_setting_string(host.user.vars, "server.name", "First");
    HostRulesHooks hooks(host);
    HostParts parts(hooks);
    // Opens the endpoint, so the address can be read only after this call.
    hooks.allow_connections(true);
    const std::optional<net::SocketAddress> server = server_local_address(host.session.block);
    ASSERT_TRUE(server);

    auto browser = net::bind_udp_sockets(0, net::BindScope::Loopback);
    ASSERT_TRUE(browser.ok()) << browser.error();
    std::uint64_t token = 0;
    // One query, one poll of the host, then the answer if any came.
    const auto ask = [&]() -> std::optional<net::ServerInfo> {
        // A fresh token for every query lets the loop below tell this query's reply from a late
        // one to an earlier query.
        ++token;
        const auto query = net::encode_game_packet(net::InfoQuery{net::kProtocolVersion, token});
        EXPECT_TRUE((*browser)->send_to(query, *server).ok());
        // Host and browser share this thread, so nothing is answered until the host is polled
        // here.
        parts.poll_connections(host);
        std::vector<std::uint8_t> buffer(2048);
        // Bounds the wait without a clock: an empty receive polls the host again, and after 1000
        // tries the query counts as unanswered. The last check of this test relies on that way
        // out.
        for (int tries = 0; tries < 1000; ++tries) {
            const auto got = (*browser)->recv_from(buffer);
            if (!got) {
                parts.poll_connections(host);
                continue;
            }
            const auto packet = net::decode_game_packet({buffer.data(), got->size});
            if (!packet.ok()) {
                return std::nullopt;
            }
            const auto* reply = std::get_if<net::InfoReply>(&*packet);
            // Another kind of packet or an old token is skipped, not taken as a failure; the right
            // reply may still be queued behind it.
            if (reply == nullptr || reply->query_token != token) {
                continue;
            }
            auto info = net::read_server_info(reply->record);
            return info.ok() ? std::optional<net::ServerInfo>(*info) : std::nullopt;
        }
        return std::nullopt;
    };

    const std::optional<net::ServerInfo> first = ask();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "First");
    // The id the master servers get too.
    ASSERT_NE(host.session.block.instance_random, 0u);
    // Recomputed from the port actually bound, since the factory asked for port 0.
    EXPECT_EQ(first->instance_id,
              net::compute_instance_id(server->port, host.session.block.instance_random));

    // Only the setting changes, with no refresh call: the poll inside ask() has to bring the
    // answer up to date.
    shell::set_setting_string(host.user.vars, "server.name", "Second");
    const std::optional<net::ServerInfo> second = ask();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "Second");

    // A server that takes no more players answers no queries.
    hooks.allow_connections(false);
    parts.poll_connections(host);
    // The endpoint is still open, so the silence checked next comes from the withdrawn answer and
    // not from a closed socket.
    ASSERT_TRUE(host.session.block.server);
    EXPECT_EQ(ask(), std::nullopt);
}

TEST(ServerInformation, TheAnswerIsAlwaysWhatARebuildWouldEncode) {
    HostContext host;
    open_on_loopback(host);
    HostRulesHooks hooks(host);
    hooks.allow_connections(true);
    ASSERT_TRUE(host.session.block.server);
    host.rules.server_state = match_of_five();

    // Each change in turn, then one refresh: the endpoint must answer with
    // exactly the encoding of a record built from scratch at that moment.
    struct Case {
        const char* what;
        // Captures the host by reference and runs only when its turn comes in the loop. The cases
        // build on each other, so their order matters: "one gone" removes the mod that "a second
        // one" added, and the cases that reach into server_state have to come before "no match"
        // resets it.
        std::function<void()> change;
    };
    const Case kCases[] = {
        {"first refresh", [] {}},
        {"nothing changed", [] {}},
        {"server name",
         [&] { shell::set_setting_string(host.user.vars, "server.name", "Renamed"); }},
        {"password",
         [&] { shell::set_setting_string(host.user.vars, "server.password", "secret"); }},
        {"max players",
         [&] { shell::set_setting_string(host.user.vars, "server.max_players", "12"); }},
        {"player summary",
         [&] { host.rules.server_state->player_summary = "Green\tAce\tRed\tBee\tGreen\tBot1"; }},
        {"a score", [&] { host.rules.server_state->players[1].score = 7.0; }},
        {"a gameplay mod", [&] { host.data.assets.mods = {gameplay_mod("Rules", "1")}; }},
        {"its version", [&] { host.data.assets.mods = {gameplay_mod("Rules", "2")}; }},
        {"a second one", [&] { host.data.assets.mods.push_back(gameplay_mod("More", "1")); }},
        {"one gone", [&] { host.data.assets.mods.pop_back(); }},
        {"a bot leaves",
         [&] { host.rules.server_state->bot_ids = std::vector<gameplay::PlayerId>{3}; }},
        {"mission", [&] { host.rules.server_state->mission_name = "kr1_2"; }},
        {"answer replaced behind the cache",
         [&] {
             // Writes to the endpoint directly while settings and match stay the same. A refresh
             // that compared only its own inputs with the last ones would see no change and leave
             // these three bytes as the answer.
             host.session.block.server->set_info_record(std::vector<std::uint8_t>{1, 2, 3});
         }},
        {"answer dropped behind the cache",
         [&] { host.session.block.server->set_info_record(std::nullopt); }},
        {"no match", [&] { host.rules.server_state.reset(); }},
        {"match again", [&] { host.rules.server_state = match_of_five(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Exactly one refresh per case, so a change picked up only at the second one fails here.
        refresh_server_info(host.user, host.data, host.session, host.rules);
        const auto& answer = host.session.block.server->config().info_record;
        ASSERT_TRUE(answer);
        // The expected bytes come from a new build, independent of whatever the refresh
        // remembered.
        EXPECT_EQ(*answer, net::write_lan_info(
                               build_server_info(host.user, host.data, host.session, host.rules)));
    }

    // A server that takes no more players keeps no answer.
    hooks.allow_connections(false);
    // The endpoint survives and only its record is cleared.
    refresh_server_info(host.user, host.data, host.session, host.rules);
    ASSERT_TRUE(host.session.block.server);
    EXPECT_FALSE(host.session.block.server->config().info_record);
    hooks.allow_connections(true);
    // Nothing in the settings or the match has changed since the last answer, yet the record must
    // come back: having been cleared counts as a reason to encode it again.
    refresh_server_info(host.user, host.data, host.session, host.rules);
    ASSERT_TRUE(host.session.block.server->config().info_record);
    EXPECT_EQ(
        *host.session.block.server->config().info_record,
        net::write_lan_info(build_server_info(host.user, host.data, host.session, host.rules)));
}

}  // namespace
}  // namespace kr::engine
