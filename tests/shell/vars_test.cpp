/*
 * Exercises Vars, a list of key and value entries in the order they were added, through the free
 * functions that find, store, read, remove and merge settings. Keys match without regard to ASCII
 * case and keep their first spelling. Lookups use an index and SettingTextCache relies on a
 * revision stamp; both must notice when `entries` is changed directly and then read the list as it
 * stands. Values are held as text, integer or float and converted when read, and the typed readers
 * differ in how they treat blanks. Helpers that split words and resolve script escapes are checked
 * too.
 */
#include "shell/vars.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ascii.h"

namespace kr::shell {
namespace {

using Int = SettingValue::Int;
using Float = SettingValue::Float;
using Text = SettingValue::Text;

std::vector<std::string> keys_of(const Vars& vars) {
    std::vector<std::string> keys;
    for (const SettingEntry& entry : vars.entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

Vars store_with(std::string_view key, SettingValue value) {
    Vars vars;
    store_setting(vars, key, std::move(value));
    return vars;
}

// --- finding and storing ------------------------------------------------------

TEST(Vars, KeysDifferingInAsciiCaseShareOneEntryWithTheFirstSpelling) {
    struct Case {
        const char* first;
        const char* second;
    };
    const Case kCases[] = {
        {"Video.Max_FPS", "video.max_fps"},
        {"video.max_fps", "VIDEO.MAX_FPS"},
        {"server.Port", "SERVER.port"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.first);
        Vars vars;
        // The neighbours show that the second store works in place: appending would give four
        // entries, and removing and adding again would move the key from place 1 to 2.
        store_setting(vars, "before", Text{"x"});
        store_setting(vars, c.first, Int{30});
        store_setting(vars, "after", Text{"y"});
        store_setting(vars, c.second, Int{60});

        ASSERT_EQ(vars.entries.size(), 3u);
        EXPECT_EQ(vars.entries[1].key, c.first);
        EXPECT_EQ(vars.entries[1].value, SettingValue(Int{60}));
        EXPECT_EQ(find_setting(vars, c.second), 1u);
        EXPECT_EQ(get_setting_string(vars, c.second), "60");
    }
}

TEST(Vars, FoldsOnlyAsciiLettersWhenComparingKeys) {
    Vars vars;
    store_setting(vars, "player.\xC3\xA9t\xC3\xA9", Text{"lower"});  // "été"
    store_setting(vars, "player.\xC3\x89T\xC3\x89", Text{"upper"});  // "ÉTÉ"
    EXPECT_EQ(vars.entries.size(), 2u);
    // PLAYER and T fold here, while the bytes C3 A9 have to match exactly, so this finds the first
    // entry and not the second.
    EXPECT_EQ(get_setting_string(vars, "PLAYER.\xC3\xA9T\xC3\xA9"), "lower");
    EXPECT_EQ(get_setting_string(vars, "player.\xC3\x89t\xC3\x89"), "upper");

    // Same letters, different length: never a match.
    EXPECT_FALSE(has_setting(vars, "player.\xC3\xA9t\xC3\xA9 "));
    // '@' and '`' sit next to the capitals and the small letters; they are not letters.
    store_setting(vars, "a@", Text{"1"});
    // '@' is 40 and '`' is 60 in hex, apart by the same bit 20 that separates the two letter
    // cases. A fold that set this bit without first checking for a letter would make the two keys
    // equal.
    EXPECT_FALSE(has_setting(vars, "a`"));
}

TEST(Vars, StoreSettingAppendsNewKeysAsGiven) {
    Vars vars;
    store_setting(vars, "Net.Master_Server", Text{"m"});
    // Both of these writers keep the caller's spelling for a new key, unlike the text writers
    // checked next.
    set_setting_value(vars, "Video.Mode", Int{1});
    EXPECT_EQ(keys_of(vars), (std::vector<std::string>{"Net.Master_Server", "Video.Mode"}));
}

TEST(Vars, SetSettingTextLowersOnlyKeysItAppends) {
    Vars vars;
    store_setting(vars, "Video.Max_FPS", Int{30});
    // This key exists under another spelling, so the entry keeps its place and its key while the
    // value turns from Int 30 into Text "60". The two keys after it are new and go in lower-cased.
    set_setting_text(vars, "VIDEO.MAX_FPS", "60");
    set_setting_text(vars, "Server.Name", "Arena");
    set_setting_string(vars, "Player.Team", "Red");

    EXPECT_EQ(keys_of(vars),
              (std::vector<std::string>{"Video.Max_FPS", "server.name", "player.team"}));
    EXPECT_EQ(vars.entries[0].value, SettingValue(Text{"60"}));
    EXPECT_EQ(vars.entries[1].value, SettingValue(Text{"Arena"}));
    EXPECT_EQ(vars.entries[2].value, SettingValue(Text{"Red"}));
}

TEST(Vars, TypedWritersStoreText) {
    struct Case {
        const char* name;
        void (*write)(Vars&);
        const char* text;
    };
    // Floats are written with six significant digits, so 0.7f gives "0.7" and a third gives
    // "0.333333". The exponent has three digits: 1e-005, where printf's %g commonly gives 1e-05.
    const Case kCases[] = {
        {"bool on", [](Vars& v) { set_setting_bool(v, "k", true); }, "1"},
        {"bool off", [](Vars& v) { set_setting_bool(v, "k", false); }, "0"},
        {"f32 0.7", [](Vars& v) { set_setting_f32(v, "k", 0.7f); }, "0.7"},
        {"f32 2", [](Vars& v) { set_setting_f32(v, "k", 2.0f); }, "2"},
        {"f32 1e-5", [](Vars& v) { set_setting_f32(v, "k", 0.00001f); }, "1e-005"},
        {"f32 1/3", [](Vars& v) { set_setting_f32(v, "k", 1.0f / 3.0f); }, "0.333333"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vars vars;
        // A float is already stored under "K", so each writer must change the kind of the value to
        // Text and leave the old spelling alone.
        store_setting(vars, "K", Float{5});
        c.write(vars);
        ASSERT_EQ(vars.entries.size(), 1u);
        EXPECT_EQ(vars.entries[0].key, "K");
        EXPECT_EQ(vars.entries[0].value, SettingValue(Text{c.text}));
    }
}

TEST(Vars, RemovingAnEntryMovesLaterOnesUpInOrder) {
    Vars vars;
    store_setting(vars, "a", Int{1});
    store_setting(vars, "b", Int{2});
    store_setting(vars, "c", Int{3});

    // Removing an absent key does nothing and is no error.
    remove_setting(vars, "missing");
    EXPECT_EQ(vars.entries.size(), 3u);

    remove_setting(vars, "B");
    EXPECT_EQ(keys_of(vars), (std::vector<std::string>{"a", "c"}));
    // "c" moves from place 2 to 1; an index that kept the old place would point past the end of
    // the two entries left.
    EXPECT_EQ(find_setting(vars, "c"), 1u);
    EXPECT_FALSE(has_setting(vars, "b"));
}

// The place a plain scan of the entries gives, which the index must match.
std::optional<std::size_t> scanned_place(const Vars& vars, std::string_view key) {
    // The first match wins, which matters for lists that were given the same key twice by hand.
    for (std::size_t i = 0; i < vars.entries.size(); ++i) {
        if (equals_ignore_ascii_case(vars.entries[i].key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

// Every key of `universe`, in its own and in upper case, is found where the
// scan finds it, and an absent one is not found.
void expect_found_as_scanned(const Vars& vars, const std::vector<std::string>& universe) {
    for (const std::string& key : universe) {
        SCOPED_TRACE(key);
        // Absent keys are compared as well: both sides are then nullopt, so a stale index entry
        // for a removed key would show up here.
        ASSERT_EQ(find_setting(vars, key), scanned_place(vars, key));
        ASSERT_EQ(find_setting(vars, to_ascii_lower(key)), scanned_place(vars, key));
    }
}

TEST(Vars, FindsEveryKeyWhereItIsThroughGrowthRemovalAndDirectChanges) {
    // Enough keys to grow the index several times; a key absent now and
    // then, in mixed case.
    std::vector<std::string> universe;
    for (int i = 0; i < 300; ++i) {
        universe.push_back("Server.Key_" + std::to_string(i));
    }
    Vars vars;
    for (std::size_t i = 0; i < universe.size(); ++i) {
        // Every third key goes in through the lower-casing writer.
        if (i % 3 == 0) {
            set_setting_text(vars, universe[i], "t");
        } else {
            store_setting(vars, universe[i], Int{static_cast<std::int32_t>(i)});
        }
        // The check scans the list for each of the 300 keys, so it runs at inserts 0, 37, 74 and
        // so on. At those points part of the universe is stored and the rest is not, which covers
        // hits and misses while the index grows.
        if (i % 37 == 0) {
            expect_found_as_scanned(vars, universe);
        }
    }
    ASSERT_EQ(vars.entries.size(), universe.size());
    expect_found_as_scanned(vars, universe);

    // Removals move later entries up; a key put back goes to the end.
    for (std::size_t i = 0; i < universe.size(); i += 7) {
        // The loop visits 0, 7, 14 up to 294, so 43 keys go and 257 stay. The entries behind each
        // removed one change place, and the index has to follow.
        remove_setting(vars, universe[i]);
    }
    expect_found_as_scanned(vars, universe);
    // Key_7 was removed by the loop, so this store appends it, in a new spelling, instead of
    // changing an entry in place.
    store_setting(vars, "SERVER.KEY_7", Text{"back"});
    EXPECT_EQ(find_setting(vars, "server.key_7"), vars.entries.size() - 1);
    expect_found_as_scanned(vars, universe);

    // Copies and moves find what the original found.
    Vars copy = vars;
    expect_found_as_scanned(copy, universe);
    // `copy` is not read again after this move; the checks go on with `moved`.
    Vars moved = std::move(copy);
    expect_found_as_scanned(moved, universe);
    // Key_14 was removed as well, so this appends to `moved`. The last check on `vars` shows that
    // the original does not gain the key through an index shared with its copies.
    store_setting(moved, "server.key_14", Int{14});
    expect_found_as_scanned(moved, universe);
    expect_found_as_scanned(vars, universe);

    // A list changed directly is read by a scan, and the next change
    // through the functions sees it whole.
    vars.entries.clear();
    // The index was built for the entries just cleared; a place taken from it unchecked would lie
    // outside the empty list.
    expect_found_as_scanned(vars, universe);
    vars.entries.push_back(SettingEntry{"Server.Key_5", Int{5}});
    // The store functions cannot produce two keys that differ in case alone, but a direct change
    // can. Lookups must then give the earlier one, at place 0.
    vars.entries.push_back(SettingEntry{"server.key_5", Int{6}});
    expect_found_as_scanned(vars, universe);
    // This store has to take in the two entries added by hand before it appends its own: key_9
    // lands at place 2, and key_5 still resolves to 0 and not to its duplicate at 1.
    store_setting(vars, "server.key_9", Int{9});
    EXPECT_EQ(find_setting(vars, "SERVER.KEY_5"), 0u);
    EXPECT_EQ(find_setting(vars, "server.key_9"), 2u);
    expect_found_as_scanned(vars, universe);
}

TEST(Vars, FindSettingValueLendsTheStoredValue) {
    Vars vars;
    store_setting(vars, "a", Int{1});
    store_setting(vars, "b", Text{"two"});
    const SettingValue* value = find_setting_value(vars, "B");
    ASSERT_NE(value, nullptr);
    // The pointer leads into `entries` itself and is no copy, so it must not be kept across a
    // change to the list.
    EXPECT_EQ(value, &vars.entries[1].value);
    EXPECT_EQ(find_setting_value(vars, "c"), nullptr);
    EXPECT_FALSE(find_setting(vars, "c").has_value());
}

// --- rendering ------------------------------------------------------------------

TEST(Vars, RendersEachKindOfValueAsText) {
    struct Case {
        const char* name;
        SettingValue value;
        const char* text;
    };
    // Six significant digits also decide the form of a float: 123456 fits and is written out,
    // 1000000 needs seven and becomes 1e+006. On the small side 0.0001 stays plain and 0.00001
    // takes an exponent. Text passes through unchanged, blanks included.
    const Case kCases[] = {
        {"text", Text{" as is\t"}, " as is\t"},
        {"empty text", Text{""}, ""},
        {"int -3", Int{-3}, "-3"},
        {"int 0", Int{0}, "0"},
        {"int max", Int{std::numeric_limits<std::int32_t>::max()}, "2147483647"},
        {"int min", Int{std::numeric_limits<std::int32_t>::min()}, "-2147483648"},
        {"float 0.8", Float{0.8f}, "0.8"},
        {"float 0.5", Float{0.5f}, "0.5"},
        {"float 2", Float{2.0f}, "2"},
        {"float 0.00001", Float{0.00001f}, "1e-005"},
        {"float 1000000", Float{1000000.0f}, "1e+006"},
        {"float 123456", Float{123456.0f}, "123456"},
        {"float 0.0001", Float{0.0001f}, "0.0001"},
        {"float -0.75", Float{-0.75f}, "-0.75"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setting_value_to_string(c.value), c.text);
        const Vars vars = store_with("k", c.value);
        EXPECT_EQ(get_setting_string(vars, "K"), c.text);
        // The buffer starts with other text to show that the call replaces its content and does
        // not append to it.
        std::string into = "stale";
        get_setting_string_into(vars, "k", into);
        EXPECT_EQ(into, c.text);
    }
}

TEST(Vars, AbsentKeyReadsAsEmptyText) {
    const Vars vars = store_with("a", Int{1});
    EXPECT_EQ(get_setting_string(vars, "b"), "");
    std::string into = "stale";
    // An absent key must clear the buffer too, or the caller would go on with the text of an
    // earlier read.
    get_setting_string_into(vars, "b", into);
    EXPECT_EQ(into, "");
}

// --- typed reads ----------------------------------------------------------------

TEST(Vars, F64ReadsLeadingNumberAndDefaultsOnlyWhenBlank) {
    struct Case {
        const char* name;
        std::optional<SettingValue> stored;
        double expected;
    };
    // A blank text counts as unset and gives the default 7.5, and the no-break space (C2 A0) is a
    // blank here. Text that is not blank but holds no number gives 0 instead. For " 12abc" the
    // leading blank is skipped and reading stops at "a", which leaves 12.
    const Case kCases[] = {
        {"absent", std::nullopt, 7.5},
        {"empty", Text{""}, 7.5},
        {"blanks", Text{" \t\r\n"}, 7.5},
        {"no-break space", Text{"\xC2\xA0"}, 7.5},
        {"leading blank, digits, letters", Text{" 12abc"}, 12},
        {"letters only", Text{"abc"}, 0},
        {"exponent", Text{"1.5e3"}, 1500},
        {"negative", Text{"-4"}, -4},
        {"int", Int{-9}, -9},
        {"float", Float{0.25f}, 0.25},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vars vars;
        if (c.stored) {
            store_setting(vars, "k", *c.stored);
        }
        EXPECT_EQ(get_setting_f64(vars, "k", 7.5), c.expected);
    }
}

TEST(Vars, F32ReadsBlankAsZeroNotAsTheDefault) {
    struct Case {
        const char* name;
        std::optional<SettingValue> stored;
        float expected;
    };
    // Here the default stands in for an absent key alone, and an empty or blank text reads as 0,
    // where the f64 reader would give its default. Swapping one reader for the other therefore
    // changes what a blank setting means. A number too large for a float becomes infinity rather
    // than an error or the default.
    const Case kCases[] = {
        {"absent", std::nullopt, 7.5f},
        {"empty", Text{""}, 0},
        {"blanks", Text{"   "}, 0},
        {"leading blank, digits, letters", Text{" 12abc"}, 12},
        {"letters only", Text{"letters"}, 0},
        {"narrowed", Text{"0.1"}, 0.1f},
        {"float", Float{0.8f}, 0.8f},
        {"beyond float range", Text{"1e300"}, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vars vars;
        if (c.stored) {
            store_setting(vars, "k", *c.stored);
        }
        EXPECT_EQ(get_setting_f32(vars, "k", 7.5f), c.expected);
    }
}

TEST(Vars, BoolReadsTrueInAnyCaseAndAnyNonZeroNumber) {
    struct Case {
        const char* name;
        SettingValue stored;
        bool expected;
    };
    // The word must match whole once the blanks around it are gone: "truely" is not "true", and
    // read as a number it gives 0, so it is false. 0.5 is true, so the number must not be cut to
    // an integer before it is compared with zero.
    const Case kCases[] = {
        {"true", Text{"true"}, true},
        {"TRUE in blanks", Text{"  TRUE  "}, true},
        {"tRuE", Text{"tRuE"}, true},
        {"true in no-break spaces", Text{"\xC2\xA0true\xC2\xA0"}, true},
        {"1", Text{"1"}, true},
        {"2", Text{"2"}, true},
        {"0.5", Text{"0.5"}, true},
        {"-1", Text{"-1"}, true},
        {"int 1", Int{1}, true},
        {"0", Text{"0"}, false},
        {"false", Text{"false"}, false},
        {"yes", Text{"yes"}, false},
        {"trueish", Text{"truely"}, false},
        {"empty", Text{""}, false},
        {"float 0", Float{0}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Vars vars;
        store_setting(vars, "k", c.stored);
        // Each stored value is read with both defaults, so a result taken from the default by
        // mistake fails one of the two checks. The empty text is such a case: it gives false even
        // when the default is true.
        EXPECT_EQ(get_setting_bool(vars, "k", false), c.expected);
        EXPECT_EQ(get_setting_bool(vars, "k", true), c.expected);
    }
    const Vars empty;
    EXPECT_TRUE(get_setting_bool(empty, "k", true));
    EXPECT_FALSE(get_setting_bool(empty, "k", false));
}

TEST(Vars, TypedReadsLeaveTheStoreAsItWas) {
    Vars vars;
    store_setting(vars, "k", Text{" 12abc"});
    // The text " 12abc" reads as 12, so a reader that wrote its cleaned-up value back would show
    // as a difference from this copy.
    const Vars before = vars;
    (void)get_setting_f64(vars, "k", 0);
    (void)get_setting_f32(vars, "k", 0);
    (void)get_setting_bool(vars, "k", false);
    EXPECT_EQ(vars, before);
}

// --- merge ----------------------------------------------------------------------

TEST(Vars, MergeKeepsPositionAndSpellingOfKeysItAlreadyHas) {
    Vars vars;
    store_setting(vars, "Video.Max_FPS", Int{30});
    store_setting(vars, "player.name", Text{"Bait"});

    Vars other;
    store_setting(other, "server.port", Text{"28001"});
    store_setting(other, "video.max_fps", Int{60});
    store_setting(other, "Audio.Music_Volume", Float{0.5f});

    // Max_FPS takes the value 60 but stays at place 0 under its old spelling. The two keys that
    // are new to `vars` go to the end, in the order and spelling `other` has them.
    merge_settings(vars, other);
    EXPECT_EQ(keys_of(vars), (std::vector<std::string>{"Video.Max_FPS", "player.name",
                                                       "server.port", "Audio.Music_Volume"}));
    EXPECT_EQ(vars.entries[0].value, SettingValue(Int{60}));
    EXPECT_EQ(vars.entries[3].value, SettingValue(Float{0.5f}));
    // The other store is only read.
    EXPECT_EQ(other.entries.size(), 3u);
}

TEST(Vars, MergeWithAnEmptyStoreChangesNothing) {
    Vars vars;
    store_setting(vars, "a", Int{1});
    const Vars before = vars;
    merge_settings(vars, Vars{});
    EXPECT_EQ(vars, before);
}

// --- text routines ----------------------------------------------------------

TEST(NthWord, CutsAtEverySpaceTabAndLineFeed) {
    struct Case {
        const char* text;
        std::size_t n;
        const char* word;
    };
    // Each separator ends a word, so two in a row enclose an empty one: "a  b" splits into "a", ""
    // and "b", which puts "b" at 2. An index past the end also gives the empty text, so a caller
    // cannot tell the two apart by the result.
    const Case kCases[] = {
        {"a  b", 0, "a"},   {"a  b", 1, ""},     {"a  b", 2, "b"},    {"a  b", 3, ""},
        {"a  b", 1000, ""}, {"1\t2\n3", 2, "3"}, {"x\r y", 0, "x\r"},  // CR does not separate
        {"a ", 1, ""},      {"", 0, ""},         {" lead", 0, ""},    {" lead", 1, "lead"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_EQ(nth_word(c.text, c.n), c.word);
    }
}

TEST(CountWords, CountsBlanksPlusOneUnlessTheTextEndsInOne) {
    struct Case {
        const char* text;
        std::size_t count;
    };
    // "a  b" has two blanks and counts 3, in step with the indexes 0 to 2 of nth_word. A closing
    // blank opens no further word, so "a b " has two blanks and counts 2. A carriage return is an
    // ordinary character here as well.
    const Case kCases[] = {
        {"", 0},     {" ", 1},        {"a", 1},      {"a b", 2},  {"a b ", 2},
        {"a  b", 3}, {"800\t600", 2}, {"1\n2\n", 2}, {"a\rb", 1}, {"  ", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(count_words(c.text), c.count);
    }
}

// Escapes are resolved in one pass from left to right, and what an escape yields is not read
// again: an escaped backslash followed by n stays a backslash and an n, and does not become a line
// feed.
TEST(UnescapeScriptText, ResolvesEscapes) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The colour digits are no plain offset: 5 gives 07 but 6 gives 0B, stepping over tab and line
    // feed, and 6 to 9 span the five values 0B to 0F, so one is left out there too. A hex escape
    // names a code point, so E9 comes out as the UTF-8 bytes C3 A9. It needs two characters, of
    // which the first may be a plus sign. An escape that does not resolve loses its backslash and
    // keeps the rest, while a lone backslash at the end stays.
    const Case kCases[] = {
        {"plain", "plain text", "plain text"},
        {"n r t", "a\\nb\\rc\\td", "a\nb\rc\td"},
        {"colour 0", "\\c0", "\x02"},
        {"colour 5", "\\c5x", "\x07x"},
        {"colour 6", "\\c6", "\x0B"},
        {"colour 9", "\\c9", "\x0F"},
        {"c without digit", "\\cA", "cA"},
        {"c at end", "\\c", "c"},
        {"hex 41", "\\x41", "A"},
        {"hex lower", "\\x6a!", "j!"},
        {"hex above 127", "\\xE9", "\xC3\xA9"},
        {"hex 00", std::string("\\x00"), std::string(1, '\0')},
        {"hex plus sign", "\\x+F", "\x0F"},
        {"hex one digit at end", "\\x4", "x4"},
        {"hex not hex", "\\xZZ", "xZZ"},
        {"hex minus", "\\x-1", "x-1"},
        {"hex two plus signs", "\\x++", "x++"},
        {"other letter", "\\q", "q"},
        {"quote", "say \\\"hi\\\"", "say \"hi\""},
        {"backslash", "a\\\\b", "a\\b"},
        {"lone trailing backslash", "end\\", "end\\"},
        {"escaped backslash then n", "\\\\n", "\\n"},
        {"escaped multibyte", "\\\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unescape_script_text(c.text), c.expected);
    }
}

// A reader that keeps a text between changes must see every change in the
// first read after it, through every way a list changes.
TEST(SettingTextCache, SeesEveryChangeInTheNextRead) {
    Vars vars;
    SettingTextCache cache;
    EXPECT_EQ(cache.text(vars, "server.name"), "");
    set_setting_string(vars, "server.name", "One");
    EXPECT_EQ(cache.text(vars, "server.name"), "One");
    EXPECT_EQ(cache.text(vars, "SERVER.NAME"), "One");
    set_setting_string(vars, "server.name", "Two");  // same length
    EXPECT_EQ(cache.text(vars, "server.name"), "Two");
    set_setting_value(vars, "net.port_mapping", Float{0.0f});
    EXPECT_EQ(cache.text(vars, "net.port_mapping"), "0");
    // -0.0f compares equal to 0.0f, so a store that skipped equal values by a numeric comparison
    // would leave the old stamp, and the cache would go on giving "0".
    set_setting_value(vars, "net.port_mapping", Float{-0.0f});  // equal, spelled apart
    EXPECT_EQ(cache.text(vars, "net.port_mapping"), "-0");
    set_setting_value(vars, "net.port_mapping", Int{0});
    EXPECT_EQ(cache.text(vars, "net.port_mapping"), "0");
    remove_setting(vars, "server.name");
    EXPECT_EQ(cache.text(vars, "server.name"), "");

    // A copy carries the content its stamp stands for; another list's own
    // change gives it another stamp.
    Vars other = vars;
    set_setting_string(other, "server.name", "Other");
    EXPECT_EQ(cache.text(other, "server.name"), "Other");
    EXPECT_EQ(cache.text(vars, "server.name"), "");
    // The assignment brings over the stamp along with the entries, so the empty text the cache
    // just gave for `vars` no longer applies.
    vars = other;
    EXPECT_EQ(cache.text(vars, "server.name"), "Other");

    // A list changed directly is read as it is until a change goes through
    // the functions again.
    vars.entries.clear();
    // A list changed behind the functions has no stamp to offer. The cache then cannot rely on
    // what it kept and has to read the entries afresh, which is how it sees "Direct" below.
    EXPECT_FALSE(settings_revision(vars));
    EXPECT_EQ(cache.text(vars, "server.name"), "");
    vars.entries.push_back(SettingEntry{"Server.Name", Text{"Direct"}});
    EXPECT_EQ(cache.text(vars, "server.name"), "Direct");
    // The entry added by hand is found by its folded key and overwritten, and going through a
    // function gives the list a stamp again.
    set_setting_string(vars, "server.name", "Again");
    EXPECT_TRUE(settings_revision(vars));
    EXPECT_EQ(cache.text(vars, "server.name"), "Again");
}

TEST(SettingTextCache, StoringTheValueASettingHasKeepsTheStamp) {
    Vars vars;
    set_setting_string(vars, "server.name", "Same");
    const auto before = settings_revision(vars);
    ASSERT_TRUE(before);
    // The other spelling still names the same entry and the text is equal, so nothing changes and
    // texts kept under this stamp remain valid. A new stamp here would make readers render the
    // value again for no gain.
    set_setting_string(vars, "SERVER.name", "Same");
    EXPECT_EQ(settings_revision(vars), before);
    set_setting_string(vars, "server.name", "Else");
    EXPECT_NE(settings_revision(vars), before);
}

}  // namespace
}  // namespace kr::shell
