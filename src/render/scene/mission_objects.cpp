#include "render/scene/mission_objects.h"

#include "assets/data/mission_flat.h"

namespace kr::render::scene {

std::vector<assets::FieldRecord> flatten_mission_objects(const assets::Mission& mission) {
    std::vector<assets::FieldRecord> top;
    top.reserve(mission.objects.size());
    for (const assets::MissionObject& object : mission.objects) {
        top.push_back(assets::mission_object_to_generic(object));
    }
    for (const assets::Conditional& block : mission.conditional) {
        if (block.unless.second.empty()) {
            continue;
        }
        // An empty name would find the first unnamed record: it names no
        // group, and its objects go to the top level.
        assets::FieldRecord* target = nullptr;
        for (std::size_t i = 0; i < top.size() && target == nullptr && !block.add_to.empty(); ++i) {
            target = const_cast<assets::FieldRecord*>(
                assets::find_mission_object_by_name(top[i], block.add_to));
        }
        std::vector<assets::FieldRecord>& into = target != nullptr ? target->children : top;
        for (const assets::MissionObject& object : block.objects) {
            into.push_back(assets::mission_object_to_generic(object));
        }
    }
    return top;
}

}  // namespace kr::render::scene
