/*
 * Looks an object's tag up by variant index; the assertion compares counts, not order.
 */
#include "assets/data/mission_object.h"

namespace kr::assets {

static_assert(std::variant_size_v<MissionObject::Variant> == kMissionObjectTags.size());

std::string_view mission_object_tag_name(const MissionObject& object) {
    return kMissionObjectTags[object.index()];
}

}  // namespace kr::assets
