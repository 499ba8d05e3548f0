#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/host/host.h"
#include "engine/session/session.h"
#include "engine/world/game.h"
#include "game/world.h"
#include "game/world_events.h"
#include "gameplay/health_floor.h"
#include "gameplay/host_hooks.h"
#include "gameplay/kill_stats.h"
#include "gameplay/object_events.h"
#include "gameplay/object_registry.h"
#include "shell/vars.h"

// The engine's half of a host tick: keeping the running game in step with the
// host's loaded mission, feeding the players' inputs to their tanks, stepping
// the world and handing what the step did to the rules, the sounds and the
// local player's warnings. Engine thread only.
namespace kr::engine {

// The folder of the mission being played, below the asset directory: the
// folder of the hosted server's mission path, else of the mission a joined
// server named, else "missions".
std::filesystem::path current_mission_dir(const DataPart& data, const LoadingScreen& loading,
                                          const RulesPart& rules);
// The folder of the mission at this asset path, below the asset directory;
// "missions" for a path without a folder.
std::filesystem::path mission_dir_of(const DataPart& data, std::string_view mission);

// Builds a new game when the loaded mission is newer than the running one (or
// none runs), drops the game when no mission is loaded, and otherwise leaves
// it. A world that does not build is logged once as "simulation: {}" and not
// tried again until another mission is loaded.
void tick_mission_step(HostContext& host);

// Moves the tanks the rules made before the world existed into the game,
// under the ids they were given, with their owners, brains, teams and names.
// The host's list is empty afterwards.
void instantiate_pending_objects(MatchState& match, Game& game);

// The players' tanks as apply_client_inputs finds them: a connection's
// control object, when it is a live tank of the game.
class GameInputTargets final : public InputTargets {
public:
    GameInputTargets(const std::map<ClientId, gameplay::ObjectId>& control_objects, Game& game)
        : control_objects_(control_objects), game_(game) {}

    bool no_control_objects() override;
    std::optional<game::EntityId> controlled_tank(ClientId id) override;
    void apply_input(game::EntityId tank, const game::TankInput& input) override;
    void clear_shooter_latency() override;
    void set_shooter_latency(game::EntityId tank, float ticks) override;

private:
    const std::map<ClientId, gameplay::ObjectId>& control_objects_;
    Game& game_;
};

// The map object of every PowerUpSwitched event that switched on, in event
// order.
std::vector<game::EntityId> collect_switched_powerups(std::span<const game::WorldEvent> events);

// The spots that switch between a random power-up and a health pack: every
// registered power-up whose definition's class is "heal" or "TestPowerup"
// (ASCII case ignored), in map-object order, into `spots` (replaced): asked
// for every step, it reuses the caller's storage.
void collect_powerup_spots(const Game& game, std::span<const game::EntityId> switched,
                           std::vector<gameplay::HealthSpot>& spots);

// Keeps `min_health_packs` (the text of the setting server.min_health_packs)
// of health packs among those spots of the game, giving spots their new
// definitions; nothing in a solo level or on a client's copy of the world.
// `spots` is working storage.
void apply_health_floor(std::string_view min_health_packs, bool solo_level, Game& game,
                        std::span<const game::EntityId> switched,
                        std::vector<gameplay::HealthSpot>& spots);

// The step's kills and tank-on-tank damage as the rules' statistics take
// them, in event order.
std::vector<gameplay::HostEvent> collect_damage_records(std::span<const game::WorldEvent> events,
                                                        const Game& game);

// The tanks some connection controls, ascending and once each, into `tanks`
// (replaced).
void collect_client_tanks(const std::map<ClientId, gameplay::ObjectId>& control_objects,
                          const gameplay::ObjectRegistry& registry,
                          std::vector<game::EntityId>& tanks);

// The world tank the local player drives, when it has one.
std::optional<game::EntityId> local_tank_handle(const LocalLink& link, const Game& game);

// The local player's warnings after a step: "You need a health power-up!"
// when the damage crosses 65 % of the tank's maximum (not in a solo level),
// "You need ammo!" when the rounds of its default weapon fall to a fifth.
// Each fires once per crossing; a new tank skips one step.
struct Warning {
    std::string text;
    std::string time;
    std::string lines;
    bool operator==(const Warning&) const = default;
};
std::vector<Warning> sample_local_warnings(Game& game, const game::Tank& tank, bool solo_level);

// The tread rig of the tank's shape: its definition's shape path below the
// game's asset and mission folders, measured on the shape `lookup` gives.
// None when the path is empty or refused, the lookup is empty (a dedicated
// server draws nothing) or the shape does not load: the tank then gets no
// tread state.
std::optional<TreadRig> tank_tread_rig(const ShapeLookup& lookup, const Game& game,
                                       const game::Tank& tank);

// The rules' part of the step's events, each call with the server state on
// loan: destroyed tanks, entered power-ups and lost balls in event order,
// then, after all of them, the tanks that left the world.
void dispatch_rule_events(const WorldPart& world, RulesPart& rules, gameplay::HostHooks& hooks,
                          std::span<const gameplay::ObjectEvent> events);

// One game step of the host (see the file comment); nothing beyond the
// mission step while no game runs.
void game_tick(HostContext& host, gameplay::HostHooks& hooks);

}  // namespace kr::engine
