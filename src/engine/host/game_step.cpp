/*
 * Advances the host's game by one step and keeps that game matched to the loaded mission.
 * game_tick is the entry: it first lets tick_mission_step build, replace or drop the world by
 * comparing generations, then feeds in input, steps the world and passes the step's event list
 * through serving, damage, sounds and warnings. Object events for the rules are gathered in the
 * middle of the step but handed out at its end, because rule calls act on the game through the
 * host. Tables beside the world (treads, poses, sound times) are keyed by entity id and pruned
 * after the step. The lists in game_step_lists are refilled at each step so that their storage is
 * reused.
 */
#include "engine/host/game_step.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include "assets/data/registry.h"
#include "assets/layout.h"
#include "engine/client/client_inputs.h"
#include "engine/client/client_interp.h"
#include "engine/client/client_predict.h"
#include "engine/client/client_replication.h"
#include "engine/console/console_log.h"
#include "engine/host/host_mission.h"
#include "engine/host/lending.h"
#include "engine/host/local_input.h"
#include "engine/host/local_link.h"
#include "engine/world/object_event_translate.h"
#include "engine/world/world_objects.h"
#include "game/fields.h"
#include "game/flags.h"
#include "game/map_objects.h"
#include "game/params.h"
#include "game/transform_text.h"
#include "game/world_step.h"
#include "gameplay/pickups.h"
#include "gameplay/prints.h"
#include "gameplay/server_state.h"
#include "gameplay/tank_destruction.h"
#include "gameplay/target_practice.h"
#include "platform/ascii.h"
#include "platform/panic.h"

namespace kr::engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHealthWarning = "You need a health power-up!";
constexpr std::string_view kAmmoWarning = "You need ammo!";

// False without server state, so a machine that has no rules running is treated as a normal match.
bool solo_level(const HostContext& host) {
    return host.rules.server_state && gameplay::flag_set(host.rules.server_state->solo_campaign);
}

// Stops the engine loops of the game that goes: the next game numbers its
// tanks from 1 again, and a loop must not carry over to a stranger.
void forget_game_sounds(HostContext& host) {
    // The voice ids are known only from this table, so the loops must be stopped before the reset
    // below forgets them. Without a sound backend there is nothing to stop, and the tables are
    // still reset.
    if (host.audio) {
        for (const auto& [tank, voices] : host.client.event_sounds.engine_voices) {
            host.audio->stop_voice(voices.loop_a);
            host.audio->stop_voice(voices.loop_b);
        }
    }
    host.client.event_sounds = EventSounds{};
}

// A mission's flag or ball: placed at the first three numbers of its
// position. An object whose definition is no flag definition is left out.
void add_mission_flag(Game& game, const assets::FieldRecord& record) {
    const game::TextPose pose =
        game::rotation_from_text(assets::field_or_empty(record, "position"));
    (void)add_world_object(game, assets::field_or_empty(record, "def"), record.name, pose.position,
                           false, 0);
}

// An empty table gives no list at all rather than an empty one, which is how the fields store is
// told that the match scales nothing.
std::optional<std::vector<game::ScaleRecord>> scale_records(const MatchState& match) {
    if (match.scale_table.empty()) {
        return std::nullopt;
    }
    std::vector<game::ScaleRecord> records;
    records.reserve(match.scale_table.size());
    for (const gameplay::ScaleRow& row : match.scale_table) {
        records.push_back({row.key, row.damage, row.armour, row.fire});
    }
    return records;
}

// Which copy of the world this machine holds. Only a machine that joined
// another's server without a local client of its own plays a client's copy.
GameRole decide_role(const HostContext& host) {
    // Tested before the dedicated flag, so a joined machine is Remote whatever its server state
    // says. Hosted is the fallback and also covers a host that has no server state.
    if (host.session.block.client && !host.link.client_end) {
        return GameRole::Remote;
    }
    if (host.rules.server_state && host.rules.server_state->dedicated) {
        return GameRole::Dedicated;
    }
    return GameRole::Hosted;
}

// Ends the life of the registry and of every reference into the game. A caller that still needs
// the next object id must read it before this call.
void drop_game(HostContext& host) {
    host.world.game.reset();
    forget_game_sounds(host);
}

// Erases while walking: erase hands back the following iterator, so the loop must not advance by
// itself after a removal. The predicate sees the key alone.
template <typename Map, typename Keep>
void keep_only(Map& map, Keep&& keep) {
    for (auto it = map.begin(); it != map.end();) {
        it = keep(it->first) ? std::next(it) : map.erase(it);
    }
}

bool tank_live(const game::World& world, game::EntityId id) {
    return game::find_tank(world, id) != nullptr;
}

// The entries of gone entities leave the tables kept beside the world.
void prune_tank_and_projectile_tables(EventSounds& sounds, Game& game) {
    // Runs after the world step, so an entity that the step took out loses its entries in the same
    // step. A collision sound entry is judged by the first id of its key alone.
    const game::World& world = game.world;
    keep_only(game.chase_camera_states, [&](game::EntityId id) { return tank_live(world, id); });
    keep_only(game.tread_states, [&](game::EntityId id) { return tank_live(world, id); });
    keep_only(sounds.last_shot_times, [&](game::EntityId id) { return tank_live(world, id); });
    keep_only(sounds.collision_sound_times,
              [&](const CollisionSoundKey& key) { return tank_live(world, key.first); });
    keep_only(sounds.projectile_names,
              [&](game::EntityId id) { return game::find_projectile(world, id) != nullptr; });
}

// Kept apart from the tank tables because game_tick runs it later, once the step's events have
// been played.
void prune_map_object_tables(EventSounds& sounds, const Game& game) {
    keep_only(sounds.animated_objects,
              [&](game::EntityId id) { return game::find_map_object(game.world, id) != nullptr; });
}

// Must run before the world steps. The lists are emptied first, so a tank that has gone leaves no
// stale pose behind. A destroyed tank still gets its pose and is also noted in `dead`; one
// destroyed during the coming step enters that list only at the next step's start.
void record_step_start(Game& game, std::vector<game::EntityId>& dead) {
    dead.clear();
    game.step_start_transforms.clear();
    game.step_start_turrets.clear();
    game.step_start_flags.clear();
    for (const game::Tank& tank : game.world.tanks) {
        if (tank.removed) {
            continue;
        }
        game.step_start_transforms[tank.id] = TankPose{tank.position, tank.rotation};
        game.step_start_turrets[tank.id] = TurretPose{tank.turret_yaw, tank.gun_pitch};
        if (tank.destroyed) {
            dead.push_back(tank.id);
        }
    }
    for (const game::FlagState& flag : game.world.flags) {
        game.step_start_flags[flag.id] = flag.position;
    }
}

// Compares the pose recorded at the step's start with the pose the step left, so it needs
// record_step_start before the step and has to run after it.
void animate_treads(Game& game, std::span<const game::EntityId> dead_at_start,
                    const ShapeLookup& lookup) {
    for (const game::Tank& tank : game.world.tanks) {
        const auto start = game.step_start_transforms.find(tank.id);
        // A tank that appeared during this step has no start pose; its treads begin with the next
        // step.
        if (start == game.step_start_transforms.end()) {
            continue;
        }
        auto tread = game.tread_states.find(tank.id);
        if (tread == game.tread_states.end()) {
            // The rig is measured once and kept with the tread state until the tank's entry is
            // pruned. A tank without a rig gets no entry, so the lookup is tried again at each
            // step.
            std::optional<TreadRig> rig = tank_tread_rig(lookup, game, tank);
            if (!rig) {
                continue;
            }
            tread = game.tread_states.emplace(tank.id, TreadState{tank.id, std::move(*rig)}).first;
        }
        const bool dead =
            std::find(dead_at_start.begin(), dead_at_start.end(), tank.id) != dead_at_start.end();
        advance_tread_state(tread->second, dead, start->second,
                            TankPose{tank.position, tank.rotation});
    }
}

// Runs a rules entry on loan; skipped while no game is in the host, since
// every rule call acts on the game through the host.
template <typename Call>
void lend_for_game(const WorldPart& world, RulesPart& rules, gameplay::HostHooks& hooks,
                   Call&& call) {
    // Asked again at each call rather than once for a whole list of events, so a rule call that
    // takes the game out of the host also ends the calls after it.
    if (!world.game) {
        return;
    }
    lend_server_state(rules, hooks, std::forward<Call>(call));
}

}  // namespace

// The server state's mission name, when it has one, wins over the loading screen's path. The
// result is the folder that holds the mission, not the mission file.
fs::path current_mission_dir(const DataPart& data, const LoadingScreen& loading,
                             const RulesPart& rules) {
    std::string mission = loading.mission_path;
    if (rules.server_state && !rules.server_state->mission_name.empty()) {
        mission = rules.server_state->mission_name;
    }
    return mission_dir_of(data, mission);
}

fs::path mission_dir_of(const DataPart& data, std::string_view mission) {
    // The parent folder of the mission's path, below the asset directory: "missions/a.mis" gives
    // "missions", and "missions/x/a.mis" gives "missions/x". A bare "a.mis" has no parent and
    // falls back to "missions".
    std::string dir = assets::path_to_text(assets::text_to_path(mission).parent_path());
    if (dir.empty()) {
        dir = "missions";
    }
    return data.asset_dir / assets::text_to_path(dir);
}

// Brings the world in line with the loaded mission. No mission drops the game, an equal generation
// changes nothing, and a different one builds a new world. It may therefore destroy or replace the
// game, so no reference into the game may be held across the call.
void tick_mission_step(HostContext& host) {
    const std::optional<LoadedMission>& loaded = host.mission.loaded;
    if (!loaded) {
        if (host.world.game) {
            // The next free id is saved before the registry goes with the game, so the next game
            // does not hand out numbers this one used. The maximum keeps the counter from falling:
            // 5 with a next id of 42 becomes 42, while 50 stays 50.
            host.rules.match.pending_counter =
                std::max(host.rules.match.pending_counter,
                         gameplay::next_object_id(host.world.game->registry));
            drop_game(host);
        }
        return;
    }
    if (host.world.game && host.world.game->generation == loaded->generation) {
        return;
    }
    // A mission whose build failed is not tried again at each step, which would reload its files
    // and repeat the warning. A new load brings another generation and gets its own try.
    if (!host.world.game && host.world.failed_world_generation == loaded->generation) {
        return;
    }

    const std::string mission_dir =
        assets::path_to_text(current_mission_dir(host.data, host.loading, host.rules));
    const LoadedMission mission = *loaded;

    // The store is made anew for each build, so it takes in the definitions and the scale rows as
    // they stand now. It then moves into the game, and a failed build loses it.
    game::FieldsStore fields = game::new_fields_store();
    game::rebuild_fields_store(fields, host.data.defs, scale_records(host.rules.match));

    // Ids start at 1 or above, and above those of a game that is about to be replaced. A counter
    // of 0 with no game gives 1; a counter of 12 with an old registry whose next id is 40 gives
    // 40.
    std::uint32_t first_id = std::max<std::uint32_t>(host.rules.match.pending_counter, 1);
    if (host.world.game) {
        first_id = std::max(first_id, gameplay::next_object_id(host.world.game->registry));
    }

    Result<Game> built = load_mission_into_world(assets::path_to_text(host.data.asset_dir),
                                                 mission_dir, mission, std::move(fields), first_id);
    // On failure the old game goes as well, since it belongs to a mission that is no longer the
    // loaded one. Recording the generation is what holds back the retry in later steps.
    if (!built.ok()) {
        console_log(host.console.log, LogLevel::warning, "simulation: " + built.error());
        host.world.failed_world_generation = mission.generation;
        if (host.world.game) {
            host.rules.match.pending_counter =
                std::max(host.rules.match.pending_counter,
                         gameplay::next_object_id(host.world.game->registry));
            drop_game(host);
        }
        return;
    }
    Game game = std::move(built).value();
    // The stamp that the early return above compares with the loaded mission; it has to be the
    // generation the world was built from.
    game.generation = mission.generation;

    // The mission loader leaves flags to its caller, so they are added here from the same records.
    for (const auto& [number, record] : mission.objects) {
        if (equals_ignore_ascii_case(record.class_name, "flag")) {
            add_mission_flag(game, record);
        }
    }

    // Waiting tanks are made before the counter is read back from the registry, so the counter
    // takes account of them too.
    instantiate_pending_objects(host.rules.match, game);
    host.rules.match.pending_counter = gameplay::next_object_id(game.registry);
    game.world.rng = host.rules.match.rules_random_state;

    // Hosted sets none of the three switches and keeps the values the built world came with. The
    // role is decided here once and stays with the game until the next build.
    game.role = decide_role(host);
    if (game.role == GameRole::Remote) {
        game.world.authority = false;
        game.world.client_pads = true;
        game.world.client_fire = true;
        // The local objects the old world stood for are gone with it.
        if (host.client.client_replication) {
            reset_client_entity_tables(*host.client.client_replication);
        }
    } else if (game.role == GameRole::Dedicated) {
        game.world.authority = true;
        game.world.client_pads = false;
        game.world.client_fire = false;
    }

    // Spawns and the like of the build are no news to anybody.
    game.world.events.clear();
    console_log(host.console.log, LogLevel::normal,
                "Simulation: " + std::to_string(game.world.statics.size()) + " statics, " +
                    std::to_string(game.world.map_objects.size()) + " triggers, terrain " +
                    (game.world.terrain ? "true" : "false"));
    // The old game is dropped only now that the new one is complete, and its engine loops are
    // stopped with it. The new game must move in after the drop, which would otherwise reset it.
    if (host.world.game) {
        drop_game(host);
    }
    host.world.failed_world_generation.reset();
    host.world.game = std::move(game);
}

// Turns the tanks queued in the match into tanks of the new world, each with its owner, AI, team
// and name. An object that cannot be made is skipped, and it does not return to the queue.
void instantiate_pending_objects(MatchState& match, Game& game) {
    // The queue is emptied before any object is made, so each is handled once. The explicit clear
    // is needed because a moved-from vector has no guaranteed content.
    std::vector<PendingObject> pending = std::move(match.pending_objects);
    match.pending_objects.clear();
    for (const PendingObject& object : pending) {
        // Position and rotation are joined into one text because the pose parser reads both from a
        // single line. A text without a rotation leaves the tank at the identity rotation.
        const std::string text =
            object.position + " " + game::parse_axis_angle_text(object.rotation);
        const game::TextPose pose = game::rotation_from_text(text);
        const game::RotationMatrix rotation =
            pose.has_rotation ? pose.rotation : game::kIdentityRotation;
        const std::optional<gameplay::ObjectId> id =
            add_tank_by_def(game, object.definition, "", true, pose.position, rotation, object.id);
        if (!id) {
            continue;
        }
        // A missing entry is tolerated here and below: the tank still gets its team and name in
        // the world.
        gameplay::ObjectEntry* entry = gameplay::object_entry(game.registry, *id);
        if (entry != nullptr && object.owner_kind == gameplay::kOwnerPlayer) {
            entry->player = object.owner_id;
        }
        if (!object.ai_definition.empty()) {
            set_tank_ai(game, *id, canonical_def_name(game.fields, object.ai_definition));
        }
        const std::optional<std::uint32_t> handle =
            gameplay::object_tank_handle(game.registry, *id);
        // Team and name are set through the tank's handle in the world, which is a different
        // number from its registry id. Without a handle neither can be set.
        if (!handle) {
            continue;
        }
        // The team is kept twice, in the world's tank and in the registry entry, and both are
        // written together so that they agree. A text that is no team colour leaves both as they
        // were.
        if (const std::optional<std::uint32_t> team = game::parse_team_color(object.team)) {
            game::set_tank_team(game.world, *handle, static_cast<std::int32_t>(*team));
            if (entry != nullptr) {
                entry->team = *team;
            }
        }
        game::set_tank_name(game.world, *handle, object.name);
    }
}

bool GameInputTargets::no_control_objects() {
    return control_objects_.empty();
}

// Follows client to object to tank handle to tank, and gives none where a link is missing. The
// last lookup matters because a control link can outlast its tank, and input must not go to a tank
// that has left the world.
std::optional<game::EntityId> GameInputTargets::controlled_tank(ClientId id) {
    const auto found = control_objects_.find(id);
    if (found == control_objects_.end()) {
        return std::nullopt;
    }
    const auto handle = gameplay::object_tank_handle(game_.registry, found->second);
    if (!handle || game::find_tank(game_.world, *handle) == nullptr) {
        return std::nullopt;
    }
    return *handle;
}

void GameInputTargets::apply_input(game::EntityId tank, const game::TankInput& input) {
    game::set_tank_input(game_.world, tank, input);
}

// Afterwards no tank has a latency until set_shooter_latency gives it one, so a shooter that is
// not set again does not keep an old value.
void GameInputTargets::clear_shooter_latency() {
    game_.world.lag.shooter_latency.clear();
}

void GameInputTargets::set_shooter_latency(game::EntityId tank, float ticks) {
    game_.world.lag.shooter_latency[tank] = ticks;
}

// Lists the power-ups switched on in this step by their world ids. One that is switched on twice
// appears twice, and a switch off does not take it out again; the list is used for membership
// tests, where neither matters.
std::vector<game::EntityId> collect_switched_powerups(std::span<const game::WorldEvent> events) {
    std::vector<game::EntityId> out;
    for (const game::WorldEvent& event : events) {
        if (const auto* switched = std::get_if<game::PowerUpSwitched>(&event)) {
            if (switched->on) {
                out.push_back(switched->object);
            }
        }
    }
    return out;
}

// Gathers the power-ups the health floor may change: those whose registry definition is one of the
// two names tested below. Others, and map objects without a registry entry, stay out of the count.
void collect_powerup_spots(const Game& game, std::span<const game::EntityId> switched,
                           std::vector<gameplay::HealthSpot>& spots) {
    spots.clear();
    for (const game::MapObject& object : game.world.map_objects) {
        if (!std::holds_alternative<game::PowerUp>(object.kind)) {
            continue;
        }
        const gameplay::ObjectEntry* entry =
            gameplay::object_by_link(game.registry, gameplay::kMapObjectLink, object.id);
        if (entry == nullptr || !(equals_ignore_ascii_case(entry->def_name, "heal") ||
                                  equals_ignore_ascii_case(entry->def_name, "TestPowerup"))) {
            continue;
        }
        gameplay::HealthSpot spot;
        // Two id spaces meet here. The spot carries the registry id, which set_object_def needs
        // later, while the switched list holds world ids and is compared with object.id.
        spot.object = entry->id;
        spot.x = object.transform[3].x;
        spot.y = object.transform[3].y;
        spot.z = object.transform[3].z;
        spot.on = object.on;
        spot.health = equals_ignore_ascii_case(game::map_object_power_up(object).kind, "health");
        spot.fresh = std::find(switched.begin(), switched.end(), object.id) != switched.end();
        spots.push_back(spot);
    }
}

// Does nothing in a solo level, on a client's copy of the world or with a minimum of 0, and tests
// these before any object is walked.
void apply_health_floor(std::string_view min_health_packs, bool solo, Game& game,
                        std::span<const game::EntityId> switched,
                        std::vector<gameplay::HealthSpot>& spots) {
    if (solo || game.role == GameRole::Remote) {
        return;
    }
    const std::uint32_t minimum = gameplay::parse_min_health_packs(min_health_packs);
    if (minimum == 0) {
        return;
    }
    collect_powerup_spots(game, switched, spots);
    // All the changes are worked out from one snapshot of the spots before the first is applied,
    // so that an applied change cannot affect the choice of another.
    const std::vector<gameplay::HealthSpotChange> changes =
        gameplay::enforce_health_floor(minimum, spots);
    for (const gameplay::HealthSpotChange& change : changes) {
        set_object_def(game, change.object, change.definition);
    }
}

// Each step may come up empty: no lookup, no parameters, no shape name, a path that does not
// resolve or a shape that does not load. All of them mean a tank without tread animation, not an
// error.
std::optional<TreadRig> tank_tread_rig(const ShapeLookup& lookup, const Game& game,
                                       const game::Tank& tank) {
    if (!lookup || !tank.params || tank.params->shape.empty()) {
        return std::nullopt;
    }
    const Result<std::filesystem::path> path =
        assets::join_asset_path(assets::text_to_path(game.asset_root),
                                assets::text_to_path(game.mission_dir), tank.params->shape);
    if (!path.ok()) {
        return std::nullopt;
    }
    const std::shared_ptr<const assets::Shape> shape = lookup(*path);
    if (!shape) {
        return std::nullopt;
    }
    return measure_tread_rig(*shape);
}

std::vector<gameplay::HostEvent> collect_damage_records(std::span<const game::WorldEvent> events,
                                                        const Game& game) {
    return gameplay::host_events_of_step(game.registry, events);
}

// The result is sorted and free of duplicates, which mark_player_tanks relies on for its binary
// search. Objects without a tank handle are left out, and two clients on one tank count once:
// handles 7, 3, 7 become 3, 7.
void collect_client_tanks(const std::map<ClientId, gameplay::ObjectId>& control_objects,
                          const gameplay::ObjectRegistry& registry,
                          std::vector<game::EntityId>& tanks) {
    tanks.clear();
    for (const auto& [client, object] : control_objects) {
        if (const auto handle = gameplay::object_tank_handle(registry, object)) {
            tanks.push_back(*handle);
        }
    }
    std::sort(tanks.begin(), tanks.end());
    tanks.erase(std::unique(tanks.begin(), tanks.end()), tanks.end());
}

// The local player is found through the server's end of the local link. The handle may belong to a
// tank that has left the world, as only the registry is asked, so users look the tank up again.
std::optional<game::EntityId> local_tank_handle(const LocalLink& link, const Game& game) {
    if (!link.server_end) {
        return std::nullopt;
    }
    const auto control = link.control_objects.find(*link.server_end);
    if (control == link.control_objects.end()) {
        return std::nullopt;
    }
    return gameplay::object_tank_handle(game.registry, control->second);
}

// Warns when a threshold is crossed between two samples, not while the value stays beyond it. A
// damage amount of 150 gives a health threshold of 97 (97.5 truncated): going from 90 to 98 warns,
// going from 98 to 99 does not.
std::vector<Warning> sample_local_warnings(Game& game, const game::Tank& tank, bool solo) {
    std::vector<Warning> warnings;
    const float damage = tank.damage;
    const std::int32_t ammo = tank.rounds;
    const game::ProjectileParams* weapon = tank.weapon.get();
    const game::ProjectileParams* fallback =
        tank.params ? tank.params->default_projectile.get() : nullptr;
    // Ammo counts only for the tank's default weapon, matched by name without regard to case. With
    // another weapon, or none, there is neither an ammo warning nor the low-ammo flag.
    const bool is_default = weapon != nullptr && fallback != nullptr &&
                            equals_ignore_ascii_case(weapon->name, fallback->name);
    // Truncated as the thresholds always were: 10 rounds warn at 2.
    const std::int32_t ammo_threshold =
        weapon != nullptr ? static_cast<std::int32_t>(static_cast<float>(weapon->rounds) * 0.2f)
                          : 0;
    WarningSample& sample = game.warning_sample;
    // A sample of another tank says nothing about this one, so the first step with a new tank only
    // records its values.
    if (sample.valid && sample.tank == tank.id) {
        const float max_damage = tank.params ? tank.params->damage_amount : 0.0f;
        const auto health_threshold =
            static_cast<float>(static_cast<std::int32_t>(max_damage * 0.65f));
        if (sample.damage < health_threshold && health_threshold <= damage && !solo) {
            warnings.push_back({std::string(kHealthWarning), "2", "2"});
        }
        // With a threshold of 2, going from 3 rounds to 2 warns, and going from 2 to 1 stays
        // quiet.
        if (is_default && sample.ammo > ammo_threshold && ammo_threshold >= ammo) {
            warnings.push_back({std::string(kAmmoWarning), "4", "2"});
        }
    }
    // Unlike the warning this is a state: it holds for as long as the rounds are at or below the
    // threshold.
    game.low_ammo = is_default && ammo <= ammo_threshold;
    sample = WarningSample{true, tank.id, damage, ammo};
    return warnings;
}

// Hands each object event to the rule that deals with it, with the server state lent separately
// for each call. Ids are checked just before use, because an earlier event's rule may have taken
// the object, or the game, away.
void dispatch_rule_events(const WorldPart& world, RulesPart& rules, gameplay::HostHooks& hooks,
                          std::span<const gameplay::ObjectEvent> events) {
    const auto known = [&](gameplay::ObjectId id) {
        return world.game && gameplay::object_entry(world.game->registry, id) != nullptr;
    };
    for (const gameplay::ObjectEvent& event : events) {
        if (const auto* killed = std::get_if<gameplay::object_event::KilledTank>(&event)) {
            if (!known(killed->tank)) {
                continue;
            }
            // The attacker goes over as a kind and an id; a tank that died without one is reported
            // with 0 for both.
            lend_for_game(
                world, rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                    gameplay::tank_destroyed(state, h, killed->tank, killed->attacker ? 1u : 0u,
                                             killed->attacker.value_or(0));
                });
        } else if (const auto* entered =
                       std::get_if<gameplay::object_event::PowerUpEntered>(&event)) {
            if (!known(entered->object) || !known(entered->tank)) {
                continue;
            }
            // The name is taken as a copy, so it does not depend on the registry entry. The table
            // of kinds is searched in lower case, and a definition it does not list is no pickup
            // and is skipped.
            const std::string def =
                gameplay::object_entry(world.game->registry, entered->object)->def_name;
            const gameplay::DefIndex kind = hooks.game_data().power_ups.find(to_ascii_lower(def));
            if (!kind) {
                continue;
            }
            lend_for_game(
                world, rules, hooks, [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                    gameplay::update_pickups(state, h, *kind, entered->object, entered->tank);
                });
        } else if (const auto* lost =
                       std::get_if<gameplay::object_event::FlagOutOfBounds>(&event)) {
            if (!known(lost->flag)) {
                continue;
            }
            lend_for_game(world, rules, hooks,
                          [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                              gameplay::reset_ball(state, h, lost->flag);
                          });
        }
    }
    // A tank's links go only after everything else the step did to it, so a
    // tank destroyed and taken out in one step is still scored first.
    for (const gameplay::ObjectEvent& event : events) {
        if (const auto* removed = std::get_if<gameplay::object_event::Removed>(&event)) {
            if (!known(removed->tank)) {
                continue;
            }
            lend_for_game(world, rules, hooks,
                          [&](gameplay::ServerState& state, gameplay::HostHooks& h) {
                              gameplay::remove_object_links(state, h, removed->tank);
                          });
        }
    }
}

namespace {

// A tank's status byte says whether a connection controls it.
void mark_player_tanks(const LocalLink& link, Game& game,
                       std::vector<game::EntityId>& client_tanks) {
    // The list must be rebuilt before the search below, since control links may have changed since
    // the last step. The byte is written only where it differs from what the tank already has.
    collect_client_tanks(link.control_objects, game.registry, client_tanks);
    for (const game::Tank& tank : game.world.tanks) {
        const bool player = std::binary_search(client_tanks.begin(), client_tanks.end(), tank.id);
        if (tank.player_controlled != player) {
            game::set_tank_status_byte(game.world, tank.id, player);
        }
    }
}

// The events that came before the step, then the step's. The world fills
// last step's list (its storage kept) and hands it back, so a step allocates
// for its events only when it has more than any before.
void step_world_events(Game& game, std::vector<game::WorldEvent>& events) {
    // The first swap takes the events already waiting in the world and gives the world the emptied
    // list to fill. If none were waiting, the step's list is taken over whole; otherwise it is
    // appended, so 2 waiting and 3 new events give 5 with the waiting ones in front.
    events.clear();
    events.swap(game.world.events);
    std::vector<game::WorldEvent> stepped = game::step_world(game.world);
    if (events.empty()) {
        events.swap(stepped);
    } else {
        events.insert(events.end(), std::make_move_iterator(stepped.begin()),
                      std::make_move_iterator(stepped.end()));
    }
}

// The server's own part of the step: the health floor kept, and the step
// told as object events to the network clients. The local player shares
// this world; only a network client needs the object events.
void serve_step(SessionPart& session, const shell::Vars& vars, bool solo, Game& game,
                std::span<const game::WorldEvent> events,
                std::vector<gameplay::HealthSpot>& health_spots) {
    // The floor comes before the translation, so the clients' object events are made from the
    // definitions it leaves behind. The minimum is read from the settings at each step, so a
    // change takes effect at the next one.
    const std::vector<game::EntityId> switched = collect_switched_powerups(events);
    apply_health_floor(session.settings.text(vars, "server.min_health_packs"), solo, game, switched,
                       health_spots);
    // An entry without a connection is not a network client; if all are like that, the translation
    // is skipped.
    const bool network_client =
        std::any_of(session.block.clients.begin(), session.block.clients.end(),
                    [](const auto& entry) { return entry.second.connection.has_value(); });
    if (network_client) {
        translate_game_events(session.server_replication, game, events);
    }
}

// The rules take the step's damage records (the server state on loan); the
// step's events as the rules' object events.
std::vector<gameplay::ObjectEvent> rules_take_damage(HostContext& host, gameplay::HostHooks& hooks,
                                                     Game& game,
                                                     std::span<const game::WorldEvent> events) {
    // The records are drawn from the events before the rules run, while the registry still matches
    // what the step did.
    const std::vector<gameplay::HostEvent> records = collect_damage_records(events, game);
    const auto clock = static_cast<std::uint64_t>(game.world.clock_ms);
    dispatch_server_event(host.rules, host.link, host.session, host.client, hooks, records, clock);
    // `game` refers to the game inside the host, and both the return below and the caller go on
    // using it. If the rules had dropped the game, that reference would dangle, so the run stops
    // here.
    if (!host.world.game) {
        platform::panic("the game left the host while the rules took the step's damage");
    }
    return gameplay::translate_world_events_for_rules(game.registry, events);
}

// The game's event counts and power-up switches, and the step's sounds. A
// window without sound still draws what the events start (explosions, thrown
// brains, switched power-ups): only the sounds need the backend. Counted by
// kind first, so that the names are looked up once a step for each kind the
// step had rather than once for each event.
void count_and_sound_events(EventSounds& event_sounds, audio::AudioBackend* audio,
                            std::uint64_t clock_ms, bool dedicated,
                            std::optional<game::EntityId> local_tank, Game& game,
                            std::span<const game::WorldEvent> events) {
    // One slot for each kind of event, indexed by the variant's own index without a check; the
    // size must therefore cover every alternative of WorldEvent.
    std::array<std::uint64_t, game::kWorldEventKinds> step_counts{};
    for (const game::WorldEvent& event : events) {
        ++step_counts[event.index()];
        if (const auto* switched = std::get_if<game::PowerUpSwitched>(&event)) {
            // Recorded on a dedicated server too. If a power-up switches twice in one step, the
            // later event stays.
            game.power_up_activations[switched->object] = {game.world.clock_ms, switched->on};
        }
        if (!dedicated) {
            play_tank_event_sounds(event_sounds, game, audio, event, local_tank,
                                   static_cast<std::int64_t>(clock_ms));
        }
    }
    // Three events of one kind cost one name lookup and add 3 to its count. Kinds the step did not
    // have get no entry in the table.
    for (std::size_t kind = 0; kind < step_counts.size(); ++kind) {
        if (step_counts[kind] == 0) {
            continue;
        }
        const std::string_view name = game::world_event_names(kind).count_key;
        auto count = game.event_counts.find(name);
        if (count == game.event_counts.end()) {
            count = game.event_counts.emplace(name, 0).first;
        }
        count->second += step_counts[kind];
    }
    // The running loops are brought up to date once a step, after the single events have been
    // played.
    if (!dedicated && audio != nullptr) {
        update_engine_sounds(event_sounds, game, *audio);
    }
}

// The local player's health and ammo warnings, shown at the bottom.
void warn_local_player(gameplay::ClientPlay& client_play, std::uint64_t clock_ms, bool solo,
                       game::EntityId local_tank, Game& game) {
    std::vector<Warning> warnings;
    // The handle may outlive the tank. With no tank there is no sample, and the last one stays as
    // it was.
    if (const game::Tank* tank = game::find_tank(game.world, local_tank)) {
        warnings = sample_local_warnings(game, *tank, solo);
    }
    for (const Warning& warning : warnings) {
        gameplay::show_bottom_print(client_play, warning.text, warning.time, warning.lines,
                                    clock_ms);
    }
}

}  // namespace

// One step of the host's game. The order matters: the mission check may replace the game, input
// and player marks must be in place before the world steps, and the consumers of the step's events
// follow it.
void game_tick(HostContext& host, gameplay::HostHooks& hooks) {
    tick_mission_step(host);
    if (!host.world.game) {
        return;
    }
    // Stepped where it lies: moving a game out and back costs every table
    // of it twice a step.
    Game& game = *host.world.game;
    // The role is fixed when the world is built, so it can be read once for the whole step.
    const bool remote = game.role == GameRole::Remote;
    const bool dedicated = game.role == GameRole::Dedicated;
    GameStepLists& lists = host.world.game_step_lists;

    // A dedicated server has no local player: no keys, camera or view to
    // read, and no tank of its own for them to steer.
    if (!dedicated) {
        run_local_input(host.client, host.link, host.user.vars, game);
    }

    // A client's copy applies no other clients' inputs. The targets borrow the control links and
    // the game, and are used up within this block.
    if (!remote) {
        GameInputTargets targets(host.link.control_objects, game);
        apply_client_inputs(host.session.block, targets, game.world.clock_ms);
    }

    // Done before the world steps, so the step already sees which tanks have a player.
    mark_player_tanks(host.link, game, lists.client_tanks);

    // The world has no player-AI switch of its own: a player's AI driving is
    // the rules' business through the tank's brain.
    game.world.team_play = host.rules.server_state && host.rules.server_state->teams;

    // The poses at the step's start serve drawing only (the drawn poses
    // between steps, the treads, the local player's aim): a dedicated server
    // without a window has nobody to draw for.
    if (!dedicated || host.data.shape_lookup) {
        record_step_start(game, lists.dead_at_start);
    }

    // A client's copy shows the server's tanks and flags at the display
    // clock and its own tank ahead of them.
    if (remote && host.client.client_replication) {
        interpolate_entities(*host.client.client_replication, game.world);
        run_local_prediction(*host.client.client_replication, game, host.console.log);
    }

    // The list belongs to the host rather than to the game, and each consumer below reads the same
    // events from it.
    std::vector<game::WorldEvent>& events = lists.events;
    step_world_events(game, events);

    // The health floor and the object events for clients are the server's part, so a client's copy
    // leaves them out.
    if (!remote) {
        serve_step(host.session, host.user.vars, solo_level(host), game, events,
                   lists.health_spots);
    }

    prune_tank_and_projectile_tables(host.client.event_sounds, game);

    if (!dedicated) {
        animate_treads(game, lists.dead_at_start, host.data.shape_lookup);
    }

    // On a client's copy this stays empty, and the dispatch at the end then has nothing to do.
    std::vector<gameplay::ObjectEvent> rule_events;
    if (!remote) {
        rule_events = rules_take_damage(host, hooks, game, events);
    }

    // Looked up after the rules have taken the damage, so the sounds and warnings follow the tank
    // the local player controls now.
    const std::optional<game::EntityId> local_tank = local_tank_handle(host.link, game);
    count_and_sound_events(host.client.event_sounds, host.audio.get(), host.timers.clock_ms,
                           dedicated, local_tank, game, events);

    prune_map_object_tables(host.client.event_sounds, game);

    if (local_tank && !dedicated) {
        warn_local_player(host.client.client_play, host.timers.clock_ms, solo_level(host),
                          *local_tank, game);
    }

    // Last in the step because these rule calls can change the game or its objects; nothing after
    // them uses the `game` reference.
    dispatch_rule_events(host.world, host.rules, hooks, rule_events);
}

}  // namespace kr::engine
