#include "game/world.h"

#include "platform/panic.h"

namespace kr::game {

World new_world(std::optional<Heightfield> terrain) {
    platform::panic("unbuilt: new_world");
}

EntityId take_entity_id(World& world) {
    platform::panic("unbuilt: take_entity_id");
}

EntityId add_tank(World& world, SharedTankParams params, const Vec3& position, const RotationMatrix& rotation) {
    platform::panic("unbuilt: add_tank");
}

EntityId spawn_projectile(World& world, SharedProjectileParams params, const Vec3& position, const Vec3& velocity, std::optional<EntityId> shooter, float damage_scale) {
    platform::panic("unbuilt: spawn_projectile");
}

std::size_t add_static_collider(World& world, std::shared_ptr<const CollisionMesh> mesh, const Transform& transform) {
    platform::panic("unbuilt: add_static_collider");
}

void register_object_name(World& world, std::string_view name, const Bounds& box) {
    platform::panic("unbuilt: register_object_name");
}

void push_world_event(World& world, WorldEvent event) {
    platform::panic("unbuilt: push_world_event");
}

Tank* find_tank(World& world, EntityId id) {
    platform::panic("unbuilt: find_tank");
}

const Tank* find_tank(const World& world, EntityId id) {
    platform::panic("unbuilt: find_tank");
}

Projectile* find_projectile(World& world, EntityId id) {
    platform::panic("unbuilt: find_projectile");
}

const Projectile* find_projectile(const World& world, EntityId id) {
    platform::panic("unbuilt: find_projectile");
}

FlagState* find_flag(World& world, EntityId id) {
    platform::panic("unbuilt: find_flag");
}

const FlagState* find_flag(const World& world, EntityId id) {
    platform::panic("unbuilt: find_flag");
}

MapObject* find_map_object(World& world, EntityId id) {
    platform::panic("unbuilt: find_map_object");
}

const MapObject* find_map_object(const World& world, EntityId id) {
    platform::panic("unbuilt: find_map_object");
}

bool tank_is_destroyed(const World& world, EntityId id) {
    platform::panic("unbuilt: tank_is_destroyed");
}

std::optional<EntityId> tank_carried_flag(const World& world, EntityId id) {
    platform::panic("unbuilt: tank_carried_flag");
}

void set_tank_input(World& world, EntityId id, const TankInput& input) {
    platform::panic("unbuilt: set_tank_input");
}

void set_tank_team(World& world, EntityId id, std::int32_t team) {
    platform::panic("unbuilt: set_tank_team");
}

void set_tank_name(World& world, EntityId id, std::string_view name) {
    platform::panic("unbuilt: set_tank_name");
}

void set_tank_status_byte(World& world, EntityId id, bool player_controlled) {
    platform::panic("unbuilt: set_tank_status_byte");
}

bool set_tank_weapon(World& world, EntityId id, SharedProjectileParams params) {
    platform::panic("unbuilt: set_tank_weapon");
}

void set_tank_heading(World& world, EntityId id, const Vec3& position, const std::optional<Vec3>& direction) {
    platform::panic("unbuilt: set_tank_heading");
}

void apply_tank_damage(World& world, EntityId id, float amount, std::optional<EntityId> attacker) {
    platform::panic("unbuilt: apply_tank_damage");
}

void apply_tank_damage_text(World& world, EntityId id, std::string_view text) {
    platform::panic("unbuilt: apply_tank_damage_text");
}

void remove_tank(World& world, EntityId id) {
    platform::panic("unbuilt: remove_tank");
}

void run_tank_step(World& world, std::size_t index) {
    platform::panic("unbuilt: run_tank_step");
}

std::vector<WorldEvent> predict_local_tank(World& world, EntityId id, const TankInput& input) {
    platform::panic("unbuilt: predict_local_tank");
}

std::optional<Vec3> trace_hit_point(const World& world, const Vec3& start, const Vec3& end, bool exclude, EntityId exclude_id) {
    platform::panic("unbuilt: trace_hit_point");
}

Tank clone_tank(const Tank& tank) {
    platform::panic("unbuilt: clone_tank");
}

void damage_tank(World& world, Tank& tank, float amount, std::optional<EntityId> attacker) {
    platform::panic("unbuilt: damage_tank");
}

void tank_set_weapon(Tank& tank, SharedProjectileParams weapon, std::int64_t now_ms) {
    platform::panic("unbuilt: tank_set_weapon");
}

Vec3 find_free_spawn(World& world, const Vec3& position, EntityId own_id) {
    platform::panic("unbuilt: find_free_spawn");
}

Bounds tank_box(const TankParams& params) {
    platform::panic("unbuilt: tank_box");
}

Bounds tank_world_box(const Tank& tank) {
    platform::panic("unbuilt: tank_world_box");
}

bool tank_is_obstacle(const Tank& tank, const Bounds& query, EntityId asking) {
    platform::panic("unbuilt: tank_is_obstacle");
}

}  // namespace kr::game
