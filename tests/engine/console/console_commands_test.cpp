/*
 * Types operator lines into the console and compares the exact text that comes back, along with
 * what the commands change in the settings store, the match, the ban list and the log. Lines
 * travel the real path: through the console channel, then run_console_lines against the host, then
 * into a file that is read back. What a command logs and what it answers are separate; both reach
 * the operator, but only the former lands in the log. Target selection is tested with seated
 * players that have no network peer, kicking also with a real loopback client, and the loss of
 * standard output in a forked child.
 */
#include "engine/console/console_commands.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "engine/client/client_connect.h"
#include "engine/console/console_input.h"
#include "engine/host/host.h"
#include "engine/host/host_session.h"
#include "engine/host/lending.h"
#include "engine/session/session.h"
#include "gameplay/server_start.h"
#include "net/client.h"
#include "net/server_info.h"
#include "net/transport.h"
#include "platform/bits.h"
#include "shell/vars.h"
#include "support/dev_asset_host.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

// Only keeps a broken build from spinning forever.
constexpr auto kSocketWait = std::chrono::seconds(10);

// Fixture that plays the operator. Each call of type() uses a fresh channel and output file, while
// the host, its settings and its match persist between calls, so later commands in a test see the
// effects of earlier ones.
class ConsoleCommands : public test::DevAssetHost {
protected:
    // Sends the lines through the console channel, runs what waits and
    // returns what the operator reads.
    std::string type(std::initializer_list<std::string_view> lines) {
        // The sender stays alive until the end of the function, so the lines are run from a
        // channel that is still open.
        auto [sender, input] = make_console_channel();
        for (std::string_view line : lines) {
            EXPECT_TRUE(sender.send(std::string(line)));
        }
        // run_console_lines writes to a C stream, so a temporary file stands in for standard
        // output; it disappears when closed.
        std::FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        // The count goes into a member so that a test can check it after comparing the returned
        // text.
        ran = run_console_lines(input, host, out);
        // Nothing more waits.
        EXPECT_EQ(run_console_lines(input, host, out), 0u);
        std::string text;
        // A stream open for both writing and reading needs a reposition between the two; this also
        // takes the reading back to the start.
        std::rewind(out);
        // c is an int because EOF lies outside the range of the characters; a char could confuse
        // it with a real byte.
        for (int c; (c = std::fgetc(out)) != EOF;) {
            text.push_back(static_cast<char>(c));
        }
        std::fclose(out);
        return text;
    }

    void set(std::string_view key, std::string_view value) {
        // Writes straight into the store as text and so passes by the range checks of the
        // console's set command. Tests rely on this for values the console refuses, such as a
        // max_players of 300 or -4.
        shell::set_setting_value(host.user.vars, key, shell::TextForm{std::string(value)});
    }

    // A network game on kr1_5 on a loopback port, with no player yet.
    void start_network_server() {
        // The state is lent for the duration of the call, together with the hooks that the rules
        // use to reach the host.
        lend_server_state_or_stop(host.rules, hooks,
                                  [](gameplay::ServerState& state, gameplay::HostHooks& h) {
                                      gameplay::createServer(state, h, true, "missions/kr1_5.ron");
                                  });
        ASSERT_TRUE(host.session.block.server);
    }

    std::vector<std::string> logged() const {
        std::vector<std::string> texts;
        for (const ConsoleLine& line : host.console.log.lines) {
            texts.push_back(line.text);
        }
        return texts;
    }

    gameplay::ServerState& state() { return *host.rules.server_state; }

    // The answer after what the command logged: the last line.
    static std::string last_line(const std::string& text) {
        // The search starts before the closing line break so that it finds the one that ends the
        // line before. For "a\nb\n" it starts at index 2, finds the break at 1 and returns "b\n".
        // A single line has no earlier break and is returned whole.
        const std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }

    // Number of lines the latest type() ran.
    std::size_t ran = 0;
};

TEST_F(ConsoleCommands, HelpAnswersItsFourLines) {
    EXPECT_EQ(type({"help"}),
              "commands: status | say TEXT | kick PLAYER | ban PLAYER | map MISSION | quit | help\n"
              "map rotation: rotation | rotation set MISSION... | rotation add MISSION | rotation "
              "remove MISSION | rotation random on|off | next\n"
              "settings: set KEY VALUE | get KEY (e.g. set server.max_players 12; get server.*) | "
              "KEY = VALUE\n"
              "network tests: simLag LOSS% LAGMS | echo TEXT\n");
    EXPECT_EQ(ran, 1u);
    // Answers are not logged.
    EXPECT_TRUE(host.console.log.lines.empty());
}

TEST_F(ConsoleCommands, WaitingLinesRunInOrderAndWhatTheyLogIsShownWithoutEcho) {
    EXPECT_EQ(type({"echo one", "", "set server.name Box", "frob", "get server.name", "echo"}),
              "one\n"
              "server.name = Box\n"
              "unknown command frob (help lists them)\n"
              "server.name = Box\n"
              "\n");
    // Six lines ran but only five answered: the empty line counts as run and prints nothing.
    EXPECT_EQ(ran, 6u);
    // echo logs its text, an empty one too; nothing else was logged.
    EXPECT_EQ(logged(), (std::vector<std::string>{"one", ""}));
}

TEST_F(ConsoleCommands, WhatACommandLogsIsShownWithoutEchoAfterTheLogStoppedKeepingLines) {
    set("server.name", "Box");
    // Fills the log to its limit, so the text of echo cannot be found by looking for new lines in
    // it. The operator must still see it.
    host.console.log.lines.assign(kConsoleLogMaxLines, ConsoleLine{LogLevel::normal, "old"});
    EXPECT_EQ(type({"echo one", "get server.name"}), "one\nserver.name = Box\n");
    // The full log neither grew nor shrank.
    EXPECT_EQ(host.console.log.lines.size(), kConsoleLogMaxLines);
}

TEST_F(ConsoleCommands, QuitLogsAndRaisesTheHostsQuit) {
    // The first line is what the command logged, the second is its answer, in the order the
    // operator reads them.
    EXPECT_EQ(type({"quit"}), "Console: quit\nshutting down\n");
    // The command only raises this flag; the test goes on running after it.
    EXPECT_TRUE(host.quit_requested);
}

TEST_F(ConsoleCommands, SetAndGetWorkOnTheSettingsStore) {
    // Emptied so that the positions checked at the end are known: the three keys set next take the
    // places 0 to 2, and the first new key gets 3.
    host.user.vars.entries.clear();
    set("Server.Name", "Old");
    set("server.port", "28000");
    set("video.width", "800");
    struct Case {
        const char* line;
        const char* answer;
    };
    // The rows share one store and build on each other, so their order matters. The wildcard
    // listing is sorted and not in storage order: server.motd was stored after server.port but is
    // shown before it, and Server.Name leads because a capital S sorts before a small one.
    const Case cases[] = {
        // A present key keeps its place and spelling.
        {"set server.name New", "server.name = New\n"},
        {"set misc.NewKey 3", "misc.NewKey = 3\n"},
        {"net.rate = 1.50;", "net.rate = 1.5\n"},
        {"server.motd = \"a \\\"b\\\"\"", "server.motd = a \"b\"\n"},
        {"get SERVER.NAME", "SERVER.NAME = New\n"},
        {"get hud.none", "hud.none is not set\n"},
        {"get server.*", "Server.Name = New\nserver.motd = a \"b\"\nserver.port = 28000\n"},
        {"get Video*", "video.width = 800\n"},
        {"get misc.zz*", "no setting matches misc.zz*\n"},
        {"get bogus.x",
         "bogus.x is not a setting (settings are section.field, sections: player, video, "
         "graphics, audio, input, host, net, server, opengl, shapes, terrain, lighting, shell, "
         "unix, tank, particle, interior, hud, client, game_data, mods, misc; `get video.*` lists "
         "a section)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(type({c.line}), c.answer);
    }
    // Guards the indexing up to entry 4 below.
    ASSERT_GE(host.user.vars.entries.size(), 5u);
    // The answer repeats the key as the operator typed it, while the store keeps the spelling it
    // already had.
    EXPECT_EQ(host.user.vars.entries[0].key, "Server.Name");
    EXPECT_EQ(host.user.vars.entries[0].value, shell::SettingValue(shell::TextForm{"New"}));
    // A key that is new to the store is kept in lower case, although the answer showed it as
    // typed.
    EXPECT_EQ(host.user.vars.entries[3].key, "misc.newkey");
    // The typed text is stored by its form: 3 becomes an integer and 1.50 a float, which is why
    // the latter is shown as 1.5.
    EXPECT_EQ(host.user.vars.entries[3].value, shell::SettingValue(shell::IntForm{3}));
    EXPECT_EQ(host.user.vars.entries[4].value, shell::SettingValue(shell::FloatForm{1.5f}));
    // Settings commands log nothing.
    EXPECT_TRUE(host.console.log.lines.empty());
}

// A setting read only at start is stored like any other, and the answer says
// that the running server goes on without it.
TEST_F(ConsoleCommands, ASettingReadOnlyAtStartSaysWhenItTakesEffect) {
    struct Case {
        const char* line;
        const char* answer;
    };
    // The last row has a key that merely begins with server.max_bots; the note belongs to whole
    // keys, so it must not appear there. The second and third rows show that neither case nor the
    // KEY = VALUE form changes the match.
    const Case cases[] = {
        {"set server.max_bots 2", "server.max_bots = 2 (takes effect on the next start)\n"},
        {"set Server.Port 28010", "Server.Port = 28010 (takes effect on the next start)\n"},
        {"server.port = 28020;", "server.port = 28020 (takes effect on the next start)\n"},
        {"set mods.enabled tanks", "mods.enabled = tanks (takes effect on the next start)\n"},
        {"set server.max_players 12", "server.max_players = 12\n"},
        {"set server.max_bots_x 1", "server.max_bots_x = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(type({c.line}), c.answer);
    }
    // The stored value is the plain one, without the note. For the port it is 28020, from the last
    // of the two lines that set it.
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.max_bots"), "2");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.port"), "28020");
}

// A typed number key takes only a number of its kind within the range its
// reads are held to; anything else is refused with the range and leaves the
// stored value as it was.
TEST_F(ConsoleCommands, AValueOutsideItsKeysRangeIsRefusedWithTheRange) {
    set("server.max_bots", "6");
    set("audio.master_volume", "1");
    struct Case {
        const char* line;
        const char* answer;
    };
    // Covers each way out of a range: not a number, below it, above it, and a fraction where a
    // whole number is wanted. Refusals show the key as typed, with the range of the setting it
    // names.
    const Case cases[] = {
        {"set server.max_bots abc",
         "server.max_bots: abc refused (a whole number from 0 to 255)\n"},
        {"set server.max_bots -5", "server.max_bots: -5 refused (a whole number from 0 to 255)\n"},
        {"set server.max_bots 2.5",
         "server.max_bots: 2.5 refused (a whole number from 0 to 255)\n"},
        {"server.max_bots = 256", "server.max_bots: 256 refused (a whole number from 0 to 255)\n"},
        {"set Server.Max_Players 0",
         "Server.Max_Players: 0 refused (a whole number from 1 to 64)\n"},
        {"set server.port 70000", "server.port: 70000 refused (a whole number from 1 to 65535)\n"},
        {"set audio.master_volume 1.5",
         "audio.master_volume: 1.5 refused (a number from 0 to 1)\n"},
        {"set video.max_fps fast",
         "video.max_fps: fast refused (a whole number from -2147483648 to 2147483647)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(type({c.line}), c.answer);
    }
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.max_bots"), "6");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "audio.master_volume"), "1");
    // A key that was not set before must stay unset after a refusal, and not be created with a
    // default or a clamped value.
    EXPECT_FALSE(shell::has_setting(host.user.vars, "server.port"));
    EXPECT_FALSE(shell::has_setting(host.user.vars, "server.max_players"));
    // Within the range, a quoted number and a whole float are numbers too.
    EXPECT_EQ(type({"set server.max_bots 0", "set server.max_bots \"10\"", "host.minutes = 1e1",
                    "set audio.master_volume 0.5"}),
              "server.max_bots = 0 (takes effect on the next start)\n"
              "server.max_bots = 10 (takes effect on the next start)\n"
              "host.minutes = 10\n"
              "audio.master_volume = 0.5\n");
}

// A typed name or password is held to what the host form lets it hold;
// a longer one is refused whole, never shown, and leaves the old value.
TEST_F(ConsoleCommands, ANameOrPasswordLongerThanTheFormTakesIsRefused) {
    set("server.name", "Box");
    // Ten million characters show that the refusal answers with the count alone and does not copy
    // the text to the operator.
    const std::string huge(10'000'000, 'x');
    EXPECT_EQ(type({"set server.name " + huge}),
              "server.name: 10000000 characters refused (at most 24)\n");
    EXPECT_EQ(type({"server.password = " + std::string(17, 'p')}),
              "server.password: 17 characters refused (at most 16)\n");
    // The quotes are not part of the value: 17 letters inside them are counted as 17, one above
    // the limit of 16.
    EXPECT_EQ(type({"set Player.Name \"" + std::string(17, 'n') + "\""}),
              "Player.Name: 17 characters refused (at most 16)\n");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.name"), "Box");
    EXPECT_FALSE(shell::has_setting(host.user.vars, "server.password"));
    // Characters count, not bytes: 24 of two bytes each are taken.
    std::string wide;
    // Builds 24 characters of two bytes each in UTF-8, so 48 bytes. A limit that counted bytes
    // would refuse this name at 24.
    for (int i = 0; i < 24; ++i) {
        wide += "\xc3\xa9";
    }
    EXPECT_EQ(type({"set server.name " + wide}), "server.name = " + wide + "\n");
}

TEST_F(ConsoleCommands, PasswordsAreStoredButNeverShown) {
    EXPECT_EQ(type({"set server.password hunter2", "server.Admin_Password = \"x y\"",
                    "get server.password", "get server.*"})
                  .find("hunter2"),
              std::string::npos);
    // The store holds the real text; only what is shown is masked.
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.password"), "hunter2");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.admin_password"), "x y");
    EXPECT_EQ(type({"set server.password hunter2"}), "server.password = ********\n");
    EXPECT_EQ(type({"get Server.Password"}), "Server.Password = ********\n");
    // Eight stars stand for the seven characters of hunter2 and for the three of x y alike, so the
    // listing does not give away a length either.
    const std::string listed = type({"get server.*"});
    EXPECT_NE(listed.find("server.admin_password = ********\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("server.password = ********\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("x y"), std::string::npos) << listed;
}

TEST_F(ConsoleCommands, StatusOfAListeningServerWithoutPlayers) {
    set("server.name", "Test Box");
    set("server.password", "pw");
    set("server.max_players", "300");
    start_network_server();
    const auto local = server_local_address(host.session.block);
    // The address is part of the expected text, because the port is picked by the system and
    // differs from run to run.
    ASSERT_TRUE(local);
    const std::string mission_name = net::nth_tab_field(state().game_summary, 2);
    EXPECT_FALSE(mission_name.empty());
    // A max_players of 300 is shown as 255, the most the status line counts to. The password
    // itself is not shown, only that there is one.
    EXPECT_EQ(type({"status"}), "server Test Box on " + net::address_text(*local) +
                                    " (password)\n"
                                    "mission missions/kr1_5.ron " +
                                    mission_name + ", " + state().game_type +
                                    "; 0/255 players, 0 bots\n"
                                    "no players connected\n");
    // An empty game type would let the comparison above pass without proving that the type is
    // shown.
    EXPECT_FALSE(state().game_type.empty());
}

TEST_F(ConsoleCommands, StatusWithoutAServerPortIsNotListening) {
    set("server.max_players", "-4");
    set("player.name", "Ace\x01");
    // Starts a game with the host as a local player, unlike start_network_server(), so there is
    // one player to list and no port to show.
    host_start_server(host, hooks, "missions/kr1_5.ron");
    const auto player = local_match_player(host.link, host.rules);
    ASSERT_TRUE(player);
    const std::string text = type({"players"});
    const std::string id = std::to_string(player->id);
    // Rebuilds the table's columns: the id right-aligned in 6, the name padded to 20 (Ace and 17
    // spaces) and the address to 24 (local and 19 spaces). The control character in the configured
    // name is not shown. Ping and loss are dashes because a local player has no network link to
    // measure.
    const std::string row = std::string(6 - id.size(), ' ') + id + "  " + "Ace" +
                            std::string(17, ' ') + " " + "local" + std::string(19, ' ') +
                            "      -      -\n";
    // The two spaces after server enclose a name that is empty.
    EXPECT_EQ(text.substr(0, text.find('\n')), "server  on not listening");
    // The host's own player is let in whatever the limit.
    EXPECT_NE(text.find("; 1/0 players, 0 bots (over the limit: nobody is dropped, and every new "
                        "player is turned away)\n"
                        "    id  name                 address                    ping  loss%\n" +
                        row),
              std::string::npos)
        << text;
}

// Players bound to connections that have no network peer: enough to show
// how the console picks its target.
class ConsoleKickTargets : public ConsoleCommands {
protected:
    // Enters a player everywhere the console looks: the session's clients, the map from connection
    // to player, the match's players and the list of client ids. Leaving one out would make the
    // lookups disagree about who is present.
    void seat(ClientId connection, gameplay::PlayerId id, std::string name) {
        host.session.block.clients[connection] = SessionClient{};
        host.rules.match.connection_players[connection] = id;
        gameplay::MatchPlayer record;
        record.id = id;
        record.kind = gameplay::ConnectionKind::remote_client;
        record.name = std::move(name);
        state().players[id] = record;
        state().client_ids.push_back(id);
    }
    // Clears the four places first, so every row of a table starts from the same five players
    // whatever the row before removed.
    void seat_everybody() {
        host.session.block.clients.clear();
        host.rules.match.connection_players.clear();
        state().players.clear();
        state().client_ids.clear();
        // The names and ids overlap on purpose: one player is called 3 while another has the id 3,
        // and Ace begins Acer. The connection numbers differ from the order of seating, which the
        // status test uses to tell the two orders apart.
        seat(kRemoteClientBase + 4, 2001, "Ace");
        seat(kRemoteClientBase + 1, 2002, "3");
        seat(kRemoteClientBase + 2, 3, "Zed");
        seat(kRemoteClientBase + 3, 2003, "Acer");
        // The literal is split because a hex escape takes all hex digits that follow, so the b
        // after \x7f would be read as part of it. The last two bytes are U+0085 in UTF-8, a
        // control character as well.
        seat(kRemoteClientBase + 5, 2004,
             "Bob\x7f"
             "by\xc2\x85");
    }
};

TEST_F(ConsoleKickTargets, TheTargetIsTheIdThenTheNameThenTheOnePrefix) {
    set("server.kick_ban_time", "300");
    set("server.ban_time", "1800");
    // How long each address is kept out, and the key that says so.
    const std::string kicked = " and banned for 300 s (server.kick_ban_time)";
    const std::string banned = " for 1800 s (server.ban_time)";
    struct Case {
        const char* line;
        std::string answer;
        std::optional<gameplay::PlayerId> gone;
    };
    // The connection ids follow from the seats: 1073741826 is kRemoteClientBase + 2, where Zed
    // sits, and 1073741825 is + 1, the player called 3. 1073741830 is + 6, which nobody holds.
    const Case cases[] = {
        // An id wins over a player named by it.
        {"kick 3", "kicked Zed (3)" + kicked, 3},
        {"kick +3", "kicked Zed (3)" + kicked, 3},
        {"kick 2002", "kicked 3 (2002)" + kicked, 2002},
        // The connection id the log names, when no player bears it.
        {"kick 1073741826", "kicked Zed (3)" + kicked, 3},
        {"ban +1073741825", "banned 3 (2002)" + banned, 2002},
        {"kick 1073741830", "no player 1073741830 (status lists them)", std::nullopt},
        // A whole name wins over a longer one it begins.
        {"kick ace", "kicked Ace (2001)" + kicked, 2001},
        {"KICK ACER", "kicked Acer (2003)" + kicked, 2003},
        {"kick ac", "ac matches several players", std::nullopt},
        {"kick nobody", "no player nobody (status lists them)", std::nullopt},
        {"kick 99", "no player 99 (status lists them)", std::nullopt},
        // Control characters are neither matched nor shown.
        {"kick bobby", "kicked Bobby (2004)" + kicked, 2004},
        {"kick z", "kicked Zed (3)" + kicked, 3},
        {"BAN z", "banned Zed (3)" + banned, 3},
        {"Ban Bob", "banned Bobby (2004)" + banned, 2004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        seat_everybody();
        // Every successful row adds a ban, so the list is emptied for the count below to be 0 or
        // 1.
        host.user.files.bans.bans.clear();
        const std::string text = type({c.line});
        // Dropping a player logs lines ahead of the answer, so only the last line is compared.
        EXPECT_EQ(last_line(text), c.answer + "\n");
        // The rules log the drop of a kicked player; a refusal logs nothing.
        EXPECT_EQ(text.starts_with("CDROP: "), c.gone.has_value()) << text;
        // For a refusal this asks for player 0, who was never seated, so it holds trivially; the
        // size check after it is the one that counts there.
        EXPECT_EQ(state().players.contains(c.gone.value_or(0)), false);
        EXPECT_EQ(state().players.size(), c.gone ? 4u : 5u);
        EXPECT_EQ(host.user.files.bans.bans.size(), c.gone ? 1u : 0u);
    }
}

// A limit below the players in the match drops nobody, and says so.
TEST_F(ConsoleKickTargets, ALowerPlayerLimitSaysWhatHappensToThoseAboveIt) {
    // Five people are in and no bots, so although bots may be replaced there is none to make room,
    // and the answer is that new players are turned away.
    seat_everybody();
    set("server.replace_bots", "1");
    // A limit of 5 equals the number present and is not below it, so the second line gets the
    // plain answer.
    EXPECT_EQ(type({"set server.max_players 4", "set server.max_players 5"}),
              "server.max_players = 4 (5 are in: nobody is dropped, and new players are turned "
              "away until fewer than 4 are in)\n"
              "server.max_players = 5\n");
    EXPECT_EQ(state().players.size(), 5u);
}

// The status line's counts are what a browser is told; a match above its
// limit says why, as the connect check will count those who come next.
TEST_F(ConsoleKickTargets, StatusSaysWhyAMatchHoldsMoreThanItsLimit) {
    const std::string dropped_none = " (over the limit: nobody is dropped, and ";
    struct Case {
        const char* limit;
        const char* replace_bots;
        std::size_t bots;
        std::string counts;
    };
    // The people are always the five seated, and the bots count as players: 5 + 3 gives 8. At a
    // limit of 8 there is no remark. At 4 the remark depends on whether bots may be replaced and
    // whether there are any, and -4 is shown as 0, where nobody new can join.
    const Case cases[] = {
        {"8", "1", 3, "; 8/8 players, 3 bots\n"},
        {"4", "1", 3,
         "; 8/4 players, 3 bots" + dropped_none +
             "a player joins in a bot's place while fewer than 4 people play)\n"},
        {"4", "0", 3,
         "; 8/4 players, 3 bots" + dropped_none +
             "new players are turned away until fewer than 4 are in)\n"},
        {"4", "1", 0,
         "; 5/4 players, 0 bots" + dropped_none +
             "new players are turned away until fewer than 4 are in)\n"},
        {"-4", "1", 3,
         "; 8/0 players, 3 bots" + dropped_none + "every new player is turned away)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " " + c.replace_bots + " " + std::to_string(c.bots));
        // Also removes the bots of the previous row from the players; their id list is replaced
        // further down.
        seat_everybody();
        std::vector<gameplay::PlayerId> bots;
        for (std::size_t i = 0; i < c.bots; ++i) {
            gameplay::MatchPlayer bot;
            // Ids from 5001 on stay clear of the seated people's, the highest of which is 2004. An
            // overlap would overwrite a person and spoil the count.
            bot.id = static_cast<gameplay::PlayerId>(5001 + i);
            bot.kind = gameplay::ConnectionKind::bot;
            // Bots go into the players and the bot id list but get no session client, since no
            // connection stands behind them.
            state().players[bot.id] = bot;
            bots.push_back(bot.id);
        }
        state().bot_ids = bots;
        set("server.max_players", c.limit);
        set("server.replace_bots", c.replace_bots);
        const std::string text = type({"status"});
        EXPECT_NE(text.find(c.counts), std::string::npos) << text;
    }
}

TEST_F(ConsoleKickTargets, StatusListsThePlayersByConnectionWithoutStatistics) {
    seat_everybody();
    const std::string text = type({"status"});
    // Cuts off the server and mission lines, which are tested elsewhere, and keeps the table from
    // its heading on.
    const auto rows = text.substr(text.find("    id"));
    // The rows follow the connection numbers + 1 to + 5, neither the player ids nor the order of
    // seating. With no peer behind a connection the address is all zeros and the statistics are
    // dashes.
    EXPECT_EQ(rows,
              "    id  name                 address                    ping  loss%\n"
              "  2002  3                    0.0.0.0:0                     -      -\n"
              "     3  Zed                  0.0.0.0:0                     -      -\n"
              "  2003  Acer                 0.0.0.0:0                     -      -\n"
              "  2001  Ace                  0.0.0.0:0                     -      -\n"
              "  2004  Bobby                0.0.0.0:0                     -      -\n")
        << text;
}

TEST_F(ConsoleCommands, KickEndsARemotePlayersConnectionWithTheReasonAndBansItsAddress) {
    // The limit is in place before the server starts; the status line checked later shows it as
    // 1/8.
    hooks.set_setting(gameplay::SettingKey::max_players, "8");
    set("server.kick_ban_time", "300");
    start_network_server();
    const auto local = server_local_address(host.session.block);
    ASSERT_TRUE(local);
    const auto joining = connect_loopback_client("Remy");
    ASSERT_TRUE(joining);
    net::NetClient& client = *joining;

    // Built once and used for every tick of the loop.
    HostParts parts(host, hooks);
    std::optional<std::string> dropped;
    bool kicked = false;
    const auto deadline = std::chrono::steady_clock::now() + kSocketWait;
    // Server and client run in turns on one thread: the host ticks, the client polls and then
    // sends. The first time the player is listed it is kicked, and the loop goes on until the
    // client has heard of it or the time is up.
    while (!dropped && std::chrono::steady_clock::now() < deadline) {
        host_tick(host, hooks, parts);
        client.poll(session_now(host.session.block));
        for (auto& event : client.take_events()) {
            if (auto* gone = std::get_if<net::ClientEvent::Disconnected>(&event.detail)) {
                dropped = gone->reason.text();
            }
        }
        // There may be no connection, before it is made or after it has ended, so the pointer is
        // checked on every turn.
        if (auto* connection = client.connection()) {
            connection->send(session_now(host.session.block), client.transport());
        }
        // The flag keeps the kick to a single time. The listing stays empty until the join has
        // gone through, which takes several turns.
        if (!kicked && !listed_players(host.link, host.session, host.rules).empty()) {
            const auto [connection, player] =
                listed_players(host.link, host.session, host.rules).front();
            const std::string text = type({"status"});
            EXPECT_NE(text.find("; 1/8 players, 0 bots\n"), std::string::npos) << text;
            EXPECT_NE(text.find("  Remy                 127.0.0.1:"), std::string::npos) << text;
            // The name is typed in another case, and the answer has it as the player spells it.
            EXPECT_EQ(last_line(type({"KICK remy"})),
                      "kicked Remy (" + std::to_string(player) +
                          ") and banned for 300 s (server.kick_ban_time)\n");
            kicked = true;
            // The player is gone from the listing and the match as soon as the command returns,
            // without waiting for another tick. Only the client's notice takes longer.
            EXPECT_TRUE(listed_players(host.link, host.session, host.rules).empty());
            EXPECT_FALSE(state().players.contains(player));
        }
        std::this_thread::yield();
    }
    // Asserted apart so that a timeout tells whether the player never joined or was kicked but
    // never heard of it.
    ASSERT_TRUE(kicked);
    ASSERT_TRUE(dropped);
    EXPECT_NE(dropped->find("You have been kicked from this server"), std::string::npos)
        << *dropped;
    ASSERT_EQ(host.user.files.bans.bans.size(), 1u);
    EXPECT_NE(host.user.files.bans.bans[0].ip.find("127.0.0.1"), std::string::npos)
        << host.user.files.bans.bans[0].ip;
    // An end time is stored, in line with the 300 seconds configured.
    EXPECT_GT(host.user.files.bans.bans[0].until, 0);
    EXPECT_EQ(type({"status"}).find("Remy"), std::string::npos);
}

TEST_F(ConsoleCommands, SayTellsTheClientsAndLogs) {
    host_start_server(host, hooks, "missions/kr1_5.ron");
    // Starting the server already sends messages; only those after this mark can come from the
    // command.
    const std::size_t before = sink.messages.size();
    EXPECT_EQ(type({"say hello all"}), "Server: hello all\n");
    HostParts parts(host, hooks);
    // The command is followed by one tick before the messages are searched.
    host_tick(host, hooks, parts);
    bool heard = false;
    for (std::size_t i = before; i < sink.messages.size(); ++i) {
        // The sink holds several kinds of message in a variant, so others are skipped. The text
        // sent to the players carries a leading \x03 byte that the logged line lacks.
        if (const auto* m = std::get_if<gameplay::ServerMessage>(&sink.messages[i])) {
            heard = heard || (std::holds_alternative<gameplay::MsgAdminForce>(m->kind) &&
                              m->message.text == "\x03Server: hello all");
        }
    }
    EXPECT_TRUE(heard);
}

TEST_F(ConsoleCommands, MapLoadsAKnownMissionAndAnswersWithTheCurrentOne) {
    start_network_server();
    // Without an argument the command changes nothing and names the current mission next to its
    // usage.
    EXPECT_EQ(type({"map"}), "usage: map MISSION (now missions/kr1_5.ron)\n");
    EXPECT_EQ(type({"map nowhere"}), "no mission nowhere\n");
    EXPECT_EQ(type({"map missions/nowhere.ron"}), "no mission missions/nowhere.ron\n");
    EXPECT_EQ(state().mission_name, "missions/kr1_5.ron");
    // The mission is found whatever the case of its name. The lines of the load are logged first
    // and the answer follows them.
    EXPECT_EQ(type({"map KR2_5"}),
              "*** ENDING MISSION\n*** LOADING MISSION: missions/kr2_5.ron\n*** Stage 1 load\n"
              "loading missions/kr2_5.ron\n");
    EXPECT_EQ(state().mission_name, "missions/kr2_5.ron");
    // A full path is accepted as well as a bare name; here only the answer matters, so the lines
    // logged by the load are cut off.
    EXPECT_EQ(last_line(type({"map missions/kr3_5.ron"})), "loading missions/kr3_5.ron\n");
    EXPECT_EQ(state().mission_name, "missions/kr3_5.ron");
}

TEST_F(ConsoleCommands, TheRotationChangesOnlyToAListOfKnownMissions) {
    start_network_server();
    const std::vector<std::string> before = state().rotation;
    struct Case {
        const char* line;
        std::vector<std::string> rotation;
        const char* first_line;
    };
    // A value that no real rotation can have; it marks the rows that must leave the list as the
    // row before left it.
    const std::vector<std::string> unchanged_marker = {"-"};
    // The rows act on one rotation in turn. Naming a map twice keeps it once: set kr2_5 KR2_5
    // kr1_5 gives two maps, and adding kr3_5 and kr2_5 to them gives three. One unknown name
    // refuses the whole line, including its valid names, and removing the last maps is refused
    // too.
    const Case cases[] = {
        {"rotation add nowhere", {"-"}, "no mission nowhere: the rotation is unchanged"},
        {"rotation set kr2_5 KR2_5 kr1_5",
         {"missions/kr2_5.ron", "missions/kr1_5.ron"},
         "rotation (2 maps, in turn):"},
        {"rotation add kr3_5 kr2_5 nowhere",
         {"-"},
         "no mission nowhere: the rotation is unchanged, kr3_5 kr2_5 not added"},
        {"rotation set nowhere kr3_5 nosuch",
         {"-"},
         "no mission nowhere nosuch: the rotation is unchanged, kr3_5 not set"},
        {"rotation remove kr2_5 nowhere",
         {"-"},
         "no mission nowhere: the rotation is unchanged, kr2_5 not removed"},
        {"rotation add kr3_5 kr2_5",
         {"missions/kr2_5.ron", "missions/kr1_5.ron", "missions/kr3_5.ron"},
         "rotation (3 maps, in turn):"},
        {"rotation remove kr2_5",
         {"missions/kr1_5.ron", "missions/kr3_5.ron"},
         "rotation (2 maps, in turn):"},
        {"rotation remove kr1_5 kr3_5", {"-"}, "the rotation needs a map"},
        {"rotation random ON", {"-"}, "rotation (2 maps, random order):"},
        {"rotation remove kr3_5", {"missions/kr1_5.ron"}, "rotation (1 map, random order):"},
    };
    // Starts from the server's own rotation, because the first row is a refusal and must leave
    // exactly that.
    std::vector<std::string> expected = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.rotation != unchanged_marker) {
            expected = c.rotation;
        }
        const std::string text = type({c.line});
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line);
        EXPECT_EQ(state().rotation, expected);
        // Answers that begin with the word rotation are followed by the list of maps; the refusals
        // begin otherwise and must be a single line.
        if (std::string_view(c.first_line).rfind("rotation", 0) != 0) {
            // A refusal is the one answer.
            EXPECT_EQ(text, std::string(c.first_line) + "\n");
        }
    }
    // The setting keeps the ids a start reads back.
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.map_rotation"), "kr1_5");
    EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.map_rotation_random"), "1");
    EXPECT_TRUE(state().random_rotation);
    const std::string listing = type({"rotation"});
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), "rotation (1 map, random order):\n");
    EXPECT_NE(listing.find("  1. kr1_5      "), std::string::npos) << listing;
    // The marker stands at the mission being played, which is still the one the server was started
    // with.
    EXPECT_NE(listing.find("  <- now\n"), std::string::npos) << listing;
}

TEST_F(ConsoleCommands, NextEndsARunningRoundAndNamesTheNextMission) {
    start_network_server();
    // The flag is set by hand, so the test depends neither on players nor on time to start or stop
    // a round.
    state().game_running = false;
    EXPECT_EQ(type({"next"}), "no round is running\n");
    EXPECT_FALSE(gameplay::flag_set(state().round_over));

    state().game_running = true;
    state().round_over = false;
    // kr1_5 is the mission being played, so the one after it in this rotation is kr2_5.
    type({"rotation set kr1_5 kr2_5"});
    EXPECT_EQ(type({"next"}), "round over, next missions/kr2_5.ron\n");
    EXPECT_TRUE(gameplay::flag_set(state().round_over));

    // The previous next ended the round; it has to be open again for the command to have something
    // to end.
    state().round_over = false;
    type({"rotation random on"});
    // With a random order no mission is named in advance.
    EXPECT_EQ(type({"next"}), "round over, next a random map of the rotation\n");
}

TEST_F(ConsoleCommands, SimLagAnswersWithTheTextsAsTyped) {
    // Covers the script form, with brackets, comma and semicolon, and the plain form with spaces.
    // The lag is shown as typed, so 100.0 keeps its decimal and x is passed through unread.
    EXPECT_EQ(type({"simLag(5, 100.0);", "simlag 1 x"}),
              "simulated loss 5%, lag 100.0 ms\nsimulated loss 1%, lag x ms\n");
    // A server without its own client links has nothing to change.
    EXPECT_TRUE(host.console.log.lines.empty());
    // With a session client present the function has a target. It returns true for that one and
    // logs its line, and returns false for the unknown + 2 without logging, which leaves the
    // single line checked below.
    host.session.block.clients[kRemoteClientBase + 1] = SessionClient{};
    EXPECT_TRUE(
        set_simulated_net_params(host.session, host.console.log, kRemoteClientBase + 1, 5, 50));
    EXPECT_FALSE(
        set_simulated_net_params(host.session, host.console.log, kRemoteClientBase + 2, 5, 50));
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "setSimulatedNetParams: not in this build (debug builds or --features "
                            "net-sim)"}));
}

using ConsoleOutputGone = test::TempDirTest;

// A dedicated server whose standard output is a pipe that lost its reader:
// the console thread is running, a line is logged, a command answers. The
// process lives on, the echo stops and the log file keeps every line.
TEST_F(ConsoleOutputGone, TheServerGoesOnAndTheLogFileKeepsEveryLine) {
#ifdef _WIN32
    GTEST_SKIP() << "runs the server in a child made by fork, which Windows has not";
#else
    const std::filesystem::path user = dir_;
    // The parent keeps the write end open until the child is done, so the child's console thread
    // waits on its input instead of meeting its end.
    int stdin_pipe[2];
    ASSERT_EQ(::pipe(stdin_pipe), 0);
    // fork copies unwritten output along with the process; flushing first keeps the child from
    // holding a second copy of it.
    std::fflush(stdout);
    const pid_t child = ::fork();
    // The child never returns to the test framework: each way out is std::_Exit, which skips the
    // parent's exit handlers and static destructors. Its codes tell what failed: 2 the pipe, 3 the
    // channel, 4 the behaviour under test.
    if (child == 0) {
        ::alarm(20);
        int out[2];
        if (::pipe(out) != 0) {
            std::_Exit(2);
        }
        ::close(out[0]);
        ::dup2(out[1], 1);
        ::dup2(stdin_pipe[0], 0);
        // Started in the child because fork carries over only the calling thread, and after the
        // input was redirected so that the thread reads the pipe. The named variable keeps the
        // console input alive until the exit.
        ConsoleInput console = spawn_console_thread();
        (void)console;
        HostContext host;
        host.console.log = open_console_log(user, true);
        // Writing to a pipe without a reader raises SIGPIPE, which by default ends a process.
        // Reaching the lines below shows that the server withstands it.
        console_log(host.console.log, LogLevel::normal, "first");
        // The writer finds the output gone, and the next line learns it.
        const bool written = host.console.log.output->wait_written(std::chrono::seconds(10));
        auto [sender, input] = make_console_channel();
        if (!sender.send("echo second") || !sender.send("quit")) {
            std::_Exit(3);
        }
        const std::size_t ran = run_console_lines(input, host, stdout);
        // Both signs are needed: the wait reports that the first line was not written, and the log
        // has switched its echo off after the lines that followed.
        const bool echo_stopped = !written && !host.console.log.echo;
        // Two lines ran and the quit was raised, so commands are still carried out although nobody
        // can read the answers.
        std::_Exit(echo_stopped && ran == 2 && host.quit_requested ? 0 : 4);
    }
    ::close(stdin_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(stdin_pipe[1]);
    // A child ended by SIGPIPE, or by the alarm after 20 seconds of hanging, has no exit code;
    // this assertion names the signal instead.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The file has the line from before the loss and those after it. The answer to quit is absent
    // because answers are not logged.
    EXPECT_EQ(read(user / "logs" / "console.log"), "first\nsecond\nConsole: quit\n");
#endif
}

}  // namespace
}  // namespace kr::engine
