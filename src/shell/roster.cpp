#include "shell/roster.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

#include "game/player_name.h"
#include "game/saturating.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"
#include "shell/hiscores.h"

namespace kr::shell {

namespace {

// The slot's scrambler is seeded with this word and the slot index, with the
// fixed text below. They are our own: the earlier game's are not to be had,
// so the statistics it stored (imported from its players script) do not read
// back here and show as "---", counting 0.
constexpr std::string_view kSlotSeedWord = "korvel.player.slot";
constexpr std::string_view kSlotFixedText = "kp";

// The main setting that offers the Baby Boss tank to everyone.
constexpr std::string_view kUnlockBabyBossKey = "player.unlock_baby_boss";
// The best score that falls just short of the Baby Boss.
constexpr std::uint64_t kBabyBossScore = 500000;
// Where the current player's name goes in the main settings.
constexpr std::string_view kPlayerNameSetting = "player.name";

// Truncated towards zero; negative and not-a-number give 0, and a value past
// the range holds at its end.
std::uint64_t saturating_count(double value) {
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (!(value > 0)) {
        return 0;
    }
    if (value >= kTwoTo64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

bool is_empty_text(const SettingValue* value) {
    const auto* t = value == nullptr ? nullptr : std::get_if<SettingValue::Text>(&value->v);
    return t != nullptr && t->value.empty();
}

void store_text(Vars& roster, std::string_view key, std::string text) {
    store_setting(roster, key, SettingValue::Text{std::move(text)});
}

void store_int(Vars& roster, std::string_view key, std::size_t n) {
    store_setting(roster, key, SettingValue::Int{static_cast<std::int32_t>(n)});
}

std::string stat_of(const Vars& roster, std::string_view word, std::size_t slot) {
    return read_player_stat(roster_slot_scrambler(slot),
                            get_setting_string(roster, roster_slot_key(word, slot)));
}

void store_scrambled(Vars& roster, std::string_view word, std::size_t slot,
                     std::string_view plain) {
    store_text(roster, roster_slot_key(word, slot),
               game::scramble_value(roster_slot_scrambler(slot), plain));
}

std::string trim_trailing_blanks_and_underscores(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '_')) {
        text.pop_back();
    }
    return text;
}

// Cleaning again changes nothing: a character dropped at the front may leave
// a gap there, which goes too, so a name read back from the file is the name
// that was written.
std::string cleaned_name(std::string_view name) {
    std::string text = trim_trailing_blanks_and_underscores(game::clean_player_name(name));
    const std::size_t first = text.find_first_not_of(" _");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The floor of a real number as a signed 64-bit integer, saturating;
// not-a-number gives 0.
std::int64_t saturating_floor(double value) {
    return game::saturating_trunc(std::floor(value));
}

// The current player's slot. A selection past the count names keys that no
// save writes, so statistics recorded there are simply dropped.
std::size_t selected_slot(const Vars& roster) {
    return static_cast<std::size_t>(last_selection(roster));
}

}  // namespace

std::string roster_error_message(RosterError error) {
    switch (error) {
        case RosterError::Full:
            return "There can be at most " + std::to_string(kMaxPlayers) + " players.";
        case RosterError::EmptyName:
            return "Please enter a player name.";
        case RosterError::LastPlayer:
            return "The last player cannot be deleted.";
        case RosterError::NoSuchPlayer:
            return "No such player.";
    }
    return "No such player.";
}

std::string roster_slot_key(std::string_view word, std::size_t slot) {
    std::string key = "players.";
    key += word;
    key += std::to_string(slot);
    return key;
}

game::Scrambler roster_slot_scrambler(std::size_t slot) {
    return game::make_scrambler(std::string(kSlotSeedWord) + std::to_string(slot), kSlotFixedText);
}

std::optional<double> parse_stored_number(std::string_view text) {
    const std::string_view trimmed = ron::trim_white_space(text);
    std::string_view body = trimmed;
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
            return std::nullopt;
        }
    }
    // from_chars takes "nan(...)", which is not a number as written here.
    if (body.empty() || body.find('(') != std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = body.data() + body.size();
    const auto [ptr, ec] = std::from_chars(body.data(), end, value);
    if (ptr != end) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        // The shape is a number's; the lenient reader gives its infinity or
        // zero.
        return platform::parse_number_lenient(trimmed);
    }
    if (ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::size_t player_count(const Vars& roster) {
    const std::uint64_t n =
        saturating_count(find_setting_number(roster, kPlayerCountKey).value_or(0));
    return n > kMaxPlayers ? kMaxPlayers : static_cast<std::size_t>(n);
}

std::uint64_t last_selection(const Vars& roster) {
    return saturating_count(find_setting_number(roster, kLastSelectionKey).value_or(0));
}

std::string player_name_at(const Vars& roster, std::size_t slot) {
    return get_setting_string(roster, roster_slot_key(kPlayerNameWord, slot));
}

std::optional<std::uint64_t> player_hiscore(const Vars& roster, std::size_t slot) {
    const std::string text = get_setting_string(roster, roster_slot_key(kPlayerBestWord, slot));
    // Plain digits are read exactly, so that a best score past 2^53 saves and
    // loads unchanged; they read the same through a float below that.
    const std::string_view trimmed = ron::trim_white_space(text);
    if (!trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string_view::npos) {
        std::uint64_t exact = 0;
        const auto [ptr, ec] =
            std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), exact);
        if (ec == std::errc() && ptr == trimmed.data() + trimmed.size()) {
            return exact;
        }
    }
    const std::optional<double> value = parse_stored_number(text);
    if (!value || std::isnan(*value) || std::isinf(*value) || *value < 0) {
        return std::nullopt;
    }
    return whole_score(*value);
}

std::string read_player_stat(const game::Scrambler& scrambler, std::string_view stored) {
    auto plain = game::unscramble_stored_value(scrambler, stored);
    return plain ? std::move(*plain) : std::string(kUnreadableStat);
}

std::string read_player_cmissions(const Vars& roster, std::size_t slot) {
    return stat_of(roster, kPlayerGamesWord, slot);
}

std::string read_player_cratio(const Vars& roster, std::size_t slot) {
    return stat_of(roster, kPlayerRatioWord, slot);
}

std::string roster_hiscore_text(const Vars& roster, std::size_t slot) {
    const std::optional<std::uint64_t> best = player_hiscore(roster, slot);
    return best ? std::to_string(*best) : std::string(kUnreadableStat);
}

std::string format_kill_ratio(std::string_view plain) {
    if (count_words(plain) != 2) {
        return std::string(kUnreadableStat);
    }
    const std::string kills_word = nth_word(plain, 0);
    const double kills = platform::parse_number_lenient(kills_word);
    const double deaths = platform::parse_number_lenient(nth_word(plain, 1));
    if (deaths < 1) {
        return kills_word + "/0";
    }
    const double ratio = kills / deaths;
    // The whole part is that of the ratio as the list would print it with six
    // digits, so 2.9999996 counts as 3.
    const std::int64_t whole =
        saturating_floor(platform::parse_number_lenient(platform::format_f64(ratio)));
    std::int64_t hundredths = saturating_floor((ratio - static_cast<double>(whole)) * 100);
    // Just below a whole number the printed whole part is one up, and the
    // hundredths would come out as -1: the ratio shows as that whole number.
    if (hundredths < 0) {
        hundredths = 0;
    }
    return std::to_string(whole) + "." + (hundredths == 0 ? "00" : std::to_string(hundredths));
}

PlayerProfile roster_row(const Vars& roster, std::size_t slot) {
    return PlayerProfile{player_name_at(roster, slot),
                         format_kill_ratio(read_player_cratio(roster, slot)),
                         read_player_cmissions(roster, slot), roster_hiscore_text(roster, slot)};
}

bool is_baby_boss_unlocked(const Vars& roster, const Vars& settings) {
    if (get_setting_bool(settings, kUnlockBabyBossKey, true)) {
        return true;
    }
    const std::optional<std::uint64_t> best = player_hiscore(roster, selected_slot(roster));
    return best && *best > kBabyBossScore;
}

Vars new_roster() {
    Vars roster;
    normalise_roster_keys(roster);
    return roster;
}

std::string cleaned_player_name(std::string_view name) {
    return cleaned_name(name);
}

kr::Result<std::size_t, RosterError> create_player(Vars& roster, std::string_view name,
                                                   Vars& settings) {
    normalise_roster_keys(roster);
    const std::size_t slot = player_count(roster);
    if (slot == kMaxPlayers) {
        return kr::err(RosterError::Full);
    }
    std::string cleaned = cleaned_name(name);
    if (cleaned.empty()) {
        return kr::err(RosterError::EmptyName);
    }
    store_int(roster, kPlayerCountKey, slot + 1);
    store_text(roster, roster_slot_key(kPlayerNameWord, slot), std::move(cleaned));
    normalise_roster_names(roster);
    KR_CHECK(select_player(roster, slot, settings));
    return slot;
}

kr::Result<void, RosterError> select_player(Vars& roster, std::size_t slot, Vars& settings) {
    if (slot >= player_count(roster)) {
        return kr::err(RosterError::NoSuchPlayer);
    }
    store_text(roster, kLastSelectionKey, std::to_string(slot));
    std::string name = player_name_at(roster, slot);
    if (!name.empty()) {
        set_setting_text(settings, kPlayerNameSetting, std::move(name));
    }
    return {};
}

kr::Result<void, RosterError> delete_player(Vars& roster, std::size_t slot, Vars& settings) {
    const std::size_t n = player_count(roster);
    if (n < 2) {
        return kr::err(RosterError::LastPlayer);
    }
    if (slot >= n) {
        return kr::err(RosterError::NoSuchPlayer);
    }
    for (std::size_t j = slot; j + 1 < n; ++j) {
        const std::size_t from = j + 1;
        store_text(roster, roster_slot_key(kPlayerNameWord, j), player_name_at(roster, from));
        // Statistics are scrambled per slot: read with the old slot's
        // scrambler, stored with the new one's.
        const std::string ratio = read_player_cratio(roster, from);
        store_scrambled(roster, kPlayerRatioWord, j, nth_word(ratio, 0) + " " + nth_word(ratio, 1));
        store_scrambled(roster, kPlayerGamesWord, j, read_player_cmissions(roster, from));
        store_text(roster, roster_slot_key(kPlayerBestWord, j),
                   get_setting_string(roster, roster_slot_key(kPlayerBestWord, from)));
    }
    store_int(roster, kPlayerCountKey, n - 1);
    if (last_selection(roster) > n - 2) {
        store_int(roster, kLastSelectionKey, n - 2);
    }
    normalise_roster_names(roster);
    // The selection is at most n - 2 by now, so it fits.
    return select_player(roster, static_cast<std::size_t>(last_selection(roster)), settings);
}

void record_game_stats(Vars& roster, double kills, double deaths) {
    const std::size_t slot = selected_slot(roster);
    const std::string ratio = read_player_cratio(roster, slot);
    const double k = platform::parse_number_lenient(nth_word(ratio, 0));
    const double d = platform::parse_number_lenient(nth_word(ratio, 1));
    const double g = platform::parse_number_lenient(read_player_cmissions(roster, slot));
    store_scrambled(roster, kPlayerRatioWord, slot,
                    platform::format_f32(static_cast<float>(kills + k)) + " " +
                        platform::format_f32(static_cast<float>(deaths + d)));
    store_scrambled(roster, kPlayerGamesWord, slot,
                    platform::format_f32(static_cast<float>(g + 1)));
}

bool record_solo_hiscore(Vars& roster, double score) {
    if (!(score > 0) || std::isinf(score)) {
        return false;
    }
    const std::size_t slot = selected_slot(roster);
    const std::uint64_t rounded = whole_score(score);
    if (rounded > player_hiscore(roster, slot).value_or(0)) {
        store_text(roster, roster_slot_key(kPlayerBestWord, slot), std::to_string(rounded));
        return true;
    }
    return false;
}

void normalise_roster_keys(Vars& roster) {
    const SettingValue* count = find_setting_value(roster, kPlayerCountKey);
    if (count == nullptr || is_empty_text(count)) {
        store_int(roster, kPlayerCountKey, 0);
    }
    const SettingValue* selection = find_setting_value(roster, kLastSelectionKey);
    if (selection == nullptr || is_empty_text(selection) ||
        platform::parse_number_lenient(setting_value_to_string(*selection)) == -1) {
        store_int(roster, kLastSelectionKey, 0);
    }
}

void normalise_roster_names(Vars& roster) {
    const std::size_t n = player_count(roster);
    for (std::size_t slot = 0; slot < n; ++slot) {
        store_text(roster, roster_slot_key(kPlayerNameWord, slot),
                   cleaned_name(player_name_at(roster, slot)));
    }
}

void clear_unused_roster_slots(Vars& roster) {
    for (std::size_t slot = player_count(roster); slot < kMaxPlayers; ++slot) {
        for (const std::string_view word :
             {kPlayerNameWord, kPlayerGamesWord, kPlayerRatioWord, kPlayerBestWord}) {
            store_text(roster, roster_slot_key(word, slot), std::string());
        }
    }
}

}  // namespace kr::shell
