#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/scrambler.h"
#include "platform/result.h"
#include "ron/reader.h"
#include "ron/writer.h"
#include "shell/vars.h"

// The solo high-score table (hiscores.ron): ten entries of name, score and
// level, best first.
namespace kr::shell {

struct HiScore {
    std::string name;
    std::uint64_t score = 0;
    std::uint32_t level = 0;
    bool operator==(const HiScore&) const = default;
};

struct HiScoresFile {
    std::vector<HiScore> entries;
    bool operator==(const HiScoresFile&) const = default;
};

// The file name and the header of hiscores.ron.
inline constexpr std::string_view kHiScoresFileName = "hiscores.ron";

// A valid table holds exactly this many entries.
inline constexpr std::size_t kHiScoreTableSize = 10;

// The whole number a real score is kept as: rounded half away from zero; 0
// for not a number, zero and below; the largest value for anything above it.
std::uint64_t whole_score(double score);

// The whole text as one HiScoresFile. Unknown fields are skipped and a
// repeated one fails at both levels; `entries` may be missing, while every
// entry needs all three fields. Only blanks and comments may follow the root.
kr::Result<HiScoresFile, ron::Error> read_hiscores_file(std::string_view text,
                                                        ron::ReaderOptions options = {});

// The record into a writer configured by ron::user_file_config().
kr::Status write_hiscores_file(const HiScoresFile& file, ron::Writer& writer);

// The text of hiscores.ron for a table: its entries when there are exactly
// ten, else an empty list. render_hiscores gives the writer's error instead
// of a header-only text.
std::string save_hiscores(const std::vector<HiScore>& table);
kr::Result<std::string> render_hiscores(const std::vector<HiScore>& table);

// The table in a hiscores.ron text: the entries when there are exactly ten,
// an empty table for any other count; the reader's error (position and
// message) when the text does not read.
kr::Result<std::vector<HiScore>> load_hiscores_text(std::string_view text);

// The earlier game's high-score script (decoded) as ten entries, or an
// empty list when any entry does not read back.
std::vector<HiScore> import_legacy_hiscores(std::string_view text);

// The scramblers the earlier game's high-score variables were read with: an
// entry's name by its index, its score by the index and the plain name, its
// level by the index and the plain score text.
game::Scrambler legacy_hiscore_name_scrambler(unsigned index);
game::Scrambler chained_legacy_scrambler(unsigned index, std::string_view plain);

// Entry `index` of the earlier game's table from its variables
// (hiscores.name0 ...); none when any of its three fields does not read back.
std::optional<HiScore> read_legacy_hiscore_entry(const Vars& vars, unsigned index);

// A copy of the table when it holds exactly ten entries.
std::optional<std::vector<HiScore>> valid_hiscore_table(const std::vector<HiScore>& table);

// Replaces an invalid table whole by the built-in one, then gives a copy; the
// table is valid afterwards.
std::vector<HiScore> normalise_hiscore_table(std::vector<HiScore>& table);

// The built-in table, new each call.
std::vector<HiScore> default_hiscore_table();

// Inserts the score when it earns a place: (true, rank) or (false, 10). The
// table is valid afterwards either way.
std::pair<bool, unsigned> insert_hiscore(std::vector<HiScore>& table, std::string_view name,
                                         double score, std::uint32_t level);

}  // namespace kr::shell
