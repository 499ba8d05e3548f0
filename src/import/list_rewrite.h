#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

// The earlier game's two list files with their names made into the file names
// of the assets the import made from them: an animated texture's frame list
// (.ifl) and a sky's material list (.dml). Pure: the file's bytes and a
// resolver in, the new text (UTF-8, "\n" line ends) or the first name the
// resolver does not know out, so nothing is written for a broken list.
namespace kr::import {

// The asset path made from a "./name" reference inside the list's folder, or
// none when the import makes nothing from it.
using ListResolver = std::function<std::optional<std::string>(std::string_view reference)>;

// The last "/"-separated component of an asset path.
std::string_view asset_file_name(std::string_view asset);

// The frame list in `bytes` (Latin-1) with the first word of every line, a
// frame's file name, replaced in place by the file name of the asset that
// "./{word}" resolves to; the rest of each line is kept. Lines end in "\n"
// ("\r" before it dropped), a final line end stays and a line without a word
// is copied. Fails with "frame {word} is not imported".
Result<std::string> rewrite_frame_list(std::string_view bytes, const ListResolver& resolve);

// The first `keep` names of the material list in `bytes` (Latin-1; one name
// a line, trimmed, blank lines skipped), each as the file name of the asset
// that "./{name}" resolves to followed by "\n". Fails with
// "{name} is not imported".
Result<std::string> rewrite_material_list(std::string_view bytes, std::uint64_t keep,
                                          const ListResolver& resolve);

}  // namespace kr::import
