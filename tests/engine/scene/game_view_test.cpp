#include "engine/scene/game_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/server_messages.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/host.h"
#include "engine/world/world_objects.h"
#include "game/params.h"
#include "game/reticle.h"
#include "game/world.h"
#include "gameplay/client_players.h"
#include "gameplay/hud_state.h"
#include "gameplay/object_registry.h"
#include "gameplay/server_state.h"
#include "shell/vars.h"
#include "support/field_stores.h"
#include "support/recording_audio.h"
#include "support/world_fixtures.h"

namespace kr::engine {
namespace {

using menu::Rgba;

constexpr ClientId kClientEnd = 1;
constexpr ClientId kServerEnd = 2;

// A host with a world and the play screen as its content; tanks are put
// into the world and registered the way the host does.
class GameView : public ::testing::Test {
protected:
    GameView() {
        host.world.game.emplace();
        host.legacy.dialogs = {{LegacyGui::PlayGui, 0}};
        host.link.client_end = kClientEnd;
        host.link.server_end = kServerEnd;
    }

    game::EntityId add_tank(const game::Vec3& at, std::int32_t team = 1,
                            const std::string& name = "Bob") {
        Game& game = *host.world.game;
        const game::EntityId handle =
            game::add_tank(game.world, test::tank_params_named(), at, game::kIdentityRotation);
        game::set_tank_team(game.world, handle, team);
        game::set_tank_name(game.world, handle, name);
        objects[handle] =
            gameplay::register_object(game.registry, gameplay::kTankLink, handle, "", "TestTank");
        return handle;
    }
    game::Tank& tank(game::EntityId handle) {
        return *game::find_tank(host.world.game->world, handle);
    }
    void make_local(game::EntityId handle) {
        host.link.control_objects[kServerEnd] = objects.at(handle);
    }
    void add_power_up(const std::string& kind, const game::Vec3& at, bool on = true) {
        auto params = std::make_shared<game::PowerUpParams>();
        params->kind = kind;
        game::MapObject object;
        object.kind = game::PowerUp{params};
        object.transform[3] = at;
        object.on = on;
        object.id = game::take_entity_id(host.world.game->world);
        host.world.game->world.map_objects.push_back(std::move(object));
    }
    // A local tank on flat ground armed with a blast weapon whose reticle is
    // the named one, and the definitions holding that reticle as "Aim".
    std::shared_ptr<game::ProjectileParams> armed_local_tank(const assets::FieldList& aim,
                                                             const std::string& reticle) {
        Game& game = *host.world.game;
        game.world.terrain = test::flat_heightfield(64, 8.0f, 0.0f);
        game.fields = test::store_of({test::record("ReticleDef", "Aim", aim)});
        const game::EntityId own = add_tank({0, 0, 1});
        make_local(own);
        auto weapon = test::projectile_named("Shell");
        weapon->reticle = reticle;
        weapon->blast_radius = 3.0f;
        tank(own).weapon = weapon;
        tank(own).rounds = 4;
        return weapon;
    }
    std::optional<menu::HudView> view(
        std::uint64_t time_ms = 0, const std::optional<render::CameraPose>& camera = std::nullopt,
        float fov = 90.0f) {
        return build_game_view(host, 1280, 720, time_ms, camera, fov);
    }
    std::optional<WorldFrame> world_frame() {
        return prepare_world_for_frame(host.link, host.world, host.client, host.frame, host.session,
                                       host.user.vars, host.console.key_functions);
    }

    HostContext host;
    std::map<game::EntityId, gameplay::ObjectId> objects;
};

Rgba bytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST_F(GameView, AimModeNeedsTheActiveAimCamera) {
    shell::set_setting_string(host.user.vars, "input.aim_mode", "1");
    EXPECT_FALSE(read_aim_mode(host.world, host.user));
    host.world.game->aim_camera.active = 1;
    EXPECT_TRUE(read_aim_mode(host.world, host.user));
    shell::set_setting_string(host.user.vars, "input.aim_mode", "0");
    EXPECT_FALSE(read_aim_mode(host.world, host.user));
    host.world.game.reset();
    shell::set_setting_string(host.user.vars, "input.aim_mode", "1");
    EXPECT_FALSE(read_aim_mode(host.world, host.user));
}

TEST(GameViewClock, TextHasMinutesAndSecondsAndHoursFromAnHourOn) {
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    const Case kCases[] = {{0, "00:00"},         {59, "00:59"},      {65, "01:05"},
                           {3599, "59:59"},      {3600, "01:00:00"}, {3725, "01:02:05"},
                           {360000, "100:00:00"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(hud_clock_text(c.seconds), c.text);
    }
}

TEST_F(GameView, ClockShowTimeHidesUntilItsSecondsAndTicksOnLaterChanges) {
    auto audio = std::make_unique<test::RecordingAudio>();
    test::RecordingAudio& sound = *audio;
    host.audio = std::move(audio);
    gameplay::ClockState& clock = host.client.client_play.clock;
    gameplay::set_clock_time(clock, "45", 0);
    clock.show_text = "30";
    host.timers.clock_ms = 0;
    EXPECT_EQ(view()->clock_text, std::nullopt);
    host.timers.clock_ms = 15000;  // 30 s left: shown, the first time without a tick
    EXPECT_EQ(view()->clock_text, "00:30");
    EXPECT_TRUE(sound.calls_to("play_profile").empty());
    host.timers.clock_ms = 15400;  // still 30 s, rounded up
    EXPECT_EQ(view()->clock_text, "00:30");
    EXPECT_TRUE(sound.calls_to("play_profile").empty());
    host.timers.clock_ms = 16000;
    EXPECT_EQ(view()->clock_text, "00:29");
    host.timers.clock_ms = 17000;
    EXPECT_EQ(view()->clock_text, "00:28");
    const std::vector<std::string> tick(2, "play_profile(\"AudioTickToc\", none)");
    EXPECT_EQ(sound.calls_to("play_profile"), tick);
}

TEST_F(GameView, ARoundsTimeLeftShowsAllRoundAndTicksOnlyInItsCountdown) {
    auto audio = std::make_unique<test::RecordingAudio>();
    test::RecordingAudio& sound = *audio;
    host.audio = std::move(audio);
    host.rules.server_state = gameplay::new_server_state();
    // A player entering a 15-minute round 2 s after its start, then the
    // countdown of its last 35 s.
    host.server_messages.apply_sync_clock("898", "0");
    EXPECT_EQ(view()->clock_text, "14:58");
    host.timers.clock_ms = 1000;
    EXPECT_EQ(view()->clock_text, "14:57");
    host.timers.clock_ms = 863000;
    host.server_messages.apply_sync_clock("35", "1");
    EXPECT_EQ(view()->clock_text, "00:35");
    host.timers.clock_ms = 868000;
    EXPECT_EQ(view()->clock_text, "00:30");
    EXPECT_TRUE(sound.calls_to("play_profile").empty());
    host.timers.clock_ms = 869000;
    EXPECT_EQ(view()->clock_text, "00:29");
    EXPECT_EQ(sound.calls_to("play_profile").size(), 1u);
    // An untimed round shows no clock; the next game forgets the last one's.
    host.server_messages.apply_sync_clock("0", "0");
    EXPECT_EQ(view()->clock_text, std::nullopt);
    host.server_messages.apply_sync_clock("35", "1");
    host.timers.clock_ms = 1000000;
    EXPECT_EQ(view()->clock_text, "00:00");
    host.server_messages.apply_game_start();
    EXPECT_EQ(view()->clock_text, std::nullopt);
}

TEST_F(GameView, ClockShowTimeBlanksShowAtZeroAndANegativeLeavesClockVisible) {
    gameplay::ClockState& clock = host.client.client_play.clock;
    gameplay::set_clock_time(clock, "45", 0);
    clock.show_text = "  ";
    EXPECT_EQ(view()->clock_text, std::nullopt);
    host.timers.clock_ms = 45000;
    EXPECT_EQ(view()->clock_text, "00:00");
    // No audio backend: the tick is skipped, the clock still drawn.
    host.timers.clock_ms = 0;
    clock.show_text = "-5";
    clock.visible = true;
    EXPECT_EQ(view()->clock_text, "00:45");
    clock.visible = false;
    EXPECT_EQ(view()->clock_text, std::nullopt);
    clock.show_text = "";
    clock.visible = true;
    EXPECT_EQ(view()->clock_text, "00:45");
}

TEST(GameViewFieldOfView, CameraValueWinsAndWideWindowsKeepTheVerticalOf16To9) {
    // The key bindings' 90 holds whatever the tank's camera says; only
    // without it (or at 0 or below) the tank's value counts, not clamped.
    EXPECT_EQ(horizontal_fov_degrees(shell::SettingValue::Int{90}, 70.0f), 90.0f);
    EXPECT_EQ(horizontal_fov_degrees(shell::SettingValue::Int{0}, 200.0f), 200.0f);
    EXPECT_EQ(horizontal_fov_degrees(std::nullopt, 0.5f), 0.5f);
    EXPECT_EQ(horizontal_fov_degrees(std::nullopt, std::nullopt), 90.0f);
    EXPECT_EQ(vertical_fov_degrees(90.0f, 2560, 1080), vertical_fov_degrees(90.0f, 1920, 1080));
    EXPECT_NEAR(vertical_fov_degrees(90.0f, 1280, 1024), 77.3196f, 1e-3f);
    EXPECT_EQ(vertical_fov_degrees(90.0f, 0, 0), vertical_fov_degrees(90.0f, 1, 1));
}

TEST(GameViewCamera, PoseTakesYawAndPitchOfTheNormalisedForwardAxis) {
    struct Case {
        const char* name;
        game::Vec3 forward;
        float yaw, pitch;
    };
    const Case kCases[] = {
        {"+y", {0, 1, 0}, 0.0f, 0.0f},
        {"+x", {3, 0, 0}, 1.5707964f, 0.0f},
        {"-y", {0, -1, 0}, 3.1415927f, 0.0f},
        {"up, long", {0, 0, 5}, 0.0f, 1.5707964f},
        {"45 degrees up", {0, 2, 2}, 0.0f, 0.7853982f},
        {"no length", {0, 0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const render::CameraPose pose =
            camera_pose_of({{1, 0, 0}, c.forward, {0, 0, 1}, {4, 5, 6}});
        EXPECT_EQ(pose.x, 4.0f);
        EXPECT_EQ(pose.y, 5.0f);
        EXPECT_EQ(pose.z, 6.0f);
        EXPECT_NEAR(pose.yaw, c.yaw, 1e-6f);
        EXPECT_NEAR(pose.pitch, c.pitch, 1e-6f);
    }
}

TEST_F(GameView, WorldFrameNeedsTheLocalPlayersObjectAndTheCameraValue) {
    EXPECT_EQ(world_frame(), std::nullopt);
    const game::EntityId own = add_tank({0, 0, 0});
    make_local(own);
    host.console.key_functions.camera_fov = shell::SettingValue::Int{90};
    std::optional<WorldFrame> frame = world_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->fov, 90.0f);
    // No weapon: no reticle sprites.
    EXPECT_TRUE(frame->sprites.empty());
    host.world.game.reset();
    EXPECT_EQ(world_frame(), std::nullopt);
}

TEST_F(GameView, NoViewUnlessThePlayScreenIsTheContent) {
    host.legacy.dialogs.clear();
    EXPECT_EQ(view(), std::nullopt);
    host.legacy.dialogs = {{LegacyGui::MessageHud, 0}, {LegacyGui::PlayGui, 1}};
    EXPECT_EQ(view(), std::nullopt);
    host.legacy.dialogs = {{LegacyGui::PlayGui, 0}};
    const std::optional<menu::HudView> empty = view(1234);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->caret_clock_ms, 1234u);
    EXPECT_FALSE(empty->radar);
    EXPECT_FALSE(empty->score_board);
    EXPECT_FALSE(empty->chat_input);
}

TEST_F(GameView, ChatInputOnlyWithMessageHudOnTheStack) {
    host.client.client_play.chat.chat_open = true;
    host.client.client_play.chat.chat_text = "hello";
    host.client.client_play.chat.chat_team = true;
    EXPECT_FALSE(view()->chat_input);
    host.legacy.dialogs.push_back({LegacyGui::MessageHud, 1});
    const std::optional<menu::ChatInput> chat = view()->chat_input;
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->text, "hello");
    EXPECT_TRUE(chat->team);
    host.client.client_play.chat.chat_open = false;
    EXPECT_FALSE(view()->chat_input);
}

TEST_F(GameView, MessageLinesPrintsAndCountersLoseTheirControlCharacters) {
    gameplay::push_message_line(host.client.client_play,
                                "a\x01"
                                "b",
                                true);
    host.client.client_play.message_lines.back().alpha_text = "0.5";
    host.client.client_play.center_print = {false, 0, "mid\tdle", true};
    host.client.client_play.bottom_print = {false, 0, "hidden", false};
    host.client.client_play.hud.brains_visible = true;
    host.client.client_play.hud.brains_text = "3\x7f / 5";
    const menu::HudView v = *view();
    ASSERT_EQ(v.message_lines.size(), 1u);
    EXPECT_EQ(v.message_lines[0].text, "ab");
    EXPECT_EQ(v.message_lines[0].opacity, 0.5f);
    // y = 190 - 20 x slot 1.
    EXPECT_EQ(v.message_lines[0].row, 1.0f);
    EXPECT_TRUE(v.message_lines[0].team);
    EXPECT_EQ(v.center_print, "middle");
    EXPECT_EQ(v.bottom_print, std::nullopt);
    EXPECT_EQ(v.brains_text, "3 / 5");
    ASSERT_TRUE(v.lives);
    EXPECT_EQ(v.lives->text, "X 5");
    EXPECT_EQ(v.lives->icons, 4u);
    EXPECT_EQ(v.score_text, std::nullopt);
    EXPECT_EQ(v.vote_panel, std::nullopt);
    EXPECT_FALSE(v.lagging);

    host.client.client_play.lines_visible = false;
    host.client.client_play.hud.score_digits = {"0", "0", "0", "1", "2", "3", "4"};
    host.client.client_play.hud.lives_number_shown = false;
    host.client.client_play.hud.lives_icons = {true, false, true, false};
    host.client.client_play.vote_state = gameplay::VoteState{"kr1_1", 30000, 0, 0, 2, std::nullopt};
    host.client.client_play.lagging = true;
    const menu::HudView w = *view();
    EXPECT_TRUE(w.message_lines.empty());
    EXPECT_EQ(w.score_text, "0001234");
    ASSERT_TRUE(w.lives);
    EXPECT_EQ(w.lives->text, std::nullopt);
    EXPECT_EQ(w.lives->icons, 2u);
    ASSERT_TRUE(w.vote_panel);
    EXPECT_EQ(w.vote_panel->title, "Vote: switch to kr1_1?");
    EXPECT_TRUE(w.lagging);
    host.client.client_play.hud.score_visible = false;
    host.client.client_play.hud.lives_visible = false;
    EXPECT_EQ(view()->score_text, std::nullopt);
    EXPECT_EQ(view()->lives, std::nullopt);
}

TEST_F(GameView, NameTagsReachExactlyTheVisibleDistanceAndFadeFromAFifthOfIt) {
    const render::CameraPose camera{0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        game::Vec3 at;
        std::optional<float> opacity;  // none: no tag
        bool on_screen = true;
    };
    const Case kCases[] = {
        {"at V", {0, 500, 0}, 0.0f},
        {"beyond V", {0, 500.5f, 0}, std::nullopt},
        {"at 0.2 V", {0, 100, 0}, 1.0f},
        {"halfway between", {0, 300, 0}, 0.5f},
        {"behind the camera", {0, -50, 0}, std::nullopt},
        {"slightly off screen", {110, 100, 0}, 0.0f, false},
        {"far off screen", {130, 100, 0}, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.world.game.emplace();
        add_tank(c.at, 2, "Al\x02");
        const std::vector<menu::NameTag> tags = view(0, camera)->name_tags;
        if (!c.opacity) {
            EXPECT_TRUE(tags.empty());
            continue;
        }
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].text, "Al");
        EXPECT_EQ(tags[0].colour, bytes(0xffff9a5c));
        if (c.on_screen) {
            EXPECT_NEAR(tags[0].opacity, *c.opacity, 1e-5f);
            EXPECT_NEAR(tags[0].position[0], 640.0f, 1e-3f);
            EXPECT_LT(tags[0].position[1], 360.0f);
            EXPECT_NEAR(tags[0].distance, c.at.y, 1e-3f);
        } else {
            EXPECT_GT(tags[0].position[0], 1280.0f);
        }
    }
}

TEST_F(GameView, NameTagsStandAtTheDrawnPoseBetweenSteps) {
    // Under the 10 m of a step that counts as a jump.
    const game::EntityId other = add_tank({4, 100, 0}, 5);
    host.world.game->step_start_transforms[other] = {{-4, 100, 0}, game::kIdentityRotation};
    host.frame.interpolation = 0.5f;
    const std::vector<menu::NameTag> tags = view(0, render::CameraPose{})->name_tags;
    ASSERT_EQ(tags.size(), 1u);
    // Drawn halfway, at x 0: the centre of the window; the step's pose would
    // put it 25.6 pixels right of it.
    EXPECT_NEAR(tags[0].position[0], 640.0f, 1e-3f);
    EXPECT_EQ(tags[0].colour, bytes(0xff485aff));
}

TEST_F(GameView, NameTagsHideBehindTheGround) {
    add_tank({0, 100, 0}, 1, "Far");
    const render::CameraPose camera{0, 0, 2, 0, 0};
    struct Case {
        const char* name;
        float ridge;  // height of the ground between camera and tank
        std::size_t tags;
    };
    for (const Case& c : {Case{"flat", 0.0f, 1}, Case{"a ridge", 50.0f, 0}}) {
        SCOPED_TRACE(c.name);
        // 8 m squares from -256: row 38 lies at y 48..56.
        host.world.game->world.terrain = test::heightfield_from(
            64, 8.0f,
            [&c](std::int64_t, std::int64_t iy) { return iy == 38 || iy == 39 ? c.ridge : 0.0f; });
        EXPECT_EQ(view(0, camera)->name_tags.size(), c.tags);
    }
}

TEST_F(GameView, NameTagsReachTheVisibleDistanceOfTheMissionsFirstSky) {
    add_tank({0, 300, 0}, 1, "Far");
    const render::CameraPose camera{};
    struct Case {
        const char* name;
        std::vector<const char*> skies;  // their visible_distance texts
        std::optional<float> opacity;
    };
    const Case kCases[] = {
        {"no mission", {}, 0.5f},
        {"the first sky counts", {"300", "1000"}, 0.0f},
        {"nearer than the tank", {"200"}, std::nullopt},
        {"empty text", {""}, 0.5f},
        {"not a number", {"far"}, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        host.mission.loaded.reset();
        if (!c.skies.empty()) {
            host.mission.loaded.emplace();
            std::uint32_t number = 1;
            for (const char* text : c.skies) {
                assets::FieldRecord sky;
                sky.class_name = "SKY";
                sky.fields = {{"Visible_Distance", text}};
                host.mission.loaded->objects.push_back({number++, sky});
            }
        }
        const std::vector<menu::NameTag> tags = view(0, camera)->name_tags;
        if (!c.opacity) {
            EXPECT_TRUE(tags.empty());
            continue;
        }
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_NEAR(tags[0].opacity, *c.opacity, 1e-5f);
    }
}

TEST_F(GameView, NameTagsSkipTheOwnDeadAndNamelessTanks) {
    make_local(add_tank({0, 50, 0}, 1, "Me"));
    add_tank({5, 50, 0}, 1, "");
    const game::EntityId dead = add_tank({-5, 50, 0}, 1, "Dead");
    tank(dead).destroyed = true;
    add_tank({0, 60, 0}, 3, "Ok");
    const std::vector<menu::NameTag> tags = view(0, render::CameraPose{})->name_tags;
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].text, "Ok");
    EXPECT_EQ(tags[0].colour, bytes(0xffff6cc8));
    // Without a camera there are none.
    EXPECT_TRUE(view()->name_tags.empty());
}

TEST_F(GameView, BlinkingBlipsShowInOddPhasesOf300Ms) {
    make_local(add_tank({0, 0, 0}));
    game::FlagState flag;
    flag.position = {3, 4, 0};
    host.world.game->world.flags.push_back(flag);
    struct Case {
        std::uint64_t ms;
        bool shown;
    };
    for (const Case& c :
         {Case{0, false}, Case{299, false}, Case{300, true}, Case{599, true}, Case{600, false}}) {
        SCOPED_TRACE(c.ms);
        const menu::RadarView radar = *view(c.ms)->radar;
        ASSERT_EQ(radar.blips.size(), 1u);
        EXPECT_EQ(radar.blips[0].shown, c.shown);
        EXPECT_EQ(radar.blips[0].colour, bytes(0xffffffff));
        EXPECT_EQ(radar.blips[0].offset, (std::array<float, 2>{3, 4}));
    }
}

TEST_F(GameView, RadarBlipsByKindAndTeam) {
    const game::EntityId own = add_tank({10, 10, 0});
    make_local(own);
    add_tank({12, 10, 0}, 2);
    const game::EntityId gone = add_tank({14, 10, 0}, 1);
    tank(gone).removed = true;
    add_power_up("goal", {0, 0, 0});
    add_power_up("Gx", {0, 1, 0});
    add_power_up("AMMO", {0, 2, 0});
    add_power_up("weapon", {0, 3, 0});
    add_power_up("", {0, 4, 0});
    add_power_up("health", {0, 5, 0});
    add_power_up("health", {0, 6, 0}, false);
    // At 300 ms the blinking phase is on, at 0 off.
    const auto kinds = [&](std::uint64_t ms) {
        std::vector<std::pair<Rgba, bool>> out;
        const menu::HudView v = *view(ms);
        for (const menu::RadarBlip& blip : v.radar->blips) {
            out.push_back({blip.colour, blip.shown});
        }
        return out;
    };
    using Blips = std::vector<std::pair<Rgba, bool>>;
    // Damage 5.9 of 10 is below trunc(6.5): no health pack.
    tank(own).damage = 5.9f;
    EXPECT_EQ(kinds(0), (Blips{{bytes(0xffff8000), true},
                               {bytes(0xffcc00ff), true},
                               {bytes(0xffcc00ff), true},
                               {bytes(0xffe0c636), true}}));
    tank(own).damage = 6.0f;
    tank(own).carried_flag = 99;
    EXPECT_EQ(kinds(0), (Blips{{bytes(0xffff8000), true},
                               {bytes(0xffcc00ff), false},
                               {bytes(0xffcc00ff), false},
                               {bytes(0xffe0c636), true},
                               {bytes(0xff0000ff), false}}));
    const menu::RadarView radar = *view(300)->radar;
    EXPECT_FALSE(radar.blips[0].ring);
    EXPECT_TRUE(radar.blips[1].ring);
    EXPECT_TRUE(radar.blips[4].shown);
    EXPECT_EQ(radar.blips[4].offset, (std::array<float, 2>{-10, -5}));
    EXPECT_EQ(radar.heading, 0.0f);
    EXPECT_EQ(radar.params.inset_x, -2);
    EXPECT_EQ(radar.params.inset_y, -1);
    EXPECT_EQ(radar.params.blip_size, 8);
    EXPECT_EQ(radar.params.range, 260.0f);
    EXPECT_EQ(radar.params.power, 0.67f);
    EXPECT_EQ(radar.params.scale, 0.8f);
}

TEST_F(GameView, ScoreRowsHighlightTheLocalNameAndTeamRowsColourHighlightNames) {
    host.legacy.dialogs.push_back({LegacyGui::PlayerListGui, 1});
    gameplay::PlayerList& list = host.client.client_play.player_list;
    gameplay::add_player_row(list, "1", "Ann", "0", "5", "5", "1", "0");
    gameplay::add_player_row(list, "2", " Ann ", "0", "3", "3", "0", "0");
    gameplay::add_player_row(list, "3", "Bo", "0", "1", "1", "0", "0");
    struct Case {
        const char* own;
        std::vector<bool> highlight;
    };
    const Case kCases[] = {
        {"Ann", {true, true, false}},
        {"Ann ", {false, false, false}},
        {"", {false, false, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.own);
        shell::set_setting_string(host.user.vars, "player.name", c.own);
        const menu::HudView v = *view();
        ASSERT_TRUE(v.score_board);
        ASSERT_EQ(v.score_board->player_rows.size(), 3u);
        EXPECT_EQ(v.score_board->player_rows[0].name, "Ann [Admin]");
        std::vector<bool> highlight;
        for (const menu::ScoreRow& row : v.score_board->player_rows) {
            highlight.push_back(row.highlight);
        }
        EXPECT_EQ(highlight, c.highlight);
        EXPECT_TRUE(v.score_board->show_kda);
        ASSERT_EQ(v.highlight_names.size(), 3u);
        EXPECT_EQ(v.highlight_names[0].text, "Ann");
        EXPECT_EQ(v.highlight_names[1].text, "Ann");
        EXPECT_EQ(v.highlight_names[0].colour, bytes(c.highlight[0] ? 0xff3cdc3c : 0xff48b6c9));
        EXPECT_EQ(v.highlight_names[2].colour, bytes(0xff48b6c9));
    }
    host.legacy.dialogs.pop_back();
    EXPECT_FALSE(view()->score_board);
    EXPECT_TRUE(view()->highlight_names.empty());
}

TEST_F(GameView, WithTeamRowsHighlightNamesTakeTheirTeamsColour) {
    host.legacy.dialogs.push_back({LegacyGui::PlayerListGui, 1});
    gameplay::PlayerList& list = host.client.client_play.player_list;
    gameplay::add_team_row(list, "1", "Red Team", "0", "0");
    gameplay::add_team_row(list, "2", "Green Team", "0", "0");
    gameplay::add_team_row(list, "3", "Blue Team", "0", "0");
    gameplay::add_player_row(list, "1", "Ann", "BlueTeam", "5", "5", "0", "0");
    gameplay::add_player_row(list, "2", "Bo", "BlueTeam", "3", "3", "0", "0");
    gameplay::add_player_row(list, "3", "Cy", "RedTeam", "1", "1", "0", "0");
    gameplay::add_player_row(list, "4", "Di", "GreenTeam", "1", "1", "0", "0");
    shell::set_setting_string(host.user.vars, "player.name", "Ann");
    const menu::HudView v = *view();
    ASSERT_TRUE(v.score_board);
    ASSERT_EQ(v.score_board->team_rows.size(), 3u);
    EXPECT_EQ(v.score_board->team_rows[0].team, 0);
    EXPECT_EQ(v.score_board->team_rows[1].team, 1);
    EXPECT_EQ(v.score_board->team_rows[2].team, 2);
    EXPECT_FALSE(v.score_board->team_rows[2].highlight);
    std::vector<std::pair<std::string, Rgba>> names;
    for (const menu::HighlightName& name : v.highlight_names) {
        names.push_back({name.text, name.colour});
    }
    // Blue whether or not the row is the local player's.
    const std::vector<std::pair<std::string, Rgba>> expected = {{"Ann", bytes(0xffff783c)},
                                                                {"Bo", bytes(0xffff783c)},
                                                                {"Cy", bytes(0xff6e80f5)},
                                                                {"Di", bytes(0xff3cdc3c)}};
    EXPECT_EQ(names, expected);
}

TEST_F(GameView, ReticleSpritesAreRingsThenSpotsThenTicksAndMarkTheReticlePoint) {
    Game& game = *host.world.game;
    // With a reticle that has no parameters: none.
    const auto weapon = armed_local_tank({{"image", "ui/tick"},
                                          {"spot_image", "ui/spot"},
                                          {"ring_image", "ui/ring"},
                                          {"show_spot", "1"}},
                                         "Missing");
    EXPECT_TRUE(build_reticle_sprites(host.client, host.link, host.world, host.frame).empty());
    EXPECT_FALSE(host.client.reticle_point);
    weapon->reticle = "aim";
    game.world.clock_ms = 3200;
    host.frame.interpolation = 0.5f;
    const game::Tank& own = host.world.game->world.tanks.front();

    // What the world's reticle is for the drawn tank 16 ms into the step.
    game::ReticleState fresh;
    const std::optional<game::ReticleView> expected =
        game::compute_reticle(game.world, object_render_transform(game, own, 0.5f),
                              *game::reticle_params(game.fields, "Aim"), fresh, 3216);
    ASSERT_TRUE(expected);
    ASSERT_FALSE(expected->marks.empty());
    ASSERT_FALSE(expected->spots.empty());
    ASSERT_FALSE(expected->rings.empty());

    const std::vector<render::SpriteInstance> sprites =
        build_reticle_sprites(host.client, host.link, host.world, host.frame);
    ASSERT_EQ(sprites.size(),
              expected->rings.size() + expected->spots.size() + expected->marks.size());
    const render::SpriteInstance& ring = sprites.front();
    EXPECT_EQ(ring.orientation, 2u);
    EXPECT_EQ(ring.position, expected->rings[0].position);
    EXPECT_EQ(ring.normal, expected->rings[0].direction);
    EXPECT_EQ(ring.up, -expected->marks[0].direction);
    EXPECT_EQ(ring.offset, 0.4f);
    EXPECT_EQ(ring.size, expected->rings[0].size);
    EXPECT_NE(ring.texture_path.find("ui/ring"), std::string::npos);
    const render::SpriteInstance& spot = sprites[expected->rings.size()];
    EXPECT_EQ(spot.orientation, 1u);
    EXPECT_EQ(spot.offset, 0.0f);
    EXPECT_NE(spot.texture_path.find("ui/spot"), std::string::npos);
    const render::SpriteInstance& tick = sprites.back();
    EXPECT_EQ(tick.orientation, 1u);
    EXPECT_EQ(tick.position, expected->marks.back().position);
    EXPECT_NE(tick.texture_path.find("ui/tick"), std::string::npos);
    for (const render::SpriteInstance& s : sprites) {
        EXPECT_EQ(s.colour, (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_EQ(s.rotation, 0.0f);
        EXPECT_FALSE(s.additive);
    }
    ASSERT_TRUE(host.client.reticle_point);
    EXPECT_EQ(*host.client.reticle_point, expected->marks[0].position);
}

TEST_F(GameView, ReticleImagesOutsideTheAssetFoldersAreLeftOut) {
    armed_local_tank({{"image", "../tick"}, {"ring_image", "/abs/ring"}}, "Aim");
    EXPECT_TRUE(build_reticle_sprites(host.client, host.link, host.world, host.frame).empty());
    // The point is still the path's, which the debug overlay shows.
    EXPECT_TRUE(host.client.reticle_point);
}

}  // namespace
}  // namespace kr::engine
