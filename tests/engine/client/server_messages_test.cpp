// The client's receiver of the server's game messages: what the player sees
// (message area, score board, clock) and hears (the recorded audio calls).

#include "engine/client/server_messages.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/local_link.h"
#include "game/scrambler.h"
#include "gameplay/action_maps.h"
#include "gameplay/client_play.h"
#include "gameplay/server_state.h"
#include "shell/roster.h"
#include "support/recording_audio.h"

namespace kr::engine {
namespace {

using gameplay::MessageText;

class ClientReceive : public ::testing::Test {
protected:
    ClientReceive() {
        host.console.log.echo = false;
        auto recording = std::make_unique<test::RecordingAudio>();
        audio = recording.get();
        host.audio = std::move(recording);
        host.rules.server_state = gameplay::new_server_state();
        host.rules.server_state->solo_campaign = false;
        host.legacy.dialogs.push_back({LegacyGui::PlayGui, 0});
    }

    // The message-area lines once every filed line has come due.
    std::vector<std::string> shown_lines() {
        gameplay::run_client_timers(host.client.client_play, host.timers.clock_ms + 60000);
        std::vector<std::string> lines;
        for (const gameplay::MessageLine& line : host.client.client_play.message_lines) {
            lines.push_back(line.text);
        }
        return lines;
    }
    std::vector<std::string> console() const {
        std::vector<std::string> out;
        for (const ConsoleLine& line : host.console.log.lines) {
            out.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
        }
        return out;
    }
    static gameplay::GameMessage chat(std::string voice, std::string pitch, std::string text) {
        return gameplay::ChatMessage{"Remy",
                                     MessageText::plain(std::move(voice)),
                                     std::move(pitch),
                                     MessageText::plain(std::move(text)),
                                     {}};
    }
    static gameplay::GameMessage server_text(std::string text) {
        return gameplay::ServerMessage{MessageText::plain(std::move(text)),
                                       gameplay::MsgOther{MessageText::plain("ServerMessage"), {}}};
    }

    HostContext host;
    test::RecordingAudio* audio = nullptr;
};

TEST_F(ClientReceive, AMessageSoundPlaysOnceWithinItsLengthAndTheTextStopsAtTheMarker) {
    struct Case {
        const char* what;
        gameplay::GameMessage message;
        std::uint32_t wave_ms;
        std::string path;
        std::optional<float> pitch;
        std::optional<std::string> console;
    };
    const Case cases[] = {
        {"chat without a voice", chat("", "", "hello~wgreat"), 800, "sound/voice/default/great.wav",
         std::nullopt, std::nullopt},
        {"server text, name already a wav", server_text("hello~wboom.wav"), 800,
         "sound/sfx/boom.wav", std::nullopt, std::nullopt},
        {"pitch 1.5 scales and is set", chat("bob", "1.5", "hello~wgreat"), 3000,
         "sound/voice/bob/great.wav", 1.5f, std::nullopt},
        {"pitch 3 is ignored", chat("bob", "3", "hello~wgreat"), 5000, "sound/voice/bob/great.wav",
         std::nullopt, std::nullopt},
        {"5000 ms at pitch 1.5 is too long", chat("bob", "1.5", "hello~wgreat"), 5000,
         "sound/voice/bob/great.wav", std::nullopt,
         "2 ** WAV file \"sound/voice/bob/great.wav\" is too long **"},
        {"an empty sound", server_text("hello~wgone"), 0, "sound/sfx/gone.wav", std::nullopt,
         "2 ** WAV file \"sound/sfx/gone.wav\" is nonexistent or sound is zero-length **"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.console.log.lines.clear();
        host.client.client_play = {};
        host.client.received.message_sound.reset();
        audio->calls.clear();
        audio->wave_length_result = c.wave_ms;
        audio->voice_result = 9;
        host.server_messages.receive(c.message);

        test::RecordingAudio expected;
        (void)expected.wave_length_ms(c.path);
        if (!c.console) {
            (void)expected.create_voice("AudioMessage", c.path, std::nullopt);
            if (c.pitch) {
                expected.set_voice_param(9, 2, *c.pitch);
            }
            (void)expected.start_voice(9);
        }
        EXPECT_EQ(audio->calls, expected.calls);
        EXPECT_EQ(console(),
                  c.console ? std::vector<std::string>{*c.console} : std::vector<std::string>{});
        EXPECT_EQ(host.client.received.message_sound,
                  c.console ? std::nullopt : std::optional<audio::VoiceHandle>(9));
        EXPECT_EQ(shown_lines(), std::vector<std::string>{"hello"});
    }
}

TEST_F(ClientReceive, MessageSoundsNeverOverlapAndLinesShowOnlyOnThePlayScreen) {
    audio->wave_length_result = 100;
    audio->voice_result = 4;
    host.server_messages.receive(server_text("one~wa"));
    audio->voice_result = 5;
    host.legacy.dialogs.front().kind = LegacyGui::loadingGui;
    host.server_messages.receive(server_text("two~wb"));
    host.server_messages.receive(server_text("no sound here"));
    const std::vector<std::string> stops = audio->calls_to("stop_voice");
    ASSERT_EQ(stops.size(), 1u);
    test::RecordingAudio expected;
    expected.stop_voice(4);
    EXPECT_EQ(stops, expected.calls);
    EXPECT_EQ(host.client.received.message_sound, 5u);
    // Only the first arrived while the play screen was up.
    EXPECT_EQ(shown_lines(), std::vector<std::string>{"one"});
    EXPECT_TRUE(host.console.log.lines.empty());
}

TEST_F(ClientReceive, TheScoreBoardTakesExactTypesAndTheSoloGameKeepsNoTeams) {
    const std::vector<std::string> team = {"MsgAddTeam", "", "1", "Green", "5", "9"};
    const std::vector<std::string> lower = {"msgaddteam", "", "2", "Blue", "5", "9"};
    const std::vector<std::string> join = {"MsgClientJoin",
                                           "\x01"
                                           "1Welcome",
                                           "\x01"
                                           "2Remy",
                                           "7",
                                           "\x01"
                                           "3Green",
                                           "",
                                           "3",
                                           "4",
                                           "",
                                           "0",
                                           "0"};
    const std::vector<std::string> score = {"MsgClientScoreChanged", "", "12", "20", "7"};
    host.server_messages.handle_scoreboard_message(team[0], team);
    host.server_messages.handle_scoreboard_message(lower[0], lower);
    EXPECT_EQ(host.client.client_play.player_list.team_rows.size(), 1u);
    host.server_messages.handle_scoreboard_message(join[0], join);
    ASSERT_EQ(host.client.client_play.player_list.player_rows.size(), 1u);
    EXPECT_EQ(host.client.client_play.player_list.player_rows[0].key, "7");
    const std::string before = host.client.client_play.player_list.player_rows[0].line;
    host.server_messages.handle_scoreboard_message(score[0], score);
    EXPECT_NE(host.client.client_play.player_list.player_rows[0].line, before);

    const std::vector<std::string> info = {"MsgLoadInfo", "", "Hill Fort"};
    const std::vector<std::string> error = {"MsgConnectionError", "", "bad"};
    host.server_messages.handle_scoreboard_message(info[0], info);
    host.server_messages.handle_scoreboard_message(error[0], error);
    EXPECT_EQ(host.client.received.load_info_text, "Hill Fort");
    EXPECT_EQ(host.client.received.connection_error_text, "bad");

    host.client.client_play = {};
    host.rules.server_state->solo_campaign = true;
    host.server_messages.handle_scoreboard_message(team[0], team);
    host.server_messages.handle_scoreboard_message(join[0], join);
    host.server_messages.handle_scoreboard_message(score[0], score);
    EXPECT_TRUE(host.client.client_play.player_list.team_rows.empty());
    ASSERT_EQ(host.client.client_play.player_list.player_rows.size(), 1u);
    EXPECT_NE(host.client.client_play.player_list.player_rows[0].line, before);
}

TEST_F(ClientReceive, ASyncClockWithModeZeroKeepsTheStatisticsKey) {
    struct Case {
        const char* mode;
        bool sets_clock;
    };
    for (const Case c :
         {Case{"0", false}, Case{"abc", false}, Case{" -2", true}, Case{"1", true}}) {
        SCOPED_TRACE(c.mode);
        host.client.client_play = {};
        host.client.received.statistics_key = shell::IntForm{0};
        host.client.client_play.clock.visible = true;
        host.server_messages.receive(gameplay::SyncClock{"120", c.mode, false});
        if (c.sets_clock) {
            EXPECT_EQ(host.client.client_play.clock.show_text, "30");
            EXPECT_EQ(host.client.client_play.clock.set_text, "120");
            EXPECT_EQ(host.client.received.statistics_key, shell::SettingValue(shell::IntForm{0}));
        } else {
            EXPECT_EQ(host.client.client_play.clock.show_text, "-1");
            EXPECT_FALSE(host.client.client_play.clock.visible);
            EXPECT_EQ(host.client.received.statistics_key,
                      shell::SettingValue(shell::TextForm{"120"}));
        }
    }
}

TEST_F(ClientReceive, HudCommandsReachTheHudTheAudioAndTheTimeScale) {
    using gameplay::HudKind;
    audio->profiles = {"Beep"};
    const auto hud = [&](const gameplay::HudCommand& command) {
        host.server_messages.handle_local_server_message(command);
    };
    hud({HudKind::brainsMax, "12"});
    hud({HudKind::brainsVisible, "1"});
    hud({HudKind::sound, "Beep"});
    hud({HudKind::sound, " 17x"});
    hud({HudKind::sound, "nothing"});
    hud({HudKind::targetPracticeDone, ""});
    EXPECT_EQ(host.client.client_play.hud.brains_max, "12");
    EXPECT_TRUE(host.client.client_play.hud.brains_visible);
    test::RecordingAudio expected;
    (void)expected.play_profile("Beep", std::nullopt);
    expected.stop_voice(17);
    expected.stop_voice(0);
    EXPECT_EQ(audio->calls_to("play_profile"), expected.calls_to("play_profile"));
    EXPECT_EQ(audio->calls_to("stop_voice"), expected.calls_to("stop_voice"));
    EXPECT_EQ(host.time_scale, std::optional<shell::SettingValue>(shell::FloatForm{0.00001f}));
    // No user interface: no dialog.
    EXPECT_TRUE(host.client.received.dialog_text.empty());
}

// Stands in for the menus and loading screens, which see every message.
struct SeenMessages : HostEventSink {
    std::vector<gameplay::GameMessage> messages;
    void connection_event(const ConnectionEvent&) override {}
    void local_message(const gameplay::GameMessage& message) override {
        messages.push_back(message);
    }
};

TEST_F(ClientReceive, ALocalGamesMessagesTakeTheSameReceiver) {
    SeenMessages menus;
    host.client_side = &menus;
    host.link.local_sessions.insert(1);
    const gameplay::GameMessage message = gameplay::KRClient{{gameplay::HudKind::brainsMax, "30"}};
    queue_host_event(host.link, HostEvent{HostEvent::LocalMessage{message}, 1});
    HostRulesHooks hooks(host);
    HostClientSide client_side(host, hooks);
    process_host_events(host.link, host.rules, hooks, client_side);
    EXPECT_EQ(host.client.client_play.hud.brains_max, "30");
    EXPECT_EQ(menus.messages, std::vector<gameplay::GameMessage>{message});
}

TEST_F(ClientReceive, AGameEndCountsTheGameOnlyWhenItDecodesUnderTheClockKey) {
    ASSERT_TRUE(shell::create_player(host.user.files.roster, "Remy", host.user.vars).ok());
    host.frame.video_initialised = true;
    const game::Scrambler codec = game::make_scrambler("120");
    struct Case {
        const char* what;
        const char* key;
        std::string statistics;
        bool counted;
    };
    const Case cases[] = {
        {"decodes, a played game", "120", game::scramble_value(codec, "1 4 2"), true},
        {"decodes, no game", "120", game::scramble_value(codec, "0 4 2"), false},
        {"another key", "121", game::scramble_value(codec, "1 4 2"), false},
        {"not coded at all", "120", "1 4 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const shell::Vars before = host.user.files.roster;
        shell::Vars expected = host.user.files.roster;
        if (c.counted) {
            shell::record_game_stats(expected, 4, 2);
        }
        host.legacy.dialogs = {{LegacyGui::PlayGui, 0}};
        audio->calls.clear();
        host.server_messages.receive(gameplay::SyncClock{c.key, "0", false});
        host.server_messages.receive(gameplay::GameEnd{c.statistics});
        EXPECT_EQ(host.user.files.roster, expected);
        EXPECT_EQ(host.user.files.roster != before, c.counted);
        EXPECT_EQ(audio->calls_to("stop_all").size(), 1u);
        EXPECT_EQ(host.client.received.statistics_key, shell::SettingValue(shell::IntForm{0}));
        ASSERT_FALSE(host.legacy.dialogs.empty());
        EXPECT_EQ(host.legacy.dialogs.front().kind, LegacyGui::EndGameGui);
    }

    // A solo game counts nothing here.
    host.rules.server_state->solo_campaign = true;
    const shell::Vars before = host.user.files.roster;
    host.server_messages.receive(gameplay::SyncClock{"120", "0", false});
    host.server_messages.receive(gameplay::GameEnd{game::scramble_value(codec, "1 4 2")});
    EXPECT_EQ(host.user.files.roster, before);
}

TEST(ClientReceiveLists, StringsInRangeFillsWithEmptyTexts) {
    const std::vector<std::string> three = {"a", "b", "c"};
    std::vector<std::string> twelve = {"a", "b", "c"};
    twelve.resize(12);
    EXPECT_EQ(strings_in_range(three, 0, 12), twelve);
    EXPECT_EQ(strings_in_range(three, 1, 2), std::vector<std::string>{"b"});
    EXPECT_TRUE(strings_in_range(three, 5, 3).empty());
}

TEST_F(ClientReceive, AMapListOpensTheVoteScreenOnlyWhenAskedForWhilePlaying) {
    const std::vector<gameplay::MapListEntry> maps = {{"missions/a.ron", "A"}};
    gameplay::ActionMap move;
    move.name = "movemap";
    host.console.action_maps.maps.push_back(move);
    host.console.action_maps.active = {"movemap"};
    host.console.booted = true;
    struct Case {
        const char* what;
        std::vector<gameplay::MapListEntry> entries;
        bool requested;
        bool opens;
    };
    const Case cases[] = {
        {"asked for while playing", maps, true, true},
        {"not asked for", maps, false, false},
        {"an empty list", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.console.key_functions.vote_menu_requested = false;
        host.client.received.map_list_requested = c.requested;
        host.console.action_maps.active = {"movemap"};
        host.server_messages.receive(gameplay::MapList{c.entries});
        EXPECT_EQ(host.client.client_play.map_list, c.entries);
        EXPECT_FALSE(host.client.received.map_list_requested);
        EXPECT_EQ(host.console.key_functions.vote_menu_requested, c.opens);
        EXPECT_EQ(host.console.action_maps.active.empty(), c.opens);
    }
}

}  // namespace
}  // namespace kr::engine
