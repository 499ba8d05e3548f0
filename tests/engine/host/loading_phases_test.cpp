// The client's side of the mission-start phases and what the player's own
// connection events show: the loading screen's status and bar, the loading
// music, the lighting step with its timer, the acknowledgements sent, and
// the connection-error screen's messages.

#include "engine/host/loading_phases.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "assets/layout.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/host/host_timers.h"
#include "engine/host/local_link.h"
#include "engine/host/mission_loader.h"
#include "gameplay/server_state.h"
#include "shell/setting_text.h"
#include "shell/vars.h"
#include "support/recording_audio.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// Sets up a host on a temporary asset tree holding one mission and one music file, with a
// recording audio backend and a local session, so that a phase's effects can be read from the
// console log, the event queue and the loading state.
class LoadingPhases : public test::TempDirTest {
protected:
    void SetUp() override {
        // The base class has to run first, since the paths below are built on its directory.
        TempDirTest::SetUp();
        write_file("assets/missions/extra/arena.ron", "()");
        write_file("assets/music/intro.ogg", "ogg");
        fs::create_directories(dir_ / "user");
        host.console.log.echo = false;
        host.data.asset_dir = dir_ / "assets";
        // Built after the files are written, because the index is made from what is in the
        // folders. Only the arena mission and the intro track can be resolved through it.
        host.data.assets = assets::build_asset_index(host.data.asset_dir, dir_ / "user", {});
        host.rules.server_state = gameplay::new_server_state();
        auto recording = std::make_unique<test::RecordingAudio>();
        // The raw pointer is taken before ownership moves to the host. It stays valid as long as
        // the host keeps this backend.
        audio = recording.get();
        host.audio = std::move(recording);
        // The player's own local session: commands go through the queue.
        host.link.client_end = 1;
        host.link.server_end = 2;
        // Pairs client end 1 with server end 2, matching the two ends set above.
        host.link.local_sessions = {1, 2};
        host.legacy.front_end = true;
        host.frame.video_initialised = true;
    }
    void write_file(const std::string& relative, const std::string& bytes) {
        fs::create_directories((dir_ / relative).parent_path());
        write(dir_ / relative, bytes);
    }

    // The acknowledgements queued for the server, in order.
    std::vector<gameplay::MissionStartPhaseAck> acks() const {
        // Reads the queue without draining it, so acknowledgements add up over a test unless it
        // removes them. Other events, and commands of another type, are passed over.
        std::vector<gameplay::MissionStartPhaseAck> out;
        for (const HostEvent& event : host.link.events) {
            if (const auto* command = std::get_if<HostEvent::Command>(&event.detail)) {
                if (const auto* ack =
                        std::get_if<gameplay::MissionStartPhaseAck>(&command->command)) {
                    out.push_back(*ack);
                }
            }
        }
        return out;
    }
    // Puts the numeric level before each text, so one comparison covers both: a level 2 line reads
    // "2 Lighting mission....".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const ConsoleLine& line : host.console.log.lines) {
            out.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
        }
        return out;
    }
    // Gives an empty string when no dialog is pending. A test that must tell that apart from an
    // empty message checks the dialog itself.
    std::string shown_error() const {
        return host.legacy.pending_dialog ? host.legacy.pending_dialog->text : std::string();
    }

    // A connection event and phase 1 over the fixture's host.
    void connection(const ConnectionEvent& event) {
        host.mission_loader.on_connection_event(event);
    }
    void phase_1(std::string_view sequence, std::string_view mission, std::string_view track) {
        host.mission_loader.phase_1(sequence, mission, track);
    }

    HostContext host;
    test::RecordingAudio* audio = nullptr;
    test::RecordingHost hooks;
};

TEST_F(LoadingPhases, PhaseOneClosesTheChatLineStartsTheMusicAndAcknowledges) {
    // The chat line, the extra dialog and the half-filled bar are put in place first, so that the
    // resets below are visible changes and not defaults.
    host.client.client_play.chat.chat_open = true;
    host.client.client_play.chat.chat_text = "half a sent";
    host.legacy.dialogs = {{LegacyGui::PlayGui, 0}, {LegacyGui::MessageHud, 0}};
    host.loading.progress = 0.7f;
    // Differs from the requested name in case only: the track is matched ignoring case, and the
    // name is passed on to the audio as the server spelled it.
    audio->music_tracks = {"LoadingTheme"};

    phase_1("7", "Arena", "loadingtheme");
    EXPECT_EQ(lines(), (std::vector<std::string>{"0 *** New Mission: Arena",
                                                 "0 *** Phase 1: Download Definitions & Targets"}));
    EXPECT_FALSE(host.client.client_play.chat.chat_open);
    EXPECT_TRUE(host.client.client_play.chat.chat_text.empty());
    EXPECT_EQ(host.legacy.dialogs.size(), 1u);
    EXPECT_EQ(host.loading.status_text, "Loading defs...");
    EXPECT_EQ(host.loading.progress, 0.0f);
    EXPECT_EQ(host.loading.progress_text, "0");
    EXPECT_EQ(audio->calls_to("play_music"),
              std::vector<std::string>{"play_music(\"loadingtheme\")"});
    ASSERT_EQ(acks().size(), 1u);
    // The acknowledgement carries the phase number and returns the server's sequence text
    // unchanged.
    EXPECT_EQ(acks()[0], (gameplay::MissionStartPhaseAck{1, "7"}));
}

TEST_F(LoadingPhases, TheServersLoadingMusicIsPlayedOnlyFromTheAssetFolder) {
    // The first description differs from the file on disk in case, and the second leads out of the
    // asset folder.
    audio->descriptions = {{"IntroDesc", "music/INTRO.ogg"}, {"EscapeDesc", "../../etc/passwd"}};
    struct Case {
        const char* track;
        std::optional<std::string> played;
    };
    // A case without a value expects no music call at all. The path through "../assets" would
    // reach an existing file, yet it is refused, because the index decides by the path as written
    // and not by where it ends up.
    const Case kCases[] = {
        // A description's text, resolved through the asset index.
        {"introdesc", assets::path_to_text(host.data.asset_dir / "music" / "intro.ogg")},
        {"music/intro.ogg", assets::path_to_text(host.data.asset_dir / "music" / "intro.ogg")},
        {"EscapeDesc", std::nullopt},
        {"../assets/music/intro.ogg", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:music/intro.ogg", std::nullopt},
        {"music/missing.ogg", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.track);
        // Clears the recorded calls so that music from an earlier case cannot satisfy this one.
        // The acknowledgement queue is left to grow.
        audio->calls.clear();
        phase_1("1", "Arena", c.track);
        const std::vector<std::string> played = audio->calls_to("play_music");
        if (c.played) {
            EXPECT_EQ(played, std::vector<std::string>{"play_music(\"" + *c.played + "\")"});
        } else {
            EXPECT_TRUE(played.empty());
        }
    }
    // The acknowledgement goes out whatever the music.
    EXPECT_EQ(acks().size(), std::size(kCases));
}

TEST_F(LoadingPhases, PhaseThreeAcknowledgesOnlyOnceTheLightingIsDone) {
    // Phase 2 acknowledges at once, which is why its entry is the only one queued when phase 3 has
    // just started.
    host.mission_loader.phase_2("7");
    EXPECT_EQ(host.loading.status_text, "Loading objects...");
    host.timers.clock_ms = 5000;
    host.mission_loader.phase_3("7", "missions/extra/arena.ron");
    EXPECT_EQ(lines(), (std::vector<std::string>{"0 *** Phase 2: Download Mission Objects",
                                                 "0 *** Phase 3: Mission Lighting",
                                                 "2 Lighting mission...."}));
    EXPECT_EQ(host.loading.status_text, "Lighting mission...");
    EXPECT_TRUE(host.loading.lighting_pending);
    EXPECT_EQ(host.loading.mission_path, "missions/extra/arena.ron");
    ASSERT_EQ(host.timers.queue.size(), 1u);
    // The key starts with the due time: one millisecond after the clock, so 5000 gives 5001.
    EXPECT_EQ(host.timers.queue.begin()->first.first, 5001u);
    EXPECT_EQ(host.timers.queue.begin()->second, HostTimerKind::loading_lighting);
    EXPECT_EQ(acks(), (std::vector<gameplay::MissionStartPhaseAck>{{2, "7"}}));

    // The timer keeps the bar full and runs again while the lighting lasts.
    host.timers.queue.clear();
    host.mission_loader.finish_lighting();
    EXPECT_EQ(host.loading.progress, 1.0f);
    EXPECT_EQ(host.loading.progress_text, "1");
    EXPECT_EQ(host.timers.queue.size(), 1u);

    // The queued lighting-done event sends the third acknowledgement.
    std::erase_if(host.link.events, [](const HostEvent& event) {
        return std::holds_alternative<HostEvent::Command>(event.detail);
    });
    HostClientSide client_side(host, hooks);
    process_host_events(host.link, host.rules, hooks, client_side);
    EXPECT_FALSE(host.loading.lighting_pending);
    EXPECT_EQ(lines().back(), "0 Mission lighting done");
    // The acknowledgement queued while events are being processed is still in the queue when the
    // call returns.
    EXPECT_EQ(acks(), (std::vector<gameplay::MissionStartPhaseAck>{{3, "7"}}));
    host.timers.queue.clear();
    // With the lighting no longer pending the handler does not queue itself again, which ends the
    // timer's loop.
    host.mission_loader.finish_lighting();
    EXPECT_TRUE(host.timers.queue.empty());
}

// Both the mission phase 1 names and the one phase 3 names.
TEST_F(LoadingPhases, AMissionPathOutsideTheAssetIndexIsNotTaken) {
    // An accepted path is stored as given. This shows that the empty results below come from the
    // paths and not from the phase.
    phase_1("1", "missions/extra/arena.ron", "");
    EXPECT_EQ(host.loading.named_mission, "missions/extra/arena.ron");
    // One path climbs out of the folder, one is absolute, one names a file that is not there, and
    // one puts a drive in front of an otherwise valid path.
    for (const char* path : {"../secret/arena.ron", "/tmp/arena.ron", "missions/none.ron",
                             "C:/missions/extra/arena.ron"}) {
        SCOPED_TRACE(path);
        // Starts from an older mission so that a refused path is seen to clear the field. Keeping
        // the old value would leave the client with the wrong mission.
        host.loading.mission_path = "missions/old.ron";
        host.mission_loader.phase_3("1", path);
        EXPECT_EQ(host.loading.mission_path, "");
        host.loading.named_mission = "missions/old.ron";
        phase_1("1", path, "");
        EXPECT_EQ(host.loading.named_mission, "");
    }
}

TEST_F(LoadingPhases, RejectionCodesShowTheirMessages) {
    struct Case {
        const char* code;
        const char* message;
    };
    // Codes are matched ignoring case, and both the CR_ and CHR_ protocol codes lead to the same
    // text. An unknown code, even an empty one, is quoted in the general message with its own
    // spelling.
    const Case kCases[] = {
        {"cr_serverfull", "This server is full."},
        {"CR_YOUAREBANNED", "You are not allowed to play on this server."},
        {"CR_INVALID_CONNECT_PACKET", "Internal Error: badly formed network packet"},
        {"CR_INVALID_PROTOCOL_VERSION",
         "Incompatible protocol version: Your game version is not compatible with this server."},
        {"chr_protocol",
         "Incompatible protocol version: Your game version is not compatible with this server."},
        {"CHR_CLASSCRC",
         "Incompatible game classes: Your game version is not compatible with this server."},
        {"CHR_INVALID_CHALLENGE_PACKET", "Internal Error: Invalid server response packet"},
        {"Cr_Odd", "Connection error.  Please try another server.  Error code: (Cr_Odd)"},
        {"", "Connection error.  Please try another server.  Error code: ()"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        // Removes the previous case's dialog, so that the assertion after the event proves this
        // code opened one.
        host.legacy.pending_dialog.reset();
        connection({ConnectionEvent::Rejected{c.code}});
        ASSERT_TRUE(host.legacy.pending_dialog);
        EXPECT_EQ(host.legacy.pending_dialog->text, c.message);
        EXPECT_EQ(host.legacy.pending_dialog->mode, 4);
        EXPECT_EQ(host.legacy.dialogs.front().kind, LegacyGui::connErrorGui);
    }

    // One attempt with a password: incorrect once, then required.
    host.loading.password_sent = true;
    host.mission_loader.show_rejection("CHR_PASSWORD");
    EXPECT_EQ(shown_error(), "That password is incorrect.");
    host.mission_loader.show_rejection("chr_password");
    EXPECT_EQ(shown_error(), "That server requires a password.");
}

TEST_F(LoadingPhases, ConnectionFailuresEndOnTheErrorScreen) {
    // Only the failed connection uses this text, followed by its own reason in brackets. The drop
    // and both timeouts have fixed wording.
    host.client.received.connection_error_text = "Kicked by admin";
    struct Case {
        ConnectionEvent event;
        const char* message;
    };
    const Case kCases[] = {
        {{ConnectionEvent::Dropped{"Server shut down"}},
         "The server has dropped the connection: Server shut down"},
        {{ConnectionEvent::ServerTimedOut{}}, "The server connection has timed out."},
        {{ConnectionEvent::Failed{"overflow"}}, "Kicked by admin (overflow)"},
        {{ConnectionEvent::TimedOut{}}, "Your connection to the server timed out."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        connection(c.event);
        EXPECT_EQ(shown_error(), c.message);
    }
    // Without the legacy front end there is no screen to show.
    host.legacy.pending_dialog.reset();
    host.legacy.front_end = false;
    connection({ConnectionEvent::TimedOut{}});
    EXPECT_FALSE(host.legacy.pending_dialog);
}

TEST_F(LoadingPhases, TheBarFollowsTheDefinitionsOnlyOnTheLoadingScreenAndEveryObject) {
    // The loading screen is in the list but not at the front, so the definition progress must
    // leave the bar at zero.
    host.legacy.dialogs = {{LegacyGui::PlayGui, 0}, {LegacyGui::loadingGui, 0}};
    connection({ConnectionEvent::DefinitionProgress{1, 4}});
    EXPECT_EQ(host.loading.progress_text, "0");
    EXPECT_EQ(host.loading.progress, 0.0f);

    host.legacy.dialogs = {{LegacyGui::loadingGui, 0}};
    connection({ConnectionEvent::DefinitionProgress{1, 4}});
    // One definition of four gives 0.25, held both as text and as the number for the bar.
    EXPECT_EQ(host.loading.progress_text, "0.25");
    EXPECT_EQ(host.loading.progress, 0.25f);

    // The total has to arrive before the objects, since each loaded object moves the bar by its
    // share: two of three show as 0.666667, and the third fills it.
    connection({ConnectionEvent::ObjectTotal{3}});
    connection({ConnectionEvent::ObjectLoaded{}});
    connection({ConnectionEvent::ObjectLoaded{}});
    EXPECT_EQ(host.loading.progress_text, "0.666667");
    connection({ConnectionEvent::ObjectLoaded{}});
    EXPECT_EQ(host.loading.progress_text, "1");
    EXPECT_EQ(host.loading.progress, 1.0f);

    // A bar text that is no number leaves the bar empty.
    set_loading_progress(host.loading, "nan");
    EXPECT_EQ(host.loading.progress, 0.0f);
    // The bar's number is limited to 1 while the text keeps what was given, so the two can differ.
    set_loading_progress(host.loading, "7");
    EXPECT_EQ(host.loading.progress, 1.0f);
    EXPECT_EQ(host.loading.progress_text, "7");
}

TEST_F(LoadingPhases, AnAcceptedConnectionResetsTheDisplayAndEnteringWelcomesToTargetPractice) {
    // Both flags are raised first, so that accepting the connection has something to reset.
    host.client.client_play.lagging = true;
    host.client.client_play.hud.brains_visible = true;
    connection({ConnectionEvent::Connected{}});
    EXPECT_FALSE(host.client.client_play.lagging);
    EXPECT_FALSE(host.client.client_play.hud.brains_visible);

    host.legacy.dialogs = {{LegacyGui::loadingGui, 0}};
    connection({ConnectionEvent::Entered{}});
    EXPECT_EQ(lines(), std::vector<std::string>{"0 *** Initial Control Object"});
    // Entering puts the play screen at the front in place of the loading screen.
    EXPECT_EQ(host.legacy.dialogs.front().kind, LegacyGui::PlayGui);
    EXPECT_FALSE(host.legacy.pending_dialog);
    // Outside target practice neither the welcome nor a time scale is set, so the values checked
    // further down come from the mode alone.
    EXPECT_FALSE(host.time_scale);

    host.rules.server_state->target_practice = true;
    connection({ConnectionEvent::Entered{}});
    ASSERT_TRUE(host.legacy.pending_dialog);
    EXPECT_EQ(host.legacy.pending_dialog->mode, 2);
    // The length pins the whole text, while the check after it compares only the beginning.
    EXPECT_EQ(host.legacy.pending_dialog->text.size(), 301u);
    EXPECT_TRUE(
        host.legacy.pending_dialog->text.starts_with("Welcome to target practice.\nIn target"));
    ASSERT_TRUE(host.time_scale);
    // The scale is stored as a script value and has to be converted before comparing. At 0.00001
    // game time all but stands still while the welcome is pending.
    EXPECT_EQ(shell::script_value_as_f32(*host.time_scale), 0.00001f);
}

TEST_F(LoadingPhases, TheShellResolutionComesBackOnlyWhenItDiffers) {
    shell::set_setting_value(host.user.vars, "video.sim_resolution",
                             shell::TextForm{"1024 768 32"});
    shell::set_setting_value(host.user.vars, "video.shell_resolution",
                             shell::TextForm{"1024 768 32"});
    // Both settings hold the same mode, so no video change is requested.
    switch_window_resolution(host.frame, host.user);
    EXPECT_FALSE(host.frame.video_mode_pending);

    // Each number is read up to the first character that does not belong to it: "480x" counts as
    // 480, and the third word gives the 16-bit depth.
    shell::set_setting_value(host.user.vars, "video.shell_resolution",
                             shell::TextForm{"640 480x 16"});
    shell::set_setting_value(host.user.vars, "video.full_screen", shell::TextForm{"1"});
    switch_window_resolution(host.frame, host.user);
    // The switch fills in the wanted display and marks the mode as pending.
    EXPECT_TRUE(host.frame.video_mode_pending);
    EXPECT_EQ(host.frame.display.window, (DisplayMode{640, 480}));
    EXPECT_EQ(host.frame.display.bit_depth, 16u);
    EXPECT_TRUE(host.frame.display.full_screen);
}

}  // namespace
}  // namespace kr::engine
