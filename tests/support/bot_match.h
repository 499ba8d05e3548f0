#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/data/registry.h"
#include "engine/host/host_mission.h"
#include "engine/world/game.h"
#include "engine/world/world_objects.h"
#include "game/bot.h"
#include "game/fields.h"
#include "game/random.h"
#include "game/shape_layout.h"
#include "game/statics.h"
#include "game/tank_params.h"
#include "game/transform_text.h"
#include "game/world.h"
#include "game/world_events.h"
#include "gameplay/host_hooks.h"
#include "gameplay/object_registry.h"
#include "gameplay/spawn_points.h"
#include "platform/ascii.h"

// The least of the match rules a long bot run needs, done the way the rules
// and the host will do it: bots of the built-in bot table, each given a tank
// of its kind with that kind's AI, placed at a spawn point drawn from the
// mission's "PlayerDropPoints" group by the gameplay generator, and given a
// new tank at once when its tank is destroyed. The host's side (a tank made
// from its definition, registered, then moved by its transform text) goes
// through the engine's own object operations.
namespace kr::test {

// The first rows of the built-in bot table: tank kinds, in table order.
inline constexpr std::string_view kBotTableTanks[] = {
    "GoldHeavyTank",    "SilverMediumTank", "BronzeLightTank", "GoldLightTank",
    "SilverMediumTank", "BronzeHeavyTank",  "GoldMediumTank",  "SilverLightTank",
    "BronzeMediumTank", "SilverHeavyTank",
};

// The members of the mission group of that name, in mission order, as the
// host hands them to the rules; none when the mission has no group of that
// name.
inline std::optional<std::vector<gameplay::GroupMember>> spawn_group_members(
    const engine::LoadedMission& mission, std::string_view name) {
    return engine::loaded_group_members(mission, name);
}

// A spawn point drawn as the rules draw it, from the mission itself; the
// rules' console errors have nowhere to go here.
inline std::string pick_spawn_point(const engine::LoadedMission& mission, std::uint32_t& seed,
                                    std::string_view prefix) {
    return gameplay::draw_spawn_point(
        seed, prefix, [&](std::string_view name) { return spawn_group_members(mission, name); },
        [](std::string_view) {});
}

// Bots on a running game. Each bot keeps its tank kind; its tank is made
// from the definition's record and shape (shared by every tank of that kind,
// as the host caches them), registered, given the kind's AI and moved to a
// drawn spawn point by its transform text.
class BotMatch {
public:
    BotMatch(engine::Game& game, const engine::LoadedMission& mission, std::int64_t seed)
        : game_(game), mission_(mission) {
        game::seed_gameplay_random(seed_, seed);
    }

    // Adds a bot of that tank kind and gives it a tank; false when the kind,
    // its shape or its AI is unknown.
    bool add_bot(std::string_view tank_kind) {
        bots_.push_back({std::string(tank_kind), std::nullopt});
        return spawn(bots_.size() - 1);
    }

    // Answers the step's events as the rules and the host do: a destroyed
    // bot tank is replaced at once, and a wreck the world took away leaves
    // the registry.
    void handle(const std::vector<game::WorldEvent>& events) {
        for (const game::WorldEvent& event : events) {
            if (const auto* killed = std::get_if<game::KilledTank>(&event)) {
                for (std::size_t b = 0; b < bots_.size(); ++b) {
                    if (bots_[b].tank == killed->tank) {
                        spawn(b);
                    }
                }
            } else if (const auto* removed = std::get_if<game::Removed>(&event)) {
                if (const gameplay::ObjectEntry* entry =
                        gameplay::object_by_tank_handle(game_.registry, removed->tank)) {
                    gameplay::unregister_object(game_.registry, entry->id);
                }
            }
        }
    }

    std::size_t bot_count() const { return bots_.size(); }
    // The world id of the bot's present tank.
    std::optional<game::EntityId> tank_of(std::size_t bot) const { return bots_[bot].tank; }
    // Every tank the bots were given, in the order they were made.
    const std::vector<game::EntityId>& lives() const { return lives_; }
    // How many of them had a wheel on the ground once placed.
    int touching_at_spawn() const { return touching_at_spawn_; }

private:
    struct Bot {
        std::string kind;
        std::optional<game::EntityId> tank;
    };
    struct Kind {
        game::SharedTankParams tank;
        game::SharedBotParams brain;
    };

    const Kind* kind(const std::string& name) {
        const std::string key = to_ascii_lower(name);
        if (const auto found = kinds_.find(key); found != kinds_.end()) {
            return &found->second;
        }
        std::optional<game::TankParams> params = game::tank_params(game_.fields, name);
        if (!params) {
            return nullptr;
        }
        const std::optional<assets::Shape> shape =
            game::load_shape(game_.asset_root, game_.mission_dir, params->shape);
        const std::optional<std::string_view> ai =
            game::record_field_value(game_.fields, name, "ai");
        std::optional<game::BotParams> brain;
        if (ai) {
            brain = game::bot_params(game_.fields, *ai);
        }
        if (!shape || !brain) {
            return nullptr;
        }
        game::find_death_sequences(*params, *shape);
        Kind made{std::make_shared<const game::TankParams>(std::move(*params)),
                  std::make_shared<const game::BotParams>(std::move(*brain))};
        return &kinds_.emplace(key, std::move(made)).first->second;
    }

    bool spawn(std::size_t b) {
        const Kind* k = kind(bots_[b].kind);
        if (k == nullptr) {
            bots_[b].tank.reset();
            return false;
        }
        const game::EntityId handle =
            game::add_tank(game_.world, k->tank, {0.0f, 0.0f, 1.0f}, game::kIdentityRotation);
        const gameplay::ObjectId id = gameplay::register_object(game_.registry, gameplay::kTankLink,
                                                                handle, "", k->tank->name);
        game::set_tank_brain(game_.world, handle, k->brain);
        engine::set_object_transform(game_, id, pick_spawn_point(mission_, seed_, ""));
        bots_[b].tank = handle;
        lives_.push_back(handle);
        if (const game::Tank* tank = game::find_tank(game_.world, handle)) {
            touching_at_spawn_ += tank->wheels_down;
        }
        return true;
    }

    engine::Game& game_;
    const engine::LoadedMission& mission_;
    std::uint32_t seed_ = 1;
    std::vector<Bot> bots_;
    std::map<std::string, Kind> kinds_;
    std::vector<game::EntityId> lives_;
    int touching_at_spawn_ = 0;
};

}  // namespace kr::test
