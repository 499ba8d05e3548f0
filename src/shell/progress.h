#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "ron/error.h"
#include "shell/hiscores.h"
#include "shell/solo_run.h"
#include "shell/vars.h"

// The solo campaign's memory between runs (progress.ron): the highest level
// each player has begun, and the start level of high-score rows.
namespace kr::shell {

// The start level of a high-score row, which it belongs to when name (byte
// for byte), score and level are the row's.
struct HiScoreStart {
    std::string name;
    std::uint64_t score = 0;
    std::uint32_t level = 0;
    std::uint32_t start = 0;
    bool operator==(const HiScoreStart&) const = default;
};

// `reached`: (player name, highest level number begun), names matched with
// ASCII letters folded, in the order first added. `starts`: in the order of
// their rows in the high-score table.
struct Progress {
    std::vector<std::pair<std::string, std::uint32_t>> reached;
    std::vector<HiScoreStart> starts;
    bool operator==(const Progress&) const = default;
};

inline constexpr std::string_view kProgressFileName = "progress.ron";
inline constexpr std::string_view kProgressHeader = "Korvel level-select progress.";

// --- The file

// A whole progress.ron text. Record names are optional but must be the
// record's own; `reached` and `starts` may be missing (empty); every field of
// a start is required; unknown fields are skipped, a field given twice is an
// error, and so is anything but blanks and comments after the record.
kr::Result<Progress, ron::Error> read_progress_file(std::string_view text);

// The text of progress.ron; render_progress gives the writer's error instead
// of a header-only text.
std::string save_progress(const Progress& progress);
kr::Result<std::string> render_progress(const Progress& progress);

// A progress.ron text read whole, or the reader's error (message and position).
kr::Result<Progress> load_progress_text(std::string_view text);

// --- Reached levels

// Raises the player's mark to the level; true when `reached` changed. An
// empty name is never stored.
bool mark_level_reached(Progress& progress, std::string_view name, std::uint32_t level);

// The player's reached level, at least 1.
std::uint32_t level_value_by_name(const Progress& progress, std::string_view name);

// Removes every pair of the player; `starts` is left alone.
void forget_level_starts(Progress& progress, std::string_view name);

// --- The end of a solo game

// Adds the start of a new row when the run began at level 2 or later, then
// keeps only the starts of the rows, in the rows' order (of several for equal
// rows, the latest added first).
void record_level_start(Progress& progress, const std::optional<HiScore>& new_row,
                        std::uint32_t start, const std::vector<HiScore>& rows);

// A finished solo game: the run's score raises the selected player's best,
// the run's lives and kill counters go to 0, and the score is offered to the
// table under `name` at the run's level number. Gives whether it entered the
// table and the rank it took (10 when it did not).
std::pair<bool, unsigned> record_solo_result(SoloRun& run, Vars& roster,
                                             std::vector<HiScore>& table, std::string_view name);

// --- The high-score screen

// One value per row: the start level recorded for it, if any.
std::vector<std::optional<std::uint32_t>> list_level_starts(const Progress& progress,
                                                            const std::vector<HiScore>& rows);

// --- The earlier game's progress script

// The earlier game's progress script (decoded) as a Progress.
Progress import_legacy_progress(std::string_view text);

// The value of "progress.{field}{index}" read through its text and rounded to
// a whole number, halves away from zero; 0 unless finite and at least 1.
double legacy_progress_number(const Vars& vars, std::string_view field, std::size_t index);

}  // namespace kr::shell
