/*
 * Runs the events of one world step through two passes, both of which turn world handles into
 * object ids by way of the registry's links. One pass builds the damage and kill reports for the
 * host, the other builds rule events as a variant. handle_step_events joins them: the reports are
 * built and handed over first, then the whole batch of rule events is translated, and only after
 * that does the dispatch begin. Ids are therefore resolved before the first rule handler of the
 * dispatch has run.
 */
#include "gameplay/object_events.h"

#include "gameplay/host_hooks.h"
#include "gameplay/pickups.h"
#include "gameplay/tank_destruction.h"
#include "gameplay/target_practice.h"

namespace kr::gameplay {

namespace {

// The link kind is part of the key, so handle 5 as a tank and handle 5 as a flag are two different
// objects. The id is copied out, so the result does not depend on the entry staying in the
// registry.
std::optional<ObjectId> id_of(const ObjectRegistry& registry, std::uint32_t kind,
                              game::EntityId handle) {
    const ObjectEntry* entry = object_by_link(registry, kind, handle);
    return entry != nullptr ? std::optional<ObjectId>(entry->id) : std::nullopt;
}

// Serves entering and leaving alike, since both carry an object, a tank and a name. Both ids must
// resolve, otherwise the event is dropped.
template <typename Out, typename In>
std::optional<ObjectEvent> translate_power_up(const ObjectRegistry& registry, const In& event) {
    const std::optional<ObjectId> object = id_of(registry, kMapObjectLink, event.object);
    if (!object) {
        return std::nullopt;
    }
    const std::optional<ObjectId> tank = id_of(registry, kTankLink, event.tank);
    if (!tank) {
        return std::nullopt;
    }
    // Filled by position: object first, then tank. Both are plain ObjectId values, so the compiler
    // would not notice a swap.
    return Out{*object, *tank, event.name};
}

}  // namespace

std::optional<ObjectEvent> translate_world_event(const ObjectRegistry& registry,
                                                 const game::WorldEvent& event) {
    if (const auto* killed = std::get_if<game::KilledTank>(&event)) {
        const std::optional<ObjectId> tank = id_of(registry, kTankLink, killed->tank);
        if (!tank) {
            return std::nullopt;
        }
        // Stays empty when the event names no attacker and also when the registry does not know
        // the one it names; the rules cannot tell the two apart.
        std::optional<ObjectId> attacker;
        if (killed->attacker) {
            attacker = id_of(registry, kTankLink, *killed->attacker);
        }
        return object_event::KilledTank{*tank, attacker};
    }
    if (const auto* removed = std::get_if<game::Removed>(&event)) {
        const std::optional<ObjectId> tank = id_of(registry, kTankLink, removed->tank);
        return tank ? std::optional<ObjectEvent>(object_event::Removed{*tank}) : std::nullopt;
    }
    if (const auto* entered = std::get_if<game::PowerUpEntered>(&event)) {
        return translate_power_up<object_event::PowerUpEntered>(registry, *entered);
    }
    if (const auto* left = std::get_if<game::PowerUpLeft>(&event)) {
        return translate_power_up<object_event::PowerUpLeft>(registry, *left);
    }
    if (const auto* lost = std::get_if<game::FlagOutOfBounds>(&event)) {
        const std::optional<ObjectId> flag = id_of(registry, kFlagLink, lost->flag);
        return flag ? std::optional<ObjectEvent>(object_event::FlagOutOfBounds{*flag})
                    : std::nullopt;
    }
    // Damage events end here too; host_events_of_step reads those from the same span.
    return std::nullopt;
}

std::vector<ObjectEvent> translate_world_events_for_rules(
    const ObjectRegistry& registry, std::span<const game::WorldEvent> events) {
    std::vector<ObjectEvent> out;
    for (const game::WorldEvent& event : events) {
        if (std::optional<ObjectEvent> translated = translate_world_event(registry, event)) {
            out.push_back(std::move(*translated));
        }
    }
    return out;
}

std::vector<HostEvent> host_events_of_step(const ObjectRegistry& registry,
                                           std::span<const game::WorldEvent> events) {
    std::vector<HostEvent> out;
    for (const game::WorldEvent& event : events) {
        if (const auto* damaged = std::get_if<game::Damaged>(&event)) {
            // Skips damage without an attacker, self-inflicted damage and heals. The negated
            // comparison also rejects NaN, which a test for amount <= 0 would let through.
            if (!damaged->attacker || *damaged->attacker == damaged->tank ||
                !(damaged->amount > 0.0f)) {
                continue;
            }
            const std::optional<ObjectId> tank = id_of(registry, kTankLink, damaged->tank);
            const std::optional<ObjectId> attacker = id_of(registry, kTankLink, *damaged->attacker);
            if (tank && attacker) {
                out.push_back({kTankDamaged, *tank, *attacker});
            }
        } else if (const auto* killed = std::get_if<game::KilledTank>(&event)) {
            const std::optional<ObjectId> tank = id_of(registry, kTankLink, killed->tank);
            if (!tank) {
                continue;
            }
            const std::optional<ObjectId> killer =
                killed->attacker ? id_of(registry, kTankLink, *killed->attacker) : std::nullopt;
            // The destroyed tank goes last in both forms. With no known killer, 0 fills the place
            // before it, an id the registry's counter never hands out.
            out.push_back(killer ? HostEvent{kTankDestroyedByObject, *killer, *tank}
                                 : HostEvent{kTankDestroyed, 0, *tank});
        }
    }
    return out;
}

void clear_object_changes(std::unordered_map<ObjectId, std::vector<std::string>>& changes) {
    // clear() keeps the bucket array, so the next game does not grow it again.
    changes.clear();
}

void handle_step_events(ServerState& state, HostHooks& host, const ObjectRegistry& registry,
                        std::span<const game::WorldEvent> events, std::uint64_t now) {
    const std::vector<HostEvent> reports = host_events_of_step(registry, events);
    handle_host_event(state, host, reports, now);
    // Leaving a power-up has no branch below, so it changes nothing here.
    for (const ObjectEvent& event : translate_world_events_for_rules(registry, events)) {
        if (const auto* killed = std::get_if<object_event::KilledTank>(&event)) {
            // The optional attacker is split into a flag and an id: attacker 7 is passed as 1 and
            // 7, no attacker as 0 and 0.
            tank_destroyed(state, host, killed->tank, killed->attacker ? 1u : 0u,
                           killed->attacker.value_or(0));
        } else if (const auto* entered = std::get_if<object_event::PowerUpEntered>(&event)) {
            // A name without a power-up class is skipped, so update_pickups gets an index that was
            // found in the table it checks against.
            if (const DefIndex kind = host.game_data().power_ups.find(entered->name)) {
                update_pickups(state, host, *kind, entered->object, entered->tank);
            }
        } else if (const auto* lost = std::get_if<object_event::FlagOutOfBounds>(&event)) {
            reset_ball(state, host, lost->flag);
        } else if (const auto* removed = std::get_if<object_event::Removed>(&event)) {
            remove_object_links(state, host, removed->tank);
        }
    }
}

}  // namespace kr::gameplay
