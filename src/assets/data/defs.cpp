/*
 * Looks up a variant's tag by its index.
 */
#include "assets/data/defs.h"

namespace kr::assets {

// These compare only counts: swapping two tags would still compile and mislabel records.
static_assert(std::variant_size_v<Def> == kDefTags.size());
static_assert(std::variant_size_v<ClientObject> == kClientObjectTags.size());

std::string_view def_tag_name(const Def& def) {
    return kDefTags[def.index()];
}

std::string_view client_object_tag_name(const ClientObject& object) {
    return kClientObjectTags[object.index()];
}

}  // namespace kr::assets
