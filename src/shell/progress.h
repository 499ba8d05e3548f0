#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

// The solo campaign's memory between runs (progress.ron): the highest level
// each player has begun, and the start level of high-score rows.
namespace kr::shell {

struct HiScoreStart {
    std::string name;
    std::uint64_t score = 0;
    std::uint32_t level = 0;
    std::uint32_t start = 0;
    bool operator==(const HiScoreStart&) const = default;
};

struct Progress {
    std::vector<std::pair<std::string, std::uint32_t>> reached;
    std::vector<HiScoreStart> starts;
    bool operator==(const Progress&) const = default;
};

inline constexpr std::string_view kProgressFileName = "progress.ron";

// The text of progress.ron; render_progress gives the writer's error instead
// of a header-only text.
std::string save_progress(const Progress& progress);
kr::Result<std::string> render_progress(const Progress& progress);

// A progress.ron text read whole, or the reader's error (message and position).
kr::Result<Progress> load_progress_text(std::string_view text);

// The earlier game's progress script (decoded) as a Progress.
Progress import_legacy_progress(std::string_view text);

}  // namespace kr::shell
