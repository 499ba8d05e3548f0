#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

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

// A copy of the table when it holds exactly ten entries.
std::optional<std::vector<HiScore>> valid_hiscore_table(const std::vector<HiScore>& table);

// Inserts the score when it earns a place: (true, rank) or (false, 10). The
// table is valid afterwards either way.
std::pair<bool, unsigned> insert_hiscore(std::vector<HiScore>& table, std::string_view name,
                                         double score, std::uint32_t level);

}  // namespace kr::shell
