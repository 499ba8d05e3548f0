/*
 * Checks how the host hands load phases, game messages and sounds to a player, who is either at
 * this machine or remote. For the local player the host has two ids, a server end that things are
 * addressed to and a client end that receives them, and delivery means queuing a HostEvent on
 * host.link. A remote player has a SessionClient record instead and adds nothing to that queue.
 * The last test covers the fingerprint computed from a mission file and the files its objects
 * refer to.
 */
#include "engine/host/host_delivery.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "assets/mods.h"
#include "engine/host/host.h"
#include "gameplay/gameplay_data.h"
#include "platform/fnv1a.h"
#include "support/recording_audio.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

constexpr ClientId kClientEnd = 1;
constexpr ClientId kServerEnd = 2;
// An id above kRemoteClientBase stands for a remote player; the two ids before it are the ends of
// the local link.
constexpr ClientId kRemote = kRemoteClientBase + 1;

class HostDeliveryTest : public ::testing::Test {
protected:
    // The raw audio pointer is taken before the move and stays valid because host owns the
    // recorder for the life of the fixture. The sound table has two entries on purpose: index 0
    // names a profile the recorder knows, index 1 names one it lacks, and index 2 is past the end.
    HostDeliveryTest() {
        host.console.log.echo = false;
        auto recording = std::make_unique<test::RecordingAudio>();
        audio = recording.get();
        audio->profiles = {"BoomProfile"};
        host.audio = std::move(recording);
        auto data = std::make_shared<gameplay::GameplayData>();
        data->sounds.entries.push_back({"BoomProfile", "boom.wav", std::nullopt});
        data->sounds.entries.push_back({"Unknown", "x.wav", std::nullopt});
        host.data.gameplay_data = data;
        host.link.local_sessions = {kClientEnd, kServerEnd};
        host.link.client_end = kClientEnd;
        host.link.server_end = kServerEnd;
    }

    // The records are empty because phase one is tested only on how many there are.
    void add_records(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            host.data.defs.entries.push_back({});
        }
    }

    // The kinds of the queued events in order: connection events by their
    // kind number, the others by name.
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        for (const HostEvent& event : host.link.events) {
            std::visit(
                [&](const auto& e) {
                    using E = std::decay_t<decltype(e)>;
                    // The branches must be if constexpr: the visitor is compiled once per event
                    // type, and a member such as mission_counter exists only in some of them.
                    if constexpr (std::is_same_v<E, HostEvent::Connection>) {
                        out.push_back("connection " + std::to_string(e.event.kind()));
                    } else if constexpr (std::is_same_v<E, HostEvent::PhaseOneAck>) {
                        out.push_back("ack " + e.mission_counter);
                    } else if constexpr (std::is_same_v<E, HostEvent::PhaseThree>) {
                        out.push_back("phase3");
                    } else if constexpr (std::is_same_v<E, HostEvent::LocalMessage>) {
                        out.push_back("message");
                    } else {
                        out.push_back("other");
                    }
                },
                event.detail);
        }
        return out;
    }

    HostContext host;
    test::RecordingAudio* audio = nullptr;
};

// With 250 records there are 250 progress events, numbered 1 to 250, and then the acknowledgement,
// 251 in all. With no records one progress event of 1 out of 1 is still sent, so the client end
// hears something before the acknowledgement. Progress depends on the client end, while the
// acknowledgement depends on the server end.
TEST_F(HostDeliveryTest, PhaseOneReportsOneProgressEventPerRecordThenAcknowledges) {
    for (const std::size_t records : {std::size_t{250}, std::size_t{0}}) {
        SCOPED_TRACE(records);
        host.link.events.clear();
        host.data.defs.entries.clear();
        add_records(records);
        send_load_phase1_to(host.link, host.session, host.data, kServerEnd, "7");
        const std::uint32_t count = records == 0 ? 1 : static_cast<std::uint32_t>(records);
        ASSERT_EQ(host.link.events.size(), count + 1);
        for (std::uint32_t n = 0; n < count; ++n) {
            const HostEvent& event = host.link.events[n];
            EXPECT_EQ(event.depends_on, kClientEnd);
            const auto& progress = std::get<ConnectionEvent::DefinitionProgress>(
                std::get<HostEvent::Connection>(event.detail).event.detail);
            EXPECT_EQ(progress.number, n + 1);
            EXPECT_EQ(progress.count, count);
        }
        const HostEvent& ack = host.link.events.back();
        EXPECT_EQ(ack.depends_on, kServerEnd);
        EXPECT_EQ(std::get<HostEvent::PhaseOneAck>(ack.detail).mission_counter, "7");
    }
}

// Entering needs two things, a control object and the mission having been sent, and either may
// come first. Here the object is set first, so check_entered does nothing until phase two has gone
// out, and phase two then makes the entry itself as its last event.
TEST_F(HostDeliveryTest, AControlObjectSetFirstEntersOnlyWithPhaseTwoAfterPhaseThree) {
    host.link.control_objects[kServerEnd] = 5;
    check_entered(host.link, host.session, kServerEnd);
    EXPECT_TRUE(host.link.events.empty());
    EXPECT_FALSE(host.link.entered.contains(kServerEnd));

    send_load_phase2_to(host.link, host.session, host.data, host.mission, kServerEnd,
                        "missions/a.ron");
    // No mission is loaded, so there are no objects to load.
    EXPECT_EQ(queued(), (std::vector<std::string>{"connection 8", "phase3", "connection 1"}));
    EXPECT_EQ(host.link.events.back().depends_on, kClientEnd);
    EXPECT_TRUE(host.link.entered.contains(kServerEnd));

    // Entered once only.
    check_entered(host.link, host.session, kServerEnd);
    EXPECT_EQ(host.link.events.size(), 3u);

    // The reset forgets both the entry and the sent mission, so a later load has to pass phase two
    // again.
    reset_connection_load(host.link, host.session, kServerEnd);
    EXPECT_FALSE(host.link.entered.contains(kServerEnd));
    EXPECT_FALSE(host.link.mission_sent.contains(kServerEnd));
}

TEST_F(HostDeliveryTest, MessagesGoToTheLocalClientEndOrNowhere) {
    const gameplay::GameMessage message =
        gameplay::CenterPrint{gameplay::MessageText::plain("hello"), "3", "1"};
    // Addressed to the server end, the message is queued to depend on the client end, the other
    // side of the link.
    deliver_to_client(host.link, host.session, kServerEnd, message);
    ASSERT_EQ(host.link.events.size(), 1u);
    EXPECT_EQ(host.link.events[0].depends_on, kClientEnd);
    EXPECT_EQ(std::get<HostEvent::LocalMessage>(host.link.events[0].detail).message, message);

    // The client end, a remote id without a record and a stranger get nothing.
    deliver_to_client(host.link, host.session, kClientEnd, message);
    deliver_to_client(host.link, host.session, kRemote, message);
    deliver_to_client(host.link, host.session, 77, message);
    EXPECT_EQ(host.link.events.size(), 1u);

    EXPECT_EQ(std::get<session::Game>(clone_server_message(message)).message, message);
}

// Player 10 sits at the server end and 11 is remote, while 99 has no connection at all and so
// counts as a bot. Of the first four calls only those for 10 and 99 with sound 0 reach the audio
// device, which gives the count of 2.
TEST_F(HostDeliveryTest, SoundsPlayHereExceptForARemotePlayer) {
    host.rules.match.connection_players[kServerEnd] = 10;
    host.rules.match.connection_players[kRemote] = 11;
    host.session.block.clients[kRemote] = SessionClient{};
    const auto play = [&](gameplay::PlayerId player, std::uint16_t sound,
                          const std::optional<audio::Vec3>& position) {
        host.player_sounds.play(player, sound, position);
    };

    play(10, 0, std::nullopt);                   // the local player
    play(99, 0, audio::Vec3{1.0f, 2.0f, 3.0f});  // a bot
    play(11, 0, std::nullopt);                   // remote: sent, not played
    play(10, 1, std::nullopt);                   // no such profile
    EXPECT_EQ(audio->calls_to("play_profile").size(), 2u);

    // An index past the table leaves the play count at 2 and logs a line instead of failing.
    play(10, 2, std::nullopt);
    EXPECT_EQ(audio->calls_to("play_profile").size(), 2u);
    ASSERT_FALSE(host.console.log.lines.empty());
    EXPECT_EQ(host.console.log.lines.back().text, "sound 2 is not in the sound table");
}

// A reset replaces the remote player's record with a fresh one that keeps only the connection,
// here 5. The loaded flag and the counters return to their defaults, so nothing from the previous
// load carries over.
TEST_F(HostDeliveryTest, AResetRemotePlayerStartsItsLoadAfreshOnTheSameConnection) {
    SessionClient record;
    record.connection = 5;
    record.loaded = true;
    record.missed_ticks = 3;
    record.snapshot_count = 9;
    host.session.block.clients[kRemote] = record;
    host.link.mission_sent.insert(kRemote);
    host.link.entered.insert(kRemote);

    reset_connection_load(host.link, host.session, kRemote);
    const SessionClient& fresh = host.session.block.clients.at(kRemote);
    EXPECT_EQ(fresh.connection, 5u);
    EXPECT_FALSE(fresh.loaded);
    EXPECT_EQ(fresh.missed_ticks, 0u);
    EXPECT_EQ(fresh.snapshot_count, 0u);
    EXPECT_FALSE(host.link.mission_sent.contains(kRemote));
    EXPECT_FALSE(host.link.entered.contains(kRemote));

    // A remote player enters once sent the mission with a tank, and nothing
    // is queued for the local link.
    host.link.control_objects[kRemote] = 4;
    send_load_phase2_to(host.link, host.session, host.data, host.mission, kRemote,
                        "missions/a.ron");
    EXPECT_TRUE(host.link.entered.contains(kRemote));
    EXPECT_TRUE(host.link.events.empty());
}

class MissionFingerprintTest : public test::TempDirTest {};

// The hash runs over the mission's bytes, then for each distinct reference its lowercased text
// followed by the file's bytes if it is found. Class and field names match without regard to case.
TEST_F(MissionFingerprintTest, CoversTheMissionFileThenEachReferencedFileOnceInByteOrder) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "missions");
    write(dir_ / "missions" / "m.ron", "MISSION");
    write(dir_ / "missions" / "rock.dts", "ROCK");
    HostContext host;
    host.data.assets = assets::build_asset_index(dir_, dir_ / "user", {});

    // Feeding parts one after another equals hashing them joined, so the last expectation is the
    // hash of "MISSION./gone.ter./rock.dtsROCK".
    const auto fnv = [](std::initializer_list<std::string_view> parts) {
        platform::Fnv1a64 hash;
        for (const std::string_view part : parts) {
            hash.feed(part);
        }
        return hash.value;
    };
    EXPECT_EQ(mission_fingerprint(host.data, host.mission, "missions/m.ron"), fnv({"MISSION"}));
    // A mission file that is not found feeds nothing, which leaves the hash at its starting value.
    EXPECT_EQ(mission_fingerprint(host.data, host.mission, "missions/none.ron"), fnv({}));

    LoadedMission loaded;
    const auto object = [](std::string cls, std::string key, std::string value) {
        assets::FieldRecord record;
        record.class_name = std::move(cls);
        record.fields.emplace_back(std::move(key), std::move(value));
        return record;
    };
    loaded.objects.emplace_back(1, object("Prop", "shape", "./rock.dts"));
    loaded.objects.emplace_back(2, object("prop", "Shape", "./rock.dts"));  // the same text once
    loaded.objects.emplace_back(3, object("Terrain", "terrain_file", "./Gone.ter"));
    // A missing file would still add its text, so the absence of "./skipped.dts" from the expected
    // parts shows that the Item class is passed over.
    loaded.objects.emplace_back(4, object("Item", "shape", "./skipped.dts"));
    host.mission.loaded = loaded;
    // "./Gone.ter" sorts before "./rock.dts"; a missing file adds its text only.
    EXPECT_EQ(mission_fingerprint(host.data, host.mission, "missions/m.ron"),
              fnv({"MISSION", "./gone.ter", "./rock.dts", "ROCK"}));
}

}  // namespace
}  // namespace kr::engine
