/*
 * Checks how mod folders on disk become ModRecords and how chosen records become a ModIndex. The
 * fixture writes small mod trees below a temporary folder, reads them back with read_mod, and
 * compares files, labels, messages and the gameplay fingerprint. Later tests follow the steps a
 * host takes: load the mods of several folders, select some by name, then build the index in which
 * later mods win. Expected fingerprints are hashed here from literal bytes, so a change to the
 * hashed format makes the tests fail.
 */
#include "assets/mods.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "platform/fnv1a.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

namespace fs = std::filesystem;

// Takes a string_view so that zero bytes count. Callers must build the string with an explicit
// length, since a plain literal would end at its first NUL.
std::uint64_t fnv(std::string_view bytes) {
    platform::Fnv1a64 hash;
    hash.feed(bytes);
    return hash.value;
}

class ModsTest : public kr::test::TempDirTest {
protected:
    // Writes a file below the test folder, making its folders.
    fs::path put(const fs::path& relative, const std::string& bytes = "x") {
        // Writing to the same relative path again replaces the bytes, which several tests use to
        // change one file and read the mod anew.
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        write(path, bytes);
        return path;
    }

    ModRecord mod_at(const fs::path& relative) {
        std::optional<ModRecord> mod = read_mod(dir_ / relative);
        // A missing mod is recorded as a failure, and an empty record is returned, so the caller
        // must not index into `files` without thinking of that case.
        EXPECT_TRUE(mod.has_value());
        return mod.value_or(ModRecord{});
    }

    static std::vector<std::string> relative_paths(const ModRecord& mod) {
        std::vector<std::string> out;
        for (const FileEntry& file : mod.files) {
            out.push_back(file.relative_path);
        }
        return out;
    }

    static std::vector<std::string> ids(const std::vector<ModRecord>& mods) {
        std::vector<std::string> out;
        for (const ModRecord& mod : mods) {
            out.push_back(mod.id);
        }
        return out;
    }
};

TEST(ModFiles, TellGameplayFilesByTheirPath) {
    struct Case {
        const char* path;
        bool gameplay;
    };
    // Below a top-level data folder each kind of file counts, even a .png. Below a top-level
    // missions folder the extension decides: .ron and .ter count, .png does not. Only the first
    // component is looked at, so textures/data/x.png is cosmetic, and `data` without a separator
    // is just a file name.
    const Case kCases[] = {
        {"Data/Tanks.RON", true},
        {"data/sub/anything.png", true},
        {"data\\tanks.ron", true},
        {"data/", true},
        {"textures/data/x.png", false},
        {"missions/m.png", false},
        {"missions/m.TER", true},
        {"MISSIONS\\a.Ron", true},
        {"missions/sub/a.ron", true},
        {"missions.ron", false},
        {"data", false},
        {"models/x.dts", false},
        {"sub/missions/a.ron", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_gameplay_file(c.path), c.gameplay);
    }
}

TEST_F(ModsTest, TakesContentOnlyFromSubfolders) {
    put("Desert/mod.ron", "(name: \"Desert\")");
    put("Desert/readme.txt");
    put("Desert/textures/sand.png");
    put("Desert/textures/.cache/sand.bin");
    put("Desert/.git/config");
    put("Desert/models/mod.ron");
    put("Desert/Models/Rock.dts");
    // Loose top-level files and folders whose name starts with a dot give no content, the latter
    // at depth too. A mod.ron inside a subfolder is ordinary content and is not read as the
    // manifest.
    const ModRecord mod = mod_at("Desert");
    EXPECT_EQ(mod.id, "Desert");
    EXPECT_EQ(mod.dir, dir_ / "Desert");
#ifdef _WIN32
    // Windows folds letter case: the two spellings are the one folder made
    // first.
    EXPECT_EQ(relative_paths(mod),
              (std::vector<std::string>{"models/Rock.dts", "models/mod.ron", "textures/sand.png"}));
    EXPECT_EQ(mod.files[0].full_path, dir_ / "Desert" / "models" / "Rock.dts");
#else
    // The list is in byte order, where capitals come before small letters: Models/Rock.dts
    // precedes models/mod.ron, although a comparison that ignores case would put mod.ron first.
    EXPECT_EQ(relative_paths(mod),
              (std::vector<std::string>{"Models/Rock.dts", "models/mod.ron", "textures/sand.png"}));
    EXPECT_EQ(mod.files[0].full_path, dir_ / "Desert/Models/Rock.dts");
#endif
    EXPECT_FALSE(mod.affects_gameplay);
    EXPECT_EQ(mod.fingerprint, 0u);
    EXPECT_TRUE(mod.messages.empty());
}

TEST_F(ModsTest, ModWithOnlyTopLevelFilesIsCosmeticAndEmpty) {
    put("Plain/mod.ron", "(name: \"Plain\", version: \"1\")");
    put("Plain/readme.txt");
    const ModRecord mod = mod_at("Plain");
    EXPECT_TRUE(mod.files.empty());
    EXPECT_FALSE(mod.affects_gameplay);
    // Zero is the fingerprint of a mod that does not affect the game.
    EXPECT_EQ(mod.fingerprint, 0u);
}

TEST_F(ModsTest, GivesNoModForWhatIsNotAFolder) {
    put("file.txt");
    EXPECT_EQ(read_mod(dir_ / "file.txt"), std::nullopt);
    EXPECT_EQ(read_mod(dir_ / "missing"), std::nullopt);
    // The root of the file system is a folder, but it still gives no mod.
    EXPECT_EQ(read_mod(dir_.root_path()), std::nullopt);
    put("Desert/models/x.dts");
    // A trailing separator still names the folder.
    EXPECT_EQ(mod_at("Desert/").id, "Desert");
}

TEST_F(ModsTest, FingerprintsGameplayFilesInLowerCasedPathOrder) {
    // The capitals matter: in byte order Data/B.ron would come before data/a.ron, so the expected
    // hash is only reached if names are lower-cased before sorting and feeding.
    put("Arena/Data/B.ron", "bee");
    put("Arena/data/a.ron", "ay");
    put("Arena/missions/arena.ter", "ter");
    put("Arena/missions/arena.png", "png");
    put("Arena/textures/t.png", "t");
    // Gameplay files, sorted by lower-cased path: data/a.ron, data/b.ron,
    // missions/arena.ter; each is path, NUL, bytes, NUL.
    const std::string fed = std::string("data/a.ron\0ay\0", 14) +
                            std::string("data/b.ron\0bee\0", 15) +
                            std::string("missions/arena.ter\0ter\0", 23);
    const ModRecord mod = mod_at("Arena");
    EXPECT_TRUE(mod.affects_gameplay);
    // The explicit lengths include the zero bytes: data/a.ron has 10 characters, then NUL, the 2
    // bytes of "ay" and NUL, which makes 14. The .png under missions is absent from the feed
    // because it is cosmetic.
    EXPECT_EQ(mod.fingerprint, fnv(fed));

    // Cosmetic files do not count; gameplay content does.
    put("Arena/textures/t.png", "changed");
    EXPECT_EQ(mod_at("Arena").fingerprint, mod.fingerprint);
    put("Arena/missions/arena.png", "changed");
    EXPECT_EQ(mod_at("Arena").fingerprint, mod.fingerprint);
    put("Arena/data/a.ron", "changed");
    EXPECT_NE(mod_at("Arena").fingerprint, mod.fingerprint);
}

TEST_F(ModsTest, UnreadableGameplayFileCountsWithItsNameAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symbolic links";
#endif
    fs::create_directories(dir_ / "Broken/data");
    // The link points at nothing, so the file is listed but its bytes can't be read. It is then
    // fed as its path, NUL, no bytes and NUL: 13 characters and 2 zero bytes make the length 15
    // below.
    fs::create_symlink(dir_ / "nowhere", dir_ / "Broken/data/gone.ron");
    const ModRecord mod = mod_at("Broken");
    ASSERT_EQ(relative_paths(mod), std::vector<std::string>{"data/gone.ron"});
    EXPECT_TRUE(mod.affects_gameplay);
    EXPECT_EQ(mod.fingerprint, fnv(std::string("data/gone.ron\0\0", 15)));
}

TEST_F(ModsTest, DecidesWhetherTheModAffectsTheGame) {
    // The message names one file only. The mod has missions/a.ron too, and data/z.ron is the one
    // that comes first in path order.
    const std::string kContradiction =
        "Kit: affects_gameplay is false, but the mod has data or mission files (data/z.ron): it "
        "affects the game";
    struct Case {
        const char* name;
        const char* manifest;  // none: no mod.ron
        bool gameplay_files;
        bool affects_gameplay;
        bool fingerprint_is_name_and_version;
        std::vector<std::string> messages;
    };
    // Gameplay files decide whenever there are some, and a manifest that denies them only earns a
    // message. Without such files the flag decides, and leaving it unset means cosmetic. The one
    // row that is gameplay by statement alone has no content to hash, so its fingerprint comes
    // from name and version.
    const std::vector<Case> kCases = {
        {"no manifest, cosmetic files", nullptr, false, false, false, {}},
        {"unset, cosmetic files", "(name: \"Kit\")", false, false, false, {}},
        {"false, cosmetic files", "(affects_gameplay: false)", false, false, false, {}},
        {"true, cosmetic files",
         "(name: \" Kit \", version: \"2\", affects_gameplay: true)",
         false,
         true,
         true,
         {}},
        {"unset, gameplay files", nullptr, true, true, false, {}},
        {"true, gameplay files", "(affects_gameplay: Some(true))", true, true, false, {}},
        {"false, gameplay files", "(affects_gameplay: false)", true, true, false, {kContradiction}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder, otherwise the manifest or gameplay files of the
        // row before would still count.
        fs::remove_all(dir_ / "Kit");
        put("Kit/textures/t.png");
        if (c.manifest) {
            put("Kit/mod.ron", c.manifest);
        }
        if (c.gameplay_files) {
            put("Kit/missions/a.ron");
            put("Kit/data/z.ron");
        }
        const ModRecord mod = mod_at("Kit");
        // The name comes out as "Kit" either way: from the folder where the manifest gives none,
        // and from the trimmed manifest name in the row that writes it with blanks.
        EXPECT_EQ(mod.name, "Kit");
        EXPECT_EQ(mod.affects_gameplay, c.affects_gameplay);
        EXPECT_EQ(mod.messages, c.messages);
        if (!c.affects_gameplay) {
            // The literal below is cut in two so that the NUL and the digit 2 are not read as one
            // octal escape. Its 7 bytes are five for the name with its blanks, the NUL and the
            // digit.
            EXPECT_EQ(mod.fingerprint, 0u);
        } else if (c.fingerprint_is_name_and_version) {
            // The name as written, untrimmed.
            EXPECT_EQ(mod.fingerprint, fnv(std::string(" Kit \0"
                                                       "2",
                                                       7)));
        } else {
            EXPECT_NE(mod.fingerprint, 0u);
            // These rows have neither a name nor a version, so hashing name, NUL, version would
            // feed a lone zero byte. A different value shows that the files were hashed instead.
            EXPECT_NE(mod.fingerprint, fnv(std::string("\0", 1)));
        }
    }
}

TEST_F(ModsTest, StatedGameplayModIsToldApartByNameAndVersion) {
    // Rebuilds the mod from scratch with one cosmetic file, so that the manifest is the only thing
    // that differs between two calls.
    const auto fingerprint = [&](const char* manifest) {
        fs::remove_all(dir_ / "Kit");
        put("Kit/textures/t.png");
        put("Kit/mod.ron", manifest);
        return mod_at("Kit").fingerprint;
    };
    const std::uint64_t base =
        fingerprint("(name: \"Kit\", version: \"1\", affects_gameplay: true)");
    EXPECT_NE(base, 0u);
    EXPECT_EQ(fingerprint("(version: \"1\", name: \"Kit\", affects_gameplay: true, author: \"x\")"),
              base);
    EXPECT_NE(fingerprint("(name: \"Kit2\", version: \"1\", affects_gameplay: true)"), base);
    EXPECT_NE(fingerprint("(name: \"Kit\", version: \"1.1\", affects_gameplay: true)"), base);
    // The zero byte keeps the name and the version apart.
    EXPECT_NE(fingerprint("(name: \"Kit1\", version: \"\", affects_gameplay: true)"), base);
}

TEST_F(ModsTest, TakesLabelsFromTheManifestTrimmed) {
    put("Folder/mod.ron",
        "ModFile(name: \"  Tanks \\t\", version: \" 1.2 \", author: \" Jo \", description: \"\\n "
        "Big tanks. \", example: true)");
    const ModRecord mod = mod_at("Folder");
    EXPECT_EQ(mod.name, "Tanks");
    EXPECT_EQ(mod.version, "1.2");
    EXPECT_EQ(mod.author, "Jo");
    EXPECT_EQ(mod.description, "Big tanks.");
    EXPECT_TRUE(mod.example);
    EXPECT_EQ(mod_display_name(mod), "Tanks 1.2");

    // A name made of blanks is empty once trimmed, so the folder's name takes its place. The rest
    // of the manifest still counts, as `example` shows, and with no version the display name has
    // no trailing blank.
    put("Folder/mod.ron", "(name: \"   \", example: true)");
    const ModRecord blank = mod_at("Folder");
    EXPECT_EQ(blank.name, "Folder");
    EXPECT_TRUE(blank.example);
    EXPECT_EQ(mod_display_name(blank), "Folder");
}

TEST(ModDisplayName, AddsTheVersionAfterOneBlank) {
    ModRecord mod;
    mod.name = "Tanks";
    EXPECT_EQ(mod_display_name(mod), "Tanks");
    mod.version = "1.2";
    EXPECT_EQ(mod_display_name(mod), "Tanks 1.2");
}

TEST_F(ModsTest, RecordsManifestProblemsAndKeepsTheDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;  // after "{path}: "
    };
    // In the last row the byte 0xff can't occur in UTF-8. The escape ends before the `t`, which is
    // not a hexadecimal digit, so that letter stays part of the text.
    const Case kCases[] = {
        {"unknown field", "(name: \"Kit\", licence: \"MIT\")",
         "1:15-1:22: Unexpected field named `licence` in `ModFile`, expected one of `name`, "
         "`version`, `author`, `description`, `affects_gameplay`, or `example` instead"},
        {"trailing value", "(name: \"Kit\") (name: \"Other\")",
         "1:14-1:15: Non-whitespace trailing characters"},
        {"not UTF-8", "(name: \"K\xfft\")", "the file is not valid UTF-8 text"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        put("Folder/mod.ron", c.bytes);
        put("Folder/data/x.ron");
        const ModRecord mod = mod_at("Folder");
        // The first two texts give the name "Kit" before the error, yet the folder's name is used:
        // a manifest that fails gives none of its fields.
        EXPECT_EQ(mod.name, "Folder");
        EXPECT_EQ(mod.messages, std::vector<std::string>{path_to_text(dir_ / "Folder" / "mod.ron") +
                                                         ": " + c.error});
        // The kind still follows from the files.
        EXPECT_TRUE(mod.affects_gameplay);
    }
}

TEST_F(ModsTest, ReportsAnUnreadableManifest) {
#ifdef _WIN32
    GTEST_SKIP() << "needs symbolic links";
#endif
    fs::create_directories(dir_ / "Folder");
    // The manifest is found as a directory entry but can't be opened, so the system's error text
    // is reported. A mod with no mod.ron at all gets no message.
    fs::create_symlink(dir_ / "nowhere", dir_ / "Folder/mod.ron");
    const ModRecord mod = mod_at("Folder");
    EXPECT_EQ(mod.name, "Folder");
    EXPECT_EQ(mod.messages, std::vector<std::string>{(dir_ / "Folder/mod.ron").string() +
                                                     ": No such file or directory"});
}

TEST_F(ModsTest, FindsTheManifestInAnyLetterCase) {
    put("Folder/MOD.RON", "(name: \"Shouted\")");
    EXPECT_EQ(mod_at("Folder").name, "Shouted");
#ifdef _WIN32
    GTEST_SKIP() << test::kNeedsCaseKeptApart;
#endif
    // Where both spellings exist, a broken one leaves the last good one.
    put("Folder/mod.ron", "(name: ");
    const ModRecord mod = mod_at("Folder");
    EXPECT_EQ(mod.name, "Shouted");
    // The single message is about the broken spelling, while the name still comes from the good
    // one, so one failed manifest does not undo the other.
    ASSERT_EQ(mod.messages.size(), 1u);
    EXPECT_TRUE(mod.messages[0].starts_with((dir_ / "Folder/mod.ron").string() + ": "));
}

TEST_F(ModsTest, LoadsModsFromEveryFolderEarlierFolderWinning) {
    put("first/Desert/mod.ron", "(name: \"first\")");
    put("first/zulu/models/z.dts");
    put("first/.hidden/models/h.dts");
    put("first/loose.txt");
    put("second/desert/mod.ron", "(name: \"second\")");
    put("second/Alpha/models/a.dts");
    put("second/beta/models/b.dts");
    const std::vector<fs::path> folders = {dir_ / "first", dir_ / "missing", dir_ / "second"};
    const std::vector<ModRecord> mods = load_mods(folders);
    // `Desert` and `desert` are one mod, and the earlier folder's copy is kept. The order ignores
    // letter case, as byte order would put Desert before beta. The missing folder, the dotted
    // folder and the loose file are passed over without failing the load, and zulu counts although
    // it has no manifest.
    EXPECT_EQ(ids(mods), (std::vector<std::string>{"Alpha", "beta", "Desert", "zulu"}));
    ASSERT_EQ(mods.size(), 4u);
    EXPECT_EQ(mods[2].name, "first");
    EXPECT_EQ(mods[2].dir, dir_ / "first/Desert");
}

TEST_F(ModsTest, SelectsModsByNameInTheNamesOrder) {
    put("mods/Desert/models/d.dts");
    put("mods/Arctic/models/a.dts");
    const std::vector<fs::path> folders = {dir_ / "mods"};
    const std::vector<ModRecord> mods = load_mods(folders);
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> selected;
        std::vector<std::string> missing;
    };
    // The result follows the order of the names, not that of the loaded mods: asking for DESERT
    // and then arctic gives Desert first. A mod named twice is selected once, but missing names
    // are reported as often as they were asked for, in their own spelling. Names are not trimmed,
    // so "Desert " is missing.
    const Case kCases[] = {
        {{"Desert", "desert", "Missing"}, {"Desert"}, {"Missing"}},
        {{"DESERT", "arctic"}, {"Desert", "Arctic"}, {}},
        {{"Missing", "missing", "Arctic", "Arctic"}, {"Arctic"}, {"Missing", "missing"}},
        {{"Desert ", ""}, {}, {"Desert ", ""}},
        {{}, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        const ModSelection selection = select_mods_by_name(mods, c.names);
        std::vector<std::string> selected;
        // The selection holds pointers to records, so the loaded list has to stay alive and
        // unchanged while it is in use.
        for (const ModRecord* mod : selection.selected) {
            selected.push_back(mod->id);
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(selection.missing, c.missing);
    }
}

TEST_F(ModsTest, IndexGivesEachPathToTheLastModThatHasIt) {
    put("mods/One/data/Tanks.ron", "one");
    put("mods/One/textures/a.png");
    put("mods/Two/data/tanks.RON", "two");
    const std::vector<ModRecord> mods = {mod_at("mods/One"), mod_at("mods/Two")};
    const ModIndex index = build_mod_index(dir_ / "root", mods);
    EXPECT_EQ(index.root, dir_ / "root");
    EXPECT_EQ(index.mod_dirs, (std::vector<fs::path>{dir_ / "mods/One", dir_ / "mods/Two"}));
    // Three files make two entries, because data/Tanks.ron and data/tanks.RON share the
    // lower-cased key. The entry keeps the spelling of the mod that won.
    ASSERT_EQ(index.files.size(), 2u);
    EXPECT_EQ(index.files.at("data/tanks.ron"),
              (FileEntry{"data/tanks.RON", dir_ / "mods/Two/data/tanks.RON"}));
    EXPECT_EQ(index.files.at("textures/a.png").full_path, dir_ / "mods/One/textures/a.png");

    // The same records in the other order let One win, so the outcome depends on the position in
    // the list and not on the mod's name.
    const std::vector<ModRecord> reversed = {mods[1], mods[0]};
    EXPECT_EQ(build_mod_index(dir_ / "root", reversed).files.at("data/tanks.ron").full_path,
              dir_ / "mods/One/data/Tanks.ron");
}

}  // namespace
}  // namespace kr::assets
