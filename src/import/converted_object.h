#pragma once

#include <optional>
#include <string>
#include <vector>

// What the walk over a mission script makes of one object or datablock
// declaration, before its class and field names are mapped to the game's.
namespace kr::import {

// One field assignment of a declaration, in script order.
struct ConvertedField {
    // True when the value was written as a global variable ("$" name).
    bool is_variable = false;
    // A variable's name as written, "$" included; otherwise the constant's
    // text.
    std::string value;
    // As written, e.g. "dataBlock".
    std::string name;
    // The index expressions' texts joined by "_" (1_2 for f[1, 2]); empty
    // without an index.
    std::string index;
};

// One object or datablock declaration.
struct ConvertedObject {
    // The class as written in the script, not yet mapped.
    std::string class_name;
    // Empty when the declaration has none.
    std::string name;
    std::optional<std::string> parent;
    bool datablock = false;
    // A field assigned twice is listed twice.
    std::vector<ConvertedField> fields;
    std::vector<ConvertedObject> children;
};

}  // namespace kr::import
