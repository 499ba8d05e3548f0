#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/scrambler.h"
#include "platform/result.h"
#include "shell/vars.h"

// The local player profiles, at most six, kept in a settings store of their
// own under the earlier game's key names ("players.count", "players.name0").
// Names and best scores are plain; games played and kills-and-deaths are
// scrambled per slot, as the earlier game kept them.
namespace kr::shell {

inline constexpr std::string_view kPlayersFileName = "players.ron";

inline constexpr std::size_t kMaxPlayers = 6;

inline constexpr std::string_view kPlayerCountKey = "players.count";
inline constexpr std::string_view kLastSelectionKey = "players.lastSelection";
// The words of the per-slot keys: "players." + word + slot index.
inline constexpr std::string_view kPlayerNameWord = "name";
inline constexpr std::string_view kPlayerGamesWord = "cmissions";
inline constexpr std::string_view kPlayerRatioWord = "cratio";
inline constexpr std::string_view kPlayerBestWord = "hiscore";

// What a statistic that does not read back shows.
inline constexpr std::string_view kUnreadableStat = "---";

// The refusals of the changing operations, with the codes the menu host
// receives.
enum class RosterError : std::uint8_t {
    Full = 0,
    EmptyName = 1,
    LastPlayer = 2,
    NoSuchPlayer = 3,
};

// The message the menu shows for a refusal.
std::string roster_error_message(RosterError error);

// One row of the menu's player list.
struct PlayerProfile {
    std::string name;
    std::string kill_ratio;
    std::string missions;
    std::string hiscore;
    bool operator==(const PlayerProfile&) const = default;
};

// "players." + word + slot, such as "players.cratio3".
std::string roster_slot_key(std::string_view word, std::size_t slot);

// The scrambler of one slot's statistics.
game::Scrambler roster_slot_scrambler(std::size_t slot);

// A stored number read strictly: the text trimmed of white space must be
// one decimal number (sign, digits, point, exponent) or inf, infinity or nan
// in any case, and nothing else.
std::optional<double> parse_stored_number(std::string_view text);

// --- Reads

// "players.count" as a number clamped to 0..6; 0 when absent or no number.
std::size_t player_count(const Vars& roster);
// "players.lastSelection" as a number, negative and not-a-number giving 0,
// saturating; no upper bound (callers compare it with the count).
std::uint64_t last_selection(const Vars& roster);
// The slot's name; empty when absent.
std::string player_name_at(const Vars& roster, std::size_t slot);
// The slot's best solo score read strictly and rounded; none when it is
// absent, not a number, negative or infinite.
std::optional<std::uint64_t> player_hiscore(const Vars& roster, std::size_t slot);
// The plain games-played and kills-and-deaths texts, or "---".
std::string read_player_cmissions(const Vars& roster, std::size_t slot);
std::string read_player_cratio(const Vars& roster, std::size_t slot);
// A stored statistic unscrambled with the caller's scrambler, or "---".
std::string read_player_stat(const game::Scrambler& scrambler, std::string_view stored);
// The best score in decimal, or "---".
std::string roster_hiscore_text(const Vars& roster, std::size_t slot);
// The player list's ratio of a plain kills-and-deaths text: "2.50", "10/0",
// or "---" unless the text holds exactly two words.
std::string format_kill_ratio(std::string_view plain);
PlayerProfile roster_row(const Vars& roster, std::size_t slot);
// Whether the Baby Boss tank is offered: the main setting
// "player.unlock_baby_boss" (on when absent), or else a best score above
// 500000 for the current player.
bool is_baby_boss_unlocked(const Vars& roster, const Vars& settings);

// The name as the roster would store it: control and unwanted characters
// dropped, blanks and underscores trimmed off both ends.
std::string cleaned_player_name(std::string_view name);

// --- Changes

// An empty roster: count 0, selection 0.
Vars new_roster();

// Adds a player under its cleaned name and selects it; the new slot index.
kr::Result<std::size_t, RosterError> create_player(Vars& roster, std::string_view name,
                                                   Vars& settings);
// Makes slot `slot` the current player and stores its name as "player.name"
// in the main settings.
kr::Result<void, RosterError> select_player(Vars& roster, std::size_t slot, Vars& settings);
// Removes a player, moving the later ones up a slot; the last player stays.
kr::Result<void, RosterError> delete_player(Vars& roster, std::size_t slot, Vars& settings);

// Adds one game and its kills and deaths to the current player.
void record_game_stats(Vars& roster, double kills, double deaths);

// Raises the selected player's best solo score; true when it was a new best.
bool record_solo_hiscore(Vars& roster, double score);

// An absent or empty count, and an absent, empty or -1 selection, become 0.
void normalise_roster_keys(Vars& roster);
// Every name below the count in its cleaned form.
void normalise_roster_names(Vars& roster);
// Sets the name, games-played, kills-and-deaths and best-score keys of every
// slot from the count up to slot 5 to the empty text.
void clear_unused_roster_slots(Vars& roster);

// --- players.ron

// The text of players.ron for a roster; render_players gives the writer's
// error instead of a header-only text.
std::string save_players(const Vars& roster);
kr::Result<std::string> render_players(const Vars& roster);

// A players.ron text as a roster (names cleaned as typed ones are, unused
// slots cleared), or the reader's error (position and message).
kr::Result<Vars> load_players_text(std::string_view text);

// The earlier game's players script (decoded) as a roster.
Vars import_legacy_roster(std::string_view text);

}  // namespace kr::shell
