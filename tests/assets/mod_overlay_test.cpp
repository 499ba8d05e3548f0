/*
 * Checks the process-wide overlay that maps a path under an asset root to the mod file that
 * replaces it. Tests build a ModIndex by hand, install it with activate_mods, then ask
 * resolve_in_mods for paths and read a generation counter that tells whether the installed state
 * changed. The lookups beneath it are also tested directly on an index, without installing
 * anything. The last test runs readers against a thread that keeps swapping the mods.
 */
#include "assets/mod_overlay.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kr::assets {
namespace {

namespace fs = std::filesystem;

// The overlay is process-wide: every test empties the entries of the roots it
// used, so nothing leaks into the next test.
class ModOverlayTest : public kr::test::TempDirTest {
protected:
    // These are names only: no test here writes a file below them, so the expected answers follow
    // from the paths and the index and not from what is on disk.
    void SetUp() override {
        TempDirTest::SetUp();
        root_ = dir_ / "assets";
        other_root_ = dir_ / "other";
        mod_a_ = dir_ / "mods" / "a";
        mod_b_ = dir_ / "mods" / "b";
    }
    void TearDown() override {
        // An index without mod folders or files is how a root's entry is removed. A test that
        // installs mods for a third root has to clear that root here as well.
        activate_mods(ModIndex{root_, {}, {}});
        activate_mods(ModIndex{other_root_, {}, {}});
        TempDirTest::TearDown();
    }

    // Mod a has data/tanks.ron and textures/a.png; mod b, later, has
    // data/Tanks.ron and missions/m.ron, so b's tanks file wins.
    ModIndex two_mods() const {
        // Keys are lower-cased relative paths with forward slashes, while the entry keeps the
        // mod's own spelling. The map holds one winner per key, so mod a's tanks file does not
        // appear in it, though a's folder is still listed in mod_dirs.
        ModIndex index{root_, {mod_a_, mod_b_}, {}};
        index.files["data/tanks.ron"] = {"data/Tanks.ron", mod_b_ / "data" / "Tanks.ron"};
        index.files["textures/a.png"] = {"textures/a.png", mod_a_ / "textures" / "a.png"};
        index.files["missions/m.ron"] = {"missions/m.ron", mod_b_ / "missions" / "m.ron"};
        return index;
    }

    fs::path root_;
    fs::path other_root_;
    fs::path mod_a_;
    fs::path mod_b_;
};

TEST_F(ModOverlayTest, ReactivatingTheSameModsKeepsTheGeneration) {
    // The counter is shared by the whole process and other tests may have moved it, so the checks
    // are relative to this starting value.
    const std::uint64_t before = mod_overlay_generation();
    activate_mods(two_mods());
    EXPECT_EQ(mod_overlay_generation(), before + 1);
    EXPECT_EQ(resolve_in_mods(root_ / "data" / "tanks.ron"), mod_b_ / "data" / "Tanks.ron");

    activate_mods(two_mods());
    EXPECT_EQ(mod_overlay_generation(), before + 1);

    // The same folders with one file more is a change.
    ModIndex more = two_mods();
    more.files["data/ai.ron"] = {"data/ai.ron", mod_a_ / "data" / "ai.ron"};
    activate_mods(std::move(more));
    EXPECT_EQ(mod_overlay_generation(), before + 2);
    EXPECT_EQ(resolve_in_mods(root_ / "data" / "ai.ron"), mod_a_ / "data" / "ai.ron");

    // So is the same file at another full path, and another mod order.
    ModIndex moved = two_mods();
    moved.files["data/tanks.ron"].full_path = mod_a_ / "data" / "tanks.ron";
    activate_mods(std::move(moved));
    EXPECT_EQ(mod_overlay_generation(), before + 3);
    EXPECT_EQ(resolve_in_mods(root_ / "data" / "tanks.ron"), mod_a_ / "data" / "tanks.ron");
    // The ai.ron entry from the earlier activation is gone: activating replaces the root's whole
    // entry and does not merge files into it.
    EXPECT_EQ(resolve_in_mods(root_ / "data" / "ai.ron"), std::nullopt);

    ModIndex reordered = two_mods();
    std::swap(reordered.mod_dirs[0], reordered.mod_dirs[1]);
    activate_mods(std::move(reordered));
    EXPECT_EQ(mod_overlay_generation(), before + 4);
}

TEST_F(ModOverlayTest, EmptySelectionRemovesTheRootsEntryOnce) {
    const std::uint64_t before = mod_overlay_generation();
    // Nothing installed for the root: an empty selection changes nothing.
    activate_mods(ModIndex{root_, {}, {}});
    EXPECT_EQ(mod_overlay_generation(), before);

    activate_mods(two_mods());
    ASSERT_TRUE(resolve_in_mods(root_ / "missions" / "m.ron"));
    activate_mods(ModIndex{root_, {}, {}});
    // One step for installing the mods and one for removing them. The repeated removal below finds
    // nothing to remove and adds no step.
    EXPECT_EQ(mod_overlay_generation(), before + 2);
    EXPECT_EQ(resolve_in_mods(root_ / "missions" / "m.ron"), std::nullopt);

    activate_mods(ModIndex{root_, {}, {}});
    EXPECT_EQ(mod_overlay_generation(), before + 2);
}

TEST_F(ModOverlayTest, KeepsOneEntryPerRoot) {
    activate_mods(two_mods());
    // Both roots hold the same relative path, data/tanks.ron, but with different winners, so an
    // answer taken from the wrong root's entry would be noticed.
    ModIndex other{other_root_, {mod_a_}, {}};
    other.files["data/tanks.ron"] = {"data/tanks.ron", mod_a_ / "data" / "tanks.ron"};
    activate_mods(std::move(other));

    EXPECT_EQ(resolve_in_mods(root_ / "data" / "tanks.ron"), mod_b_ / "data" / "Tanks.ron");
    EXPECT_EQ(resolve_in_mods(other_root_ / "data" / "tanks.ron"), mod_a_ / "data" / "tanks.ron");

    // Replacing one root's mods leaves the other root's entry alone; the root
    // is compared by components, so a trailing separator names the same root.
    ModIndex replaced{root_ / "", {mod_a_}, {}};
    replaced.files["textures/a.png"] = {"textures/a.png", mod_a_ / "textures" / "a.png"};
    activate_mods(std::move(replaced));
    EXPECT_EQ(resolve_in_mods(root_ / "data" / "tanks.ron"), std::nullopt);
    EXPECT_EQ(resolve_in_mods(root_ / "textures" / "a.png"), mod_a_ / "textures" / "a.png");
    EXPECT_EQ(resolve_in_mods(other_root_ / "data" / "tanks.ron"), mod_a_ / "data" / "tanks.ron");

    activate_mods(ModIndex{root_, {}, {}});
    EXPECT_EQ(resolve_in_mods(other_root_ / "data" / "tanks.ron"), mod_a_ / "data" / "tanks.ron");
}

TEST_F(ModOverlayTest, FindsTheLayeredFileOfAPath) {
    const ModIndex index = two_mods();
    struct Case {
        const char* name;
        fs::path path;
        std::optional<fs::path> found;
    };
    // A path may lie below the root or below one of the mod folders; a file asking for its sibling
    // in its own mod then gets the winning mod's copy, or the root's path if no mod has it. That
    // last answer is given although no such file exists on disk. The row with `..` would name a
    // replaced file once normalised, yet it must find nothing.
    const Case cases[] = {
        {"below the root, letter case ignored", root_ / "DATA" / "TANKS.RON",
         mod_b_ / "data" / "Tanks.ron"},
        {"below the root, no mod has it", root_ / "data" / "ai.ron", std::nullopt},
        {"the root itself", root_, std::nullopt},
        {"a sibling another mod replaces", mod_a_ / "data" / "tanks.ron",
         mod_b_ / "data" / "Tanks.ron"},
        {"a sibling only the root has", mod_b_ / "data" / "ai.ron", root_ / "data" / "ai.ron"},
        {"outside root and mods", dir_ / "elsewhere" / "data" / "tanks.ron", std::nullopt},
        {"a longer name is not the root", dir_ / "assets2" / "data" / "tanks.ron", std::nullopt},
        {"climbing out through ..", root_ / ".." / "assets" / "data" / "tanks.ron", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_in_mod_index(index, c.path), c.found);
    }
}

TEST_F(ModOverlayTest, LooksUpModFilesWithEitherSeparatorAndAnyAsciiCase) {
    const ModIndex index = two_mods();
    EXPECT_EQ(lookup_mod_file(index, "Data\\TANKS.ron"), mod_b_ / "data" / "Tanks.ron");
    EXPECT_EQ(lookup_mod_file(index, "data/tanks.ron"), mod_b_ / "data" / "Tanks.ron");
    // Only letter case and separators are forgiven. A trailing blank makes a different name, and a
    // bare file name is not searched for in subfolders.
    EXPECT_EQ(lookup_mod_file(index, "data/tanks.ron "), std::nullopt);
    EXPECT_EQ(lookup_mod_file(index, "tanks.ron"), std::nullopt);
}

TEST(RelativeModPath, GivesTheNamesBelowTheBase) {
    const fs::path base = fs::path("/games") / "korvel";
    struct Case {
        const char* name;
        fs::path base;
        fs::path path;
        std::optional<std::string> relative;
    };
    // The comparison goes component by component, so `korvel2` is not below `korvel` although the
    // text starts the same. Single dots are dropped, but a `..` after the base refuses the path
    // even where it would end up below the base again, as in data/../x.
    const Case cases[] = {
        {"a file below", base, base / "data" / "tanks.ron", "data/tanks.ron"},
        {"dots skipped", base, base / "." / "data" / "." / "tanks.ron", "data/tanks.ron"},
        {"base with a trailing separator", base / "", base / "data", "data"},
        {"the base itself", base, base, std::nullopt},
        {"the base with a trailing separator", base, base / "", std::nullopt},
        {"the base reached through ..", base, base / "data" / "..", std::nullopt},
        {".. in the middle", base, base / "data" / ".." / "x", std::nullopt},
        {"a sibling with a longer name", base, fs::path("/games") / "korvel2" / "x", std::nullopt},
        {"a parent of the base", base, fs::path("/games"), std::nullopt},
        {"relative against absolute", base, fs::path("games") / "korvel" / "x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relative_mod_path(c.base, c.path), c.relative);
    }
}

TEST_F(ModOverlayTest, ReadersSeeWholeStatesWhileTheHostReplacesMods) {
    const fs::path asked = root_ / "data" / "tanks.ron";
    const fs::path from_b = mod_b_ / "data" / "Tanks.ron";
    // Readers only count wrong answers, and the count is checked once they are done. Each lookup
    // may see the mods installed or removed, so nullopt and mod b's file are both right, and
    // anything else would mean a mixed state.
    std::atomic<int> odd_answers{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 20000; ++n) {
                const std::optional<fs::path> found = resolve_in_mods(asked);
                if (found && *found != from_b) {
                    ++odd_answers;
                }
            }
        });
    }
    for (int round = 0; round < 100; ++round) {
        activate_mods(two_mods());
        activate_mods(ModIndex{root_, {}, {}});
    }
    // The threads use this function's locals by reference, so they must be joined before it
    // returns. Joining also makes the count final. The last activation was an empty one, which is
    // why the lookup after it finds nothing.
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(odd_answers.load(), 0);
    EXPECT_EQ(resolve_in_mods(asked), std::nullopt);
}

}  // namespace
}  // namespace kr::assets
