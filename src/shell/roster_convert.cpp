/*
 * Moves the player list between its three forms: the records of players.ron, the run-time roster
 * of keyed settings, and the earlier game's script. Saving reads the roster into a PlayersFile and
 * has it written as text; loading parses the text into records, builds a roster from them, then
 * cleans names and unused slots. Games, kills and deaths go through the scrambler of their own
 * slot, so a statistic has to be read with the slot index it was stored under.
 */
#include "shell/roster_convert.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/scrambler.h"
#include "platform/decimal_text.h"
#include "platform/half_round.h"
#include "shell/legacy.h"
#include "shell/roster.h"
#include "shell/user_file_text.h"

namespace kr::shell {

namespace {

std::string players_header() {
    return std::string(kProductName) + " players.";
}

void store_text(Vars& roster, std::string_view key, std::string text) {
    store_setting(roster, key, SettingValue::Text{std::move(text)});
}

// Going through float and six digits can round a count: 12 gives "12", while 1234567 gives
// "1.23457e+006", which parse_stored_count reads back as 1234570.
std::string count_text(std::uint32_t count) {
    return platform::format_f32(static_cast<float>(count));
}

// The pieces between single spaces; two spaces in a row make an empty piece.
std::vector<std::string_view> split_at_spaces(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, space - start));
        start = space + 1;
    }
}

}  // namespace

Vars players_file_to_roster(const PlayersFile& file) {
    Vars roster;
    const std::size_t n = std::min(file.players.size(), kMaxPlayers);
    store_setting(roster, kPlayerCountKey, SettingValue::Int{static_cast<std::int32_t>(n)});
    // The test for zero keeps n - 1 from wrapping round in an empty roster. With three records, a
    // file selection of 9 becomes 2.
    const std::uint64_t last = n == 0 ? 0 : n - 1;
    store_text(roster, kLastSelectionKey, std::to_string(std::min(file.last_selection, last)));
    for (std::size_t slot = 0; slot < n; ++slot) {
        const PlayerRecord& record = file.players[slot];
        const game::Scrambler scrambler = roster_slot_scrambler(slot);
        store_text(roster, roster_slot_key(kPlayerNameWord, slot), record.name);
        if (record.kills && record.deaths) {
            // Kills and deaths are joined by one space and scrambled as a single text;
            // roster_to_player_record splits them at that space again.
            store_text(roster, roster_slot_key(kPlayerRatioWord, slot),
                       game::scramble_value(scrambler, count_text(*record.kills) + " " +
                                                           count_text(*record.deaths)));
        }
        if (record.games) {
            store_text(roster, roster_slot_key(kPlayerGamesWord, slot),
                       game::scramble_value(scrambler, count_text(*record.games)));
        }
        if (record.solo_best) {
            // The best score is stored plain and in full digits, unlike the six-digit counts
            // above.
            store_text(roster, roster_slot_key(kPlayerBestWord, slot),
                       std::to_string(*record.solo_best));
        }
    }
    return roster;
}

std::optional<std::uint32_t> parse_stored_count(std::string_view text) {
    const std::optional<double> value = parse_stored_number(text);
    // Written as !(value >= 0) so that not-a-number is refused along with negatives; the upper
    // bound refuses infinity and keeps the final cast in range.
    if (!value || !(*value >= 0) || *value > 4294967295.0 || std::floor(*value) != *value) {
        return std::nullopt;
    }
    // Writing the number again and comparing texts refuses other spellings: "012" parses as 12 but
    // is written "12", so it gives none.
    if (platform::format_f32(static_cast<float>(*value)) != text) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

PlayerRecord roster_to_player_record(const Vars& roster, std::size_t slot) {
    PlayerRecord record;
    record.name = player_name_at(roster, slot);
    const std::string ratio = read_player_cratio(roster, slot);
    const std::vector<std::string_view> parts = split_at_spaces(ratio);
    // An unreadable ratio comes back as "---", which is one piece, and "10  5" with two spaces is
    // three; both leave kills and deaths unset.
    if (parts.size() == 2) {
        const std::optional<std::uint32_t> kills = parse_stored_count(parts[0]);
        const std::optional<std::uint32_t> deaths = parse_stored_count(parts[1]);
        if (kills && deaths) {
            record.kills = kills;
            record.deaths = deaths;
        }
    }
    record.games = parse_stored_count(read_player_cmissions(roster, slot));
    record.solo_best = player_hiscore(roster, slot);
    return record;
}

PlayersFile roster_to_players_file(const Vars& roster) {
    PlayersFile file;
    // The selection is copied as stored, even past the last player; players_file_to_roster pulls
    // it back on loading.
    file.last_selection = last_selection(roster);
    const std::size_t n = player_count(roster);
    for (std::size_t slot = 0; slot < n; ++slot) {
        file.players.push_back(roster_to_player_record(roster, slot));
    }
    return file;
}

std::string save_players(const Vars& roster) {
    const PlayersFile file = roster_to_players_file(roster);
    return user_file_text([&](ron::Writer& w) { return write_players_file(file, w); },
                          players_header());
}

kr::Result<std::string> render_players(const Vars& roster) {
    const PlayersFile file = roster_to_players_file(roster);
    return render_user_file([&](ron::Writer& w) { return write_players_file(file, w); },
                            players_header());
}

kr::Result<Vars> load_players_text(std::string_view text) {
    auto file = read_players_file(text);
    if (!file.ok()) {
        return kr::err(file.error().to_string());
    }
    Vars roster = players_file_to_roster(*file);
    // A name from the file holds no more than a typed one: the file may have
    // been edited, or made by something else.
    normalise_roster_names(roster);
    clear_unused_roster_slots(roster);
    return roster;
}

Vars import_legacy_roster(std::string_view text) {
    Vars roster = parse_legacy_script_vars(text);
    normalise_roster_keys(roster);
    // The earlier game's names hold no more than ours: what is imported
    // reads back from players.ron as it was written.
    normalise_roster_names(roster);
    // Goes over all six slots whatever the count says, so a score left above the count is
    // converted too.
    for (std::size_t slot = 0; slot < kMaxPlayers; ++slot) {
        const std::string key = roster_slot_key(kPlayerBestWord, slot);
        const std::string stored = get_setting_string(roster, key);
        if (stored.empty()) {
            continue;
        }
        // The earlier game kept the best score scrambled; ours is plain.
        const std::optional<std::string> plain =
            game::unscramble_stored_value(roster_slot_scrambler(slot), stored);
        // Stays empty when the text does not unscramble, so the slot then holds an empty text
        // instead of the scrambled one.
        std::string best;
        if (plain) {
            double score = platform::round_half_away(platform::parse_number_lenient(*plain));
            // Also true for not-a-number, so that, negatives and infinity are stored as 0. A score
            // of 1499.6 is rounded to 1500 before this and stored as "1500".
            if (!(score > 0) || std::isinf(score)) {
                score = 0;
            }
            best = platform::format_f32(static_cast<float>(score));
        }
        store_text(roster, key, std::move(best));
    }
    return roster;
}

}  // namespace kr::shell
