// The import job against imports the test scripts: what the frame's step
// relays and collects into the setup's record, the failure and cancel texts, the import log and its
// echo, and the thread's own failures.

#include "import/import_job.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "import/import_entry.h"
#include "import_job_fixture.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

// Starts imports directly on the thread, past the install check that an Import action makes, so
// the tests script only the body. Afterwards poll_until_collected calls import_game_data frame by
// frame until job.running is empty, and the results are read from job.ui and job.finished.
class ImportJobRun : public test::ImportJobTest {
protected:
    // The job with an import of `body` started for the install folder
    // "varnath" (nothing is looked up).
    ImportJob started(ImportBody body) {
        ImportJob job = make_job();
        // The destination comes from job.assets, so the thread and the job agree on the folder
        // that the log prints after "into:". The null renderer means no picture rendering.
        job.running = start_import_thread(
            import_options_for_job(dir_ / "varnath", job.assets, nullptr), std::move(body));
        return job;
    }
};

// The text is captured by value because the body runs on the import thread, possibly after this
// function's argument is gone.
ImportBody failing_with(std::string text) {
    return [text](ImportOptions) -> ImportResult { return err(ImportFailed{text}); };
}

TEST_F(ImportJobRun, AFailureShowsItsFirstTwoProblemsAndPointsToTheLog) {
    struct Case {
        const char* text;
        const char* headline;
        std::vector<std::string> details;
    };
    // The failure text is split at line breaks, and a carriage return before one is dropped. The
    // second text gives five problems: the headline joins the first two with "; " and counts the
    // other 5 - 2 = 3, while the details list all five, indented by two spaces.
    const Case cases[] = {
        {"no terrain", "The import failed: no terrain.", {"Problems (1):", "  no terrain"}},
        {"a\nb\r\nc\nd\ne",
         "The import failed: a; b (and 3 more problems).",
         {"Problems (5):", "  a", "  b", "  c", "  d", "  e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImportJob job = started(failing_with(c.text));
        poll_until_collected(job);
        const fs::path log = dir_ / "logs" / "import.log";
        // Only ui.error carries the sentence about the log; the report's summary below stays the
        // bare headline, with the path in a field of its own.
        EXPECT_EQ(job.ui.error, std::string(c.headline) + " The full report is in " +
                                    assets::path_to_text(log) + ".");
        ASSERT_TRUE(job.ui.report);
        EXPECT_FALSE(job.ui.report->succeeded);
        EXPECT_EQ(job.ui.report->summary, c.headline);
        EXPECT_EQ(job.ui.report->lines, c.details);
        EXPECT_EQ(job.ui.report->log_path, assets::path_to_text(log));
        EXPECT_FALSE(job.ui.progress);
        EXPECT_FALSE(job.finished);
        // The fixed clock makes the first line predictable. Both cases write the same import.log,
        // so the exact match in the second round also proves that a new log replaces the old one
        // instead of being appended to it.
        std::string expected =
            "Korvel import of the Varnath game data, 2024-03-05 07:08 UTC\n"
            "from: " +
            assets::path_to_text(dir_ / "varnath") +
            "\ninto: " + assets::path_to_text(dir_ / "gamedata") + "\nresult: failed\n\n" +
            c.headline + "\n";
        for (const std::string& line : c.details) {
            expected += line + "\n";
        }
        EXPECT_EQ(read(log), expected);
    }
}

TEST_F(ImportJobRun, AFailureWhoseLogCannotBeWrittenShowsOnlyTheHeadline) {
    ImportJob job = started(failing_with("no terrain"));
    // A file where the logs folder should be.
    write(dir_ / "blocked", "");
    // No folder can be created below a regular file, so writing the log fails. Setting this after
    // the start still works because the folder is used when the result is collected, which happens
    // in the polling below.
    job.logs_dir = dir_ / "blocked" / "logs";
    poll_until_collected(job);
    EXPECT_EQ(job.ui.error, "The import failed: no terrain.");
    ASSERT_TRUE(job.ui.report);
    EXPECT_EQ(job.ui.report->log_path, "");
    // Without a folder the log is still echoed.
    EXPECT_NE(echoed().find("import: The import failed: no terrain.\n"), std::string::npos);
}

TEST_F(ImportJobRun, EveryLogLineIsEchoedTheEmptyOneToo) {
    ImportReport report;
    report.written = 7;
    report.warnings = {"odd picture"};
    ImportJob job = started([report](ImportOptions) -> ImportResult { return report; });
    poll_until_collected(job);
    // The expected text comes from the same function the job uses, so this test checks where the
    // lines go, not their wording: the first becomes the summary, the rest the details.
    const std::vector<std::string> lines = import_report_text(report);
    ASSERT_TRUE(job.ui.report);
    EXPECT_TRUE(job.ui.report->succeeded);
    EXPECT_EQ(job.ui.report->summary, lines[0]);
    EXPECT_EQ(job.ui.report->lines, std::vector<std::string>(lines.begin() + 1, lines.end()));
    EXPECT_EQ(job.ui.report->log_path, assets::path_to_text(dir_ / "logs" / "import.log"));
    EXPECT_FALSE(job.ui.progress);
    ASSERT_TRUE(job.finished);
    EXPECT_EQ(job.finished->assets, dir_ / "gamedata");
    EXPECT_EQ(job.finished->install, dir_ / "varnath");
    EXPECT_EQ(job.finished->report.written, 7u);
    EXPECT_FALSE(job.ui.error);

    // The blank line between header and report is echoed as the prefix alone, "import: " with its
    // trailing space.
    std::string expected =
        "import: Korvel import of the Varnath game data, 2024-03-05 07:08 UTC\n"
        "import: from: " +
        assets::path_to_text(dir_ / "varnath") +
        "\nimport: into: " + assets::path_to_text(dir_ / "gamedata") +
        "\nimport: result: imported\nimport: \n";
    for (const std::string& line : lines) {
        expected += "import: " + line + "\n";
    }
    EXPECT_EQ(echoed(), expected);
    const std::string log = read(dir_ / "logs" / "import.log");
    // Calling back() on an empty string is undefined, so the test has to stop here if the log has
    // no content.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    // Taking the last line's length plus one character shows that the log ends in exactly one
    // newline, with no blank line after the report.
    EXPECT_EQ(log.substr(log.size() - lines.back().size() - 1), lines.back() + "\n");
}

TEST_F(ImportJobRun, ANewJobStartsTheSetupAtItsFolderAndNamesWhereTheCopyGoes) {
    const ImportJob job = new_import_job(true, dir_ / "gamedata", "/games/varnath", dir_);
    EXPECT_TRUE(job.ui.reimport);
    EXPECT_EQ(job.ui.path, "/games/varnath");
    EXPECT_EQ(job.ui.data_location, assets::path_to_text(dir_ / "gamedata"));
    EXPECT_TRUE(job.ui.folder_dialog_available);
    EXPECT_FALSE(job.ui.choosing_folder || job.ui.cancelling);
    EXPECT_FALSE(job.ui.error || job.ui.note || job.ui.progress || job.ui.report);
    EXPECT_EQ(job.logs_dir, dir_ / "logs");
    // With no install folder given, the path is an empty string.
    EXPECT_EQ(new_import_job(false, dir_, std::nullopt, dir_).ui.path, "");
}

TEST(ImportTimeStamp, DropsTheSecondsAndPadsEveryField) {
    // The clock stands at 07:08:59, so this result also shows that the seconds are cut off and not
    // rounded up to 07:09.
    EXPECT_EQ(import_time_stamp(test::kMarch5At0708), "2024-03-05 07:08 UTC");
    // Times before the epoch are clamped to it; plain arithmetic would give 23:59 on the last day
    // of 1969.
    EXPECT_EQ(import_time_stamp(-5), "1970-01-01 00:00 UTC");
    // The leap day of a century year divisible by 400.
    EXPECT_EQ(import_time_stamp(951782400), "2000-02-29 00:00 UTC");
}

TEST_F(ImportJobRun, ACancelledImportWritesNoLogAndImportWorksAgain) {
    ImportJob job = started(until_cancelled());
    handle_import_action(job, menu::setup_action::Cancel{});
    // Cancel only asks: the import is still running here, and the flag stays up until a later
    // frame collects the ended thread.
    EXPECT_TRUE(job.ui.cancelling);
    poll_until_collected(job);
    EXPECT_EQ(job.ui.note, "Import cancelled; nothing was changed.");
    EXPECT_FALSE(job.ui.cancelling);
    EXPECT_FALSE(job.ui.progress);
    EXPECT_FALSE(job.ui.report);
    EXPECT_FALSE(job.ui.error);
    EXPECT_FALSE(fs::exists(dir_ / "logs" / "import.log"));
    EXPECT_EQ(echoed(), "");

    // The Import action starts job.import_body, so the scripted body has to be in place before the
    // action. full_install then supplies each file the mapping needs, letting the lookup accept
    // the folder.
    job.import_body = until_cancelled();
    handle_import_action(job, menu::setup_action::Import{assets::path_to_text(full_install())});
    ASSERT_TRUE(job.running) << job.ui.error.value_or("");
    EXPECT_FALSE(job.ui.note);
    EXPECT_FALSE(job.ui.cancelling);
    // Before the import has reported anything, the view shows this stage with its other fields at
    // their defaults.
    menu::ImportProgressView preparing;
    preparing.stage = "Preparing";
    EXPECT_EQ(job.ui.progress, preparing);
    handle_import_action(job, menu::setup_action::Quit{});
}

TEST_F(ImportJobRun, EachFrameShowsOnlyTheNewestProgressAndFinishingAsAllDone) {
    // A handshake between the two threads: 1 says the fifty texture reports are in, 2 lets the
    // body go on, 3 says the finishing report is in. Without it a frame could see any report in
    // between.
    const auto reported = std::make_shared<std::atomic<int>>(0);
    ImportJob job = started([reported](ImportOptions options) -> ImportResult {
        for (std::uint64_t i = 0; i < 50; ++i) {
            (*options.progress)({"textures/t" + std::to_string(i) + ".png", i, 80, kStageTextures});
        }
        reported->store(1);
        while (reported->load() != 2) {
            std::this_thread::yield();
        }
        (*options.progress)({"", 79, 80, kStageFinishing});
        reported->store(3);
        // Staying alive until cancelled keeps the job running, so the frames below relay progress
        // instead of collecting a result.
        while (!options.cancel->load()) {
            std::this_thread::yield();
        }
        return err(ImportCancelled{});
    });
    ASSERT_TRUE(wait_for([&] { return reported->load() == 1; }));
    // The loop's last report has i = 49, so of fifty reports only "t49" at 49 of 80 is seen.
    const menu::ImportProgressView textures{"Converting textures", "textures/t49.png", 49, 80};
    import_game_data(job);
    EXPECT_EQ(job.ui.progress, textures);
    // The slot keeps its report: a second frame shows the same.
    import_game_data(job);
    EXPECT_EQ(job.ui.progress, textures);

    reported->store(2);
    ASSERT_TRUE(wait_for([&] { return reported->load() == 3; }));
    import_game_data(job);
    // The body reported 79 of 80, yet the finishing stage is shown as 80 of 80.
    EXPECT_EQ(job.ui.progress, (menu::ImportProgressView{"Finishing", "", 80, 80}));
    handle_import_action(job, menu::setup_action::Quit{});
}

TEST_F(ImportJobRun, AnImportThatPanicsOrIsMissingFailsWithItsOwnText) {
    // An exception leaving a thread's function would end the whole program, so it has to be turned
    // into a failure that carries its what() text.
    ImportJob job = started([](ImportOptions) -> ImportResult { throw std::runtime_error("x"); });
    poll_until_collected(job);
    ASSERT_TRUE(job.ui.report);
    EXPECT_EQ(job.ui.report->summary, "The import failed: the import stopped unexpectedly (x).");

    // A handle that never had a thread gives a failure at once instead of blocking.
    ImportHandle none;
    const ImportResult joined = join_import_thread(none);
    ASSERT_FALSE(joined);
    EXPECT_EQ(std::get<ImportFailed>(joined.error()).text, "no import");
}

TEST_F(ImportJobRun, TheThreadIsCalledImportAndGetsTheOptionsWithTheHandlesFlag) {
    // Shared with the body, which fills it on the import thread; reading it after the join needs
    // no lock.
    const auto name = std::make_shared<std::optional<std::string>>();
    const auto renderer = std::make_shared<const PictureRenderer>();
    ImportHandle handle = start_import_thread(
        import_options_for_job("install", "assets", renderer),
        [name, renderer](ImportOptions options) -> ImportResult {
            *name = platform::current_thread_name();
            // The test passed neither a cancel flag nor a progress callback, so both must have
            // been supplied on the way to the body. A mismatch returns a failure, which the check
            // on the joined result reports.
            if (options.render_picture != renderer || options.install != "install" ||
                options.assets != "assets" || !options.cancel || !options.progress) {
                return err(ImportFailed{"options"});
            }
            return ImportReport{};
        });
    EXPECT_EQ(handle.install, "install");
    EXPECT_EQ(handle.assets, "assets");
    const ImportResult result = join_import_thread(handle);
    EXPECT_TRUE(result);
    EXPECT_EQ(*name, "import");
    EXPECT_FALSE(import_options_for_job("i", "a", nullptr).render_picture);
}

}  // namespace
}  // namespace kr::import
