/*
 * Turns what the server sends into objects and events in the client's own world. A display clock
 * runs a set delay behind the newest server tick, and queued events are applied once it reaches
 * their tick, in tick order and then arrival order. One visitor type handles the event kinds and
 * pairs server ids with local ids in tables held by the shared replication state, so an event
 * naming an unpaired id mostly does nothing. Tanks and flags are first only announced, and are
 * made once their tracks come due. The entry point runs clock, events, tanks, flags and controlled
 * tank in that order, and the later steps rely on the earlier ones.
 */
#include "engine/client/client_apply.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/console/console_log.h"
#include "engine/host/host.h"
#include "engine/host/host_mission.h"
#include "engine/world/game.h"
#include "engine/world/world_objects.h"
#include "game/map_objects.h"
#include "game/snapshot.h"
#include "game/world.h"
#include "game/world_events.h"
#include "gameplay/object_registry.h"
#include "platform/ascii.h"
#include "platform/float_order.h"

namespace kr::engine {

namespace {

namespace ev = game::net_event;

// The clock closes a gap to its target by a tenth of it per tick, never by
// more than this, and jumps over a gap wider than kClockJump.
constexpr double kClockSlew = 0.05;
constexpr double kClockJump = 10.0;
// A mission's map object stands for the server's when it lies this near.
constexpr float kBindDistance = 0.5f;
// A projectile the prediction blew up this near the server's explosion
// already showed it.
constexpr float kSameExplosion = 4.0f;
// A confirmed shot whose predicted position differs from the server's by less than this is counted
// in confirmed_close; it changes only the statistics.
constexpr float kCloseConfirmation = 0.05f;
// Where a new tank is placed when it is made; its announcement carries no position.
const game::Vec3 kTankStart{0.0f, 0.0f, 1.0f};

game::Vec3 vec_of(const std::array<float, 3>& a) {
    return {a[0], a[1], a[2]};
}

// The shortest text that reads back as the same float.
std::string shortest_text(float value) {
    // to_chars writes no terminating zero, so the string is built from the written range. 32
    // characters are ample for the shortest form of a float, and the result does not depend on the
    // locale, so the decimal mark is always a point.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Keys are hashes of the lower-cased names, while the values keep the registry's spelling. Running
// it again is harmless: existing keys are overwritten, and of two records with the same hash the
// later one wins.
void fill_def_names(ClientReplication& replication, const assets::DefRegistry& defs) {
    for (const assets::DefRegistryEntry& entry : defs.entries) {
        replication.def_names.insert_or_assign(game::fnv1a_lower(entry.record.name),
                                               entry.record.name);
    }
}

// Names the first refusal of an object beyond the limit; a hostile server
// would otherwise fill the log with them.
void refuse_object(ConsoleLog& console, ClientReplication& replication) {
    // Tanks, flags and map objects share this one flag, so a refusal of one kind also silences the
    // later refusals of the other two.
    if (replication.object_limit_reported) {
        return;
    }
    replication.object_limit_reported = true;
    console_log(console, LogLevel::warning,
                "net: the server made too many objects; the rest are left out");
}

// False while no tank is predicted, so the server's events for the player's tank are then handled
// like those for any other tank.
bool is_predicted(const PredictionState& prediction, std::uint32_t server_tank) {
    return prediction.predicted_tank && prediction.predicted_tank->server_id == server_tank;
}

// Applies one event per call through std::visit, which needs an overload for each alternative of
// the event variant: a new alternative without one does not compile. It holds references only and
// is made anew for each apply, so it must not outlive the game and the replication state it was
// given.
class EventApplier {
public:
    EventApplier(const assets::DefRegistry& defs, ConsoleLog& log, ClientReplication& replication,
                 Game& game)
        : defs_(defs), log_(log), r_(replication), game_(game), world_(game.world) {}

    void operator()(const ev::TankInfo& e) {
        const auto known = r_.tanks.find(e.tank);
        const auto announced = r_.announced_tanks.find(e.tank);
        // A repeated announcement with the same definition, compared without case, updates team
        // and name on the living tank. Any other definition falls through: the old tank is removed
        // and the new announcement waits for create_announced_tanks to make another.
        if (known != r_.tanks.end() && announced != r_.announced_tanks.end() &&
            equals_ignore_ascii_case(announced->second.def_name, e.definition)) {
            announced->second = TankAnnouncement{e.definition, e.name, e.team};
            game::set_tank_team(world_, known->second.handle, e.team);
            game::set_tank_name(world_, known->second.handle, e.name);
            return;
        }
        forget(r_.tanks, e.tank);
        // Only a new id counts against the limit, so a tank already announced can still change its
        // definition when the table is full. The iterator is still good here, because forget
        // erases from the tanks table and not from the announcements.
        if (announced == r_.announced_tanks.end() &&
            r_.announced_tanks.size() >= kReplicatedObjectLimit) {
            refuse_object(log_, r_);
            return;
        }
        r_.announced_tanks.insert_or_assign(e.tank, TankAnnouncement{e.definition, e.name, e.team});
    }

    void operator()(const ev::TankRemoved& e) {
        // The announcement and the track go along with the tank; an announcement left behind would
        // let create_announced_tanks make the tank again while its track had a due record.
        r_.announced_tanks.erase(e.tank);
        r_.tank_tracks.erase(e.tank);
        forget(r_.tanks, e.tank);
    }

    void operator()(const ev::FlagAdded& e) {
        // A flag is in the pending table until it is made and in the flags table after that, so
        // the two sizes are added for the limit. An id found in either passes even at the limit.
        if (!r_.pending_flags.contains(e.flag) && !r_.flags.contains(e.flag) &&
            r_.pending_flags.size() + r_.flags.size() >= kReplicatedObjectLimit) {
            refuse_object(log_, r_);
            return;
        }
        r_.pending_flags.insert_or_assign(e.flag, e.definition);
    }

    void operator()(const ev::FlagRemoved& e) {
        // The flag may still be pending or already made, so both tables are cleared; the erase and
        // the forget do nothing for an id they do not hold.
        r_.pending_flags.erase(e.flag);
        r_.flag_tracks.erase(e.flag);
        forget(r_.flags, e.flag);
    }

    void operator()(const ev::MapObjectState& e) {
        const std::optional<game::EntityId> found = local_map_object(e);
        if (!found) {
            return;
        }
        // Stored before the object is looked up. Later events for this server id then resolve
        // through map_object and skip the search by distance.
        r_.map_objects.insert_or_assign(e.object, *found);
        game::MapObject* object = game::find_map_object(world_, *found);
        if (object == nullptr) {
            return;
        }
        // The definition is changed only when the names differ and the client's registry knows the
        // new one; otherwise the object keeps its present definition and still takes the transform
        // and state below.
        if (!equals_ignore_ascii_case(game::map_object_power_up(*object).name, e.definition) &&
            assets::find_def_record(defs_, e.definition) != nullptr) {
            if (const gameplay::ObjectEntry* entry =
                    gameplay::object_by_handle_kind2(game_.registry, *found)) {
                set_object_def(game_, entry->id, e.definition);
                object = game::find_map_object(world_, *found);
            }
        }
        // Twelve floats: elements 0 to 8 fill the first three vectors and 9 to 11 the position,
        // the same three that local_map_object compares with a mission object's transform[3].
        const auto& t = e.transform;
        object->transform = {game::Vec3{t[0], t[1], t[2]}, game::Vec3{t[3], t[4], t[5]},
                             game::Vec3{t[6], t[7], t[8]}, game::Vec3{t[9], t[10], t[11]}};
        object->on = e.active;
        if (auto* pad = std::get_if<game::Boost>(&object->kind)) {
            pad->state = e.pad_state;
        }
    }

    void operator()(const ev::MapObjectRemoved& e) {
        std::optional<game::EntityId> local;
        if (const auto mapped = r_.map_objects.find(e.object); mapped != r_.map_objects.end()) {
            local = mapped->second;
            r_.map_objects.erase(mapped);
        }
        // An object made here for the server is removed through the registry by its object id. The
        // table of spawned objects is what tells the two cases apart, so it must be filled
        // whenever local_map_object makes one.
        if (const auto spawned = r_.spawned_map_objects.find(e.object);
            spawned != r_.spawned_map_objects.end()) {
            const gameplay::ObjectId object = spawned->second;
            r_.spawned_map_objects.erase(spawned);
            remove_world_object(game_, object);
        } else if (local) {
            // One of the mission's own: it leaves the world's list only.
            std::erase_if(world_.map_objects,
                          [&](const game::MapObject& object) { return object.id == *local; });
        }
    }

    void operator()(const ev::ControlInfo& e) {
        const auto known = r_.tanks.find(e.tank);
        if (known == r_.tanks.end()) {
            return;
        }
        game::Tank* tank = game::find_tank(world_, known->second.handle);
        if (tank == nullptr) {
            return;
        }
        // An event without a weapon name disarms the tank by storing a null pointer.
        tank->weapon = e.weapon.empty() ? nullptr : cached_projectile_params(game_, e.weapon);
    }

    void operator()(const ev::ProjectileSpawned& e) {
        // match_predicted_shot keeps paired shots out of the queue, so a numbered shot of the
        // predicted tank that arrives here found no predicted projectile. It is counted and then
        // spawned like another player's shot.
        if (e.shot_number != 0 && is_predicted(r_.prediction, e.shooter)) {
            ++r_.prediction.statistics.shots_not_predicted;
        }
        const std::string name = resolve_def_name(r_, defs_, e.definition);
        // A projectile whose explosion was already applied must not appear afterwards, and one
        // already paired must not be spawned twice. Both are told by the server's projectile id.
        if (r_.exploded_projectiles.contains(e.projectile) ||
            r_.projectiles.contains(e.projectile)) {
            return;
        }
        const std::optional<game::EntityId> shooter = tank_handle(e.shooter);
        game::SharedProjectileParams params = cached_projectile_params(game_, name);
        if (!params) {
            return;
        }
        const game::EntityId local = game::spawn_projectile(world_, std::move(params), e.position,
                                                            e.velocity, shooter, e.damage_scale);
        if (!e.display_shape.empty()) {
            // The last element is taken to be the projectile just spawned, so nothing may be added
            // to the list between the spawn and this line.
            world_.projectiles.back().brain_since = world_.clock_ms;
            if (shooter) {
                game::push_world_event(world_,
                                       game::BrainEjected{e.display_shape, local, *shooter});
            }
        }
        // Bounces and explosions find the local projectile through this pairing;
        // match_predicted_shot writes the same table for predicted shots.
        r_.projectiles.insert_or_assign(e.projectile, local);
        if (r_.projectiles.size() >= kProjectileTableLimit) {
            r_.projectiles.clear();
        }
    }

    void operator()(const ev::ProjectileBounced& e) {
        const auto mapped = r_.projectiles.find(e.projectile);
        if (mapped == r_.projectiles.end()) {
            return;
        }
        // Only a projectile still in flight takes the server's position and velocity. One that has
        // already exploded locally, or is marked removed, is left as it is.
        for (game::Projectile& projectile : world_.projectiles) {
            if (projectile.id == mapped->second && !projectile.removed &&
                std::holds_alternative<game::ProjectileFlying>(projectile.state)) {
                projectile.position = e.position;
                projectile.velocity = e.velocity;
                return;
            }
        }
    }

    void operator()(const ev::ProjectileExploded& e) {
        const std::string name = resolve_def_name(r_, defs_, e.definition);
        // Remembered even when no local projectile exists, so that a spawn applied later for the
        // same id is ignored.
        r_.exploded_projectiles.insert(e.projectile);
        if (r_.exploded_projectiles.size() >= kProjectileTableLimit) {
            r_.exploded_projectiles.clear();
        }
        std::optional<game::EntityId> local;
        if (const auto mapped = r_.projectiles.find(e.projectile); mapped != r_.projectiles.end()) {
            local = mapped->second;
            r_.projectiles.erase(mapped);
        }
        game::ProjectileExploded out;
        out.definition = name;
        out.shooter = tank_handle(e.shooter);
        set_hit(e.target, out);
        if (local) {
            if (game::Projectile* projectile = game::find_projectile(world_, *local)) {
                // The local projectile may have exploded before this event. Within kSameExplosion
                // nothing more is shown: a local blast at x = 10 and the server's at x = 13 are 3
                // apart, so the event ends here. At x = 15 the distance is 5, and a second
                // explosion is pushed at the server's point.
                if (std::holds_alternative<game::ProjectileExplodedAt>(projectile->state)) {
                    if (game::length(projectile->position - e.position) < kSameExplosion) {
                        return;
                    }
                } else {
                    // A projectile still in flight is moved to the server's point and stopped
                    // there, so its end agrees with the explosion event pushed below.
                    projectile->position = e.position;
                    projectile->velocity = {};
                    projectile->state = game::ProjectileExplodedAt{world_.clock_ms};
                }
                out.projectile = *local;
            }
        }
        out.point = e.position;
        out.normal = e.normal;
        game::push_world_event(world_, std::move(out));
    }

    void operator()(const ev::Fired& e) {
        // The predicted tank's own shots are left out here, and its dry shots in the next
        // overload; the server's copy would otherwise add a second event for the same trigger
        // pull.
        if (is_predicted(r_.prediction, e.tank)) {
            return;
        }
        const std::string name = resolve_def_name(r_, defs_, e.weapon);
        if (const auto tank = tank_handle(e.tank)) {
            game::push_world_event(world_, game::Fired{name, *tank, 0});
        }
    }

    void operator()(const ev::DryFired& e) {
        if (is_predicted(r_.prediction, e.tank)) {
            return;
        }
        if (const auto tank = tank_handle(e.tank)) {
            game::push_world_event(world_, game::DryFired{*tank});
        }
    }

    void operator()(const ev::Collided& e) {
        const auto tank = tank_handle(e.tank);
        if (!tank) {
            return;
        }
        // Stays at its default when the target is a tank the client does not have or a static
        // index beyond the list. The collision is still pushed, with the tank and the speed.
        game::CollisionTarget contact;
        if (e.target.kind == game::HitKind::Tank) {
            if (const auto other = tank_handle(e.target.id)) {
                contact = {game::CollisionKind::Tank, *other, 0};
            }
        } else if (e.target.kind == game::HitKind::Static && e.target.id < world_.statics.size()) {
            contact = {game::CollisionKind::Static, 0, e.target.id};
        }
        game::push_world_event(world_, game::Collided{contact, *tank, e.speed});
    }

    void operator()(const ev::PowerUpSwitched& e) {
        if (const auto object = map_object(e.object)) {
            game::push_world_event(world_, game::PowerUpSwitched{*object, e.active});
        }
    }

    void operator()(const ev::PadUsed& e) {
        const auto pad = map_object(e.pad);
        const auto tank = tank_handle(e.tank);
        if (pad && tank) {
            game::push_world_event(world_, game::PadUsed{*pad, *tank, {}});
        }
    }

    void operator()(const ev::VolcanoErupted& e) {
        if (const auto volcano = map_object(e.volcano)) {
            game::push_world_event(world_, game::VolcanoErupted{*volcano, e.rocks});
        }
    }

    void operator()(const ev::UserThreadPlayed& e) {
        if (const auto object = map_object(e.object)) {
            (void)game::play_object_thread(world_, *object, e.thread, e.value, true);
        }
    }

private:
    // Takes the client's object for the server id out of the map and the
    // world.
    void forget(std::unordered_map<std::uint32_t, ReplicatedObject>& objects,
                std::uint32_t server_id) {
        const auto known = objects.find(server_id);
        if (known == objects.end()) {
            return;
        }
        // Copied before the erase, which invalidates the iterator. The table entry goes first, so
        // the server id no longer resolves by the time the object leaves the world.
        const gameplay::ObjectId object = known->second.object_id;
        objects.erase(known);
        remove_world_object(game_, object);
    }

    std::optional<game::EntityId> tank_handle(std::uint32_t server_id) const {
        const auto known = r_.tanks.find(server_id);
        if (known == r_.tanks.end()) {
            return std::nullopt;
        }
        return known->second.handle;
    }

    std::optional<game::EntityId> map_object(std::uint32_t server_id) const {
        const auto known = r_.map_objects.find(server_id);
        if (known == r_.map_objects.end()) {
            return std::nullopt;
        }
        return known->second;
    }

    // A target the client cannot place becomes the ground.
    void set_hit(const game::HitTarget& target, game::ProjectileExploded& out) const {
        if (target.kind == game::HitKind::Tank) {
            if (const auto tank = tank_handle(target.id)) {
                out.hit_kind = game::TraceKind::Tank;
                out.hit_id = *tank;
            }
        } else if (target.kind == game::HitKind::Static && target.id < world_.statics.size()) {
            // The server's id for a static is used directly as an index into the client's list, so
            // both sides must hold the same statics in the same order; the bounds check above
            // covers the length only.
            out.hit_kind = game::TraceKind::Static;
            out.hit_index = target.id;
        }
    }

    // The local map object for the server's: the one it was paired with, a
    // mission object of the same definition within kBindDistance that stands
    // for no other, or one made here.
    std::optional<game::EntityId> local_map_object(const ev::MapObjectState& e) {
        if (const auto known = map_object(e.object)) {
            return known;
        }
        const game::Vec3 position{e.transform[9], e.transform[10], e.transform[11]};
        // Local objects that already stand for a server object are left out of the search; without
        // this, two server objects close together could both claim the same one.
        std::set<game::EntityId> taken;
        for (const auto& [server_id, local] : r_.map_objects) {
            taken.insert(local);
        }
        std::optional<game::EntityId> nearest;
        float nearest_distance = 0.0f;
        for (const game::MapObject& object : world_.map_objects) {
            if (taken.contains(object.id) ||
                !equals_ignore_ascii_case(game::map_object_power_up(object).name, e.definition)) {
                continue;
            }
            const float distance = game::length(object.transform[3] - position);
            // Both comparisons are strict. With candidates 0.3 and 0.1 away the second is taken,
            // one exactly 0.5 away is not, and of two equally near the first in the list stays.
            if (distance < kBindDistance && (!nearest || distance < nearest_distance)) {
                nearest = object.id;
                nearest_distance = distance;
            }
        }
        if (nearest) {
            return nearest;
        }
        if (r_.spawned_map_objects.size() >= kReplicatedObjectLimit) {
            refuse_object(log_, r_);
            return std::nullopt;
        }
        // Built as if it were a record from a mission file, so that the ordinary mission spawner
        // makes the object. The position goes in as text, in the shortest form that loses no
        // precision.
        assets::FieldRecord record;
        record.class_name = e.kind;
        record.fields.push_back({"position", shortest_text(position.x) + " " +
                                                 shortest_text(position.y) + " " +
                                                 shortest_text(position.z)});
        // The registry's spelling of the name is preferred; an unknown definition is passed on as
        // the server wrote it.
        const assets::FieldRecord* def = assets::find_def_record(defs_, e.definition);
        record.fields.push_back({"def", def != nullptr ? def->name : e.definition});
        const std::optional<gameplay::ObjectId> made = spawn_mission_object(game_, record);
        if (!made) {
            return std::nullopt;
        }
        // Marks the object as made for the server, which decides how MapObjectRemoved takes it
        // out. The pairing in map_objects is left to the caller, which gets the local handle.
        r_.spawned_map_objects.insert_or_assign(e.object, *made);
        return gameplay::object_handle_kind2(game_.registry, *made);
    }

    const assets::DefRegistry& defs_;
    ConsoleLog& log_;
    ClientReplication& r_;
    Game& game_;
    game::World& world_;
};

// The server ids of a hash map's entries in increasing order, so that the
// client's objects are made in the same order on every run.
template <typename Map, typename Keep>
std::vector<std::uint32_t> sorted_ids(const Map& map, Keep keep) {
    // The ids are copied out, so callers may erase from the map while they walk the result.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, value] : map) {
        if (keep(id, value)) {
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void create_announced_tanks(ConsoleLog& console, ClientReplication& r, Game& game) {
    // Looks one tick ahead of the display clock: at 41.5 a track whose first record is for tick 42
    // is due, since 42 <= 42.5, while one starting at 43 waits. The tank so exists by the time its
    // first record is shown.
    const double due_by = r.display_clock + 1.0;
    const std::vector<std::uint32_t> due =
        sorted_ids(r.announced_tanks, [&](std::uint32_t id, const TankAnnouncement&) {
            if (r.tanks.contains(id)) {
                return false;
            }
            const auto track = r.tank_tracks.find(id);
            return track != r.tank_tracks.end() && !track->second.empty() &&
                   static_cast<double>(track->second.front().tick) <= due_by;
        });
    for (const std::uint32_t id : due) {
        // A copy, not a reference, because the entry may be erased below.
        const TankAnnouncement announced = r.announced_tanks.at(id);
        const std::optional<gameplay::ObjectId> object = add_tank_by_def(
            game, announced.def_name, "", false, kTankStart, game::kIdentityRotation, 0);
        if (!object) {
            console_log(console, LogLevel::warning, "net: no tank def " + announced.def_name);
            // Dropping the announcement keeps the failed attempt and its warning from repeating
            // each tick; another TankInfo for the id brings a new attempt.
            r.announced_tanks.erase(id);
            continue;
        }
        const std::optional<std::uint32_t> handle =
            gameplay::object_tank_handle(game.registry, *object);
        if (!handle) {
            continue;
        }
        game::set_tank_team(game.world, *handle, announced.team);
        game::set_tank_name(game.world, *handle, announced.player_name);
        if (game::Tank* tank = game::find_tank(game.world, *handle)) {
            tank->replicated = true;
        }
        r.tanks.insert_or_assign(id, ReplicatedObject{*object, *handle});
    }
}

// Whether the flag's track has come due with a carrier the client can show
// it with: a ball carried by a tank the client has not made yet would stand
// at the origin until then, so it waits.
bool flag_can_appear(const ClientReplication& r, std::uint32_t id) {
    const auto track = r.flag_tracks.find(id);
    if (track == r.flag_tracks.end() || track->second.empty()) {
        return false;
    }
    const double due_by = r.display_clock + 1.0;
    const FlagTrackRecord* newest_due = nullptr;
    // Relies on the track being in increasing tick order, as it stops at the first record not yet
    // due. With the clock at 20.0 and records for ticks 19, 21 and 23, the limit is 21 and the
    // carrier of record 21 decides.
    for (const FlagTrackRecord& record : track->second) {
        if (static_cast<double>(record.tick) > due_by) {
            break;
        }
        newest_due = &record;
    }
    if (newest_due == nullptr) {
        return false;
    }
    const std::uint32_t carrier = newest_due->entry.carrier;
    // Carrier 0 means that nobody carries the flag, so it can appear at once.
    return carrier == 0 || r.tanks.contains(carrier);
}

void create_announced_flags(ClientReplication& r, Game& game) {
    const std::vector<std::uint32_t> due =
        sorted_ids(r.pending_flags, [&](std::uint32_t id, const std::string&) {
            return !r.flags.contains(id) && flag_can_appear(r, id);
        });
    for (const std::uint32_t id : due) {
        const std::string def_name = r.pending_flags.at(id);
        // Taken out before the flag is made, so a definition that cannot be made is tried once and
        // not every tick. The name is copied above for the same reason.
        r.pending_flags.erase(id);
        const std::optional<gameplay::ObjectId> object =
            add_world_object(game, def_name, "", game::Vec3{}, false, 0);
        if (!object) {
            continue;
        }
        const std::optional<std::uint32_t> handle =
            gameplay::object_handle_kind1(game.registry, *object);
        if (!handle) {
            continue;
        }
        r.flags.insert_or_assign(id, ReplicatedObject{*object, *handle});
        for (game::FlagState& flag : game.world.flags) {
            if (flag.id == *handle) {
                flag.replicated = true;
            }
        }
    }
}

// True when the player's tank has come for the first time.
bool update_controlled_object(ClientReplication& r) {
    const auto known = r.tanks.find(r.controlled_id);
    if (known == r.tanks.end()) {
        // Cleared while the controlled id has no tank, so that nothing keeps pointing to a removed
        // object; it is set again when the tank is made.
        r.control_object.reset();
        return false;
    }
    const gameplay::ObjectId object = known->second.object_id;
    if (r.control_object == object) {
        return false;
    }
    r.control_object = object;
    // control_announced is never reset here. If the player's tank is replaced by another object,
    // control_object follows it, but the function returns false.
    if (!r.control_announced) {
        r.control_announced = true;
        return true;
    }
    return false;
}

}  // namespace

// Called with an event as it arrives, before it is due. A spawn that matches a predicted shot is
// consumed at once: the server's projectile id is tied to the projectile already flying locally,
// so later bounces and explosions act on that one. Everything else, including an own shot with no
// match, joins the queue for apply_snapshots.
void match_predicted_shot(ConsoleLog& console, ClientReplication& replication, std::uint32_t tick,
                          game::NetObjectEvent event) {
    if (const auto* shot = std::get_if<ev::ProjectileSpawned>(&event);
        shot != nullptr && shot->shot_number != 0 &&
        is_predicted(replication.prediction, shot->shooter)) {
        if (const auto local =
                confirm_predicted_shot(replication.prediction, shot->shot_number, shot->position)) {
            replication.projectiles.insert_or_assign(shot->projectile, *local);
            return;
        }
    }
    // Events of far-future steps would otherwise wait without end, as many
    // as a hostile server sends. An event already due leaves at the next
    // apply, so it is always taken.
    if (replication.pending_events.size() >= kReplicatedObjectLimit &&
        static_cast<double>(tick) > replication.display_clock) {
        if (!replication.event_limit_reported) {
            replication.event_limit_reported = true;
            console_log(console, LogLevel::warning,
                        "net: the server sent too many events for later steps; the rest are left "
                        "out");
        }
        return;
    }
    // The counter gives each queued event its place of arrival, which breaks ties between events
    // of the same tick when they are sorted.
    ++replication.event_counter;
    replication.pending_events.push_back(
        PendingEvent{replication.event_counter, tick, std::move(event)});
}

// Finds the predicted shot that a server's spawn confirms, removes it from the pending ones and
// returns its local projectile. Several shots may share a number, so the one whose recorded
// position lies nearest the server's wins; nothing is returned when none is pending under that
// number.
std::optional<std::uint32_t> confirm_predicted_shot(PredictionState& prediction,
                                                    std::uint32_t shot_number,
                                                    const game::Vec3& position) {
    const auto found = prediction.pending_shots.find(shot_number);
    if (found == prediction.pending_shots.end() || found->second.empty()) {
        return std::nullopt;
    }
    std::vector<ShotRecord>& shots = found->second;
    std::size_t nearest = 0;
    std::int32_t nearest_key = 0;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        // Squared distances give the same order as distances without a square root. They are
        // compared as integer keys, and the first shot is taken unconditionally, so nearest is a
        // valid choice whatever the values are.
        const std::int32_t key =
            platform::total_order_key(game::length_squared(vec_of(shots[i].ahead) - position));
        if (i == 0 || key < nearest_key) {
            nearest = i;
            nearest_key = key;
        }
    }
    // Copied because the next line overwrites the slot with the last shot. Removing this way is
    // cheap but changes the order of the rest, which matters only between equally near shots.
    const ShotRecord shot = shots[nearest];
    shots[nearest] = shots.back();
    shots.pop_back();
    if (shots.empty()) {
        // Erasing the entry ends the life of the vector that shots refers to, so nothing below may
        // use it.
        prediction.pending_shots.erase(found);
    }
    PredictionStatistics& statistics = prediction.statistics;
    ++statistics.shots_confirmed;
    const float distance = game::length(vec_of(shot.ahead) - position);
    if (distance > statistics.max_confirm_distance) {
        statistics.max_confirm_distance = distance;
    }
    if (distance < kCloseConfirmation) {
        ++statistics.confirmed_close;
    }
    return shot.projectile;
}

// Splits the queue in one pass, keeping the order on both sides. With ticks 5, 9, 6 and the clock
// at 6.0, the events of 5 and 6 are returned and 9 moves to the front of the queue.
std::vector<PendingEvent> take_due_events(std::vector<PendingEvent>& pending,
                                          double display_clock) {
    std::vector<PendingEvent> due;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (static_cast<double>(pending[i].tick) <= display_clock) {
            due.push_back(std::move(pending[i]));
        } else {
            // Skips moving an element onto itself while no event has been taken yet.
            if (kept != i) {
                pending[kept] = std::move(pending[i]);
            }
            ++kept;
        }
    }
    // Cuts off the tail, whose elements have been moved from.
    pending.resize(kept);
    return due;
}

void step_display_clock(ClientReplication& replication) {
    // Tick 0 stands for no snapshot yet, so the clock does not start.
    if (replication.newest_tick == 0) {
        return;
    }
    const double target = static_cast<double>(replication.newest_tick) - replication.interp_delay;
    if (!replication.clock_started) {
        replication.display_clock = target;
        replication.clock_started = true;
        return;
    }
    // Measured against where the clock will be after its normal step of one. With newest tick 100,
    // a delay of 3 and the clock at 95.8, the target is 97 and the gap 0.2, so the clock advances
    // by 1.02 to 96.82. From a gap of 0.5 on, the advance stays at 1.05, and at 0.95 on the other
    // side, so the clock never runs backwards except by a jump.
    const double gap = target - (replication.display_clock + 1.0);
    if (std::fabs(gap) > kClockJump) {
        replication.display_clock = target;
        return;
    }
    replication.display_clock += 1.0 + std::clamp(0.1 * gap, -kClockSlew, kClockSlew);
}

// Names arrive either plain, and are returned unchanged, or as a hash that is looked up. An
// unknown hash gives an empty string, so callers must be ready for a name that matches no
// definition.
std::string resolve_def_name(ClientReplication& replication, const assets::DefRegistry& defs,
                             std::string_view name) {
    const std::optional<std::uint32_t> hash = game::hash_sign_value(name);
    if (!hash) {
        return std::string(name);
    }
    if (const auto known = replication.def_names.find(*hash);
        known != replication.def_names.end()) {
        return known->second;
    }
    // A miss refills the table from the registry and looks once more, which finds definitions
    // added since the last fill.
    fill_def_names(replication, defs);
    if (const auto known = replication.def_names.find(*hash);
        known != replication.def_names.end()) {
        return known->second;
    }
    return {};
}

bool apply_snapshots(ClientPart& client, WorldPart& world, const DataPart& data, ConsoleLog& log) {
    if (!client.client_replication) {
        return false;
    }
    ClientReplication& r = *client.client_replication;
    // Counted even on ticks that end early below, before any snapshot has come or while there is
    // no game.
    ++r.local_ticks;
    step_display_clock(r);
    if (r.newest_tick == 0 && !r.clock_started) {
        return false;
    }
    // The queue has not been touched yet, so events that come due while no game exists stay
    // pending, up to the queue's limit, until one does.
    if (!world.game) {
        return false;
    }
    Game& game = *world.game;
    if (r.def_names.empty()) {
        fill_def_names(r, data.defs);
    }
    std::vector<PendingEvent> due = take_due_events(r.pending_events, r.display_clock);
    // std::sort does not keep equal elements in order, so the arrival number settles events of the
    // same tick; a spawn and a bounce of one tick are thus applied as they came.
    std::sort(due.begin(), due.end(), [](const PendingEvent& a, const PendingEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.arrival < b.arrival;
    });
    EventApplier apply(data.defs, log, r, game);
    for (const PendingEvent& pending : due) {
        std::visit(apply, pending.event);
    }
    // Runs after the events, so a tank announced in this call can be made in it. The flags come
    // next because a carried flag waits for its carrier's tank, and the controlled object last
    // because it looks up the player's tank among those just made.
    create_announced_tanks(log, r, game);
    create_announced_flags(r, game);
    return update_controlled_object(r);
}

}  // namespace kr::engine
