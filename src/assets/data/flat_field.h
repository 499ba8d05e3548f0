#pragma once

#include <string>
#include <vector>

#include "assets/field_list.h"

namespace kr::assets {

// One entry of a flattened record. The suffix is empty for single fields and
// holds the element's position (decimal, from 0) for list elements; the key
// readers look a value up by is the key immediately followed by the suffix.
struct FlatField {
    std::string key;
    std::string key_suffix;
    std::string value;
};

// The (combined key, value) pairs of a flattened record, in its order. Nothing
// is trimmed, dropped or merged. Taken by value so that a caller handing over
// a fresh list lets its texts be moved rather than copied.
FieldList flat_fields_to_record_fields(std::vector<FlatField> fields);

}  // namespace kr::assets
