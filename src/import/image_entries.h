#pragma once

#include <string_view>

#include "import/import_run.h"
#include "import/mapping.h"
#include "platform/result.h"

// The picture kinds of the mapping as one entry of an import run makes its
// asset: the earlier game's pictures with their masks, the mission pictures
// (the game's own or the shaded-terrain placeholder) and the recoloured
// pictures made from assets written earlier in the run. Each writes one PNG
// under `asset` in the run's output directory and counts it; a failure is the
// entry's error text and leaves no file of the entry.
namespace kr::import {

// `from` (and, when named, the mask `alpha`) from the install. A mask the
// install lacks is noted as missing and, for a picture without alpha of its
// own, warned about; a mask of another size is warned about and not used.
// `from` not in the install fails with "{from}: not in the game install
// {install}".
Status convert_image_entry(ImportRun& run, std::string_view asset, const how::Image& image);

// The mission's picture: `game_file` from the install when it is there (one
// that is named but absent is noted as missing), else the placeholder of the
// mission's converted terrain, with a warning when the run has no picture
// renderer to make the real one.
Status convert_picture_entry(ImportRun& run, std::string_view asset, const how::Picture& picture);

// The asset `from` of the output directory, recoloured.
Status convert_recolour_entry(ImportRun& run, std::string_view asset,
                              const how::Recolour& recolour);

}  // namespace kr::import
