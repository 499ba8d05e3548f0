#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr::assets {

// The earlier game's text files are Latin-1: every byte becomes the character
// with the same code, written as UTF-8. No byte is rejected.
std::string latin1_to_string(std::string_view bytes);

// The asset path of a converted mission ("missions/desert.ron") for a mission
// written in the earlier game's forms (~/data/missions/Desert.mis,
// .\game\data\missions\KR1_1.MIS); none for any other text.
std::optional<std::string> normalize_mission_path(std::string_view text);

}  // namespace kr::assets
