/*
 * Keeps the solo progress: reads and writes it as RON, updates it after play, looks levels up for
 * a player or a score row, and builds it from the older script. The Progress belongs to the caller
 * and is passed in each time. At the end of a game record_solo_result offers the score to the
 * table first. The rows given to record_level_start must already hold the new row, because a start
 * without a matching row is dropped there.
 */
#include "shell/progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/half_round.h"
#include "ron/reader.h"
#include "ron/record.h"
#include "ron/writer.h"
#include "shell/legacy.h"
#include "shell/roster.h"
#include "shell/user_file_text.h"

namespace kr::shell {

namespace {

// --- Reading

constexpr std::array<std::string_view, 4> kStartFields = {"name", "score", "level", "start"};
// Name, score and level together tie a start to its row, and without the start level the entry
// would say nothing, so no field has a usable default.
constexpr std::array<bool, 4> kStartRequired = {true, true, true, true};

// The case numbers are positions in kStartFields, so a change to that table's order must be made
// here too.
ron::ReadStatus read_start(ron::Reader& r, HiScoreStart& start) {
    return ron::read_named_record(
        r, "HiScoreStart", kStartFields, kStartRequired, ron::UnknownFields::skip,
        [&](std::size_t field) -> ron::ReadStatus {
            switch (field) {
                case 0:
                    return ron::keep(r.read_string(), start.name);
                case 1:
                    return ron::keep(r.read_integer<std::uint64_t>(), start.score);
                case 2:
                    return ron::keep(r.read_integer<std::uint32_t>(), start.level);
                default:
                    return ron::keep(r.read_integer<std::uint32_t>(), start.start);
            }
        });
}

// ("name", level): a plain tuple of exactly two members.
ron::ReadStatus read_reached(ron::Reader& r, std::pair<std::string, std::uint32_t>& pair) {
    return r.read_tuple(2, "a tuple of size 2", [&](std::size_t i) -> ron::ReadStatus {
        if (i == 0) {
            return ron::keep(r.read_string(), pair.first);
        }
        return ron::keep(r.read_integer<std::uint32_t>(), pair.second);
    });
}

constexpr std::array<std::string_view, 2> kProgressFields = {"reached", "starts"};
constexpr std::array<bool, 2> kProgressRequired = {false, false};

ron::ReadResult<Progress> read_progress(ron::Reader& r) {
    Progress progress;
    KR_CHECK(ron::read_named_record(r, "Progress", kProgressFields, kProgressRequired,
                                    ron::UnknownFields::skip,
                                    [&](std::size_t field) -> ron::ReadStatus {
                                        if (field == 0) {
                                            return r.read_list([&] {
                                                // Added empty, then filled in place; the reference
                                                // from back() is not kept past this one read.
                                                progress.reached.emplace_back();
                                                return read_reached(r, progress.reached.back());
                                            });
                                        }
                                        return r.read_list([&] {
                                            progress.starts.emplace_back();
                                            return read_start(r, progress.starts.back());
                                        });
                                    }));
    return progress;
}

// --- Writing

Status write_progress(ron::Writer& w, const Progress& progress) {
    KR_CHECK(w.begin_record("Progress"));
    KR_CHECK(w.field("reached"));
    KR_CHECK(w.begin_list());
    for (const auto& [name, level] : progress.reached) {
        // Written without a record name or field names, because read_reached expects a plain pair
        // with the name first.
        KR_CHECK(w.begin_tuple());
        KR_CHECK(w.text(name));
        KR_CHECK(w.integer(level));
        KR_CHECK(w.end_tuple());
    }
    KR_CHECK(w.end_list());
    KR_CHECK(w.field("starts"));
    KR_CHECK(w.begin_list());
    for (const HiScoreStart& start : progress.starts) {
        KR_CHECK(w.begin_record("HiScoreStart"));
        KR_CHECK(w.field("name"));
        KR_CHECK(w.text(start.name));
        KR_CHECK(w.field("score"));
        KR_CHECK(w.integer(start.score));
        KR_CHECK(w.field("level"));
        KR_CHECK(w.integer(start.level));
        KR_CHECK(w.field("start"));
        KR_CHECK(w.integer(start.start));
        KR_CHECK(w.end_record());
    }
    KR_CHECK(w.end_list());
    return w.end_record();
}

// The start level itself is not compared, so two entries that differ only in it match the same
// row. The callers settle which one is taken.
bool belongs_to(const HiScoreStart& start, const HiScore& row) {
    return start.name == row.name && start.score == row.score && start.level == row.level;
}

// --- The earlier game's script

// The earlier game's limits on what its progress script held.
constexpr std::size_t kMaxLegacyReached = 4096;
constexpr std::size_t kMaxLegacyStarts = 64;

// The index follows the field directly, in decimal: "level" and 3 give "progress.level3".
std::string progress_key(std::string_view field, std::size_t index) {
    std::string key = "progress.";
    key += field;
    key += std::to_string(index);
    return key;
}

// A count cut toward zero: negative and not-a-number give 0.
std::size_t stored_count(const Vars& vars, std::string_view key, std::size_t limit) {
    const double x = find_setting_number(vars, key).value_or(0);
    // Written as a negation so that not-a-number, which is not greater than 0, ends up here as
    // well.
    if (!(x > 0)) {
        return 0;
    }
    // The limit is tested before the cast, since converting a double too large for the integer
    // type is undefined. With a limit of 64, 100 gives 64 and 2.9 gives 2.
    return x >= static_cast<double>(limit) ? limit : static_cast<std::size_t>(x);
}

// Clamped to 0..4294967295 and cut toward zero; not-a-number gives 0.
std::uint32_t clamp_u32(double x) {
    if (!(x > 0)) {
        return 0;
    }
    // A double holds every 32-bit integer exactly, so this bound is exact.
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    return x >= kMax ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(x);
}

std::uint64_t clamp_u64(double x) {
    if (!(x > 0)) {
        return 0;
    }
    // 2^64: the first double past the range.
    constexpr double kPastMax = 18446744073709551616.0;
    // The largest 64-bit integer has no exact double and would round up to 2^64, so the test is
    // made against 2^64 itself; any double below it fits the cast.
    return x >= kPastMax ? std::numeric_limits<std::uint64_t>::max()
                         : static_cast<std::uint64_t>(x);
}

// A missing key reads as empty text, the same as a key that stores empty text.
std::string stored_text(const Vars& vars, std::string_view key) {
    const SettingValue* value = find_setting_value(vars, key);
    return value == nullptr ? std::string() : setting_value_to_string(*value);
}

}  // namespace

kr::Result<Progress, ron::Error> read_progress_file(std::string_view text) {
    return ron::read_document(text, ron::ReaderOptions{}, read_progress);
}

kr::Result<std::string> render_progress(const Progress& progress) {
    return render_user_file([&](ron::Writer& w) { return write_progress(w, progress); },
                            kProgressHeader);
}

std::string save_progress(const Progress& progress) {
    return user_file_text([&](ron::Writer& w) { return write_progress(w, progress); },
                          kProgressHeader);
}

kr::Result<Progress> load_progress_text(std::string_view text) {
    auto progress = read_progress_file(text);
    if (!progress.ok()) {
        return kr::err(progress.error().to_string());
    }
    return std::move(progress).value();
}

bool mark_level_reached(Progress& progress, std::string_view name, std::uint32_t level) {
    if (name.empty()) {
        return false;
    }
    // The first matching pair decides and ends the search, as in level_value_by_name, so a
    // repeated name from a file does not make the two disagree. The spelling stored first is kept.
    for (auto& [stored, reached] : progress.reached) {
        if (equals_ignore_ascii_case(stored, name)) {
            // With 5 stored, level 3 or 5 changes nothing and level 7 raises the mark.
            if (reached >= level) {
                return false;
            }
            reached = level;
            return true;
        }
    }
    progress.reached.emplace_back(std::string(name), level);
    return true;
}

std::uint32_t level_value_by_name(const Progress& progress, std::string_view name) {
    for (const auto& [stored, reached] : progress.reached) {
        if (equals_ignore_ascii_case(stored, name)) {
            // A file may hold a mark of 0, which is lifted to 1 here.
            return std::max<std::uint32_t>(reached, 1);
        }
    }
    return 1;
}

void forget_level_starts(Progress& progress, std::string_view name) {
    // Removes all matches and not just the first; otherwise a repeated name further on would
    // become the player's mark.
    std::erase_if(progress.reached,
                  [&](const auto& pair) { return equals_ignore_ascii_case(pair.first, name); });
}

void record_level_start(Progress& progress, const std::optional<HiScore>& new_row,
                        std::uint32_t start, const std::vector<HiScore>& rows) {
    // A game begun at level 1 leaves no entry, and neither does one without a new row.
    if (start >= 2 && new_row) {
        progress.starts.push_back({new_row->name, new_row->score, new_row->level, start});
    }
    // The new start is appended before this move, so it is last in `old` and the backward search
    // below meets it first.
    std::vector<HiScoreStart> old = std::move(progress.starts);
    progress.starts.clear();
    // Each entry serves one row at most. If two equal rows have starts 2 and then 5, the first row
    // takes 5 and the second takes 2, and `starts` ends up as 5, 2.
    for (const HiScore& row : rows) {
        // The latest entry of a row is the one that survives.
        const auto found = std::find_if(old.rbegin(), old.rend(),
                                        [&](const HiScoreStart& s) { return belongs_to(s, row); });
        if (found != old.rend()) {
            progress.starts.push_back(std::move(*found));
            // A reverse iterator's base() points one element further on, so it is advanced first
            // to erase the entry just found. The erase also keeps the moved-from entry out of
            // later comparisons.
            old.erase(std::next(found).base());
        }
    }
}

std::vector<std::optional<std::uint32_t>> list_level_starts(const Progress& progress,
                                                            const std::vector<HiScore>& rows) {
    // Pointers into progress.starts, so that used entries can be struck off without copying them
    // or changing the caller's data.
    std::vector<const HiScoreStart*> candidates;
    candidates.reserve(progress.starts.size());
    for (const HiScoreStart& start : progress.starts) {
        candidates.push_back(&start);
    }
    std::vector<std::optional<std::uint32_t>> levels;
    levels.reserve(rows.size());
    for (const HiScore& row : rows) {
        // Searched from the front because record_level_start stores the starts in row order; equal
        // rows thus get back the starts they were given.
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const HiScoreStart* s) { return belongs_to(*s, row); });
        if (found == candidates.end()) {
            // An empty value holds the row's place, so that levels[i] always answers for rows[i].
            levels.emplace_back();
        } else {
            levels.emplace_back((*found)->start);
            candidates.erase(found);
        }
    }
    return levels;
}

double legacy_progress_number(const Vars& vars, std::string_view field, std::size_t index) {
    const double x = platform::round_half_away(
        platform::parse_number_lenient(stored_text(vars, progress_key(field, index))));
    // Rounding comes before the test, so 0.5 counts as 1 and 0.4 as 0. The lower bound already
    // rejects not-a-number; isfinite is needed for infinity.
    return std::isfinite(x) && x >= 1 ? x : 0;
}

Progress import_legacy_progress(std::string_view text) {
    const Vars vars = parse_legacy_script_vars(text);
    Progress progress;
    const std::size_t count = stored_count(vars, "progress.count", kMaxLegacyReached);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = stored_text(vars, progress_key("name", i));
        const std::uint32_t level =
            clamp_u32(find_setting_number(vars, progress_key("level", i)).value_or(0));
        // An unusable entry is skipped without ending the loop, so the ones after it are still
        // read. Repeated names are not merged; lookups then use the first.
        if (!name.empty() && level != 0) {
            progress.reached.emplace_back(std::move(name), level);
        }
    }
    const std::size_t starts = stored_count(vars, "progress.hsCount", kMaxLegacyStarts);
    for (std::size_t i = 0; i < starts; ++i) {
        const std::uint32_t start =
            clamp_u32(find_setting_number(vars, progress_key("hsStart", i)).value_or(0));
        // The value was cut toward zero before this test, so 1.9 became 1 and is dropped, in line
        // with record_level_start.
        if (start < 2) {
            continue;
        }
        // Score and level are rounded, while the start level above is cut: 2.9 becomes level 3 but
        // start 2.
        progress.starts.push_back({stored_text(vars, progress_key("hsName", i)),
                                   clamp_u64(legacy_progress_number(vars, "hsScore", i)),
                                   clamp_u32(legacy_progress_number(vars, "hsLevel", i)), start});
    }
    return progress;
}

// The best score goes to the slot selected in `roster` and the row goes under `name`; nothing here
// compares the two. The best can rise even when the table turns the score down. The run's score
// and level number are left as they were, because the insert still reads them after the reset.
std::pair<bool, unsigned> record_solo_result(SoloRun& run, Vars& roster,
                                             std::vector<HiScore>& table, std::string_view name) {
    record_solo_hiscore(roster, run.score);
    run.lives = 0;
    run.kills = {};
    return insert_hiscore(table, name, run.score, run.level_number);
}

}  // namespace kr::shell
