/*
 * Gathers what one frame shows of a running game: prepare_world_for_frame gives the camera, field
 * of view, sprites and instances of the 3D scene, and build_game_view the HUD drawn over it. Both
 * find the local player through the same lookup; without a known player there is no scene, and
 * without a tank the HUD has no radar. Positions are taken between two simulation steps by the
 * frame's interpolation share, so that sprites and tags stay with the tanks as drawn. The clock's
 * flag, its last shown second and the reticle's point are written back and carry over to later
 * frames. The name tags project with the camera and field of view handed in, which must be those
 * of the drawn scene.
 */
#include "engine/scene/game_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "assets/data/registry.h"
#include "assets/field_list.h"
#include "assets/layout.h"
#include "engine/client/server_messages.h"
#include "engine/console/legacy_gui.h"
#include "engine/host/local_link.h"
#include "engine/scene/tank_pose.h"
#include "engine/world/world_objects.h"
#include "game/angles.h"
#include "game/params.h"
#include "game/reticle.h"
#include "game/saturating.h"
#include "game/terrain.h"
#include "game/world.h"
#include "gameplay/bind_actions.h"
#include "gameplay/client_players.h"
#include "gameplay/hud_state.h"
#include "gameplay/object_registry.h"
#include "gameplay/script_text.h"
#include "menu/painter.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "render/globals.h"
#include "render/mat4.h"
#include "ron/reader.h"
#include "shell/setting_keys.h"
#include "shell/setting_text.h"

namespace kr::engine {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The view's colour tables: little-endian bytes red, green, blue, alpha.
constexpr std::array<std::uint32_t, 3> kRadarTeamColours = {0xff00ff00, 0xffff8000, 0xffff00c0};
// team_colour gives this for team 0, negative teams and teams above three; in the byte order above
// it is an opaque red.
constexpr std::uint32_t kRadarOtherTeam = 0xff0000ff;
constexpr std::array<std::uint32_t, 3> kTagTeamColours = {0xff3cdc3c, 0xffff9a5c, 0xffff6cc8};
constexpr std::uint32_t kTagOtherTeam = 0xff485aff;
// By score board team: red, green, blue.
constexpr std::array<std::uint32_t, 3> kScoreTeamColours = {0xff6e80f5, 0xff3cdc3c, 0xffff783c};
// The two name colours serve a board without team rows; with team rows a name takes its team's
// colour instead.
constexpr std::uint32_t kScoreOwnName = 0xff3cdc3c;
constexpr std::uint32_t kScoreOtherName = 0xff48b6c9;
constexpr std::uint32_t kFlagBlip = 0xffffffff;
constexpr std::uint32_t kGoalBlip = 0xffcc00ff;
constexpr std::uint32_t kAmmoBlip = 0xffe0c636;
constexpr std::uint32_t kHealthBlip = 0xff0000ff;

// Blinking blips change phase every 300 ms.
constexpr std::uint64_t kBlinkMs = 300;
// Without a mission's Sky the tags reach this far.
constexpr float kDefaultVisibleDistance = 500.0f;
// The near plane and the least far plane of the tags' projection. The least far plane keeps the
// two apart even when a mission sets a visible distance of 0.
constexpr float kTagNear = 0.5f;
constexpr float kTagMinFar = 10.0f;
// A tank this far outside the screen (in device coordinates) keeps its tag,
// so that a tag slides off the edge rather than vanishing at it.
constexpr float kTagScreenMargin = 1.2f;
// The radar's geometry: insets, blip size and a fourth value the HUD keeps.
constexpr menu::RadarParams kRadarLayout{-2, -1, 8, 8, 0.0f, 0.0f, 0.0f};
// The reticle's ring lies this far towards the camera, above the ground.
constexpr float kRingCameraOffset = 0.4f;

// Takes the lowest byte as red: 0xffff8000 becomes red 0x00, green 0x80, blue 0xff and alpha 0xff.
menu::Rgba colour_bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value & 0xffu),
            static_cast<std::uint8_t>((value >> 8) & 0xffu),
            static_cast<std::uint8_t>((value >> 16) & 0xffu),
            static_cast<std::uint8_t>((value >> 24) & 0xffu)};
}

// The painter's premultiplied form of an unmultiplied colour.
menu::Rgba premultiplied(std::uint32_t value) {
    return menu::premultiply(colour_bytes(value));
}

// Teams count from 1 and the table from 0: team 2 reads entry 1. The lower bound keeps team 0 from
// becoming index -1.
template <std::size_t N>
std::uint32_t team_colour(const std::array<std::uint32_t, N>& table, std::uint32_t other,
                          std::int32_t team) {
    if (team >= 1 && static_cast<std::size_t>(team) <= N) {
        return table[static_cast<std::size_t>(team - 1)];
    }
    return other;
}

float text_number(std::string_view text) {
    return static_cast<float>(platform::parse_number_lenient(text));
}

// Finds the dialog at any depth of the list, not just at one end.
bool dialog_on_stack(const HostContext& host, LegacyGui kind) {
    return std::any_of(host.legacy.dialogs.begin(), host.legacy.dialogs.end(),
                       [kind](const LegacyDialog& d) { return d.kind == kind; });
}

// The local player's object and, when it is a tank of the world, the tank.
struct LocalTank {
    gameplay::ObjectId object = 0;
    // Points into the world's tanks and owns nothing, so it must not be kept beyond the frame.
    const game::Tank* tank = nullptr;
};
// Keeps two cases apart: an empty result means that there is no game or no known player object,
// while a result with a null tank means that the object is there but is no tank. The chase camera
// needs only the object, so prepare_world_for_frame goes on in the second case.
std::optional<LocalTank> local_object(const LocalLink& link, const WorldPart& world,
                                      const ClientPart& client) {
    const auto [known, object] = local_player_object(link, world, client);
    if (!known || !world.game) {
        return std::nullopt;
    }
    LocalTank local{object, nullptr};
    if (const auto handle = gameplay::object_tank_handle(world.game->registry, object)) {
        local.tank = game::find_tank(world.game->world, *handle);
    }
    return local;
}

// Folds both cases of local_object into null. A tank that is not null therefore also proves that
// world.game is set, which several callers rely on when they dereference it.
const game::Tank* local_tank(const LocalLink& link, const WorldPart& world,
                             const ClientPart& client) {
    const std::optional<LocalTank> local = local_object(link, world, client);
    return local ? local->tank : nullptr;
}

double session_ms(const SessionPart& session) {
    return std::chrono::duration<double, std::milli>(session_now(session.block)).count();
}

// A clockShowTime text read as the earlier game's
// integer: an empty text has none; otherwise leading white space, an
// optional sign and the digits up to the first other character, 0 without
// digits. `blank` tells a text of white space only.
struct LooseInteger {
    std::int32_t value = 0;
    bool blank = false;
};
std::optional<LooseInteger> read_loose_integer(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    LooseInteger out;
    out.blank = std::all_of(text.begin(), text.end(), [](char c) { return is_ascii_space(c); });
    out.value = gameplay::parse_int_text(text);
    return out;
}

// The clock's visible flag, the tick and its text (the flag and the shown
// seconds stay in the client's clock between frames). A round's time left
// shows outside the countdown too, without its tick.
std::optional<std::string> update_clock(HostContext& host) {
    // A reference, because the flag and the last shown second written below must still be there in
    // the next frame.
    gameplay::ClockState& clock = host.client.client_play.clock;
    const std::int32_t secs =
        gameplay::clock_seconds_left(clock, hud_clock_ms(host.client, host.timers));
    // With the text "10" the flag turns on at 10 seconds left and off again when more are left. An
    // empty text or a negative number leaves the flag as it was.
    if (const std::optional<LooseInteger> show = read_loose_integer(clock.show_text)) {
        if (show->blank) {
            clock.visible = secs <= 0;
        } else if (show->value >= 0) {
            clock.visible = secs <= show->value;
        }
    }
    if (!clock.visible) {
        if (clock.shows_time_left) {
            return hud_clock_text(secs);
        }
        return std::nullopt;
    }
    // Compares whole seconds, so the many frames within one second give a single tick. The first
    // second ever shown has nothing to compare with and stays silent.
    if (clock.last_shown && *clock.last_shown != secs && host.audio) {
        host.audio->play_profile("AudioTickToc", std::nullopt);
    }
    clock.last_shown = secs;
    return hud_clock_text(secs);
}

void add_message_lines(const HostContext& host, menu::HudView& view) {
    const gameplay::ClientPlay& client = host.client.client_play;
    if (!client.lines_visible) {
        return;
    }
    for (const gameplay::MessageLine& line : client.message_lines) {
        menu::HudMessageLine out;
        out.text = gameplay::strip_control_chars(line.text);
        out.opacity = text_number(line.alpha_text);
        // Rows are 20 units high and count from y = 190: y = 190 gives row 0 and y = 130 gives row
        // 3. A y in between gives a fractional row.
        out.row = (190.0f - static_cast<float>(line.y)) / 20.0f;
        out.team = line.is_chat;
        view.message_lines.push_back(std::move(out));
    }
}

std::optional<std::string> shown_print(const gameplay::PrintSlot& slot) {
    if (!slot.visible) {
        return std::nullopt;
    }
    return gameplay::strip_control_chars(slot.text);
}

// Whether the local tank's damage has reached the share at which a health
// pack shows on its radar.
bool needs_health(const game::Tank& tank) {
    if (!tank.params) {
        return false;
    }
    // Damage counts upwards, and the threshold drops its fraction: a damage_amount of 125 gives
    // 81.25, so packs show from 81 on.
    const double threshold = std::trunc(0.65 * static_cast<double>(tank.params->damage_amount));
    return tank.damage >= static_cast<float>(threshold);
}

// Blip offsets stay in world axes, in world units from the own tank; the heading is passed beside
// them and no offset is turned here. The world's game must be set, which a tank from local_tank
// guarantees.
menu::RadarView build_radar(const HostContext& host, const game::Tank& own, std::uint64_t time_ms) {
    const game::World& world = host.world.game->world;
    // One phase for every blinking blip, so they go on and off together: off from 0 to 299 ms, on
    // from 300 to 599 ms, and so on.
    const bool phase = (time_ms / kBlinkMs) % 2 == 1;
    menu::RadarView radar;
    const game::Vec3 forward = own.rotation[1];
    // With x before y the angle is 0 along +y and grows towards +x: a tank facing +x has a heading
    // of 90 degrees.
    radar.heading = std::atan2(forward.x, forward.y) * game::kRadToDeg;
    const auto offset = [&own](const game::Vec3& at) {
        return std::array<float, 2>{at.x - own.position.x, at.y - own.position.y};
    };
    for (const game::Tank& tank : world.tanks) {
        if (tank.id == own.id || tank.removed || tank.destroyed) {
            continue;
        }
        // The last value tells whether the blip is lit in this frame, and tanks stay lit. The
        // value before it is true only for power-ups.
        radar.blips.push_back(
            {offset(tank.position),
             premultiplied(team_colour(kRadarTeamColours, kRadarOtherTeam, tank.team)), false,
             true});
    }
    // Flags always blink. An unlit blip still goes into the list, with its last value false.
    for (const game::FlagState& flag : world.flags) {
        radar.blips.push_back({offset(flag.position), premultiplied(kFlagBlip), false, phase});
    }
    const bool carries_flag = own.carried_flag.has_value();
    for (const game::MapObject& object : world.map_objects) {
        const auto* power_up = std::get_if<game::PowerUp>(&object.kind);
        if (power_up == nullptr || !power_up->params || power_up->params->kind.empty()) {
            continue;
        }
        const std::string kind = to_ascii_lower(power_up->params->kind);
        std::uint32_t colour = 0;
        bool blinking = false;
        // Any kind starting with "g" counts as a goal, in either case since the text is lowered
        // first. front() is allowed here because empty kinds were skipped above. Goals blink only
        // while the own tank carries a flag.
        if (kind.front() == 'g') {
            colour = kGoalBlip;
            blinking = carries_flag;
        } else if (kind == "ammo") {
            colour = kAmmoBlip;
        } else if (kind == "health" && object.on && needs_health(own)) {
            // Needs a pack that is switched on as well as enough damage; if one is lacking, the
            // chain falls through to the last branch and the pack leaves no blip.
            colour = kHealthBlip;
            blinking = true;
        } else {
            continue;
        }
        // The transform's fourth vector is the object's position.
        radar.blips.push_back(
            {offset(object.transform[3]), premultiplied(colour), true, blinking ? phase : true});
    }
    radar.params = kRadarLayout;
    // Fills in three of the values that the constant layout leaves at zero.
    radar.params.range = text_number("260");
    radar.params.power = text_number("0.67");
    radar.params.scale = text_number("0.8");
    return radar;
}

// The "visible_distance" of the loaded mission's first Sky.
float visible_distance(const HostContext& host) {
    if (!host.mission.loaded) {
        return kDefaultVisibleDistance;
    }
    for (const auto& [number, record] : host.mission.loaded->objects) {
        if (!equals_ignore_ascii_case(record.class_name, "sky")) {
            continue;
        }
        const std::optional<std::string_view> value =
            assets::find_field_value(record, "visible_distance");
        // The first Sky decides alone: when its field is absent or empty the default applies, and
        // no later Sky is tried.
        if (!value || value->empty()) {
            return kDefaultVisibleDistance;
        }
        return text_number(*value);
    }
    return kDefaultVisibleDistance;
}

// Drops a tank as soon as one test fails: the tank's own state first, then distance, terrain in
// the way, and its place on the screen. What is left gets a tag in pixels of the given width and
// height. The world's game must be set; the local tank need not be.
void add_name_tags(const HostContext& host, std::uint32_t width, std::uint32_t height,
                   const render::CameraPose& camera, float fov, menu::HudView& view) {
    const Game& game = *host.world.game;
    const float v = visible_distance(host);
    const float base_raise = text_number("1.0");
    const float far_raise = text_number("8.0");
    const float full_share = text_number("0.2");
    const float aspect =
        static_cast<float>(std::max(width, 1u)) / static_cast<float>(std::max(height, 1u));
    // The clamp keeps the angle where the projection's tangent is finite and above zero. The field
    // of view arrives as the horizontal one and is converted with the same size as the aspect
    // above.
    const float vertical = std::clamp(vertical_fov_degrees(fov, width, height), 1.0f, 179.0f);
    const render::ViewCamera eye{{camera.x, camera.y, camera.z}, camera.yaw, camera.pitch};
    const render::Mat4 m =
        render::view_projection(eye, aspect, kTagNear, std::max(v, kTagMinFar), vertical);
    const game::Vec3 from{camera.x, camera.y, camera.z};
    // Null without a tank of one's own, and then no tank is left out as the own one.
    const game::Tank* own = local_tank(host.link, host.world, host.client);
    for (const game::Tank& tank : game.world.tanks) {
        if ((own != nullptr && tank.id == own->id) || tank.removed || tank.destroyed ||
            tank.name.empty()) {
            continue;
        }
        // The tag stands over the tank as it is drawn this frame, not where
        // the last step left it, or it would shake against the tank.
        const DrawnPose pose = interpolated_tank_pose(game, tank, host.frame.interpolation);
        // Measured from the camera, not from the local tank, so the range and the fading below
        // follow the viewer.
        const float distance = game::length(pose.position - from);
        if (distance > v) {
            continue;
        }
        const game::Bounds box = tank.params
                                     ? game::tank_box(*tank.params)
                                     : game::Bounds{{-1.3f, -1.3f, 0.0f}, {1.3f, 1.3f, 2.6f}};
        // The lift above the body grows from 1 to 8 units with the distance. For a box 2.6 high
        // and a visible distance of 500, a tank 250 away is lifted by 2.6 + 1 + 0.5 * 7 = 7.1. The
        // lower bound on the divisor covers a visible distance of 0.
        const float raise = (box.max.z - box.min.z) + base_raise +
                            (distance / std::max(v, 1e-6f)) * (far_raise - base_raise);
        const game::Vec3 point{pose.position.x, pose.position.y, pose.position.z + raise};
        // The sight line ends at the tag's point rather than at the tank, so a tank behind a low
        // ridge keeps its tag while the raised point is in view.
        if (game.world.terrain && game::trace_terrain(*game.world.terrain, from, point)) {
            continue;
        }
        std::array<float, 4> clip{};
        // Multiplies the matrix by the point with a fourth coordinate of 1, the matrix being read
        // by column and then row.
        for (int row = 0; row < 4; ++row) {
            clip[static_cast<std::size_t>(row)] =
                render::at(m, 0, row) * point.x + render::at(m, 1, row) * point.y +
                render::at(m, 2, row) * point.z + render::at(m, 3, row);
        }
        // Points behind the camera have a negative fourth coordinate, and dividing by it would
        // mirror them onto the screen; zero could not be divided by at all. The test must come
        // before the division.
        if (clip[3] <= 0.0f) {
            continue;
        }
        const float nx = clip[0] / clip[3];
        const float ny = clip[1] / clip[3];
        if (std::abs(nx) > kTagScreenMargin || std::abs(ny) > kTagScreenMargin) {
            continue;
        }
        menu::NameTag tag;
        tag.text = gameplay::strip_control_chars(tank.name);
        // Maps -1 to 1 onto the pixels and turns y over, because device coordinates grow upwards
        // and pixels downwards. At a width of 1920 an nx of 0.5 gives 1440.
        tag.position = {(nx + 1.0f) * 0.5f * static_cast<float>(width),
                        (1.0f - ny) * 0.5f * static_cast<float>(height)};
        tag.colour = colour_bytes(team_colour(kTagTeamColours, kTagOtherTeam, tank.team));
        const float near_edge = full_share * v;
        // Full strength over the nearest fifth of the range, then a straight fade to nothing at
        // its end. With a visible distance of 500 a tag is opaque below 100, half faded at 300 and
        // gone at 500.
        tag.opacity =
            distance < near_edge
                ? 1.0f
                : std::clamp(1.0f - (distance - near_edge) / std::max(v - near_edge, 1e-6f), 0.0f,
                             1.0f);
        tag.distance = distance;
        view.name_tags.push_back(std::move(tag));
    }
}

menu::ScoreRow score_row(const gameplay::BoardEntry& entry) {
    menu::ScoreRow row;
    row.name = entry.name;
    row.score = entry.score;
    row.kda = entry.stats;
    row.ping = entry.ping;
    // The board's team is a colour index counted from 0, unlike a tank's team, which counts from
    // 1.
    row.team = entry.colour;
    return row;
}

void add_score_board(const HostContext& host, menu::HudView& view) {
    const std::string own_name = shell::get_setting_string(host.user.vars, "player.name");
    const gameplay::ScoreBoardRows rows =
        gameplay::score_board_rows(host.client.client_play.player_list);
    menu::ScoreBoard board;
    for (const gameplay::BoardEntry& entry : rows.teams) {
        board.team_rows.push_back(score_row(entry));
    }
    for (const gameplay::BoardEntry& entry : rows.players) {
        menu::ScoreRow row = score_row(entry);
        const std::string_view text = entry.name;
        // Cuts the name before the first " [", so "Rex [2]" is compared as "Rex"; without a
        // bracket the whole name stays. The result is a view into the entry's name and is copied
        // when it is stored.
        const std::string_view row_name = ron::trim_white_space(text.substr(0, text.find(" [")));
        // An empty player name highlights no row; without that test it would match each row whose
        // name is empty.
        row.highlight = !own_name.empty() && own_name == row_name;
        if (!row_name.empty()) {
            // Team rows decide the mode of the whole board: with them the row's team picks the
            // colour, and an index above 2 is held at the last entry. Without them the own name
            // stands out from the others.
            const std::uint32_t colour = !board.team_rows.empty()
                                             ? kScoreTeamColours[std::min<std::size_t>(row.team, 2)]
                                         : row.highlight ? kScoreOwnName
                                                         : kScoreOtherName;
            view.highlight_names.push_back({std::string(row_name), colour_bytes(colour)});
        }
        board.player_rows.push_back(std::move(row));
    }
    board.show_kda = true;
    board.show_ping = host.client.client_play.player_list.has_ping_column;
    view.score_board = std::move(board);
}

}  // namespace

// Answers no while the aim camera is not active, whatever the setting says.
// prepare_world_for_frame hands the bare setting to the chase camera instead of asking this.
bool read_aim_mode(const WorldPart& world, const UserDataPart& user) {
    if (!world.game || world.game->aim_camera.active != 1) {
        return false;
    }
    return shell::get_aim_mode(user.vars);
}

render::CameraPose camera_pose_of(const CameraTransform& transform) {
    render::CameraPose pose{transform.position.x, transform.position.y, transform.position.z, 0.0f,
                            0.0f};
    const float len = game::length(transform.forward);
    // A zero or non-finite direction has no angle, so the pose keeps yaw and pitch 0, which looks
    // along +y.
    if (len > 0.0f && std::isfinite(len)) {
        const game::Vec3 f = transform.forward / len;
        pose.yaw = std::atan2(f.x, f.y);
        // Rounding can leave f.z slightly beyond 1 after the division, and asin would then give
        // NaN. Both angles are in radians: looking along +x gives a yaw of half pi and a pitch of
        // 0.
        pose.pitch = std::asin(std::clamp(f.z, -1.0f, 1.0f));
    }
    return pose;
}

float horizontal_fov_degrees(const std::optional<shell::SettingValue>& camera_fov,
                             std::optional<float> tank_fov) {
    if (camera_fov) {
        const float fov = shell::script_value_as_f32(*camera_fov);
        // A script value of 0, below 0 or NaN counts as not set and falls back to the tank's
        // value, then to 90. Only the script's value is clamped; the tank's passes as it is.
        if (fov > 0.0f) {
            return std::clamp(fov, 1.0f, 179.0f);
        }
    }
    return tank_fov.value_or(90.0f);
}

float vertical_fov_degrees(float horizontal_degrees, std::uint32_t width, std::uint32_t height) {
    // Screens wider than 16:9 count as 16:9, so the vertical angle stops shrinking there and the
    // extra width shows more at the sides. A side of 0 counts as 1, as in a minimised window.
    const double aspect = std::min(
        static_cast<double>(std::max(width, 1u)) / static_cast<double>(std::max(height, 1u)),
        16.0 / 9.0);
    // Dividing by 360 instead of 180 gives half the angle in radians, which is what the tangent
    // needs. A horizontal 90 degrees becomes about 58.7 at 16:9 and about 73.7 at 4:3.
    const double v =
        2.0 * std::atan(std::tan(horizontal_degrees * kPi / 360.0) / std::max(aspect, 0.001));
    return static_cast<float>(v * 180.0 / kPi);
}

std::optional<float> local_tank_camera_fov(const LocalLink& link, const WorldPart& world,
                                           const ClientPart& client) {
    const game::Tank* tank = local_tank(link, world, client);
    if (tank == nullptr) {
        return std::nullopt;
    }
    return camera_settings(*world.game, tank->id).cam_fov;
}

// Gives nothing when the player's object is unknown or the chase camera has no transform. A player
// without a tank still gets a frame, just without a reticle and with the default field of view
// unless a script sets one.
std::optional<WorldFrame> prepare_world_for_frame(const LocalLink& link, WorldPart& world,
                                                  ClientPart& client, const FramePart& frame_part,
                                                  const SessionPart& session,
                                                  const shell::Vars& vars,
                                                  const KeyFunctionState& keys) {
    const std::optional<LocalTank> local = local_object(link, world, client);
    if (!local) {
        return std::nullopt;
    }
    // The frame's own display time comes first; the session clock stands in only when the frame
    // has none.
    const double now_ms = frame_part.display_ms ? *frame_part.display_ms : session_ms(session);
    const float alpha = frame_part.interpolation;
    const bool aim = shell::get_aim_mode(vars);
    if (!world.game) {
        return std::nullopt;
    }
    // Comes before the sprites and instances, so a frame without a camera ends before any of them
    // are built.
    const std::optional<CameraTransform> transform =
        update_chase_camera(*world.game, aim, local->object, now_ms, alpha);
    if (!transform) {
        return std::nullopt;
    }
    WorldFrame frame;
    frame.camera = camera_pose_of(*transform);
    frame.sprites = build_projectile_sprites(*world.game, alpha);
    std::vector<render::SpriteInstance> reticle =
        build_reticle_sprites(client, link, world, frame_part);
    // Moves the sprites rather than copying them, since each holds a texture path; `reticle` is
    // not read afterwards.
    frame.sprites.insert(frame.sprites.end(), std::make_move_iterator(reticle.begin()),
                         std::make_move_iterator(reticle.end()));
    std::tie(frame.moving_instances, frame.moving_material_times) =
        build_moving_instances(world, frame_part);
    std::tie(frame.map_object_instances, frame.map_object_lighting) =
        build_map_object_instances(world, frame_part);
    frame.fov = horizontal_fov_degrees(keys.camera_fov, local_tank_camera_fov(link, world, client));
    frame.damage_emitters = update_damage_emitters(world, frame_part);
    return frame;
}

// An empty list is the normal answer for a player without a tank or weapon, a weapon that names no
// reticle, or a reticle whose parameters are not found.
std::vector<render::SpriteInstance> build_reticle_sprites(ClientPart& client, const LocalLink& link,
                                                          WorldPart& world,
                                                          const FramePart& frame) {
    const game::Tank* tank = local_tank(link, world, client);
    if (tank == nullptr || !tank->weapon || tank->weapon->reticle.empty()) {
        return {};
    }
    Game& game = *world.game;
    const std::optional<game::ReticleParams> params =
        game::reticle_params(game.fields, tank->weapon->reticle);
    if (!params) {
        return {};
    }
    // Carries the world's clock forward to the drawn moment: a share of 0.5 adds 16 ms. The clock
    // itself is left as it is.
    const std::int64_t ahead =
        game::saturating_trunc(32.0 * static_cast<double>(frame.interpolation));
    std::int64_t time_ms = 0;
    // Signed overflow is undefined, so the sum is checked and held at the limit in the direction
    // of the added time.
    if (__builtin_add_overflow(game.world.clock_ms, ahead, &time_ms)) {
        time_ms = ahead > 0 ? std::numeric_limits<std::int64_t>::max()
                            : std::numeric_limits<std::int64_t>::min();
    }
    // A copy of the tank placed as this frame draws it. Computing from the tank of the last step
    // would let the reticle shake against the drawn barrel.
    const game::Tank drawn = object_render_transform(game, *tank, frame.interpolation);
    const std::optional<game::ReticleView> reticle =
        game::compute_reticle(game.world, drawn, *params, client.reticle_state, time_ms);
    if (!reticle) {
        return {};
    }
    // Keeps the first mark's position in the client's state, and clears it when this reticle has
    // no marks.
    client.reticle_point = reticle->marks.empty()
                               ? std::nullopt
                               : std::optional<game::Vec3>(reticle->marks.front().position);

    // A list whose image would resolve outside the asset folders counts as
    // a missing picture: its marks are left out.
    const auto add_marks = [&game](std::vector<render::SpriteInstance>& out,
                                   const std::vector<game::ReticleSprite>& marks,
                                   const std::string& image, render::SpriteOrientation facing,
                                   const game::Vec3& axis, float offset) {
        if (marks.empty()) {
            return;
        }
        // The path is resolved once for the whole list, as its marks share one image.
        const Result<std::filesystem::path> joined = assets::join_asset_path(
            assets::text_to_path(game.asset_root), assets::text_to_path(game.mission_dir), image);
        if (!joined.ok()) {
            return;
        }
        const std::string path = joined->string();
        for (const game::ReticleSprite& mark : marks) {
            render::SpriteInstance s;
            s.texture_path = path;
            s.orientation = static_cast<std::uint32_t>(facing);
            s.normal = mark.direction;
            s.up = axis;
            s.position = mark.position;
            s.size = mark.size;
            s.offset = offset;
            out.push_back(std::move(s));
        }
    };
    std::vector<render::SpriteInstance> sprites;
    sprites.reserve(reticle->rings.size() + reticle->spots.size() + reticle->marks.size());
    // The rings lie on the ground, turned to line up with the path's end.
    const game::Vec3 ring_axis =
        reticle->marks.empty() ? game::Vec3{0.0f, 1.0f, 0.0f} : -reticle->marks.front().direction;
    // Only the rings lie flat and use the axis and the camera offset; spots and marks go by their
    // own directions, with a zero axis and no offset.
    add_marks(sprites, reticle->rings, reticle->ring_image, render::SpriteOrientation::Plane,
              ring_axis, kRingCameraOffset);
    add_marks(sprites, reticle->spots, reticle->spot_image, render::SpriteOrientation::Normal, {},
              0.0f);
    add_marks(sprites, reticle->marks, reticle->image, render::SpriteOrientation::Normal, {}, 0.0f);
    return sprites;
}

// Negative seconds show as 00:00, and hours appear only from 3600 on: 125 gives 02:05 and 3725
// gives 01:02:05. Even the largest value, 596523:14:07, fits the buffer easily.
std::string hud_clock_text(std::int32_t seconds) {
    const std::int32_t secs = std::max(seconds, 0);
    char buffer[40];
    if (secs < 3600) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", secs / 60, secs % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", secs / 3600, secs % 3600 / 60,
                      secs % 60);
    }
    return buffer;
}

std::optional<menu::HudView> build_game_view(HostContext& host, std::uint32_t width,
                                             std::uint32_t height, std::uint64_t time_ms,
                                             const std::optional<render::CameraPose>& camera,
                                             float fov) {
    // Without the game's own screen at the front of the list there is no HUD. Returning before
    // update_clock also leaves the clock's state alone, and no tick is heard.
    if (host.legacy.dialogs.empty() || host.legacy.dialogs.front().kind != LegacyGui::PlayGui) {
        return std::nullopt;
    }
    const bool message_hud = dialog_on_stack(host, LegacyGui::MessageHud);
    const bool player_list = dialog_on_stack(host, LegacyGui::PlayerListGui);
    const gameplay::ClientPlay& client = host.client.client_play;
    const gameplay::HudState& hud = client.hud;

    menu::HudView view;
    view.caret_clock_ms = time_ms;
    // Writes to the clock inside the same client_play that `client` refers to, and may play a
    // sound, so it must run just once a frame.
    view.clock_text = update_clock(host);
    add_message_lines(host, view);
    // Needs both the dialog and the open flag; either one alone shows no input line.
    if (message_hud && client.chat.chat_open) {
        view.chat_input = menu::ChatInput{client.chat.chat_text, client.chat.chat_team};
    }
    view.center_print = shown_print(client.center_print);
    view.bottom_print = shown_print(client.bottom_print);
    if (hud.score_visible) {
        view.score_text = gameplay::score_text(hud);
    }
    if (hud.lives_visible) {
        menu::LivesView lives;
        if (hud.lives_number_shown) {
            lives.text = hud.lives_text;
        }
        // Passes on only how many icons are lit, not which. The icons count even when the number
        // beside them is hidden.
        lives.icons = static_cast<std::uint32_t>(
            std::count(hud.lives_icons.begin(), hud.lives_icons.end(), true));
        view.lives = std::move(lives);
    }
    if (hud.brains_visible) {
        view.brains_text = gameplay::strip_control_chars(hud.brains_text);
    }
    view.lagging = client.lagging;
    if (client.vote_state) {
        const gameplay::VoteOverlayText text = gameplay::vote_overlay_text(
            host.console.action_maps, *client.vote_state, host.timers.clock_ms);
        view.vote_panel = menu::VotePanel{text.title, text.detail};
    }
    // A tank found here also means that the world's game is set, which build_radar dereferences
    // unchecked.
    if (const game::Tank* own = local_tank(host.link, host.world, host.client)) {
        view.radar = build_radar(host, *own, time_ms);
    }
    // Asks for the game itself rather than a local tank, so a viewer without a tank still sees the
    // names.
    if (camera && host.world.game) {
        add_name_tags(host, width, height, *camera, fov, view);
    }
    if (player_list) {
        add_score_board(host, view);
    }
    return view;
}

}  // namespace kr::engine
