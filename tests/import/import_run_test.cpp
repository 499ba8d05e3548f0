/*
 * Checks the state one import carries: the table from game path to asset path, the position
 * reported to the caller, and the tallies of written, skipped and missing files. A test builds
 * options and a mapping, makes a run from them with new_import_run, calls a helper on it and reads
 * back its fields or the returned Status. The run refers to the options and the mapping without
 * copying them, so both must outlive it. The cancel flag and the progress callback sit behind
 * shared pointers, so another thread can stop a run whose options it no longer holds.
 */
#include "import/import_run.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "support/temp_dir.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

TEST(ImportOptions, ANewImportHasTheDefaults) {
    const ImportOptions options = new_import_options("/games/Varnath", "/data/gamedata");
    EXPECT_EQ(options.install, fs::path("/games/Varnath"));
    EXPECT_EQ(options.assets, fs::path("/data/gamedata"));
    EXPECT_EQ(options.ffmpeg, "ffmpeg");
    EXPECT_FALSE(options.ours);
    EXPECT_FALSE(options.render_picture);
    // Both the callback and the flag start as null pointers, so a run has to work with neither of
    // them set.
    EXPECT_FALSE(options.progress);
    EXPECT_FALSE(options.cancel);
    EXPECT_TRUE(options.normal_maps);
    EXPECT_FALSE(options.list_files);

    EXPECT_EQ(import_stage_name(kStagePreparing), "Preparing");
    EXPECT_EQ(import_stage_name(kStageBundledFiles), "Copying bundled files");
    EXPECT_EQ(import_stage_name(kStagePictures), "Rendering mission pictures");
    EXPECT_EQ(import_stage_name(kStageFinishing), "Finishing");
    // A stage number without a name gives an empty text, not an error.
    EXPECT_EQ(import_stage_name(10), "");
}

// The table is keyed by the game path with A to Z lowered, and its value is the asset path. An
// Image entry is keyed by its picture only, so Tank01.alpha.jpg gets no key. The NormalMap,
// Picture and Sound entries add none either.
TEST(ImportRun, ANewRunMapsEachConvertedGameFileToItsAsset) {
    Mapping mapping;
    mapping.files = {
        {"models/tanks/tank01.dts", how::Copy{"game/data/shapes/tanks/Tank01.DTS"}},
        {"models/tanks/tank01.png", how::Image{"game/data/shapes/tanks/Tank01.jpg",
                                               "game/data/shapes/tanks/Tank01.alpha.jpg", true}},
        {"models/tanks/ltread.ifl", how::Ifl{"game/data/shapes/tanks/LTread.ifl"}},
        {"sky/skyblue.dml", how::Dml{"game/data/skies/SkyBlue.dml", 5}},
        {"missions/kr1_1.ter", how::Terrain{"game/data/missions/KR1_1.ter"}},
        {"missions/kr1_1.ron", how::Mission{"game/data/missions/KR1_1.mis"}},
        {"models/tanks/tank01.normal.png", how::NormalMap{"models/tanks/tank01.png"}},
        {"missions/kr1_1.png",
         how::Picture{"kr1_1", {1, 2, 3, 4, 5, 6}, "game/client/ui/Missions/KR1_1.jpg"}},
        {"sound/sfx/explodescatter.ogg",
         how::Sound{{"sound/sfx/explode.ogg"}, "[0:a]anull[out]", how::Lufs{-19}}},
        {"models/effects/b.png", how::Copy{"game/data/Ä/Dup.png"}},
        {"models/effects/c.png", how::Copy{"game/data/ä/dup.PNG"}},
    };
    // These pairs are applied after the files. SkyBlue.DML folds to the key that the Dml entry
    // already made, so its value changes from sky/skyblue.dml to sky/ours_sky.dml. Detail1.jpg
    // matches no entry above and adds a new key.
    mapping.replaced = {
        {"game/data/skies/SkyBlue.DML", "sky/ours_sky.dml"},
        {"game/data/terrains/Detail1.jpg", "terrain/detail/detail1.png"},
    };
    const ImportOptions options = new_import_options("/i", "/a");
    const ImportRun run = new_import_run(options, mapping);

    const std::map<std::string, std::string> expected = {
        {"game/data/shapes/tanks/tank01.dts", "models/tanks/tank01.dts"},
        {"game/data/shapes/tanks/tank01.jpg", "models/tanks/tank01.png"},
        {"game/data/shapes/tanks/ltread.ifl", "models/tanks/ltread.ifl"},
        {"game/data/skies/skyblue.dml", "sky/ours_sky.dml"},  // replaced later
        {"game/data/missions/kr1_1.ter", "missions/kr1_1.ter"},
        {"game/data/missions/kr1_1.mis", "missions/kr1_1.ron"},
        {"game/data/terrains/detail1.jpg", "terrain/detail/detail1.png"},
        // Only A to Z are folded: the two spellings stay two keys.
        {"game/data/Ä/dup.png", "models/effects/b.png"},
        {"game/data/ä/dup.png", "models/effects/c.png"},
    };
    // The whole map is compared, so a key too many fails the test just as a missing one does.
    EXPECT_EQ(run.game_paths, expected);
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_TRUE(run.skipped.empty());
    EXPECT_TRUE(run.missing.empty());
    EXPECT_EQ(run.written, 0u);
    EXPECT_EQ(run.index, 0u);
    EXPECT_EQ(run.total, 0u);
    // Addresses are compared, not values: a run that held equal copies would fail here.
    EXPECT_EQ(&run.options, &options);
    EXPECT_EQ(&run.mapping, &mapping);
}

// The options of a run with a progress callback that keeps every report and
// a cancel flag, both shared with the caller's copy.
struct Reported {
    std::vector<ImportProgress> reports;
};

// The callback captures the shared pointer itself, so the reports stay alive as long as any copy
// of these options does.
ImportOptions options_reporting_to(const std::shared_ptr<Reported>& into) {
    ImportOptions options = new_import_options("/i", "/a");
    options.progress = std::make_shared<const ProgressCallback>(
        [into](const ImportProgress& p) { into->reports.push_back(p); });
    options.cancel = std::make_shared<std::atomic<bool>>(false);
    return options;
}

TEST(CheckCancelAndReport, ReportsEachFileAtTheRunsPosition) {
    const auto reported = std::make_shared<Reported>();
    const Mapping mapping;
    const ImportOptions options = options_reporting_to(reported);
    ImportRun run = new_import_run(options, mapping);
    // A new run has a total of 0; the number of expected files is set by whoever drives the run.
    run.total = 2;

    ASSERT_TRUE(check_cancel_and_report(run, kStageModels, "models/tanks/tank01.dts"));
    ASSERT_TRUE(check_cancel_and_report(run, kStageTextures, "models/tanks/tank01.png"));
    // Past the total, the total follows the position.
    ASSERT_TRUE(check_cancel_and_report(run, kStageMaps, "missions/kr1_1.ron"));
    // The run's index counts the files announced so far, while each report carries the index from
    // before its own step: three calls report 0, 1 and 2 and leave 3 here.
    EXPECT_EQ(run.index, 3u);

    ASSERT_EQ(reported->reports.size(), 3u);
    // The third report stands at 2 of 2: a position equal to the total does not raise it.
    const ImportProgress expected[] = {
        {"models/tanks/tank01.dts", 0, 2, kStageModels},
        {"models/tanks/tank01.png", 1, 2, kStageTextures},
        {"missions/kr1_1.ron", 2, 2, kStageMaps},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reported->reports[i].file, expected[i].file);
        EXPECT_EQ(reported->reports[i].index, expected[i].index);
        EXPECT_EQ(reported->reports[i].total, expected[i].total);
        EXPECT_EQ(reported->reports[i].stage, expected[i].stage);
    }
    ASSERT_TRUE(check_cancel_and_report(run, kStageMaps, "missions/kr1_2.ron"));
    // The fourth report has position 3, beyond the total of 2, so the reported total is raised to
    // 3 and the position never exceeds it.
    EXPECT_EQ(reported->reports.back().index, 3u);
    EXPECT_EQ(reported->reports.back().total, 3u);

    // Without a callback the position still moves.
    const ImportOptions quiet = new_import_options("/i", "/a");
    // These options have no cancel flag either, and a null flag counts as not cancelled.
    ImportRun silent = new_import_run(quiet, mapping);
    ASSERT_TRUE(check_cancel_and_report(silent, kStageModels, "x"));
    EXPECT_EQ(silent.index, 1u);
}

TEST(CheckCancelAndReport, ACancelledRunStopsWithoutReportingOrMoving) {
    const auto reported = std::make_shared<Reported>();
    const Mapping mapping;
    const ImportOptions caller = options_reporting_to(reported);
    // The run works on a copy, as the driver's is; the flag is the caller's.
    const ImportOptions copy = caller;
    ImportRun run = new_import_run(copy, mapping);
    ASSERT_TRUE(check_cancel_and_report(run, kStageBundledFiles, "data/tanks.ron"));

    // The options are const, but the flag they point to is not, so it can still be set through
    // them. The run sees it through its copy because both hold the same pointer.
    caller.cancel->store(true);
    const Status cancelled = check_cancel_and_report(run, kStageBundledFiles, "data/ai.ron");
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), "import cancelled");
    // The flag is checked before anything else happens: the refused call leaves the index at 1 and
    // the single report of the first file.
    EXPECT_EQ(run.index, 1u);
    EXPECT_EQ(reported->reports.size(), 1u);
}

TEST(CheckCancelAndReport, TheEngineThreadCancelsARunOnTheImportThread) {
    // The engine thread keeps only the flag and the callback; the run's
    // options live on the import thread.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // A promise accepts one value and throws on a second, so the callback sets it only when the
    // counter was still 0.
    std::promise<void> first_report;
    std::atomic<std::uint64_t> reports{0};
    Status result;
    std::uint64_t index = 0;
    // Declared outside the block so that the thread can be joined after the local options are
    // gone.
    std::thread import_thread;
    {
        ImportOptions options = new_import_options("/i", "/a");
        options.cancel = cancel;
        options.progress = std::make_shared<const ProgressCallback>(
            [&first_report, &reports](const ImportProgress&) {
                if (reports.fetch_add(1) == 0) {
                    first_report.set_value();
                }
            });
        // The options move into the closure, which the thread owns, so the run's reference to them
        // holds until the loop ends. The result and the index are captured by reference and live
        // in the test's frame, which waits for the thread.
        import_thread = std::thread([options = std::move(options), &result, &index] {
            const Mapping mapping;
            ImportRun run = new_import_run(options, mapping);
            // As many files as it takes: the run ends only through the flag.
            while ((result = check_cancel_and_report(run, kStageModels, "models/x.dts"))) {
            }
            index = run.index;
        });
    }
    // Waiting for the first report guarantees that at least one file was announced before the flag
    // is set; otherwise the run could end with an index of 0.
    first_report.get_future().wait();
    cancel->store(true);
    // The join has to come before the checks. It orders the thread's plain writes to result and
    // index before the reads below, and a failed ASSERT would otherwise return while the thread is
    // still joinable, which terminates the process.
    import_thread.join();

    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "import cancelled");
    EXPECT_GE(index, 1u);
    // The cancelled call neither reports nor moves, so the two counts agree however many files
    // went through.
    EXPECT_EQ(reports.load(), index);
}

class WriteAsset : public test::TempDirTest {};

TEST_F(WriteAsset, WritesBelowTheWorkDirectoryAndCountsIt) {
    const Mapping mapping;
    const ImportOptions options = new_import_options("/i", dir_ / "work");
    ImportRun run = new_import_run(options, mapping);

    ASSERT_TRUE(write_asset(run, "models/tanks/tank01.dts", "DTS1"));
    // The second text is shorter, so a leftover character of the first would show. The count goes
    // up per write, not per distinct path, and reaches 2.
    ASSERT_TRUE(write_asset(run, "models/tanks/tank01.dts", "DTS"));  // replaced
    EXPECT_EQ(read(dir_ / "work" / "models" / "tanks" / "tank01.dts"), "DTS");
    EXPECT_EQ(run.written, 2u);

    // A file where a folder must go: the error names the place.
    write(dir_ / "work" / "sky", "not a folder");
    const Status blocked = write_asset(run, "sky/skyblue.dml", "x");
    ASSERT_FALSE(blocked);
    // Only the start is compared, since the rest of the message is not the same on every system.
    EXPECT_TRUE(blocked.error().starts_with(assets::path_to_text(dir_ / "work" / "sky") + ": "))
        << blocked.error();
    EXPECT_EQ(run.written, 2u);

    // A step up at the front, steps that climb out after entering a folder, an absolute path and
    // an empty one are refused before anything is written.
    for (const char* outside : {"../escape.png", "models/../../escape.png", "/escape.png", ""}) {
        SCOPED_TRACE(outside);
        const Status refused = write_asset(run, outside, "x");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), assets::bad_path_error(outside));
    }
    // Joined to the work directory, ../escape.png would have landed here.
    EXPECT_FALSE(fs::exists(dir_ / "escape.png"));
    EXPECT_EQ(run.written, 2u);
}

TEST_F(WriteAsset, TheListingPrintsEachWrittenAssetPath) {
    const Mapping mapping;
    ImportOptions options = new_import_options("/i", dir_ / "work");
    options.list_files = true;
    ImportRun run = new_import_run(options, mapping);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(write_asset(run, "sound/sfx/vent.ogg", "OggS"));
    // note_written takes only the path: it counts and lists an asset without writing a file.
    note_written(run, "missions/kr1_1.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sound/sfx/vent.ogg\nmissions/kr1_1.png\n");
    EXPECT_EQ(run.written, 2u);

    // The run refers to these options, so turning the listing off takes effect in the middle of
    // it. The count still goes up.
    options.list_files = false;
    testing::internal::CaptureStdout();
    note_written(run, "missions/kr1_2.png");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(run.written, 3u);
}

TEST(ImportRun, SkippedEntriesKeepTheirOrderAndMissingFilesAreListedOnce) {
    const Mapping mapping;
    const ImportOptions options = new_import_options("/i", "/a");
    ImportRun run = new_import_run(options, mapping);

    // The entries are added out of alphabetical order, so a sorted list would fail the comparison.
    skip_entry(run, "missions/kr1_5.ron", "mission left out");
    skip_entry(run, "missions/kr1_2.ron", "mission left out too");
    note_missing(run, "game/data/sound/vent.wav");
    // Missing files are compared letter for letter, unlike the folded keys of game_paths: Vent.wav
    // is a second entry, and only the exact repeat after it is dropped.
    note_missing(run, "game/data/sound/Vent.wav");
    note_missing(run, "game/data/sound/vent.wav");

    const std::vector<std::pair<std::string, std::string>> skipped = {
        {"missions/kr1_5.ron", "mission left out"},
        {"missions/kr1_2.ron", "mission left out too"},
    };
    EXPECT_EQ(run.skipped, skipped);
    EXPECT_EQ(run.missing,
              (std::vector<std::string>{"game/data/sound/vent.wav", "game/data/sound/Vent.wav"}));
}

}  // namespace
}  // namespace kr::import
