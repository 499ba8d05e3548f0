/*
 * Turns records of the shell, the asset store and the network into the plain rows the menu screens
 * draw, and stored settings back into menu choices. The functions keep no state and work from
 * their arguments and constant tables, so they can be called in any order. The builders walk their
 * input in order and leave parsing, clamping and name cleanup to small helpers. Missing or
 * out-of-range values mostly become a default or the nearest limit instead of an error, since a
 * row has to be drawn either way.
 */
#include "engine/menu/menu_rows.h"

#include <algorithm>
#include <limits>

#include "assets/layout.h"
#include "game/saturating.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "shell/roster.h"
#include "shell/setting_keys.h"

namespace kr::engine {

namespace {

// The stat fields of a tank definition, in the order of the table's defaults.
constexpr std::array<std::string_view, 5> kStatFields{"max_speed", "accel_rate", "turn_rate",
                                                      "damage_amount", "armor_scale"};

// Bars are fractions of a full bar. A definition can raise a stat above the largest default, and
// the clamp then shows a full bar rather than one that overruns.
float bar(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// The lenient number of a score-board field, clamped and cut to a counter.
std::uint32_t counter_of(std::string_view field) {
    return game::saturating_trunc_u32(platform::parse_number_lenient(field));
}

// The name without its trailing " [Admin]" tags, then its " [Super]" tags.
std::string_view untagged(std::string_view name) {
    // All Admin tags are removed before the Super tags, so the order in the name matters: "Bob
    // [Super] [Admin]" becomes "Bob", but "Bob [Admin] [Super]" keeps its " [Admin]". The result
    // is a view into the argument.
    for (const std::string_view tag :
         {std::string_view(" [Admin]"), std::string_view(" [Super]")}) {
        while (name.ends_with(tag)) {
            name.remove_suffix(tag.size());
        }
    }
    return ron::trim_white_space(name);
}

// Every class other than Gold and Silver counts as Bronze, so a bot always has a skill the menu
// can show.
menu::BotSkill skill_of(shell::MedalClass medal) {
    switch (medal) {
        case shell::MedalClass::Gold:
            return menu::BotSkill::Gold;
        case shell::MedalClass::Silver:
            return menu::BotSkill::Silver;
        default:
            return menu::BotSkill::Bronze;
    }
}

// Letter case is ignored, but the whole name must match; an empty or unknown team becomes Auto.
menu::TeamChoice team_of(std::string_view text) {
    if (equals_ignore_ascii_case(text, "BlueTeam")) {
        return menu::TeamChoice::Blue;
    }
    if (equals_ignore_ascii_case(text, "GreenTeam")) {
        return menu::TeamChoice::Green;
    }
    return menu::TeamChoice::Auto;
}

// Whether a mod is enabled is not part of its record, so the caller passes it in. The fields are
// filled by position and must stay in ModEntry's order.
menu::ModEntry mod_row(const assets::ModRecord& mod, bool enabled) {
    return menu::ModEntry{mod.id,          mod.name, mod.version,          mod.author,
                          mod.description, enabled,  mod.affects_gameplay, mod.example};
}

}  // namespace

// Builds one row per entry of kTankTable, in table order. The stats start from the table's
// defaults and are replaced one by one by what the tank's definition gives, so a missing
// definition still yields a complete row.
std::vector<menu::TankChoice> tank_choice_rows(const assets::DefRegistry& defs,
                                               bool baby_boss_unlocked) {
    std::vector<menu::TankChoice> rows;
    rows.reserve(kTankTable.size());
    for (std::size_t r = 0; r < kTankTable.size(); ++r) {
        const TankTableRow& tank = kTankTable[r];
        std::array<float, 5> stat = tank.defaults;
        if (const assets::FieldRecord* def = assets::find_def_record(defs, tank.definition)) {
            for (std::size_t i = 0; i < kStatFields.size(); ++i) {
                // kStatFields and the defaults share one index, so the two orders must stay the
                // same. A missing or empty field keeps its default; any other text goes through
                // the lenient number parser.
                const std::optional<std::string_view> text =
                    assets::find_field_value(*def, kStatFields[i]);
                if (text && !text->empty()) {
                    stat[i] = static_cast<float>(platform::parse_number_lenient(*text));
                }
            }
        }
        // Five stats make four bars, as the last one divides damage by armor scale. The floor of
        // 0.01 prevents a division by zero. Damage 42 with armor scale 2 gives 21, which is
        // exactly a full bar; a max speed of 8 gives 8 * 0.0625, or half a bar.
        menu::TankChoice row;
        row.label = std::string(tank.label);
        // The divisors are the largest defaults of their columns.
        row.stats = {bar(stat[0] * 0.0625f), bar(stat[1] / 15.0f), bar(stat[2] / 82.0f),
                     bar(stat[3] / std::max(stat[4], 0.01f) / 21.0f)};
        // The lock belongs to the table's fourth row by position, so reordering kTankTable would
        // lock a different tank.
        row.locked = r == 3 && !baby_boss_unlocked;
        if (row.locked) {
            row.lock_hint = std::string(kBabyBossLockHint);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads slots 0 to n - 1 and always returns n bots, whatever the settings hold.
std::vector<menu::BotSetup> bots_from_settings(const shell::Vars& settings, std::size_t n) {
    std::vector<menu::BotSetup> bots;
    bots.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string index = std::to_string(i);
        // One setting holds both medal and weight as a tank class name; parsing splits it into the
        // skill and the tank index used below.
        const shell::TankClass tank = shell::parse_tank_class_name(
            shell::get_setting_string(settings, "server.bot." + index));
        menu::BotSetup bot;
        bot.name = shell::get_setting_string(settings, "server.bot_name." + index);
        bot.skill = skill_of(tank.medal);
        // The weight's numeric value is used directly as the menu's tank index. bot_tank_name in
        // menu_driving.cpp reads 0 as light, 2 as heavy and the rest as medium, so the two
        // numberings have to agree.
        bot.tank = static_cast<std::uint64_t>(tank.weight);
        bot.team = team_of(shell::get_setting_string(settings, "server.bot_team." + index));
        bots.push_back(std::move(bot));
    }
    return bots;
}

// Worlds outside 1 to 4, including 0, are "Special". The views refer to string literals and stay
// valid after the call.
std::string_view world_label(std::uint32_t world) {
    switch (world) {
        case 1:
            return "Green";
        case 2:
            return "Blue";
        case 3:
            return "Red";
        case 4:
            return "Moon";
        default:
            return "Special";
    }
}

// Each row carries the asset path as well as the id. The path is the form a custom game's start
// looks up in the asset store.
std::vector<menu::MissionRow> mission_rows(std::span<const shell::MapListing> catalog) {
    std::vector<menu::MissionRow> rows;
    rows.reserve(catalog.size());
    for (const shell::MapListing& entry : catalog) {
        rows.push_back(menu::MissionRow{assets::mission_asset_path(entry.id), entry.id, entry.name,
                                        std::string(world_label(entry.world))});
    }
    return rows;
}

// The reverse of the conversion made when a hosted game stores its rotation. Order and duplicates
// are kept, and no path is checked for existence.
std::vector<std::string> mission_paths_of_ids(std::span<const std::string> ids) {
    std::vector<std::string> paths;
    paths.reserve(ids.size());
    for (const std::string& id : ids) {
        paths.push_back(assets::mission_asset_path(id));
    }
    return paths;
}

// Reads one tab-separated score-board line: team, name, score, then kills, deaths and assists.
// Fields the line lacks leave the row's defaults in place.
menu::ResultRow result_row(std::string_view line, std::string_view local) {
    std::vector<std::string_view> fields;
    // The last field is pushed before the loop ends, so even an empty line yields one empty field
    // and fields[0] below always exists. "a", a tab and "b" give two fields; a trailing tab adds
    // an empty one.
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            break;
        }
        start = tab + 1;
    }
    menu::ResultRow row;
    if (fields.size() >= 2) {
        std::string name;
        for (const char c : fields[1]) {
            // Control bytes would only break the row's layout; bytes of
            // multi-byte characters are all at or above 0x80.
            if (static_cast<unsigned char>(c) >= 32) {
                name.push_back(c);
            }
        }
        // Cleaning comes before trimming, and the trimmed view points into a temporary, so it has
        // to be copied into the row within this statement.
        row.name = std::string(ron::trim_white_space(to_valid_utf8(name)));
    }
    // Without the test for an empty local name, every nameless row would be marked as the player's
    // own. Tags are removed from the row's name only, so `local` has to come without them.
    row.is_local = !local.empty() && untagged(row.name) == local;
    // The team is found by substring, with blue tested first: "GreenTeam" gives 1, "BlueTeam"
    // gives 2 and anything else -1.
    const std::string team = to_ascii_lower(fields[0]);
    row.team = team.find("blue") != std::string::npos    ? 2
               : team.find("green") != std::string::npos ? 1
                                                         : -1;
    if (fields.size() >= 3) {
        row.score = game::saturating_trunc(platform::parse_number_lenient(fields[2]));
    }
    // Without this test a short line would be read past its last field, since the counters sit at
    // indices 3 to 5.
    if (result_line_has_counters(line)) {
        row.kills = counter_of(fields[3]);
        row.deaths = counter_of(fields[4]);
        row.assists = counter_of(fields[5]);
    }
    return row;
}

// Six tabs mean at least seven fields, which covers the three counters result_row reads. Lines
// with fewer tabs are treated as having none.
bool result_line_has_counters(std::string_view line) {
    return std::count(line.begin(), line.end(), '\t') >= 6;
}

// A kind past the table gives an empty label instead of reading beyond the array.
std::string_view tally_class_name(std::uint8_t kind) {
    constexpr std::array<std::string_view, 4> kNames{"Bronze tanks", "Silver tanks", "Gold tanks",
                                                     "Brains"};
    return kind < kNames.size() ? kNames[kind] : std::string_view();
}

// Makes one line per row, in the same order. Kill rows spell out a calculation, while bonus rows
// show just their value.
std::vector<menu::TallyLine> tally_lines(std::span<const shell::TallyRow> rows) {
    std::vector<menu::TallyLine> lines;
    lines.reserve(rows.size());
    for (const shell::TallyRow& row : rows) {
        menu::TallyLine line;
        switch (row.kind) {
            case shell::TallyRowKind::TankKills:
            case shell::TallyRowKind::BrainKills: {
                line.label = std::string(tally_class_name(row.kill_class));
                // Negative counts are shown as 0; the clamp has to come before the cast, which
                // would turn -1 into 4294967295.
                const auto count = static_cast<std::uint32_t>(std::max(row.count, 0));
                std::string of;
                if (row.kind == shell::TallyRowKind::BrainKills) {
                    of = " of " +
                         std::to_string(static_cast<std::uint32_t>(std::max(row.brain_goal, 0)));
                }
                // Three of five brains read as "3 of 5 x value = total", while tank kills leave
                // out the "of" part. The total is taken from the row, not multiplied here.
                line.text = std::to_string(count) + of + " x " + platform::format_f64(row.value) +
                            " = " + platform::format_f64(row.total);
                break;
            }
            case shell::TallyRowKind::SurvivalBonus:
                line.label = "Survival bonus";
                line.text = platform::format_f64(row.value);
                break;
            case shell::TallyRowKind::BossBonus:
                line.label = "Boss bonus";
                line.text = platform::format_f64(row.value);
                break;
            case shell::TallyRowKind::CompletionBonus:
                line.label = "Completion bonus";
                line.text = platform::format_f64(row.value);
                break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Translates each step into one event whose kind is a number from 0 to 9. The numbers are an
// agreement with the code that plays the events, so a change has to be made on both sides.
std::vector<menu::TallyEvent> tally_events(std::span<const shell::TallyStep> steps) {
    std::vector<menu::TallyEvent> events;
    events.reserve(steps.size());
    for (const shell::TallyStep& step : steps) {
        menu::TallyEvent event;
        event.score = game::saturating_trunc(step.score);
        event.delay = step.duration;
        // Negative lives are shown as 0.
        event.lives = std::max(step.lives, 0);
        switch (step.kind) {
            // Only the duration tells the two blinks apart. If the short blink's length of 150
            // changes where the steps are made, it has to change here too, or each blink becomes
            // kind 7.
            case shell::TallyStepKind::LifeBlink:
                // A life's first blink is the short one.
                event.kind = step.duration == 150 ? 6 : 7;
                break;
            case shell::TallyStepKind::LifeAdded:
                event.kind = 8;
                break;
            case shell::TallyStepKind::Opening:
                event.kind = 0;
                break;
            case shell::TallyStepKind::RowShown:
                event.kind = 1;
                // The line is the kill class, the same number tally_class_name turns into a label.
                // Only shown rows and counted kills set it.
                event.line = step.kill_class;
                break;
            case shell::TallyStepKind::KillCounted:
                event.kind = 2;
                event.line = step.kill_class;
                break;
            case shell::TallyStepKind::SurvivalBonus:
                event.kind = 3;
                break;
            case shell::TallyStepKind::BossBonus:
                event.kind = 4;
                break;
            case shell::TallyStepKind::CompletionBonus:
                event.kind = 5;
                break;
            case shell::TallyStepKind::End:
                event.kind = 9;
                break;
        }
        events.push_back(event);
    }
    return events;
}

// Keeps the order of the levels and makes one row for each, open or not. An empty mission_title
// function is allowed and leaves the titles blank.
std::vector<menu::SoloLevelEntry> level_rows(
    std::span<const shell::CampaignLevelRow> levels, std::uint32_t reached,
    const std::function<std::string(std::string_view)>& mission_title) {
    std::vector<menu::SoloLevelEntry> rows;
    rows.reserve(levels.size());
    for (const shell::CampaignLevelRow& level : levels) {
        // A mission the game data does not title is titled by its id, a file
        // name that the level list does not show.
        std::string title = mission_title ? mission_title(level.mission) : std::string();
        if (equals_ignore_ascii_case(title, level.mission)) {
            title.clear();
        }
        // The reached level itself is open: with reached at 3, levels 1 to 3 can be played and 4
        // cannot. Rows that share a level number open together.
        rows.push_back(menu::SoloLevelEntry{level.mission, std::move(title), level.level_type,
                                            level.mission_briefing, level.level_number,
                                            level.occurrence, level.level_number <= reached});
    }
    return rows;
}

// Pairs each score with the start at the same index. If the lists differ in length, the surplus of
// the longer one is left out.
std::vector<menu::HighScoreRow> high_score_rows(
    std::span<const shell::HiScore> entries, std::span<const std::optional<std::uint32_t>> starts) {
    std::vector<menu::HighScoreRow> rows;
    const std::size_t n = std::min(entries.size(), starts.size());
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Scores are unsigned while the row is signed. Clamping before the cast keeps a score
        // above 9223372036854775807 at that value instead of letting it turn negative.
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        rows.push_back(menu::HighScoreRow{
            entries[i].name, starts[i], static_cast<std::int64_t>(std::min(entries[i].score, kMax)),
            entries[i].level});
    }
    return rows;
}

// Lists the enabled mods first, in their enabled order, then the remaining installed ones in
// installed order.
std::vector<menu::ModEntry> mod_rows(std::span<const assets::ModRecord> installed,
                                     std::span<const std::string> enabled) {
    std::vector<menu::ModEntry> rows;
    for (const std::string& name : enabled) {
        // An enabled id with no installed mod gets no row. An id listed twice gets two.
        const auto mod = std::find_if(installed.begin(), installed.end(),
                                      [&](const assets::ModRecord& m) { return m.id == name; });
        if (mod != installed.end()) {
            rows.push_back(mod_row(*mod, true));
        }
    }
    for (const assets::ModRecord& mod : installed) {
        if (std::find(enabled.begin(), enabled.end(), mod.id) == enabled.end()) {
            rows.push_back(mod_row(mod, false));
        }
    }
    return rows;
}

// Each pair holds the team first and the name second; numbers are matched to players by index.
std::vector<menu::ServerPlayer> server_player_rows(
    std::span<const std::pair<std::string, std::string>> players,
    std::span<const std::int16_t> numbers) {
    std::vector<menu::ServerPlayer> rows;
    rows.reserve(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string& team = players[i].first;
        // Only the team's first letter counts, in either case. An empty team is caught beforehand
        // because front() needs at least one character.
        const char first = team.empty() ? '\0' : to_ascii_lower(team.front());
        // A player without a number gets 0. Teams are 1 for green and 2 for blue as in result_row,
        // but no team is 0 here rather than -1.
        rows.push_back(menu::ServerPlayer{to_valid_utf8(players[i].second),
                                          i < numbers.size() ? numbers[i] : 0,
                                          static_cast<std::uint8_t>(first == 'g'   ? 1
                                                                    : first == 'b' ? 2
                                                                                   : 0)});
    }
    return rows;
}

menu::ServerRow menu_server_row(const net::ServerRow& row) {
    menu::ServerRow out;
    out.address = row.address_text;
    out.name = row.name;
    out.map = row.mission_name;
    out.mode = row.mission_type;
    out.version = row.version;
    out.players = server_player_rows(row.players, row.scores);
    for (const menu::ServerPlayer& player : out.players) {
        // The names come from the finished rows, so they have already been made valid UTF-8 and
        // stand in the same order as the players.
        out.player_names.push_back(player.name);
    }
    out.mods = row.mods;
    // The count is the one the server reports, not the length of the player list above, so the two
    // can differ.
    out.player_count = row.player_count;
    out.max_players = row.player_limit;
    out.bot_count = row.bot_count;
    out.ping_ms = row.ping;
    out.needs_password = row.password;
    out.compatible = row.compatible;
    out.dedicated = row.dedicated;
    out.modded = row.modded;
    return out;
}

// Returns exactly `count` rows, for the slots from `first` on: first 4 and count 3 read slots 4, 5
// and 6. Whether a slot is filled is not tested here.
std::vector<menu::PlayerProfile> profile_rows(const shell::Vars& roster, std::size_t first,
                                              std::size_t count) {
    std::vector<menu::PlayerProfile> rows;
    rows.reserve(count);
    for (std::size_t slot = first; slot < first + count; ++slot) {
        shell::PlayerProfile row = shell::roster_row(roster, slot);
        rows.push_back(menu::PlayerProfile{std::move(row.name), std::move(row.kill_ratio),
                                           std::move(row.missions), std::move(row.hiscore)});
    }
    return rows;
}

}  // namespace kr::engine
