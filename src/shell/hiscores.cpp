/*
 * Keeps the ten-entry solo table in memory and turns it to and from text: its own RON record and,
 * for reading only, the earlier game's script variables. Saving goes through file_of and loading
 * checks the count after parsing, so a table of another size becomes an empty list either way. A
 * legacy import decodes each entry as a chain. insert_hiscore first gives the table ten entries
 * and then ranks from the top, which counts on descending scores; no function here sorts them.
 */
#include "shell/hiscores.h"

#include <array>
#include <cmath>
#include <limits>

#include "platform/decimal_text.h"
#include "platform/half_round.h"
#include "ron/record.h"
#include "shell/legacy.h"
#include "shell/user_file_text.h"

namespace kr::shell {

namespace {

// The seeds of the scramblers that read the earlier game's high-score
// variables: a name's seed is the word, the index and the seed text; a
// score's and a level's are the index, the text before them and the seed
// text; all share the fixed text. The earlier game's own values are not to
// be had, so its tables never read back here: the import gives an empty
// list and the built-in table serves instead.
constexpr std::string_view kLegacyNameSeedWord = "korvel.solohi";
constexpr std::string_view kLegacySeedText = ".kr";
constexpr std::string_view kLegacyFixedText = "hs";

struct BuiltinRow {
    std::string_view name;
    std::uint64_t score;
    std::uint32_t level;
};

// Keep the scores descending, since insert_hiscore stops at the first entry it beats. A row too
// many fails to compile, but a missing one would be filled silently with an empty name and zeros.
constexpr std::array<BuiltinRow, kHiScoreTableSize> kBuiltinTable = {{
    {"Rook", 498720, 31},
    {"Viper", 410010, 34},
    {"Bramble", 310220, 27},
    {"Cobalt", 121700, 15},
    {"Sparrow", 83080, 12},
    {"Tundra", 45070, 10},
    {"Quill", 25030, 8},
    {"Ember", 18640, 8},
    {"Granite", 7320, 5},
    {"Juniper", 3170, 3},
}};

// The positions are the field numbers that read_entry switches on, and kEntryRequired pairs with
// them, so a change of order has to be made in all three.
constexpr std::array<std::string_view, 3> kEntryFields = {"name", "score", "level"};
constexpr std::array<bool, 3> kEntryRequired = {true, true, true};

ron::ReadStatus read_entry(ron::Reader& r, HiScore& entry) {
    return ron::read_named_record(
        r, "HiScore", kEntryFields, kEntryRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return ron::keep(r.read_string(), entry.name);
                case 1:
                    return ron::keep(r.read_integer<std::uint64_t>(), entry.score);
                default:
                    return ron::keep(r.read_integer<std::uint32_t>(), entry.level);
            }
        });
}

constexpr std::array<std::string_view, 1> kFileFields = {"entries"};
constexpr std::array<bool, 1> kFileRequired = {false};

ron::ReadResult<HiScoresFile> read_root(ron::Reader& r) {
    HiScoresFile file;
    KR_CHECK(ron::read_named_record(r, "HiScoresFile", kFileFields, kFileRequired,
                                    ron::UnknownFields::skip, [&](std::size_t) {
                                        // Each entry is added first and filled in place; the
                                        // reference to it is used only until the next one is
                                        // added, so growth of the vector does no harm.
                                        return r.read_list([&] {
                                            file.entries.emplace_back();
                                            return read_entry(r, file.entries.back());
                                        });
                                    }));
    return file;
}

std::string hiscores_header() {
    return std::string(kProductName) + " solo high scores.";
}

HiScoresFile file_of(const std::vector<HiScore>& table) {
    HiScoresFile file;
    if (table.size() == kHiScoreTableSize) {
        file.entries = table;
    }
    return file;
}

// The earlier game's number texts as whole numbers: rounded, and 0 unless the
// rounded value is a normal number.
std::uint64_t legacy_whole_number(std::string_view text) {
    // isnormal turns infinity into 0 here, where whole_score alone would give the largest value. A
    // negative number passes isnormal and becomes 0 in whole_score; 12.5 rounds to 13 and stays 13
    // when whole_score rounds again.
    const double rounded = platform::round_half_away(platform::parse_number_lenient(text));
    return std::isnormal(rounded) ? whole_score(rounded) : 0;
}

std::string legacy_field_key(std::string_view field, unsigned index) {
    // For "name" and 3 this gives "hiscores.name3", the key under which map_legacy_key puts
    // $solohi::name3; the prefix here and the one in its table have to agree.
    return "hiscores." + std::string(field) + std::to_string(index);
}

}  // namespace

std::uint64_t whole_score(double score) {
    // 2^64 is exact as a double, while the largest 64-bit integer is not and would round up to it.
    // Values from 2^64 on have to be caught before the cast, because converting a double that is
    // out of range is undefined.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    const double rounded = platform::round_half_away(score);
    // The negated test also catches not-a-number, for which a comparison with > is false.
    if (!(rounded > 0)) {
        return 0;
    }
    if (rounded >= kTwoTo64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(rounded);
}

kr::Result<HiScoresFile, ron::Error> read_hiscores_file(std::string_view text,
                                                        ron::ReaderOptions options) {
    return ron::read_document(text, std::move(options), read_root);
}

kr::Status write_hiscores_file(const HiScoresFile& file, ron::Writer& w) {
    KR_CHECK(w.begin_record("HiScoresFile"));
    KR_CHECK(w.field("entries"));
    KR_CHECK(w.begin_list());
    for (const HiScore& entry : file.entries) {
        KR_CHECK(w.begin_record("HiScore"));
        KR_CHECK(w.field("name"));
        KR_CHECK(w.text(entry.name));
        KR_CHECK(w.field("score"));
        KR_CHECK(w.integer(entry.score));
        KR_CHECK(w.field("level"));
        KR_CHECK(w.integer(entry.level));
        KR_CHECK(w.end_record());
    }
    KR_CHECK(w.end_list());
    return w.end_record();
}

std::string save_hiscores(const std::vector<HiScore>& table) {
    const HiScoresFile file = file_of(table);
    return user_file_text([&](ron::Writer& w) { return write_hiscores_file(file, w); },
                          hiscores_header());
}

kr::Result<std::string> render_hiscores(const std::vector<HiScore>& table) {
    const HiScoresFile file = file_of(table);
    return render_user_file([&](ron::Writer& w) { return write_hiscores_file(file, w); },
                            hiscores_header());
}

kr::Result<std::vector<HiScore>> load_hiscores_text(std::string_view text) {
    auto file = read_hiscores_file(text);
    if (!file.ok()) {
        return kr::err(file.error().to_string());
    }
    // A wrong count is still a success with an empty table, so a caller can tell it from text that
    // does not parse, which is an error.
    if (file->entries.size() != kHiScoreTableSize) {
        return std::vector<HiScore>();
    }
    return std::move(file->entries);
}

game::Scrambler legacy_hiscore_name_scrambler(unsigned index) {
    return game::make_scrambler(
        std::string(kLegacyNameSeedWord) + std::to_string(index) + std::string(kLegacySeedText),
        kLegacyFixedText);
}

game::Scrambler chained_legacy_scrambler(unsigned index, std::string_view plain) {
    return game::make_scrambler(
        std::to_string(index) + std::string(plain) + std::string(kLegacySeedText),
        kLegacyFixedText);
}

std::optional<HiScore> read_legacy_hiscore_entry(const Vars& vars, unsigned index) {
    const auto stored = [&](std::string_view field) {
        return get_setting_string(vars, legacy_field_key(field, index));
    };
    auto name = game::unscramble_stored_value(legacy_hiscore_name_scrambler(index), stored("name"));
    if (!name) {
        return std::nullopt;
    }
    // The score's scrambler needs the plain name and the level's needs the score text as decoded,
    // not the rounded number, so the three steps cannot be reordered and the first failure ends
    // the entry.
    auto score =
        game::unscramble_stored_value(chained_legacy_scrambler(index, *name), stored("score"));
    if (!score) {
        return std::nullopt;
    }
    auto level =
        game::unscramble_stored_value(chained_legacy_scrambler(index, *score), stored("level"));
    if (!level) {
        return std::nullopt;
    }
    const std::uint64_t level_number = legacy_whole_number(*level);
    // Clamping comes before the narrowing cast, which would otherwise wrap: 5000000000 becomes
    // 4294967295 and not 705032704.
    constexpr std::uint64_t kLevelMax = std::numeric_limits<std::uint32_t>::max();
    return HiScore{std::move(*name), legacy_whole_number(*score),
                   static_cast<std::uint32_t>(level_number > kLevelMax ? kLevelMax : level_number)};
}

std::vector<HiScore> import_legacy_hiscores(std::string_view text) {
    const Vars vars = parse_legacy_script_vars(text);
    std::vector<HiScore> table;
    for (unsigned i = 0; i < kHiScoreTableSize; ++i) {
        std::optional<HiScore> entry = read_legacy_hiscore_entry(vars, i);
        // The earlier table is taken whole or not at all.
        if (!entry) {
            return {};
        }
        table.push_back(std::move(*entry));
    }
    return table;
}

std::optional<std::vector<HiScore>> valid_hiscore_table(const std::vector<HiScore>& table) {
    if (table.size() != kHiScoreTableSize) {
        return std::nullopt;
    }
    return table;
}

// Only the count is tested, not the order. The argument is changed as well as copied, so a caller
// that ignores the result still has ten entries.
std::vector<HiScore> normalise_hiscore_table(std::vector<HiScore>& table) {
    if (table.size() != kHiScoreTableSize) {
        table = default_hiscore_table();
    }
    return table;
}

std::vector<HiScore> default_hiscore_table() {
    std::vector<HiScore> table;
    table.reserve(kBuiltinTable.size());
    for (const BuiltinRow& row : kBuiltinTable) {
        table.push_back(HiScore{std::string(row.name), row.score, row.level});
    }
    return table;
}

std::pair<bool, unsigned> insert_hiscore(std::vector<HiScore>& table, std::string_view name,
                                         double score, std::uint32_t level) {
    // The work is done on a copy, but table itself already has ten entries from here on, so the
    // early return for a score that earns no place can leave it alone.
    std::vector<HiScore> entries = normalise_hiscore_table(table);
    // The rank comes from the score as given, before rounding; a tie goes
    // below the stored entry, and not-a-number beats nothing.
    std::size_t rank = 0;
    // A plain <= in place of the negated > would stop at rank 0 for not-a-number. Against the
    // built-in table 45070.4 beats the stored 45070 and takes rank 5, though it is then kept as
    // 45070 itself.
    while (rank < entries.size() && !(score > static_cast<double>(entries[rank].score))) {
        ++rank;
    }
    if (rank == entries.size()) {
        return {false, static_cast<unsigned>(kHiScoreTableSize)};
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(rank),
                   HiScore{std::string(name), whole_score(score), level});
    // The insert made eleven entries, so this drops the lowest.
    entries.resize(kHiScoreTableSize);
    table = std::move(entries);
    return {true, static_cast<unsigned>(rank)};
}

}  // namespace kr::shell
