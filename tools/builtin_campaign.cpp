/*
 * Builds the solo campaign's levels as SpLevel records and writes them to data/campaign.ron under
 * the given directory. Because these records need their own writer, the helpers walk the SpLevel
 * field table, skip what is unset and emit the rest through a ron::Writer, passing the first
 * failure back up. The level list then relies on parent names, so most levels state only what
 * differs from an earlier one. Marker records between the groups of levels say where the campaign
 * continues.
 */
#include "builtin_data.h"

#include "assets/data/campaign.h"
#include "ron/writer.h"

namespace kr::assets::builtin {

namespace {

// The definition writer has no form for the campaign's records, which stand
// in no union: this writes them as it would, bare, every set field in the
// record's order. SpLevel's fields take only the three forms below.
template <typename T>
constexpr bool kSpLevelForm =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>> ||
    std::is_same_v<T, std::optional<NumberText>> || std::is_same_v<T, FieldList>;

// Writes the value alone; the caller must already have written the field's name. An optional must
// hold a value, since it is dereferenced without a test: write_sp_level ensures this by asking
// is_written first.
template <typename T>
Status write_sp_level_value(ron::Writer& w, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return w.text(value);
    } else if constexpr (std::is_same_v<T, FieldList>) {
        KR_CHECK(w.begin_list());
        // Each pair becomes a tuple of two texts, in the list's own order. Repeated keys are
        // neither merged nor dropped.
        for (const auto& [key, text] : value) {
            KR_CHECK(w.begin_tuple());
            KR_CHECK(w.text(key));
            KR_CHECK(w.text(text));
            KR_CHECK(w.end_tuple());
        }
        return w.end_list();
    } else {
        KR_CHECK(w.begin_some());
        // The two optional forms differ only in how the inner value is written, so the status is
        // kept here and tested once for both. A failure returns before the surrounding Some is
        // closed.
        Status s;
        if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            s = w.text(*value);
        } else {
            s = write_number_text(w, *value);
        }
        if (!s) {
            return s;
        }
        return w.end_some();
    }
}

// Presence decides, not content: an optional holding "0" or an empty text is still written, while
// one without a value is left out. This keeps a deliberate zero, such as max_mission_ticks in
// SPLevel1, distinct from a field that was not given.
template <typename T>
bool is_written(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        (void)value;
        return true;  // `name` even when empty
    } else if constexpr (std::is_same_v<T, FieldList>) {
        return !value.empty();
    } else {
        return value.has_value();
    }
}

Status write_sp_level(ron::Writer& w, const SpLevel& level) {
    KR_CHECK(w.begin_record(SpLevel::kTypeName));
    for (const auto& spec : FieldTable<SpLevel>::fields) {
        // The slot holds one of several pointer-to-member types, so the visit builds this lambda
        // once for each of them and learns the field's type at compile time. The order of the
        // field table is thus the order in the file, whatever order the level lists its values in.
        auto s = std::visit(
            [&](auto member) -> Status {
                const auto& value = level.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                // The test must be made at compile time, because write_sp_level_value would not
                // compile for other types. A new SpLevel field of another type therefore still
                // builds, but makes the writing fail with an error that names the field, even if
                // no level sets it.
                if constexpr (kSpLevelForm<T>) {
                    if (!is_written(value)) {
                        // An unset field counts as success, so the loop moves on to the next one.
                        // The test comes before the name is written, as otherwise a name would
                        // stand without a value.
                        return {};
                    }
                    KR_CHECK(w.field(spec.name));
                    return write_sp_level_value(w, value);
                } else {
                    return kr::err("no campaign form for the field " + std::string(spec.name));
                }
            },
            spec.slot);
        if (!s) {
            return s;
        }
    }
    return w.end_record();
}

Result<std::string> write_sp_levels(const SpLevels& file, std::span<const std::string> header) {
    ron::Writer w(ron::data_file_config());
    // The steps sit in a lambda so that the first failing one ends them all with a plain Status.
    // The outer check then turns it into this function's result, and finish is reached only when
    // every record and list has been closed.
    const auto all = [&]() -> Status {
        for (const std::string& line : header) {
            KR_CHECK(w.comment(line));
        }
        KR_CHECK(w.begin_record(SpLevels::kTypeName));
        KR_CHECK(w.field("group"));
        KR_CHECK(w.text(file.group));
        KR_CHECK(w.field("levels"));
        KR_CHECK(w.begin_list());
        for (const SpLevel& level : file.levels) {
            KR_CHECK(write_sp_level(w, level));
        }
        KR_CHECK(w.end_list());
        return w.end_record();
    };
    KR_CHECK(all());
    auto text = w.finish();
    // The text may be touched only if finish succeeded; otherwise its error is returned as it is.
    if (text.ok()) {
        // The closing parenthesis's line ends like every other line.
        *text += ron::data_file_config().new_line;
    }
    return text;
}

}  // namespace

// --- data/campaign.ron ------------------------------------------------------

void make_campaign(const std::filesystem::path& dir) {
    SpLevels file;
    file.group = "SPLevels";
    const std::vector<std::string> header = {
        "The solo campaign's levels: per level the damage, armour and fire scales",
        "and the number and timing of the bots.",
        "See kr_assets::data::defs for the fields.",
    };
    // Appends in call order, which is also the order in the file. Each parent named below stands
    // earlier in the list than the levels that build on it.
    const auto level = [&](Values values) { file.levels.push_back(make<SpLevel>(values)); };

    // The root of the parent chains, so it gives a full set of values. Two groups each add up to
    // 100: bronze, silver and gold (100, 0, 0) and light, medium and heavy (20, 60, 20). Later
    // levels that change a group give all three of its numbers and keep that sum, as in 30, 40,
    // 30. Changing just one of them would mix it with the parent's other two.
    level({
        {"name", "SPLevel1"},
        {"damage_scale", "0.4"},
        {"armor_scale", "0.2"},
        {"fire_scale", "0.5"},
        {"start_bots", "4"},
        {"max_live_bots", "5"},
        {"max_spawn_bots", "6"},
        {"end_bots", "6"},
        {"min_bot_ticks", "1"},
        {"max_bot_ticks", "3"},
        {"max_mission_ticks", "0"},
        {"quick_shot_time", "2500"},
        {"bronze", "100"},
        {"silver", "0"},
        {"gold", "0"},
        {"light", "20"},
        {"medium", "60"},
        {"heavy", "20"},
        {"bronze_pts", "50"},
        {"silver_pts", "100"},
        {"gold_pts", "150"},
        {"boss_pts", "3000"},
        {"brain_pts", "100"},
        {"level_type", "Battle"},
        {"mission", "kr1_1"},
        {"mission_briefing",
         "Commander, your tank is fuelled and your crew is ready. Enemy patrols have "
         "crossed into the valley: find them and drive them back. Keep moving, use the "
         "hills for cover and do not let them get behind you."},
    });
    level({
        {"name", "SPLevel2"},
        {"parent", "SPLevel1"},
        {"start_bots", "4"},
        {"max_spawn_bots", "7"},
        {"end_bots", "7"},
        {"light", "30"},
        {"medium", "40"},
        {"heavy", "30"},
        {"mission", "kr1_2"},
        {"mission_briefing",
         "The patrols you scattered have regrouped, and heavier tanks have joined them. "
         "Hold the ground we took and destroy every tank that comes at you."},
    });
    level({
        {"name", "SPLevel3"},
        {"parent", "SPLevel2"},
        {"start_bots", "6"},
        {"max_spawn_bots", "10"},
        {"end_bots", "10"},
        {"min_bot_ticks", "1"},
        {"max_bot_ticks", "2"},
        {"light", "40"},
        {"medium", "20"},
        {"heavy", "40"},
        {"mission", "kr1_3"},
        {"mission_briefing",
         "Scouts report the enemy massing beyond the ridge, and their reinforcements "
         "arrive faster now. Strike before they dig in. Watch your armour and pick your "
         "targets."},
    });
    // The bot ticks are left to SPLevel3, whose 1 and 2 are nearer in the chain than the 1 and 3
    // of SPLevel1.
    level({
        {"name", "SPLevel4"},
        {"parent", "SPLevel3"},
        {"start_bots", "6"},
        {"max_spawn_bots", "9"},
        {"end_bots", "9"},
        {"bronze", "20"},
        {"silver", "30"},
        {"gold", "50"},
        {"light", "30"},
        {"medium", "40"},
        {"heavy", "30"},
        {"level_type", "Boss"},
        {"mission", "kr1_4"},
        {"mission_briefing",
         "A boss tank leads the enemy column in this sector, heavier and better armed "
         "than anything you have met. Its escorts are seasoned crews. Break through them, "
         "find the boss and put it out of action."},
    });
    // The Brain levels set max_spawn_bots to 0 but end_bots to 1, whereas the other levels that
    // set these two give them the same number. They also set a max_mission_ticks above zero, 12
    // here, against the 0 of SPLevel1.
    level({
        {"name", "SPLevel5"},
        {"parent", "SPLevel4"},
        {"start_bots", "0"},
        {"max_spawn_bots", "0"},
        {"end_bots", "1"},
        {"max_mission_ticks", "12"},
        {"level_type", "Brain"},
        {"mission", "greenbrain"},
        {"mission_briefing",
         "With their boss tank gone, the way to the green brain lies open. It is the mind "
         "that drives every enemy tank in the valley. Few guards stand in your way, but "
         "time is short: reach the brain and destroy it before the clock runs out."},
    });
    // The markers: where the campaign goes on, and what it adds on the way.
    const auto marker = [&](std::string_view name, std::string_view goto_level,
                            std::string_view bronze_pts, std::string_view silver_pts,
                            std::string_view gold_pts, std::string_view brain_pts) {
        // A marker has no parent and no mission. Points passed as "0" are still set values and so
        // appear in the file.
        level({
            {"name", name},
            {"goto_level", goto_level},
            {"add_damage_scale", "0.1"},
            {"add_armor_scale", "0.1"},
            {"add_fire_scale", "0.1"},
            {"add_bronze_pts", bronze_pts},
            {"add_silver_pts", silver_pts},
            {"add_gold_pts", gold_pts},
            {"add_boss_pts", "3000"},
            {"add_brain_pts", brain_pts},
        });
    };
    // The target is the bare number from the level's name: "7" leads to SPLevel7, the record right
    // after this one. Renumbering levels means changing these texts too.
    marker("SPLevel6", "7", "0", "0", "0", "0");
    // Builds on SPLevel1 and not on the level before the marker. That brings back level_type
    // Battle and max_mission_ticks 0; with SPLevel5 as parent, both would have to be reset here,
    // or this would be a timed Brain level.
    level({
        {"name", "SPLevel7"},
        {"parent", "SPLevel1"},
        {"start_bots", "7"},
        {"max_spawn_bots", "15"},
        {"end_bots", "15"},
        {"bronze", "50"},
        {"silver", "50"},
        {"gold", "0"},
        {"light", "20"},
        {"medium", "60"},
        {"heavy", "20"},
        {"mission", "kr2_1"},
        {"mission_briefing",
         "Command has moved you to a new front, where the enemy fields better crews. They "
         "aim straighter and fall back smarter than the patrols you met before. Clear the "
         "area and hold it."},
    });
    level({
        {"name", "SPLevel8"},
        {"parent", "SPLevel7"},
        {"start_bots", "7"},
        {"max_spawn_bots", "15"},
        {"end_bots", "15"},
        {"light", "30"},
        {"medium", "40"},
        {"heavy", "30"},
        {"mission", "kr2_2"},
        {"mission_briefing",
         "The enemy has brought up heavy tanks to hold this sector. Use your speed against "
         "them and strike from the flanks. Finish their force before more arrive."},
    });
    level({
        {"name", "SPLevel9"},
        {"parent", "SPLevel8"},
        {"start_bots", "8"},
        {"max_spawn_bots", "16"},
        {"end_bots", "16"},
        {"min_bot_ticks", "1"},
        {"max_bot_ticks", "2"},
        {"light", "40"},
        {"medium", "20"},
        {"heavy", "40"},
        {"mission", "kr2_3"},
        {"mission_briefing",
         "Enemy reinforcements are pouring in from every side. Stay mobile, keep your guns "
         "hot and never stop in the open. Hold out until the last of them burns."},
    });
    level({
        {"name", "SPLevel10"},
        {"parent", "SPLevel9"},
        {"bronze", "20"},
        {"silver", "30"},
        {"gold", "50"},
        {"light", "30"},
        {"medium", "40"},
        {"heavy", "30"},
        {"level_type", "Boss"},
        {"mission", "kr2_4"},
        {"mission_briefing",
         "Another boss tank commands this front, guarded by the best crews the enemy has. "
         "Cut through the guard and take the boss down. Without it, their line will "
         "break."},
    });
    level({
        {"name", "SPLevel11"},
        {"parent", "SPLevel10"},
        {"start_bots", "0"},
        {"max_spawn_bots", "0"},
        {"end_bots", "1"},
        {"max_mission_ticks", "12"},
        {"level_type", "Brain"},
        {"mission", "bluebrain"},
        {"mission_briefing",
         "The blue brain directs every enemy tank on this front. Its guard is thin, but "
         "the brain must fall before time runs out. Go in fast and destroy it."},
    });
    marker("SPLevel12", "13", "0", "0", "0", "0");
    // Branches from SPLevel7, again to pass by the Boss and Brain levels. Bot counts (7, 15, 15)
    // and weights (20, 60, 20) come from there, the bot ticks 1 and 3 from SPLevel1.
    level({
        {"name", "SPLevel13"},
        {"parent", "SPLevel7"},
        {"bronze", "30"},
        {"silver", "40"},
        {"gold", "30"},
        {"mission", "kr3_1"},
        {"mission_briefing",
         "You have reached the home ground of the enemy, where their elite crews join the "
         "fight. Every tank here is a veteran. Advance with care and destroy everything "
         "that moves against you."},
    });
    level({
        {"name", "SPLevel14"},
        {"parent", "SPLevel13"},
        {"start_bots", "10"},
        {"max_spawn_bots", "20"},
        {"end_bots", "20"},
        {"bronze", "30"},
        {"silver", "30"},
        {"gold", "40"},
        {"light", "30"},
        {"medium", "40"},
        {"heavy", "30"},
        {"mission", "kr3_2"},
        {"mission_briefing",
         "The enemy throws more tanks at you than ever before, and their elite crews lead "
         "from the front. Break their attack and hold the field."},
    });
    level({
        {"name", "SPLevel15"},
        {"parent", "SPLevel14"},
        {"start_bots", "12"},
        {"max_spawn_bots", "25"},
        {"end_bots", "25"},
        {"min_bot_ticks", "1"},
        {"max_bot_ticks", "2"},
        {"bronze", "20"},
        {"silver", "30"},
        {"gold", "50"},
        {"light", "40"},
        {"medium", "20"},
        {"heavy", "40"},
        {"mission", "kr3_3"},
        {"mission_briefing",
         "This is the strongest force the enemy has sent, and it will not stop coming. "
         "Fight smart, guard your armour and finish them one by one."},
    });
    level({
        {"name", "SPLevel16"},
        {"parent", "SPLevel15"},
        {"bronze", "20"},
        {"silver", "30"},
        {"gold", "50"},
        {"light", "30"},
        {"medium", "40"},
        {"heavy", "30"},
        {"level_type", "Boss"},
        {"mission", "kr3_4"},
        {"mission_briefing",
         "The last boss tank bars the road to the red brain, with an escort of elite "
         "crews. Destroy the boss, and the enemy has no one left to lead its tanks."},
    });
    level({
        {"name", "SPLevel17"},
        {"parent", "SPLevel16"},
        {"start_bots", "0"},
        {"max_spawn_bots", "0"},
        {"end_bots", "1"},
        {"max_mission_ticks", "14"},
        {"level_type", "Brain"},
        {"mission", "redbrain"},
        {"mission_briefing",
         "The red brain is the heart of the enemy command. Reach it and destroy it "
         "before time runs out, and the war is won. Everything rests on you, Commander."},
    });
    // Unlike the two markers before it, this one also raises the points, by the same amounts that
    // SPLevel1 sets: 50, 100, 150 and 100 for the brain.
    marker("SPLevel18", "19", "50", "100", "150", "100");
    // Only the briefing is new. The mission kr1_1 and all the numbers come from SPLevel1, so a
    // change there alters this level as well.
    level({
        {"name", "SPLevel19"},
        {"parent", "SPLevel1"},
        {"mission_briefing",
         "The enemy has rebuilt its forces and come back to the valley where it all "
         "began. They are tougher now, and so are you. Drive them out once more."},
    });
    // Written through level and not marker, because a marker would add its scales and points once
    // more. It leads back to SPLevel2, as SPLevel19 has already taken the place of SPLevel1.
    level({{"name", "SPLevel20"}, {"goto_level", "2"}});

    write_text_file(dir / "data/campaign.ron", write_sp_levels(file, header));
}

}  // namespace kr::assets::builtin
