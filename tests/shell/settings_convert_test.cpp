/*
 * Checks the conversion between the flat settings store, a list of keys with values, and the
 * structured settings record, in both directions. A store becomes a record through
 * vars_to_settings or vars_to_settings_tree, and settings_to_vars turns it back; a value whose
 * field could not return the same text stays in the record's `other` map. Expected results are
 * compared as whole stores, forms included, or as the pairs from key_texts where a form may change
 * on the way. The last test adds the trip through the saved text.
 */
#include "shell/settings_convert.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ascii.h"
#include "shell/settings_record.h"

namespace kr::shell {
namespace {

using Int = SettingValue::Int;
using Float = SettingValue::Float;
using Text = SettingValue::Text;
using KeyTexts = std::vector<std::pair<std::string, std::string>>;

// Keys with their canonical texts, in store order.
KeyTexts key_texts(const Vars& vars) {
    // Comparing by text leaves the value's form out: Text "1" and Int 1 give equal pairs. Round
    // trips need this, since a field returns its value in its own form.
    KeyTexts out;
    for (const SettingEntry& e : vars.entries) {
        out.emplace_back(e.key, setting_value_to_string(e.value));
    }
    return out;
}

Vars store_of(const std::vector<std::pair<std::string, SettingValue>>& entries) {
    Vars vars;
    for (const auto& [key, value] : entries) {
        store_setting(vars, key, value);
    }
    return vars;
}

TEST(SettingsConvert, StoreAndOtherValuesKeepTheirOwnFormOrder) {
    // A new store value is the empty text, a new `other` value the integer 0.
    EXPECT_EQ(SettingValue(), SettingValue(Text{""}));
    EXPECT_EQ(PrefValue(), PrefValue(Int{0}));
    // A default-built variant holds its first alternative, so the order of forms decides the two
    // defaults checked above. Text has index 0 in the store's variant and index 2 in the other.
    EXPECT_EQ(SettingValue(Text{"a"}).v.index(), 0u);
    EXPECT_EQ(PrefValue(Text{"a"}).v.index(), 2u);
    // Across the two, each form keeps its payload.
    const std::pair<SettingValue, PrefValue> kSame[] = {
        {Text{"0.5"}, Text{"0.5"}}, {Int{-7}, Int{-7}}, {Float{0.25f}, Float{0.25f}}};
    for (const auto& [store, other] : kSame) {
        SCOPED_TRACE(setting_value_to_string(store));
        EXPECT_EQ(PrefValue(store), other);
        EXPECT_EQ(SettingValue(other), store);
    }
}

TEST(SettingsConvert, EmptyRecordAndEmptyStoreMapToEachOther) {
    EXPECT_TRUE(settings_to_vars(Settings{}).entries.empty());
    EXPECT_EQ(vars_to_settings_tree(Vars{}), Settings{});
}

TEST(SettingsConvert, RecordFieldsEnterTheStoreInTheirStoreForms) {
    Settings s;
    // Clashes with max_fps, set to -1 below: the keys differ in case alone, so -1 must not reach
    // the store.
    s.other["VIDEO.MAX_FPS"] = PrefValue::Text{"75"};
    s.other["a.extra"] = PrefValue::Float{0.5f};
    s.bots.push_back(BotSlot{"GoldHeavyTank", std::nullopt, "red"});
    // The empty middle name has to survive. Names are joined with a tab between them, so it shows
    // as two tabs in a row.
    s.server.map_rotation = TextList{"kr1_1", "", "kr1_2"};
    s.server.port = 28000;
    s.audio.music_volume = 0.25f;
    s.video.max_fps = -1;
    s.video.resolution = Resolution{800, 600, 32};
    // Above 2147483647, the largest signed 32-bit value, whereas the tank number 255 fits and
    // stays an Int.
    s.player.play_count = 4000000000u;
    s.player.unlock_baby_boss = false;
    s.player.tank = 255;
    s.player.name = "Ann";
    const Vars vars = settings_to_vars(s);
    // Listed by section in the order of the fixed keys, then the bot slots, then the rest of
    // `other`, whatever order the fields were set in.
    const Vars expected = store_of({
        {"player.name", Text{"Ann"}},
        {"player.tank", Int{255}},
        {"player.unlock_baby_boss", Int{0}},
        // Beyond what a 32-bit signed entry holds: kept as its decimal text.
        {"player.play_count", Text{"4000000000"}},
        {"video.resolution", Text{"800 600 32"}},
        // The `other` entry of the same key (any case) wins, in place and
        // under the first spelling.
        {"video.max_fps", Text{"75"}},
        {"audio.music_volume", Float{0.25f}},
        {"server.port", Int{28000}},
        {"server.map_rotation", Text{"kr1_1\t\tkr1_2"}},
        {"server.bot.0", Text{"GoldHeavyTank"}},
        {"server.bot_team.0", Text{"red"}},
        {"a.extra", Float{0.5f}},
    });
    EXPECT_EQ(vars, expected);
}

// A field takes a stored value if writing the field again would give the same text. "060" would
// decode to 60 and be written as "60", so it stays in `other` instead, and passing through the
// record does not alter the text.
TEST(SettingsConvert, TakesAStoredValueOnlyWhenItsTextIsCanonical) {
    struct Case {
        const char* key;
        SettingValue stored;
        bool taken;
    };
    // The text counts, not the form: Float 60 prints as "60" and fits the integer field max_fps,
    // and Int 5 fits player.name as "5". Limits follow the field's width, so tank takes 255 but
    // not 256. For floats "1e+006" is canonical and "1e6" is not. A resolution needs three
    // numbers, single blanks between them and nothing after.
    const Case kCases[] = {
        {"video.max_fps", Text{"60"}, true},
        {"video.max_fps", Text{"060"}, false},
        {"video.max_fps", Int{-5}, true},
        {"video.max_fps", Text{"+5"}, false},
        {"video.max_fps", Text{"-0"}, false},
        {"video.max_fps", Text{"-+5"}, false},
        {"video.max_fps", Text{"2147483648"}, false},
        {"video.max_fps", Text{"-2147483648"}, true},
        {"video.max_fps", Text{"60 "}, false},
        {"video.max_fps", Float{60.0f}, true},
        {"player.tank", Int{255}, true},
        {"player.tank", Int{256}, false},
        {"player.tank", Int{-1}, false},
        {"server.port", Text{"65535"}, true},
        {"server.port", Text{"65536"}, false},
        {"player.play_count", Text{"4294967295"}, true},
        {"player.play_count", Text{"4294967296"}, false},
        {"graphics.hud_scale", Float{0.75f}, true},
        {"graphics.hud_scale", Text{"0.75"}, true},
        {"graphics.hud_scale", Text{"0.750"}, false},
        {"graphics.hud_scale", Text{" 0.75"}, false},
        {"graphics.hud_scale", Text{"1e+006"}, true},
        {"graphics.hud_scale", Text{"1e6"}, false},
        {"graphics.hud_scale", Text{"abc"}, false},
        {"graphics.hud_scale", Float{std::numeric_limits<float>::infinity()}, false},
        {"graphics.hud_scale", Int{3}, true},
        {"graphics.hdr", Text{"true"}, false},
        {"graphics.hdr", Text{"1"}, true},
        {"graphics.hdr", Int{1}, true},
        {"graphics.hdr", Int{2}, false},
        {"graphics.hdr", Text{"1 "}, false},
        {"video.sim_resolution", Text{"800 600 32"}, true},
        {"video.sim_resolution", Text{"800 600"}, false},
        {"video.sim_resolution", Text{"800  600 32"}, false},
        {"video.sim_resolution", Text{"+800 600 32"}, false},
        {"video.sim_resolution", Text{"800 600 32 "}, false},
        {"player.name", Int{5}, true},
        {"net.recent_servers", Text{""}, true},
        {"net.recent_servers", Text{"a\t\tb"}, true},
        // A fixed key in another case is taken, and returns in the table's spelling.
        {"Video.Max_Fps", Text{"60"}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " = \"" + setting_value_to_string(c.stored) + "\"");
        const Vars vars = store_of({{c.key, c.stored}});
        const Settings s = vars_to_settings_tree(vars);
        if (c.taken) {
            EXPECT_TRUE(s.other.empty());
            // Compared as text, because a value stored as Text "60" may return as Int 60.
            const KeyTexts back = key_texts(settings_to_vars(s));
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0].first, to_ascii_lower(c.key));
            EXPECT_EQ(back[0].second, setting_value_to_string(c.stored));
        } else {
            // A refused value must return with its form as well as its text, so whole stores are
            // compared here.
            EXPECT_EQ(settings_to_vars(s), vars);
            EXPECT_EQ(s.other.count(c.key), 1u);
        }
    }
}

TEST(SettingsConvert, TakesTheDecodedValueIntoItsField) {
    const Settings s = vars_to_settings(store_of({
        {"video.shell_resolution", Text{"1280 720 32"}},
        {"graphics.hdr", Text{"1"}},
        {"graphics.bloom", Text{"0.3"}},
        {"mods.enabled", Text{""}},
        {"net.recent_servers", Text{"a\t\tb"}},
        {"server.max_players", Int{16}},
    }));
    EXPECT_EQ(s.video.shell_resolution, (Resolution{1280, 720, 32}));
    EXPECT_EQ(s.graphics.hdr, true);
    EXPECT_EQ(s.graphics.bloom, 0.3f);
    // An empty text gives a list that is set but holds no names. An unset field would fail this
    // comparison, since an empty optional never equals a value.
    EXPECT_EQ(s.mods.enabled, TextList{});
    // Two tabs in a row enclose an empty name, so the list has three names and not two.
    EXPECT_EQ(s.net.recent_servers, (TextList{"a", "", "b"}));
    EXPECT_EQ(s.server.max_players, 16u);
    EXPECT_TRUE(s.other.empty());
}

TEST(SettingsConvert, BotSlotsEndAtTheFirstSlotWithNoKey) {
    // Slots are read from 0 upwards until an index has none of the three bot keys. Slots 0 and 1
    // have at least one each and slot 2 has none, so the name at index 3 stays in `other`.
    const Vars vars = store_of({
        {"server.bot_name.3", Text{"Late"}},
        {"server.bot_team.1", Text{"blue"}},
        {"server.bot.0", Text{"GoldHeavyTank"}},
        {"server.bot_name.0", Int{7}},
    });
    const Settings s = vars_to_settings_tree(vars);
    ASSERT_EQ(s.bots.size(), 2u);
    // A number stored for a name is taken as its text, so Int 7 becomes "7".
    EXPECT_EQ(s.bots[0], (BotSlot{"GoldHeavyTank", "7", std::nullopt}));
    EXPECT_EQ(s.bots[1], (BotSlot{std::nullopt, std::nullopt, "blue"}));
    ASSERT_EQ(s.other.size(), 1u);
    EXPECT_EQ(s.other.at("server.bot_name.3"), PrefValue(PrefValue::Text{"Late"}));

    // A slot with nothing set writes no key, so it ends the list on the way back.
    Settings gap;
    // Slot 0 writes one key, slot 1 none and slot 2 server.bot_name.2. Reading back stops at index
    // 1, so the third slot turns up in `other` and the list comes back shorter.
    gap.bots = {BotSlot{"T", std::nullopt, std::nullopt}, BotSlot{},
                BotSlot{std::nullopt, "N", std::nullopt}};
    const Settings back = vars_to_settings_tree(settings_to_vars(gap));
    ASSERT_EQ(back.bots.size(), 1u);
    EXPECT_EQ(back.bots[0], gap.bots[0]);
    EXPECT_EQ(back.other.at("server.bot_name.2"), PrefValue(PrefValue::Text{"N"}));
}

// The 56 fixed keys in their table order, each with a value whose text is
// canonical for its field.
std::vector<std::pair<std::string, SettingValue>> fixed_keys() {
    // The round trip below expects the resulting store in this order. Switches appear both as Text
    // "1" and as Int 0, since a store may hold either. A text that is not canonical would move its
    // key to `other` and out of place.
    return {
        {"player.name", Text{"Ann"}},
        {"player.tank", Int{3}},
        {"player.team", Text{"red"}},
        {"player.unlock_baby_boss", Int{1}},
        {"player.play_count", Text{"4000000000"}},
        {"player.parental_lock", Text{"1234abcd"}},
        {"video.resolution", Text{"1024 768 32"}},
        {"video.sim_resolution", Text{"800 600 32"}},
        {"video.shell_resolution", Text{"640 480 16"}},
        {"video.full_screen", Int{0}},
        {"video.window_mode", Text{"borderless"}},
        {"video.disable_vertical_sync", Text{"1"}},
        {"video.detail_level", Int{2}},
        {"video.render_scale", Float{1.0f}},
        {"video.max_fps", Int{-1}},
        {"video.anisotropy", Text{"16"}},
        {"graphics.glass_jar", Int{1}},
        {"graphics.hdr", Int{0}},
        {"graphics.bloom", Float{0.3f}},
        {"graphics.normal_maps", Int{1}},
        {"graphics.normal_strength", Float{1.5f}},
        {"graphics.ssao", Int{2}},
        {"graphics.ao_strength", Float{0.75f}},
        {"graphics.shadows", Int{1}},
        {"graphics.dynamic_lights", Int{1}},
        {"graphics.dynamic_light_strength", Float{2.5f}},
        {"graphics.show_fps", Int{0}},
        {"graphics.hud_scale", Text{"0.75"}},
        {"audio.master_volume", Float{1.0f}},
        {"audio.music_volume", Float{0.5f}},
        {"audio.sound_volume", Float{1e-5f}},
        {"input.mouse_sensitivity", Float{3.0f}},
        {"input.link_mouse_sensitivity", Float{1.0f}},
        {"input.mouse_scale", Float{0.001f}},
        {"input.invert_mouse", Int{0}},
        {"input.reverse_steering", Int{1}},
        {"input.aim_mode", Int{2}},
        {"input.auto_turn", Int{1}},
        {"host.mission", Text{"missions/desert.ron"}},
        {"host.mode", Int{3}},
        {"host.minutes", Int{20}},
        {"net.master_server", Text{"master.example.net:28100,backup.example.net"}},
        {"net.port_mapping", Int{1}},
        {"net.recent_servers", Text{"10.0.0.1:28000\t10.0.0.2:28001"}},
        {"net.default_masters_added", Text{"master.example.net"}},
        {"server.name", Text{"My \"quoted\" server\n"}},
        {"server.port", Int{28000}},
        {"server.max_players", Int{16}},
        {"server.password", Text{"s3cret"}},
        {"server.display_on_master", Text{"Always"}},
        {"server.max_bots", Int{8}},
        {"server.replace_bots", Int{1}},
        {"server.min_health_packs", Int{2}},
        {"server.map_rotation", Text{"kr1_1\tkr1_2"}},
        {"server.map_rotation_random", Int{0}},
        {"mods.enabled", Text{""}},
    };
}

TEST(SettingsConvert, StoreSurvivesTheFileRoundTripInCanonicalOrder) {
    const auto fixed = fixed_keys();
    ASSERT_EQ(fixed.size(), 56u);
    // Index 2 has no key, so slots 0 and 1 are read as slots and both entries of slot 3 end in
    // `other`. The loops below split the list at 4 for this reason.
    const std::vector<std::pair<std::string, SettingValue>> bots = {
        {"server.bot.0", Text{"GoldHeavyTank"}}, {"server.bot_name.0", Text{"Bob"}},
        {"server.bot_team.0", Text{"blue"}},     {"server.bot_name.1", Text{"Eve"}},
        {"server.bot.3", Text{"RedTank"}},       {"server.bot_team.3", Text{"red"}},
    };
    const std::vector<std::pair<std::string, SettingValue>> extras = {
        {"ui.last_tab", Text{"options"}},
        {"audio.channel_volume.2", Float{0.25f}},
        {"Zeta.Key", Int{7}},
        {"audio.channel_volume.10", Float{0.5f}},
        {"video.max_fps_old", Text{"060"}},
    };

    // Built out of order, one fixed key spelt in another case.
    Vars vars;
    for (const auto& [key, value] : extras) {
        store_setting(vars, key, value);
    }
    // Inserted backwards, like the fixed keys after them, so the order checked at the end cannot
    // come from the order of insertion.
    for (auto it = bots.rbegin(); it != bots.rend(); ++it) {
        store_setting(vars, it->first, it->second);
    }
    for (auto it = fixed.rbegin(); it != fixed.rend(); ++it) {
        store_setting(vars, it->first == "video.max_fps" ? "Video.Max_FPS" : it->first, it->second);
    }
    const Vars before = vars;

    const std::string text = save_settings_text(vars_to_settings_tree(vars));
    auto record = load_settings_file(text);
    ASSERT_TRUE(record.ok()) << record.error();
    const Vars after = settings_to_vars(*record);
    EXPECT_EQ(vars, before);

    KeyTexts expected;
    // Fixed keys come first, in table order and spelling, so Video.Max_FPS is expected back as
    // video.max_fps.
    for (const auto& [key, value] : fixed) {
        expected.emplace_back(key, setting_value_to_string(value));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        expected.emplace_back(bots[i].first, setting_value_to_string(bots[i].second));
    }
    KeyTexts rest;
    for (const auto& [key, value] : extras) {
        rest.emplace_back(key, setting_value_to_string(value));
    }
    for (std::size_t i = 4; i < bots.size(); ++i) {
        rest.emplace_back(bots[i].first, setting_value_to_string(bots[i].second));
    }
    // Left-over keys return in byte order: Zeta.Key first, as upper case sorts before lower, and
    // audio.channel_volume.10 before audio.channel_volume.2, as '1' is below '2'.
    std::sort(rest.begin(), rest.end());
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(key_texts(after), expected);

    // And once more through the file: nothing moves any further.
    EXPECT_EQ(save_settings_text(vars_to_settings_tree(after)), text);
}

}  // namespace
}  // namespace kr::shell
