/*
 * Turns flattened entries into key and value pairs by moving their texts.
 */
#include "assets/data/flat_field.h"

#include <utility>

namespace kr::assets {

FieldList flat_fields_to_record_fields(std::vector<FlatField> fields) {
    FieldList pairs;
    pairs.reserve(fields.size());
    for (FlatField& field : fields) {
        // Key `item` with suffix `2` becomes `item2`.
        field.key += field.key_suffix;
        pairs.emplace_back(std::move(field.key), std::move(field.value));
    }
    return pairs;
}

}  // namespace kr::assets
