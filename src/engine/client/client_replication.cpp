/*
 * Creates, restarts and empties the client's replication state. A restart notes the objects the
 * client made, swaps in a new state and only then removes those objects from the world; emptying
 * the entity tables removes no world object.
 */
#include "engine/client/client_replication.h"

#include "engine/host/host.h"
#include "engine/world/world_objects.h"

namespace kr::engine {

ClientReplication new_client_replication() {
    return ClientReplication{};
}

void reset_client_replication(ClientPart& client, WorldPart& world) {
    if (!client.client_replication) {
        return;
    }
    ClientReplication& old = *client.client_replication;
    // The ids are copied out first because `old` refers to the very state that the assignment
    // below overwrites.
    std::vector<gameplay::ObjectId> made;
    made.reserve(old.tanks.size() + old.flags.size() + old.spawned_map_objects.size());
    for (const auto& [id, object] : old.tanks) {
        made.push_back(object.object_id);
    }
    for (const auto& [id, object] : old.flags) {
        made.push_back(object.object_id);
    }
    for (const auto& [id, object_id] : old.spawned_map_objects) {
        made.push_back(object_id);
    }
    ClientReplication fresh = new_client_replication();
    fresh.inputs = std::move(old.inputs);
    fresh.prediction.statistics = std::move(old.prediction.statistics);
    // `server_steps_tick` is not carried over, so the next snapshot only sets the tick to count
    // from and adds nothing to this total.
    fresh.server_steps_ms = old.server_steps_ms;
    client.client_replication = std::move(fresh);
    if (world.game) {
        for (const gameplay::ObjectId id : made) {
            remove_world_object(*world.game, id);
        }
    }
}

void reset_client_entity_tables(ClientReplication& replication) {
    replication.tanks.clear();
    replication.flags.clear();
    replication.map_objects.clear();
    replication.projectiles.clear();
    replication.control_object.reset();
}

}  // namespace kr::engine
