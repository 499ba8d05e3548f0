#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/dts.h"
#include "platform/result.h"

namespace kr::assets {

// One sequence record after the stream area; names resolve through the
// shape's name table.
Result<ShapeSequence> read_sequence(ByteReader& reader, std::span<const std::string> names);

// The material list that closes the file. Its layout depends on the version
// of the shape file, not on the list's own version byte.
Result<std::vector<ShapeMaterial>> read_dts_materials(ByteReader& reader, std::uint16_t version);

// The part of a material name after its last slash or backslash.
std::string material_file_name(std::string_view name);

// True for an image-list material, animated through the shape's
// ifl_materials: the name ends in ".ifl", in any letter case.
bool is_ifl_material(std::string_view name);

}  // namespace kr::assets
