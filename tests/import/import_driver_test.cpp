/*
 * Runs whole imports against a small install, a folder of own files and an assets directory that
 * the tests make under a temporary directory, then checks the files, the report or the error text.
 * A typical test takes a mapping, changes its entries or the folders, passes it to the fixture's
 * import() and unpacks the result with expect_report() or expect_failed(). Progress reports
 * collect in reports_, and the on_report_ hook lets a test act in the middle of a run, for
 * instance to set the shared cancel flag. Directory renames go through a function argument, so a
 * test can record or refuse them. Where the old data have to survive, a snapshot of the directory
 * taken before the run is compared with one taken after it.
 */
#include "import/import_driver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "assets/image_file.h"
#include "assets/terrain.h"
#include "import/builtin_files.h"
#include "import/import_options.h"
#include "support/dts_writer.h"
#include "support/mis_writer.h"
#include "support/picture_files.h"
#include "support/temp_dir.h"
#include "support/terrain_gen.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Texts = std::vector<std::string>;
// Every file below a directory (relative path -> bytes), dot files included:
// what "byte for byte unchanged" compares.
using Tree = std::map<std::string, std::string>;

// Stands in for the game's first mission picture and the normal map's
// source: a picture with slopes, large enough to be given a normal map.
std::string ramp_png() {
    std::vector<std::uint8_t> ramp(64 * 64);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // i % 64 is the column, so each row climbs 0, 4, 8 and so on up to 63 * 4 = 252, which
        // still fits in a byte. All rows are alike, so the slope runs along the width alone.
        ramp[i] = static_cast<std::uint8_t>(i % 64 * 4);
    }
    return test::png_file({64, 64, 8, 0, ramp, {}, {}});
}

// A mission that holds nothing but one empty group. That is enough for a Mission entry to be
// converted, which is what the tests need of it.
std::string mission_script() {
    test::MisScript script;
    script.objects.push_back(test::MisObject{"SimGroup", "MissionGroup", std::nullopt, {}, {}});
    return test::write_mis_script(script);
}

// A mission terrain for the placeholder picture, from the terrain generator.
std::string mission_terrain() {
    const auto bytes = assets::write_terrain_file(test::random_terrain(3, {.max_block_shift = 3}));
    // EXPECT_TRUE records a failure but does not leave the function, so the return below has to
    // cope with a failed result. It then gives an empty string instead of reading bytes that are
    // not there.
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The paths are plain members that options() reads when it is called, so a test that wants another
// assets directory sets assets_ first and asks for the options afterwards.
class ImportDriver : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        install_ = dir_ / "install";
        ours_ = dir_ / "ours";
        assets_ = dir_ / "assets";
        // The install check names this directory and game/server/scripts, so both have to exist.
        // The scripts one can stay empty, and removing it is how a test turns the folder into
        // something that is no install.
        fs::create_directories(install_ / "game/data/missions");
        fs::create_directories(install_ / "game/server/scripts");
        own_file("data/tanks.ron", "(tanks: [])\n");
        own_file("data/weapons.ron", "(weapons: [])\n");
        install_file("game/data/shapes/tanks/Tank01.dts",
                     test::write_dts(test::sample_shape()).bytes);
        install_file("game/data/missions/kr1_1.mis", mission_script());
        install_file("game/data/shapes/Ramp.png", ramp_png());
    }

    void install_file(const std::string& game_path, const std::string& bytes) {
        put(install_ / game_path, bytes);
    }
    void own_file(const std::string& name, const std::string& bytes) { put(ours_ / name, bytes); }
    static void put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }

    // The smallest mapping whose import the game can start from, and one
    // entry of each pass around it.
    static Mapping playable_mapping() {
        Mapping mapping;
        // Two own files and two entries make four written files. Tests that add entries count from
        // there: one more picture gives the 5 that the renderer test expects.
        mapping.ours = {"data/tanks.ron", "data/weapons.ron"};
        mapping.files = {
            {"missions/kr1_1.ron", how::Mission{"game/data/missions/kr1_1.mis"}},
            {"models/tanks/tank01.dts", how::Copy{"game/data/shapes/tanks/Tank01.dts"}},
        };
        return mapping;
    }
    static Mapping full_mapping() {
        Mapping mapping = playable_mapping();
        // Brings the total to eight files. The normal map and the recolour take textures/ramp.png
        // as their source, which is itself made by this mapping and is not a path in the install,
        // so they can run only after the image. The normal map is listed ahead of the recolour on
        // purpose to the reader's eye: the run reports them the other way round.
        mapping.files.insert(
            mapping.files.end(),
            {
                {"missions/kr1_1.png", how::Picture{"kr1_1", {}, "game/data/shapes/Ramp.png"}},
                {"textures/ramp.png", how::Image{"game/data/shapes/Ramp.png", {}}},
                {"textures/ramp_n.png", how::NormalMap{"textures/ramp.png"}},
                {"textures/ramp_red.png", how::Recolour{"textures/ramp.png", 0, 0, 1, 0, 0}},
            });
        return mapping;
    }

    ImportOptions options() {
        ImportOptions options = new_import_options(install_, assets_);
        // With a folder set here the own files are read from it. A test that resets this value
        // gets the ones built into the program instead.
        options.ours = ours_;
        return options;
    }

    // Records every progress report; `on_report` (when set) runs after each.
    ImportOptions recording_options() {
        ImportOptions o = options();
        // The callback holds a pointer to the fixture, so the options must not be used after the
        // test ends. The report is stored before the hook runs, which means a hook finds the
        // current report at the end of reports_.
        o.progress = std::make_shared<const ProgressCallback>([this](const ImportProgress& p) {
            reports_.push_back(p);
            if (on_report_) {
                on_report_(p);
            }
        });
        // The pointer is shared with the import, so storing true through cancel_ during a report
        // reaches the run that is going on.
        o.cancel = cancel_;
        return o;
    }

    // The default argument does real renames. A test that passes its own function sees the source
    // and target of each rename and decides whether it happens.
    Result<ImportReport, ImportError> import(const Mapping& mapping, ImportOptions o,
                                             const DirectoryRename& rename = rename_directory) {
        return import_into_assets(std::move(o), mapping, rename);
    }

    // ADD_FAILURE does not stop the calling test, so a default report is returned and the caller's
    // later checks still run. A caller that indexes into the report has to assert its size first.
    static ImportReport expect_report(const Result<ImportReport, ImportError>& result) {
        if (!result) {
            const auto* failed = std::get_if<ImportFailed>(&result.error());
            // The error holds either a failure with a text or a cancel without one. get_if gives
            // null for the cancel, hence the fixed word.
            ADD_FAILURE() << (failed ? failed->text : "cancelled");
            return {};
        }
        return *result;
    }
    // The counterpart of expect_report(): a success and a cancel both count as test failures here,
    // and the empty text returned for them will not match an expected message either.
    static std::string expect_failed(const Result<ImportReport, ImportError>& result) {
        if (result) {
            ADD_FAILURE() << "the import succeeded";
            return {};
        }
        const auto* failed = std::get_if<ImportFailed>(&result.error());
        if (failed == nullptr) {
            ADD_FAILURE() << "the import was cancelled";
            return {};
        }
        return failed->text;
    }

    // The iterator throws when the directory does not exist, so callers pass one that is there.
    // Directories themselves are not recorded, so an empty one left behind would not show up in a
    // comparison of two trees.
    static Tree tree(const fs::path& dir) {
        Tree out;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file()) {
                // generic_string() uses forward slashes on each platform, which lets tests look
                // files up by names such as data/tanks.ron.
                out[fs::relative(entry.path(), dir).generic_string()] = read(entry.path());
            }
        }
        return out;
    }
    // A previous import's data in D.
    Tree previous_data() {
        // Neither this text nor the 0.4.2 below is what an import writes, so a later read shows at
        // once whether the old or the new data are in place.
        put(assets_ / "data/tanks.ron", "old tanks");
        put(assets_ / ".ours-version", "0.4.2");
        return tree(assets_);
    }

    // This and old() fit the default assets_ only. A test that moves assets_ elsewhere has to
    // spell out the sibling paths itself.
    fs::path work() const { return dir_ / "assets.tmp"; }
    fs::path old() const { return dir_ / "assets.old"; }

    // The (file, stage) pairs reported, in order.
    std::vector<std::pair<std::string, int>> reported() const {
        std::vector<std::pair<std::string, int>> out;
        for (const ImportProgress& p : reports_) {
            out.emplace_back(p.file, p.stage);
        }
        return out;
    }

    fs::path install_;
    fs::path ours_;
    fs::path assets_;
    // Grows over all imports of a test, so a test that runs several recorded imports clears it in
    // between.
    std::vector<ImportProgress> reports_;
    // Empty unless a test sets it, which is why the callback checks it before the call.
    std::function<void(const ImportProgress&)> on_report_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(ImportDriver, AFirstImportWritesEveryFileByPassesAndTheMarker) {
    const ImportReport report = expect_report(import(full_mapping(), recording_options()));
    // The stage number tells the kind of work, not its turn: the mission has 5 and is reported
    // before the model with 2, as the mapping lists them. The recolour (6) comes ahead of the
    // normal map (7) against the order in the mapping, and the mission picture (8) is the last
    // file. The empty name belongs to the closing step, which has no file.
    EXPECT_EQ(reported(), (std::vector<std::pair<std::string, int>>{
                              {"data/tanks.ron", 1},
                              {"data/weapons.ron", 1},
                              {"missions/kr1_1.ron", 5},
                              {"models/tanks/tank01.dts", 2},
                              {"textures/ramp.png", 3},
                              {"textures/ramp_red.png", 6},
                              {"textures/ramp_n.png", 7},
                              {"missions/kr1_1.png", 8},
                              {"", 9},
                          }));
    // The total is known from the first report; the index counts each file,
    // and "Finishing" stands at 100 %.
    for (std::size_t i = 0; i + 1 < reports_.size(); ++i) {
        // Nine reports make i run from 0 to 7 here, so the index says how many files come before
        // the reported one. The ninth is checked on its own below, where the index equals the
        // total.
        EXPECT_EQ(reports_[i].index, i);
        EXPECT_EQ(reports_[i].total, 8u);
    }
    EXPECT_EQ(reports_.back().index, 8u);
    EXPECT_EQ(reports_.back().total, 8u);

    // Two own files plus six mapping entries.
    EXPECT_EQ(report.written, 8u);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_TRUE(report.missing.empty());
    EXPECT_EQ(read(assets_ / "data/tanks.ron"), "(tanks: [])\n");
    EXPECT_EQ(read(assets_ / "models/tanks/tank01.dts"),
              read(install_ / "game/data/shapes/tanks/Tank01.dts"));
    for (const char* made : {"missions/kr1_1.ron", "missions/kr1_1.png", "textures/ramp_n.png",
                             "textures/ramp_red.png"}) {
        EXPECT_TRUE(fs::exists(assets_ / made)) << made;
    }
    EXPECT_EQ(read(assets_ / ".ours-version"), "0.4.3");
    EXPECT_FALSE(fs::exists(work()));
    EXPECT_FALSE(fs::exists(old()));
}

TEST_F(ImportDriver, AReimportReplacesTheDataAndAnyLeftoverWorkDirectory) {
    previous_data();
    put(assets_ / "models/stale.dts", "from an older import");
    // The work directory is renamed as a whole into the place of the data. If the import wrote
    // into a leftover one without emptying it, this file would turn up in the new assets, which
    // the count of half/written.png below rules out.
    put(work() / "half/written.png", "from a crashed import");
    expect_report(import(playable_mapping(), options()));
    const Tree now = tree(assets_);
    EXPECT_EQ(now.at("data/tanks.ron"), "(tanks: [])\n");
    EXPECT_EQ(now.at(".ours-version"), "0.4.3");
    EXPECT_EQ(now.count("models/stale.dts"), 0u);
    EXPECT_EQ(now.count("half/written.png"), 0u);
    EXPECT_FALSE(fs::exists(work()));
    EXPECT_FALSE(fs::exists(old()));
}

TEST_F(ImportDriver, ADirectoryNamedGamedataSwapsThroughItsSiblings) {
    // Has to happen before previous_data() and recording_options(), since both read assets_ when
    // they are called.
    assets_ = dir_ / "user/gamedata";
    previous_data();
    // The work directory has been renamed away by the time the import returns, so its existence
    // can be seen only from inside a progress report. The first report may come before tanks.ron
    // is written; the value stays true once one report has found the file.
    bool work_seen = false;
    on_report_ = [&](const ImportProgress&) {
        work_seen = work_seen || fs::exists(dir_ / "user/gamedata.tmp/data/tanks.ron");
    };
    std::vector<std::pair<fs::path, fs::path>> renames;
    // Notes the pair and then does the real rename, so the import runs to its normal end.
    const auto recording_rename = [&](const fs::path& from, const fs::path& to) {
        renames.emplace_back(from, to);
        return rename_directory(from, to);
    };
    expect_report(import(playable_mapping(), recording_options(), recording_rename));
    EXPECT_TRUE(work_seen);
    // The order is part of the contract: the current data must leave their name before the work
    // directory can take it. Removing the .old directory afterwards is no rename and so does not
    // appear.
    EXPECT_EQ(renames, (std::vector<std::pair<fs::path, fs::path>>{
                           {dir_ / "user/gamedata", dir_ / "user/gamedata.old"},
                           {dir_ / "user/gamedata.tmp", dir_ / "user/gamedata"},
                       }));
    EXPECT_EQ(read(assets_ / ".ours-version"), "0.4.3");
    EXPECT_FALSE(fs::exists(dir_ / "user/gamedata.old"));
}

TEST_F(ImportDriver, SiblingsTakeTheLastComponentOrGamedata) {
    struct Case {
        const char* dir;
        const char* suffix;
        const char* sibling;
    };
    // A trailing slash leaves a path with an empty last component, so a/gamedata/ has to be
    // handled apart, or the suffix would make a child named .old inside it. The root has no name
    // to extend and gets gamedata: "/" with ".tmp" becomes "/gamedata.tmp".
    const Case kCases[] = {
        {"a/assets", ".tmp", "a/assets.tmp"},
        {"a/gamedata/", ".old", "a/gamedata.old"},
        {"gamedata", ".tmp", "gamedata.tmp"},
        {"/", ".tmp", "/gamedata.tmp"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(sibling_dir_path(c.dir, c.suffix), fs::path(c.sibling));
    }
}

TEST_F(ImportDriver, ACancelLeavesTheDataAsTheyWere) {
    // At a file of the first pass, and at the last entry, after which no
    // file is checked again: the run completes and the end sees the flag.
    for (const char* at : {"models/tanks/tank01.dts", "missions/kr1_1.png"}) {
        SCOPED_TRACE(at);
        // Both rounds share the fixture, and the last check of a round reads the end of this list.
        reports_.clear();
        const Tree before = previous_data();
        on_report_ = [&](const ImportProgress& p) {
            // The hook just raises the flag. The import is not interrupted on the spot but stops
            // where it next looks at the flag.
            if (p.file == at) {
                cancel_->store(true);
            }
        };
        const auto result = import(full_mapping(), recording_options());
        // Both rounds use the same flag. Left at true, it would stop the second run at its first
        // check and not at the file the round is about.
        cancel_->store(false);
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(std::holds_alternative<ImportCancelled>(result.error()));
        EXPECT_EQ(tree(assets_), before);
        EXPECT_FALSE(fs::exists(work()));
        EXPECT_FALSE(fs::exists(old()));
        // No report may follow the one that raised the flag. In the second round this also shows
        // that the closing step, reported with an empty file name, was not announced.
        EXPECT_EQ(reports_.back().file, at);
    }
}

TEST_F(ImportDriver, AFolderThatIsNoInstallFailsBeforeTheWorkDirectory) {
    fs::remove_all(install_ / "game/server/scripts");
    // Both required directories are named although one of them is still there: the text tells what
    // an install needs, not which part was not found.
    const std::string text =
        install_.string() + ": not a Varnath install (no game/data/missions, game/server/scripts)";
    const Tree before = previous_data();
    EXPECT_EQ(expect_failed(import(playable_mapping(), options())), text);
    EXPECT_EQ(tree(assets_), before);

    ImportOptions in_work = options();
    in_work.assets = work();
    const Mapping mapping = playable_mapping();
    // Calls the run directly with the work directory as its target, without the swap around it.
    // The refusal therefore has to come from the run itself, and before it creates the directory
    // it was given.
    ImportRun run = new_import_run(in_work, mapping);
    const Result<ImportReport> report = run_import(run);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), text);
    EXPECT_FALSE(fs::exists(work()));
}

TEST_F(ImportDriver, AParentThatCannotBeMadeFailsWithoutTouchingAnything) {
    // A regular file stands where the parent directory would have to be, so no directory can be
    // made below it.
    put(dir_ / "file", "not a folder");
    assets_ = dir_ / "file/assets";
    const std::string text = expect_failed(import(playable_mapping(), options()));
    EXPECT_TRUE(text.starts_with((dir_ / "file").string() + ": ")) << text;
}

// The swap would move a file of that name aside and remove it.
TEST_F(ImportDriver, AnAssetsPathThatIsAFileFailsAndTheFileStays) {
    put(dir_ / "file", "not a folder");
    assets_ = dir_ / "file";
    EXPECT_EQ(expect_failed(import(playable_mapping(), options())),
              (dir_ / "file").string() + " is a file, not a folder");
    EXPECT_EQ(read(dir_ / "file"), "not a folder");
    EXPECT_FALSE(fs::exists(dir_ / "file.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "file.old"));
}

TEST_F(ImportDriver, WithoutNormalMapsNoneIsReportedOrCounted) {
    ImportOptions o = recording_options();
    o.normal_maps = false;
    const ImportReport report = expect_report(import(full_mapping(), o));
    for (const ImportProgress& p : reports_) {
        EXPECT_NE(p.stage, kStageNormalMaps) << p.file;
        // Seven in each report, the first included, so the normal map is taken out before the
        // files are counted and not passed over during the run.
        EXPECT_EQ(p.total, 7u);
    }
    EXPECT_EQ(report.written, 7u);
    EXPECT_FALSE(fs::exists(assets_ / "textures/ramp_n.png"));
}

TEST_F(ImportDriver, OptionalEntriesWithoutTheirFilesAreSkippedAndNotedOnce) {
    install_file("game/data/ui/Logo.png", test::png_file({1, 1, 8, 2, {1, 2, 3}, {}, {}}));
    Mapping mapping = playable_mapping();
    // Covers three situations: one absent source named by two entries, entries made from another
    // entry that was skipped, and a picture that is there while its mask is not. In the last one
    // the picture still counts as written.
    mapping.files.insert(
        mapping.files.end(),
        {
            {"sound/music/theme.ogg", how::Copy{"game/data/sound/music/Theme.ogg"}},
            {"sound/music/theme_menu.ogg", how::Copy{"game/data/sound/music/Theme.ogg"}},
            {"sound/music/theme_mix.ogg",
             how::Sound{{"sound/music/theme.ogg"}, "[0:a]anull[out]", how::Lufs{-16}}},
            {"ui/backgrounds/marquee3.png", how::Image{"game/data/ui/Marquee3.png", {}}},
            {"ui/backgrounds/marquee3_n.png", how::NormalMap{"ui/backgrounds/marquee3.png"}},
            {"ui/logo.png", how::Image{"game/data/ui/Logo.png", "game/data/ui/Logo.alpha.png"}},
        });
    const ImportReport report = expect_report(import(mapping, options()));
    // The order follows the passes. The three entries whose own source is absent come first, in
    // mapping order, and the two made from them follow, because that is found out in a later pass.
    // The shared Theme.ogg gives two skip notes but is listed once among the missing files.
    EXPECT_EQ(
        report.skipped,
        (Pairs{
            {"sound/music/theme.ogg", "optional, not found: game/data/sound/music/Theme.ogg"},
            {"sound/music/theme_menu.ogg", "optional, not found: game/data/sound/music/Theme.ogg"},
            {"ui/backgrounds/marquee3.png", "optional, not found: tutorial disabled"},
            {"sound/music/theme_mix.ogg",
             "made from sound/music/theme.ogg, which was not imported"},
            {"ui/backgrounds/marquee3_n.png",
             "made from ui/backgrounds/marquee3.png, which was not imported"},
        }));
    // The picture whose mask alone is absent is imported without it.
    EXPECT_EQ(report.missing, (Texts{"game/data/sound/music/Theme.ogg", "game/data/ui/Marquee3.png",
                                     "game/data/ui/Logo.alpha.png"}));
    EXPECT_TRUE(fs::exists(assets_ / "ui/logo.png"));
    // The four of playable_mapping() and the logo.
    EXPECT_EQ(report.written, 5u);
}

TEST_F(ImportDriver, BrokenEntriesFailTogetherAfterEveryPass) {
    const Tree before = previous_data();
    Mapping mapping = full_mapping();
    // An absent model is an error, unlike the music and the background picture in the test on
    // optional entries. There are two of them to show that the first does not end the run: both
    // messages come back together, joined by a line break.
    mapping.files.insert(mapping.files.end(),
                         {
                             {"models/gone1.dts", how::Copy{"game/data/shapes/Gone1.dts"}},
                             {"models/gone2.dts", how::Copy{"game/data/shapes/Gone2.dts"}},
                         });
    const std::string text = expect_failed(import(mapping, recording_options()));
    EXPECT_EQ(text, "game/data/shapes/Gone1.dts: not in the game install " + install_.string() +
                        "\ngame/data/shapes/Gone2.dts: not in the game install " +
                        install_.string());
    // The last pass ran, the end was not reached.
    EXPECT_EQ(reports_.back().stage, kStagePictures);
    EXPECT_EQ(tree(assets_), before);
    EXPECT_FALSE(fs::exists(work()));
}

TEST_F(ImportDriver, AMissionThatCannotBeReadIsLeftOut) {
    // The first mission exists only under its compiled name, and the second has a text that gives
    // no readable mission. They lead to the same kind of note, but only the first mentions the
    // compiled copy.
    install_file("game/data/missions/kr2_1.mis.dso", "compiled");
    install_file("game/data/missions/kr2_2.mis", "$x = 1;");
    Mapping mapping = playable_mapping();
    mapping.files.insert(mapping.files.end(),
                         {
                             {"missions/kr2_1.ron", how::Mission{"game/data/missions/kr2_1.mis"}},
                             {"missions/kr2_2.ron", how::Mission{"game/data/missions/kr2_2.mis"}},
                         });
    const ImportReport report = expect_report(import(mapping, options()));
    // Asserted, not expected, because the lines below index into the list.
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].first, "missions/kr2_1.ron");
    EXPECT_EQ(report.skipped[0].second,
              "mission left out, its file could not be read (game/data/missions/kr2_1.mis: not in "
              "the game install " +
                  install_.string() +
                  "); the install also has game/data/missions/kr2_1.mis.dso, a compiled copy the "
                  "import does not read");
    EXPECT_EQ(report.skipped[1].first, "missions/kr2_2.ron");
    // Only the beginning and the closing bracket are compared. What stands between them is the
    // reader's own explanation and may be reworded without breaking this test.
    EXPECT_TRUE(report.skipped[1].second.starts_with(
        "mission left out, its file could not be read (game/data/missions/kr2_2.mis: "))
        << report.skipped[1].second;
    EXPECT_TRUE(report.skipped[1].second.ends_with(")")) << report.skipped[1].second;
    EXPECT_FALSE(fs::exists(assets_ / "missions/kr2_1.ron"));
}

TEST_F(ImportDriver, AnImportTheGameCannotStartFromFails) {
    struct Case {
        // A path to delete from the install, or null to drop the last entry of the mapping
        // instead.
        const char* left_out;
        std::string text;
    };
    const Case kCases[] = {
        {"game/data/missions/kr1_1.mis",
         "the import made no playable game data: missions/kr1_1.ron is missing (mission left "
         "out, its file could not be read (game/data/missions/kr1_1.mis: not in the game install " +
             install_.string() + "))"},
        {nullptr,
         "the import made no playable game data: models/tanks/tank01.dts is missing (not "
         "written)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The first case deletes this file, so it is written again at the start of each round.
        install_file("game/data/missions/kr1_1.mis", mission_script());
        const Tree before = previous_data();
        Mapping mapping = playable_mapping();
        if (c.left_out != nullptr) {
            fs::remove(install_ / c.left_out);
        } else {
            // The last entry is the tank model. As the mapping then does not ask for it, there is
            // no skip note to quote, and the message falls back to "not written".
            mapping.files.pop_back();
        }
        EXPECT_EQ(expect_failed(import(mapping, options())), c.text);
        EXPECT_EQ(tree(assets_), before);
        EXPECT_FALSE(fs::exists(work()));
    }
}

TEST_F(ImportDriver, AMissionPictureWithNothingToBeMadeFromIsSkipped) {
    // A terrain under the mission's name makes the difference between the two pictures below:
    // kr2_2 has one to draw a placeholder from and kr2_1 has not.
    own_file("missions/kr2_2.ter", mission_terrain());
    Mapping mapping = playable_mapping();
    mapping.ours.push_back("missions/kr2_2.ter");
    mapping.files.insert(
        mapping.files.end(),
        {
            {"missions/kr2_1.png", how::Picture{"kr2_1", {}, "game/data/missions/kr2_1.jpg"}},
            {"missions/kr2_2.png", how::Picture{"kr2_2", {}, "game/data/missions/kr2_2.jpg"}},
        });
    const ImportReport report = expect_report(import(mapping, options()));
    EXPECT_EQ(report.skipped,
              (Pairs{{"missions/kr2_1.png", "optional, not found: game/data/missions/kr2_1.jpg"}}));
    // Both absent sources are listed, although only one picture was skipped. A placeholder does
    // not hide that the picture's own source was not found.
    EXPECT_EQ(report.missing,
              (Texts{"game/data/missions/kr2_1.jpg", "game/data/missions/kr2_2.jpg"}));
    // The one with a terrain gets the placeholder.
    EXPECT_TRUE(fs::exists(assets_ / "missions/kr2_2.png"));
    EXPECT_FALSE(fs::exists(assets_ / "missions/kr2_1.png"));
}

TEST_F(ImportDriver, TheRendererMakesMissionPicturesOrFallsBackWithAWarning) {
    std::vector<std::pair<fs::path, PictureRequest>> requests;
    // The drawer captures this by reference, so changing it between the two imports changes what
    // the renderer already stored in the options does.
    bool fail = false;
    ImportOptions o = options();
    PictureRenderer renderer;
    renderer.start = [&] {
        return PictureDrawer([&](const fs::path& assets, const PictureRequest& request,
                                 std::vector<std::string>&) -> Status {
            requests.emplace_back(assets, request);
            if (fail) {
                return err("no window");
            }
            // Reports success without writing a file. The import takes the drawer's word for it,
            // so the picture is counted among the 5 written files.
            return {};
        });
    };
    o.render_picture = std::make_shared<const PictureRenderer>(std::move(renderer));
    Mapping mapping = playable_mapping();
    mapping.files.push_back(
        {"missions/kr1_1.png",
         how::Picture{"kr1_1", {1, 2, 3, 4, 5, 6}, "game/data/shapes/Ramp.png"}});

    const ImportReport rendered = expect_report(import(mapping, o));
    ASSERT_EQ(requests.size(), 1u);
    // Pictures are drawn before the swap, so the new data they need are still in the work
    // directory. A drawer given the assets directory would look at the previous import.
    EXPECT_EQ(requests[0].first, work());
    EXPECT_EQ(requests[0].second.asset, "missions/kr1_1.png");
    EXPECT_EQ(requests[0].second.mission, "kr1_1");
    EXPECT_EQ(requests[0].second.camera, (std::array<float, 6>{{1, 2, 3, 4, 5, 6}}));
    EXPECT_EQ(rendered.written, 5u);
    EXPECT_TRUE(rendered.warnings.empty());

    fail = true;
    const ImportReport fallen_back = expect_report(import(mapping, o));
    EXPECT_EQ(fallen_back.warnings, Texts{"missions/kr1_1.png: not rendered (no window)"});
    EXPECT_EQ(fallen_back.written, 5u);
    // Decoding is a stronger check than existence: the fallback must have left a real picture. The
    // stub drawer writes nothing, so the file cannot come from it.
    EXPECT_TRUE(assets::decode_image(assets_ / "missions/kr1_1.png").ok());
}

// Two drawers at once, each made, used and dropped on a thread of its own,
// give the report of one drawer taking the pictures in turn: the same files
// counted, the warnings told once in mapping order, the same fallback.
TEST_F(ImportDriver, PicturesDrawnAtOnceGiveTheReportOfPicturesDrawnInTurn) {
    // Filled from the drawing threads, hence the mutex around each change to the lists. The test
    // reads them without the lock, after the import has returned.
    struct Drawn {
        std::mutex mutex;
        std::vector<std::thread::id> made;
        std::vector<std::thread::id> dropped;
        std::vector<std::pair<std::string, std::thread::id>> drawn;
    };
    // Its destructor notes the thread on which a drawer goes away, which is how the test learns
    // where drawers are dropped.
    struct DropNote {
        std::shared_ptr<Drawn> drawn;
        ~DropNote() {
            const std::lock_guard<std::mutex> lock(drawn->mutex);
            drawn->dropped.push_back(std::this_thread::get_id());
        }
    };
    const auto renderer_with = [](std::size_t threads, const std::shared_ptr<Drawn>& drawn) {
        PictureRenderer renderer;
        renderer.threads = threads;
        renderer.start = [drawn] {
            {
                const std::lock_guard<std::mutex> lock(drawn->mutex);
                drawn->made.push_back(std::this_thread::get_id());
            }
            // Held through a shared pointer so that copies of the drawer share one note. A note
            // stored by value would report a drop for each copy that dies.
            auto note = std::make_shared<DropNote>(drawn);
            return PictureDrawer([drawn, note](const fs::path&, const PictureRequest& request,
                                               std::vector<std::string>& warnings) -> Status {
                {
                    const std::lock_guard<std::mutex> lock(drawn->mutex);
                    drawn->drawn.emplace_back(request.mission, std::this_thread::get_id());
                }
                // Each picture but the second misses a texture of its own and
                // the pad's; the third fails.
                if (request.mission != "kr1_2") {
                    warnings.push_back("ramp.dts: texture " + request.mission + ".png not found");
                    warnings.push_back("pad.dts: texture pad.png not found");
                }
                // The failure comes after the two warnings were added, so the import has to keep
                // the warnings of a picture it could not render.
                if (request.mission == "kr1_3") {
                    return err("no window");
                }
                return {};
            });
        };
        return std::make_shared<const PictureRenderer>(std::move(renderer));
    };
    Mapping mapping = playable_mapping();
    for (const char* mission : {"kr1_1", "kr1_2", "kr1_3", "kr1_4", "kr1_5"}) {
        mapping.files.push_back({std::string("missions/") + mission + ".png",
                                 how::Picture{mission, {}, "game/data/shapes/Ramp.png"}});
    }
    const auto in_turn = std::make_shared<Drawn>();
    ImportOptions one = options();
    one.render_picture = renderer_with(1, in_turn);
    const ImportReport alone = expect_report(import(mapping, one));
    // Four pictures complain about pad.png, yet the line appears once, at the first of them. The
    // third picture's texture warning stands directly before its fallback message, and the second
    // picture adds nothing.
    EXPECT_EQ(alone.warnings, (Texts{
                                  "mission pictures: ramp.dts: texture kr1_1.png not found",
                                  "mission pictures: pad.dts: texture pad.png not found",
                                  "mission pictures: ramp.dts: texture kr1_3.png not found",
                                  "missions/kr1_3.png: not rendered (no window)",
                                  "mission pictures: ramp.dts: texture kr1_4.png not found",
                                  "mission pictures: ramp.dts: texture kr1_5.png not found",
                              }));
    // One drawer serves all five pictures; it is not made anew for each.
    EXPECT_EQ(in_turn->made.size(), 1u);

    const auto at_once = std::make_shared<Drawn>();
    ImportOptions two = options();
    two.render_picture = renderer_with(2, at_once);
    const ImportReport together = expect_report(import(mapping, two));
    // Two threads may finish the pictures in any order, so equality with the run in turn means the
    // warnings are put back into mapping order and repeats are dropped after that.
    EXPECT_EQ(together.warnings, alone.warnings);
    EXPECT_EQ(together.skipped, alone.skipped);
    EXPECT_EQ(together.written, alone.written);
    EXPECT_TRUE(assets::decode_image(assets_ / "missions/kr1_3.png").ok());

    ASSERT_EQ(at_once->drawn.size(), 5u);
    // An upper bound and not an exact count, because the scheduler decides how the five pictures
    // are shared out between the threads.
    ASSERT_LE(at_once->made.size(), 2u);
    const std::set<std::thread::id> makers(at_once->made.begin(), at_once->made.end());
    // A set as large as the list means that no thread made two drawers.
    EXPECT_EQ(makers.size(), at_once->made.size());
    EXPECT_EQ(makers.count(std::this_thread::get_id()), 0u);
    for (const auto& [mission, thread] : at_once->drawn) {
        EXPECT_EQ(makers.count(thread), 1u) << mission;
    }
    // Compared as sets because the threads may end in either order. Each drawer must go away on a
    // thread that made one, not on the test's thread.
    EXPECT_EQ(std::set<std::thread::id>(at_once->dropped.begin(), at_once->dropped.end()), makers);
}

TEST_F(ImportDriver, OwnFilesComeFromTheFolderOrTheProgram) {
    Mapping mapping = playable_mapping();
    ImportOptions built_in = options();
    built_in.ours.reset();
    const BuiltinFile* tanks = find_builtin_file("data/tanks.ron");
    ASSERT_NE(tanks, nullptr);
    mapping.ours = {"data/tanks.ron"};
    expect_report(import(mapping, built_in));
    EXPECT_EQ(read(assets_ / "data/tanks.ron"), tanks->bytes);

    // The same unknown name gives two different errors. Without a folder the message says the
    // program does not contain the file and names the option to pass; with one it gives the full
    // path and the system's reason.
    mapping.ours = {"data/tanks.ron", "data/unknown.ron"};
    EXPECT_EQ(expect_failed(import(mapping, built_in)),
              "data/unknown.ron (built-in file) is not built into this program; pass the "
              "directory that has it (--ours)");
    EXPECT_EQ(
        expect_failed(import(mapping, options())),
        (ours_ / "data/unknown.ron").string() + " (built-in file): No such file or directory");
}

TEST_F(ImportDriver, AFailedSwapKeepsThePreviousData) {
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const std::string dir = assets_.string();
    struct Case {
        // Which renames fail: 0 moves D aside, 1 puts D.tmp in, 2 moves D.old back.
        std::vector<int> failing;
        std::string text;
        // Whether the previous data are still under the .old name once the import has given up.
        bool old_kept;
    };
    // Refusing rename 0 means the data were not moved at all. Refusing 1 happens after they were
    // moved aside, and rename 2 brings them back. When 1 and 2 both fail the data stay in the .old
    // directory, so the message has to say where they are.
    const Case kCases[] = {
        {{0}, dir + ": Permission denied", false},
        {{1}, dir + ": Permission denied", false},
        {{1, 2},
         dir + ": Permission denied (renaming " + work().string() + " to " + dir + "); renaming " +
             old().string() + " back to " + dir +
             " failed too: Permission denied; the previous game data are in " + old().string(),
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Each round starts without leftovers in either place, so the snapshot below holds exactly
        // the files that previous_data() writes.
        fs::remove_all(assets_);
        fs::remove_all(old());
        const Tree before = previous_data();
        int call = 0;
        const auto rename = [&](const fs::path& from, const fs::path& to) {
            // Takes the number before counting up, so the first rename is 0, as in the list of
            // failing ones. The counter is local to the round and starts over with it.
            const int n = call++;
            for (const int f : c.failing) {
                if (f == n) {
                    // Returns the error without touching the disk, so a refused rename leaves both
                    // paths as they were.
                    return denied;
                }
            }
            return rename_directory(from, to);
        };
        EXPECT_EQ(expect_failed(import(playable_mapping(), options(), rename)), c.text);
        // The finished work directory stays for the next import to remove.
        EXPECT_EQ(read(work() / ".ours-version"), "0.4.3");
        if (c.old_kept) {
            EXPECT_FALSE(fs::exists(assets_));
            EXPECT_EQ(tree(old()), before);
        } else {
            EXPECT_EQ(tree(assets_), before);
            EXPECT_FALSE(fs::exists(old()));
        }
    }
}

}  // namespace
}  // namespace kr::import
