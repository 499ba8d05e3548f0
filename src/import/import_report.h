#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a finished import tells the user: the files it wrote, the entries it
// left out and why, the install files it could not find and its warnings,
// and those as the lines the import screen and the import log show.
namespace kr::import {

struct ImportReport {
    // In the order they arose: the picture renderer's failures and the
    // conversions' warnings.
    std::vector<std::string> warnings{};
    // (asset path, reason), in the order the entries were skipped.
    std::vector<std::pair<std::string, std::string>> skipped{};
    // Game paths not found in the install, each once, in the order first
    // noted.
    std::vector<std::string> missing{};
    // Files written into the new asset directory, the built-in ones included.
    std::uint64_t written = 0;
};

// The summary line first ("{written} files imported", then the skipped,
// missing and warning counts when there are any, and a full stop), the
// tutorial line when tutorial art was skipped, then the sections "Skipped",
// "Not found in the install" and "Warnings" that have items, each a heading
// "{name} ({count}):" and one line per item indented by two spaces. Never
// empty; no line ends.
std::vector<std::string> import_report_text(const ImportReport& report);

}  // namespace kr::import
