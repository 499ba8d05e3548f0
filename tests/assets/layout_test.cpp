/*
 * Checks how asset paths become files on disk: text is decoded and normalised, a path is found
 * whatever its letter case, mod copies go before the root's files, and the asset, gamedata and
 * mods folders are chosen. Tests of plain text functions are tables of input and answer; those
 * that need real files build a small tree through the LayoutTest fixture. Two things would outlive
 * a test if not put back, the active mods and the working directory: the fixture's TearDown
 * empties the first, and a WorkingDirectory object restores the second.
 */
#include "assets/layout.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/mod_overlay.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"

namespace kr::assets {
namespace {

TEST(Latin1ToString, EveryByteBecomesTheCharacterWithItsCode) {
    struct Case {
        const char* name;
        std::string_view bytes;
        std::string_view text;
    };
    // Codes below 0x80 stay one byte and the rest become two: 0xE9 is 3 * 64 + 41, which gives
    // 0xC0 + 3 = 0xC3 and 0x80 + 41 = 0xA9. Input that already looks like UTF-8 is encoded again,
    // so converting a text twice garbles it.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "Bob 1", "Bob 1"},
        {"nul kept", std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
        {"e acute", "\xE9", "\xC3\xA9"},
        {"c1 control, no code page", "\x80\x9F", "\xC2\x80\xC2\x9F"},
        {"no-break space", "\xA0", "\xC2\xA0"},
        {"last byte", "\xFF", "\xC3\xBF"},
        {"bytes that look like UTF-8", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(latin1_to_string(c.bytes), c.text);
    }
}

TEST(Latin1ToString, DecodesAllByteValuesToValidUtf8InOrder) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const std::string text = latin1_to_string(bytes);
    ASSERT_TRUE(is_valid_utf8(text));
    // Walking by the decoded lengths checks those too: 128 one-byte and 128 two-byte characters
    // must end at 384, the size of the text.
    std::size_t pos = 0;
    for (char32_t expected = 0; expected < 256; ++expected) {
        const Decoded d = decode_utf8(text, pos);
        ASSERT_EQ(d.cp, expected);
        pos += d.len;
    }
    EXPECT_EQ(pos, text.size());
}

TEST(NormalizeMissionPath, GivesTheConvertedMissionOfTheEarlierForms) {
    struct Case {
        const char* text;
        std::optional<std::string> path;
    };
    // The extension is cut before letters are folded, which is why X.Mis keeps its .mis, and it is
    // cut once, so a.mis.mis becomes a.mis.ron. A name that is empty after the cut gives no path,
    // and neither does a further folder below missions.
    const Case cases[] = {
        {"~/data/missions/Desert.mis", "missions/desert.ron"},
        {".\\game\\data\\missions\\KR1_1.MIS", "missions/kr1_1.ron"},
        {"././~/data/missions/x.mis", "missions/x.ron"},
        {"/game/data/missions/a.mis", "missions/a.ron"},
        {"//~/data/missions/a.mis", "missions/a.ron"},
        {"GAME/Data/Missions/Canyon.mis", "missions/canyon.ron"},
        {"  ~/data/missions/a.mis\t", "missions/a.ron"},
        {"~/data/missions/NoExt", "missions/noext.ron"},
        // Only ".mis" and ".MIS" are extensions; other spellings stay.
        {"~/data/missions/X.Mis", "missions/x.mis.ron"},
        {"~/data/missions/a.mis.mis", "missions/a.mis.ron"},
        // Not a mission in the earlier game's folder.
        {"missions/x.ron", std::nullopt},
        {"x", std::nullopt},
        {"~/data/missions/sub/x.mis", std::nullopt},
        {"~/data/missions/.mis", std::nullopt},
        {"~/data/missions/", std::nullopt},
        {"game/data/missions", std::nullopt},
        {"~/data/missionsX/a.mis", std::nullopt},
        {"base/~/data/missions/a.mis", std::nullopt},
        {"./", std::nullopt},
        {"/", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalize_mission_path(c.text), c.path);
    }
}

namespace fs = std::filesystem;

// Files below a fresh folder, made by the test itself; the overlay is
// emptied for the roots a test activated.
class LayoutTest : public kr::test::TempDirTest {
protected:
    void TearDown() override {
        // An index with no mods and no files takes the place of the one the test set for this
        // root, so that later tests do not meet its mods.
        for (const fs::path& root : activated_) {
            activate_mods(ModIndex{root, {}, {}});
        }
        TempDirTest::TearDown();
    }

    fs::path touch(const fs::path& relative, const std::string& bytes = "x") {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        write(path, bytes);
        return path;
    }

    void activate(ModIndex index) {
        // Noted before the move below, after which index.root can no longer be relied on.
        activated_.push_back(index.root);
        activate_mods(std::move(index));
    }

    // Keeps the order of the listing, so comparing the result also checks the sorting.
    static std::vector<std::string> relative_paths(const FileListing& listing) {
        std::vector<std::string> out;
        for (const FileEntry& entry : listing) {
            out.push_back(entry.relative_path);
        }
        return out;
    }

private:
    std::vector<fs::path> activated_;
};

// What a resolver gave against the file expected. Where the file system
// keeps letter case apart the spelling on disk must be found; on Windows,
// whose file systems fold case, every spelling names the file, and the one
// asked for is the answer as it stands.
void expect_resolved(const std::optional<fs::path>& got, const std::optional<fs::path>& want) {
#ifdef _WIN32
    // A failed ASSERT_EQ leaves only this helper, not the calling test. It keeps *want from being
    // read when one side is empty.
    ASSERT_EQ(got.has_value(), want.has_value()) << (got ? path_to_text(*got) : "none");
    if (got) {
        EXPECT_TRUE(fs::equivalent(*got, *want)) << path_to_text(*got);
    }
#else
    EXPECT_EQ(got, want);
#endif
}

// Runs the test with the working directory in a folder of its own, for the
// searches that start from it ("gamedata", "assets").
class WorkingDirectory {
public:
    // The old directory is read in the initialiser, before the body moves away from it. The
    // working directory belongs to the whole process, so two of these objects may nest but not
    // otherwise overlap.
    explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    // An object local to a test is destroyed before TearDown runs, so the process has left the
    // folder by then.
    ~WorkingDirectory() { fs::current_path(saved_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path saved_;
};

TEST(FileStemOf, CutsTheFolderAndTheLastExtension) {
    struct Case {
        const char* text;
        const char* stem;
    };
    // The folder is cut first, so the dot in dir.d/noext is not taken for an extension. The last
    // dot then ends the stem wherever it stands: .hidden gives an empty stem, where
    // std::filesystem::path::stem would give .hidden.
    const Case cases[] = {
        {"Models\\Tanks\\Tank01.DTS", "tank01"},
        {"missions/KR1_1.ron", "kr1_1"},
        {"a.b.c", "a.b"},
        {".hidden", ""},
        {"noext", "noext"},
        {"dir.d/noext", "noext"},
        {"dir/", ""},
        {"", ""},
        {"\xC3\x89T\xC3\x89.png", "\xC3\x89t\xC3\x89"},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(file_stem_of(c.text), c.stem);
    }
    EXPECT_EQ(mission_asset_path("KR1_1"), "missions/kr1_1.ron");
}

TEST_F(LayoutTest, ResolvesAPathWhateverItsLetterCase) {
    const fs::path root = dir_ / "root";
    touch("root/missions/kr1_1.ron");
    touch("root/Data/Tanks.ron");
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // c of clair is one.
    touch(
        text_to_path("root/textures/\xC3\xA9"
                     "clair.png"));  // éclair.png
    struct Case {
        const char* name;
        fs::path asked;
        std::optional<fs::path> found;
    };
    // A found path has the spelling on disk, with "." parts left where they were asked for. Unlike
    // in file_stem_of, folding goes beyond ASCII letters. A name that is not valid UTF-8 gives an
    // empty answer, not an exception.
    const Case cases[] = {
        {"spelled as on disk", root / "missions" / "kr1_1.ron", root / "missions" / "kr1_1.ron"},
        {"other case", root / "MISSIONS" / "Kr1_1.RON", root / "missions" / "kr1_1.ron"},
        {"a folder", root / "DATA", root / "Data"},
        {"dots kept", root / "." / "DATA" / "." / "tanks.ron",
         root / "." / "Data" / "." / "Tanks.ron"},
        {"non-ASCII capital folds",
         root / "TEXTURES" /
             text_to_path("\xC3\x89"
                          "CLAIR.PNG"),
         root / "textures" /
             text_to_path("\xC3\xA9"
                          "clair.png")},
        {"missing file", root / "missions" / "kr1_2.ron", std::nullopt},
        {"missing folder", root / "maps" / "kr1_1.ron", std::nullopt},
        {"a file used as a folder", root / "missions" / "kr1_1.ron" / "x", std::nullopt},
        {"name that is not text", root / "MISSIONS" / "\xFF.ron", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_resolved(resolve_asset_path(c.asked), c.found);
    }
}

TEST_F(LayoutTest, ResolveRefusesAPathThatClimbsOutOfItsTree) {
    touch("root/missions/kr1_1.ron");
    touch("secret.txt");
    const fs::path root = dir_ / "root";
    // The file exists, so the empty answer comes from the ".." and not from a failed search. The
    // next path ends inside the tree and is refused all the same.
    EXPECT_EQ(resolve_asset_path(root / "missions" / ".." / ".." / "secret.txt"), std::nullopt);
    EXPECT_EQ(resolve_asset_path(root / "missions" / ".." / "missions" / "kr1_1.ron"),
              std::nullopt);
    // A root given relative to the working directory may start above it.
    const WorkingDirectory cwd(dir_ / "work");
    // Seen from dir_/work, ../root is the tree made above. A ".." at the very start is accepted,
    // unlike one that follows a name.
    expect_resolved(resolve_asset_path(fs::path("..") / "root" / "MISSIONS" / "kr1_1.ron"),
                    fs::path("..") / "root" / "missions" / "kr1_1.ron");
}

TEST_F(LayoutTest, ResolveTakesTheFirstListedOfNamesDifferingInCase) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNeedsCaseKeptApart;
#endif
    touch("root/data/Tanks.ron", "first?");
    touch("root/data/TANKS.RON", "second?");
    // The order of a directory listing is up to the file system, so the expected file is read from
    // a listing instead of being fixed in the test.
    fs::path first_listed;
    for (const auto& entry : fs::directory_iterator(dir_ / "root" / "data")) {
        first_listed = entry.path();
        break;
    }
    EXPECT_EQ(resolve_asset_path(dir_ / "root" / "data" / "tanks.ron"), first_listed);
}

TEST_F(LayoutTest, ResolveTriesEachFolderOfANameInSeveralCases) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNeedsCaseKeptApart;
#endif
    // Two copies merged into one: the file is below only one of the folders.
    touch("root/data/missions/kr1_1.ron");
    // Asked for data/sound/vent.ogg, the resolver finds data spelled exactly but no sound below
    // it, and has to go on to Data. Stopping at the first matching folder would lose the file.
    const fs::path vent = touch("root/Data/Sound/VENT.OGG");
    EXPECT_EQ(resolve_asset_path(dir_ / "root" / "data" / "sound" / "vent.ogg"), vent);
    EXPECT_EQ(resolve_asset_path(dir_ / "root" / "DATA" / "missions" / "KR1_1.ron"),
              dir_ / "root" / "data" / "missions" / "kr1_1.ron");
    EXPECT_EQ(resolve_asset_path(dir_ / "root" / "data" / "sound" / "fire.ogg"), std::nullopt);
}

TEST_F(LayoutTest, ResolveAndJoinPreferAModsCopy) {
    const fs::path root = dir_ / "root";
    const fs::path mod = dir_ / "mods" / "desert";
    touch("root/data/tanks.ron");
    touch("root/data/ai.ron");
    const fs::path copy = touch("mods/desert/Data/Tanks.ron");
    // The index is keyed by the path in lower case, while the entry holds the mod's own spelling
    // and the full path. Both spellings asked for below meet the same key; data/ai.ron has no key
    // and falls through to the root.
    ModIndex index{root, {mod}, {}};
    index.files["data/tanks.ron"] = {"Data/Tanks.ron", copy};
    activate(std::move(index));

    EXPECT_EQ(resolve_asset_path(root / "data" / "tanks.ron"), copy);
    EXPECT_EQ(resolve_asset_path(root / "DATA" / "TANKS.RON"), copy);
    EXPECT_EQ(resolve_asset_path(root / "data" / "ai.ron"), root / "data" / "ai.ron");
    // A mod's file naming a sibling it does not have gets the root's file.
    expect_resolved(resolve_asset_path(mod / "data" / "AI.ron"), root / "data" / "ai.ron");

    // Without a leading "./" the reference starts at the root, so the mission folder plays no
    // part. The backslash counts as a separator.
    const Result<fs::path> joined = join_asset_path(root, root / "missions", "data\\Tanks.ron");
    ASSERT_TRUE(joined.ok()) << joined.error();
    EXPECT_EQ(*joined, copy);
}

TEST(JoinAssetPath, JoinsAReferenceToTheRootOrTheMissionFolder) {
    const fs::path root = "/game/assets";
    const fs::path base = "/game/assets/missions";
    struct Case {
        const char* reference;
        fs::path joined;
    };
    // Only a leading dot with a slash or backslash picks the mission folder. Leading slashes have
    // to go before joining, because appending an absolute path to an fs::path replaces it: root /
    // "/x.png" would be /x.png. The name "...png" is an ordinary one and not a climb. The paths
    // need not exist for the join to succeed.
    const Case cases[] = {
        {"./x.png", base / "x.png"},
        {".\\x.png", base / "x.png"},
        {"/x.png", root / "x.png"},
        {"\\x.png", root / "x.png"},
        {"//x.png", root / "x.png"},
        {"x.png", root / "x.png"},
        {"textures\\sub/x.png", root / "textures" / "sub" / "x.png"},
        {"./sub/./x.png", base / "sub" / "." / "x.png"},
        {"...png", root / "...png"},
        {".", root / "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const Result<fs::path> joined = join_asset_path(root, base, c.reference);
        ASSERT_TRUE(joined.ok()) << joined.error();
        EXPECT_EQ(*joined, c.joined);
    }
}

TEST(JoinAssetPath, RefusesAReferenceThatLeavesTheAssetTree) {
    struct Case {
        const char* reference;
        const char* error;
    };
    // A ".." part is refused wherever it stands, even in data/.. which stays in the tree. Without
    // its "./", .//etc/passwd is an absolute path that would replace the base when joined. The
    // message escapes backslashes and tabs, so one backslash in the reference shows as two.
    const Case cases[] = {
        {"../secret.txt", R"(bad path "../secret.txt")"},
        {"data/../../secret.txt", R"(bad path "data/../../secret.txt")"},
        {"data/..", R"(bad path "data/..")"},
        {"./../secret.txt", R"(bad path "./../secret.txt")"},
        {"..\\secret.txt", R"(bad path "..\\secret.txt")"},
        {".//etc/passwd", R"(bad path ".//etc/passwd")"},
        {"C:/Windows/win.ini", R"(bad path "C:/Windows/win.ini")"},
        {"c:win.ini", R"(bad path "c:win.ini")"},
        {"\\..\\\t", R"(bad path "\\..\\\t")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const Result<fs::path> joined = join_asset_path("/game/assets", "/game/m", c.reference);
        ASSERT_FALSE(joined.ok());
        EXPECT_EQ(joined.error(), c.error);
    }
}

TEST_F(LayoutTest, ResolvesAnImageByItsExtensionOrByAddingOne) {
    touch("textures/plain.JPG");
    touch("textures/plain.gif");
    touch("textures/foo.PNG");
    touch("textures/foo.png.bmp");
    touch("textures/shot.jpeg.bmp");
    touch("textures/shot.jpeg.gif");
    touch("textures/old.tga.png");
    touch("textures/only.gif.png");
    // A check for mere existence would stop at this folder and miss hollow.png.
    fs::create_directories(dir_ / "textures" / "hollow.jpg");
    touch("textures/hollow.png");
    fs::create_directories(dir_ / "textures" / "folder.png");
    const fs::path t = dir_ / "textures";
    struct Case {
        const char* name;
        fs::path asked;
        std::optional<fs::path> found;
    };
    // The first row puts .jpg before .gif, and shot.jpeg puts .bmp before .gif. A known extension
    // whose file exists is taken at once, so foo.png.bmp is passed over; otherwise the new
    // extension is added to the whole name.
    const Case cases[] = {
        {"jpg before gif", t / "PLAIN", t / "plain.JPG"},
        {"a known extension is tried as given first", t / "foo.PNG", t / "foo.PNG"},
        {"jpeg is not known: appended", t / "shot.jpeg", t / "shot.jpeg.bmp"},
        {"tga is appended to, never replaced", t / "old.tga", t / "old.tga.png"},
        {"a missing known extension falls back", t / "only.gif", t / "only.gif.png"},
        {"nothing found", t / "none", std::nullopt},
        {"a folder named like a picture is passed over", t / "hollow", t / "hollow.png"},
        {"a folder alone is no picture", t / "folder", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_resolved(resolve_image_path(c.asked), c.found);
    }
}

TEST_F(LayoutTest, IsAssetRootNeedsAllThreeProbeFilesInAnyCase) {
    touch("mixed/MISSIONS/KR1_1.RON");
    touch("mixed/Data/Tanks.ron");
    touch("mixed/models/TANKS/tank01.DTS");
    EXPECT_TRUE(is_asset_root(dir_ / "mixed"));

    // Only the tank model is missing here: two of the three files are not enough.
    touch("partial/missions/kr1_1.ron");
    touch("partial/data/tanks.ron");
    EXPECT_FALSE(is_asset_root(dir_ / "partial"));
    EXPECT_FALSE(is_asset_root(dir_ / "missing"));
}

TEST_F(LayoutTest, ListsEveryFileSortedByBytesWithoutDotEntries) {
    // Capital B is 0x42 and small a is 0x61, so B.txt comes before the files in a. Names that
    // start with a dot are left out at the top and deeper down, and a dot folder takes its
    // contents with it.
    std::vector<std::string> expected{"B.txt", "a/deep/er.dts", "a/z.ron"};
#ifndef _WIN32
    // Where names differing in case are kept apart both are listed, each in
    // its place by bytes (Windows would take the second for the first).
    touch("tree/b.txt");
    expected.push_back("b.txt");
#endif
    touch("tree/B.txt");
    touch("tree/a/z.ron");
    touch("tree/a/deep/er.dts");
    touch("tree/.hidden");
    touch("tree/.git/config");
    touch("tree/a/.cache/x");
    const FileListing listing = list_asset_files(dir_ / "tree");
    EXPECT_EQ(relative_paths(listing), expected);
    ASSERT_EQ(listing.size(), expected.size());
    EXPECT_EQ(listing[1].full_path, dir_ / "tree" / "a" / "deep" / "er.dts");

    EXPECT_TRUE(list_asset_files(dir_ / "missing").empty());
}

TEST_F(LayoutTest, WalkFilesAppendsUnderThePrefix) {
    touch("mod/data/tanks.ron");
    // The entry already in the list must survive, since walk_files appends. The prefix is put in
    // front as it stands, so the caller supplies its slash, and full_path does not contain it. The
    // missing folder adds nothing.
    FileListing out{FileEntry{"kept", dir_ / "kept"}};
    walk_files(dir_ / "mod", "desert/", out);
    walk_files(dir_ / "missing", "x/", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].relative_path, "kept");
    EXPECT_EQ(out[1], (FileEntry{"desert/data/tanks.ron", dir_ / "mod" / "data" / "tanks.ron"}));
}

TEST_F(LayoutTest, FindsTheAssetRootInSearchOrder) {
    // The steps below start from the last resort, and each new folder outranks those made before
    // it, which stay in place. Their order is therefore part of the test.
    const WorkingDirectory cwd(dir_ / "work");
    ProcessPlaces places;
    places.build_tree = dir_ / "tree";
    places.executable_dir = dir_ / "bin";
    places.user_data = dir_ / "user";
    places.source_assets = dir_ / "tree" / "assets";
    // Answers for KR_ASSETS alone. The inner lambda holds its own copy of value, as it outlives
    // this call.
    const auto env_with = [](std::optional<std::string> value) {
        return [value](const std::string& name) -> std::optional<std::string> {
            return name == "KR_ASSETS" ? value : std::nullopt;
        };
    };
    const auto make_root = [&](const fs::path& folder) {
        touch(folder / "missions" / "kr1_1.ron");
        touch(folder / "data" / "tanks.ron");
        touch(folder / "models" / "tanks" / "tank01.dts");
    };

    // Nothing anywhere: the source tree's assets, untested.
    EXPECT_EQ(find_asset_root(env_with(std::nullopt), places), places.source_assets);
    // An "assets" folder with missions in the working directory comes before it.
    fs::create_directories(dir_ / "work" / "assets" / "missions");
    // An empty missions folder is enough here, unlike the three files a gamedata folder needs. The
    // answer stays relative to the working directory.
    EXPECT_EQ(find_asset_root(env_with(std::nullopt), places), fs::path("assets"));
    // A gamedata candidate holding the probe files comes before that; the
    // empty KR_ASSETS is ignored.
    make_root("user/gamedata");
    EXPECT_EQ(find_asset_root(env_with(""), places), dir_ / "user" / "gamedata");
    make_root("bin/gamedata");
    EXPECT_EQ(find_asset_root(env_with(""), places), dir_ / "bin" / "gamedata");
    make_root("work/gamedata");
    EXPECT_EQ(find_asset_root(env_with(std::nullopt), places), fs::path("gamedata"));
    // A named root wins, untested, with only its "x/.." pairs folded away.
    EXPECT_EQ(find_asset_root(env_with("../x"), places), fs::path("../x"));
    // The pair bin/.. cancels out by spelling alone. In ../x no name stands before the "..", so it
    // stays.
    EXPECT_EQ(find_asset_root(env_with("/opt/korvel/bin/../assets"), places),
              fs::path("/opt/korvel/assets"));
}

TEST_F(LayoutTest, ListsGamedataCandidatesInSearchOrder) {
    ProcessPlaces places;
    places.user_data = dir_ / "user";
    // An unset build_tree or executable_dir is skipped, while the working directory's gamedata
    // stays first and the user's last. The user's is listed although the test never makes it.
    EXPECT_EQ(gamedata_candidates(places),
              (std::vector<fs::path>{"gamedata", dir_ / "user" / "gamedata"}));
    places.build_tree = dir_ / "tree";
    places.executable_dir = dir_ / "bin";
    EXPECT_EQ(gamedata_candidates(places),
              (std::vector<fs::path>{"gamedata", dir_ / "tree" / "gamedata",
                                     dir_ / "bin" / "gamedata", dir_ / "user" / "gamedata"}));
}

TEST_F(LayoutTest, ChoosesTheGamedataFolderTheImportWritesTo) {
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "Game.APP" / "Contents" / "MacOS");
    struct Case {
        const char* name;
        std::optional<fs::path> build_tree;
        std::optional<fs::path> executable_dir;
        fs::path user_data;
        fs::path gamedata;
    };
    // dir_/tree is not made, so the build tree is taken without a look at the disk. The
    // executable's folder must accept a new file, which dir_/gone cannot do because it does not
    // exist. A bundle is recognised whatever its letter case, hence the capitals in Game.APP. In
    // the last row the environment lookup finds nothing, so the user folder is the relative
    // korvel-data.
    const Case cases[] = {
        {"the source tree first", dir_ / "tree", dir_ / "bin", dir_ / "user",
         dir_ / "tree" / "gamedata"},
        {"beside a writable executable", std::nullopt, dir_ / "bin", dir_ / "user",
         dir_ / "bin" / "gamedata"},
        {"never inside an application bundle", std::nullopt,
         dir_ / "Game.APP" / "Contents" / "MacOS", dir_ / "user", dir_ / "user" / "gamedata"},
        {"not beside an executable folder it cannot write", std::nullopt, dir_ / "gone",
         dir_ / "user", dir_ / "user" / "gamedata"},
        {"the fallback user folder", std::nullopt, std::nullopt,
         platform::user_data_dir([](const std::string&) { return std::nullopt; },
                                 platform::OsFamily::unix_like),
         fs::path("korvel-data") / "gamedata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessPlaces places;
        places.build_tree = c.build_tree;
        places.executable_dir = c.executable_dir;
        places.user_data = c.user_data;
        EXPECT_EQ(gamedata_directory(places), c.gamedata);
    }
    // The probe leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(dir_ / "bin"));
}

TEST_F(LayoutTest, ProbesWhetherAFolderTakesNewFiles) {
    EXPECT_TRUE(probe_directory_writable(dir_));
    EXPECT_TRUE(fs::is_empty(dir_));
    // A probe that created the missing folder would find it writable and leave it behind.
    EXPECT_FALSE(probe_directory_writable(dir_ / "missing"));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(LayoutTest, ListsModsFoldersInPriorityOrderOnce) {
    ProcessPlaces places;
    places.build_tree = dir_ / "tree";
    places.executable_dir = dir_ / "inst" / "bin";
    places.user_data = dir_ / "user";
    // After the executable's own mods folder come two below its parent: for inst/bin these are
    // inst/share/korvel/mods and inst/Resources/mods. None of them has been made yet, so they are
    // listed unseen.
    EXPECT_EQ(
        mods_directories(std::nullopt, places),
        (std::vector<fs::path>{
            dir_ / "user" / "mods", dir_ / "tree" / "mods", dir_ / "inst" / "bin" / "mods",
            dir_ / "inst" / "share" / "korvel" / "mods", dir_ / "inst" / "Resources" / "mods"}));
    EXPECT_EQ(mods_directories(dir_ / "base", places).front(), dir_ / "base" / "mods");

    // The per-user folder is the executable's folder: its mods are listed
    // once, first; a spelling that reaches the same folder counts as the same.
    fs::create_directories(dir_ / "inst" / "bin" / "mods");
    places.build_tree = std::nullopt;
    places.user_data = dir_ / "inst" / "bin";
    places.executable_dir = dir_ / "inst" / "." / "bin";
    // inst/./bin/mods is dropped as a repeat of inst/bin/mods, and the spelling that came first is
    // kept. The other two are built from executable_dir and so keep its ".".
    EXPECT_EQ(mods_directories(std::nullopt, places),
              (std::vector<fs::path>{dir_ / "inst" / "bin" / "mods",
                                     dir_ / "inst" / "." / "share" / "korvel" / "mods",
                                     dir_ / "inst" / "." / "Resources" / "mods"}));

    // An installation folder without a parent has only its own mods folder.
    EXPECT_EQ(mods_candidates_near("bin"), (std::vector<fs::path>{fs::path("bin") / "mods"}));
}

TEST(ExecutableDirectory, IsTheFolderOfTheRunningProgram) {
    // The checks below tie this test to the program's name: it fails if the test binary is built
    // as anything but test_assets.
    const std::optional<fs::path> dir = executable_directory();
    ASSERT_TRUE(dir);
    EXPECT_TRUE(fs::is_directory(*dir));
#ifdef _WIN32
    EXPECT_TRUE(fs::exists(*dir / "test_assets.exe"));
#else
    EXPECT_TRUE(fs::exists(*dir / "test_assets"));
#endif
}

}  // namespace
}  // namespace kr::assets
