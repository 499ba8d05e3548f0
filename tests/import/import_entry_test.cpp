// The setup's actions, the command-line import and the re-import
// after an update, over installs that hold the files the mapping needs and
// imports the test scripts (or the real one where nothing is converted).

#include "import/import_entry.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/layout.h"
#include "import/import_job.h"
#include "import_job_fixture.h"
#include "support/scoped_env.h"

namespace kr::import {
namespace {

namespace fs = std::filesystem;

class ImportEntry : public test::ImportJobTest {
protected:
    // Folders reach the import actions as text, the way a user would type them, so the tests
    // convert the install's path with the same function that is used for paths shown on the
    // screen.
    std::string install_text() { return assets::path_to_text(full_install()); }
};

TEST_F(ImportEntry, ImportOfNoFolderOrNoInstallSetsTheLookupsErrorAndStartsNothing) {
    // A folder that exists but holds nothing of an install. It has to be refused by the lookup,
    // while the empty text gets a message of its own.
    fs::create_directories(dir_ / "photos");
    struct Case {
        std::string text;
        std::string error;
    };
    // The second expected text is asked of find_install() itself, which ties the screen to the
    // lookup's wording without repeating it here.
    const Case cases[] = {
        {"", "Choose the folder where Varnath is installed."},
        {assets::path_to_text(dir_ / "photos"), find_install((dir_ / "photos").string()).error()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ImportJob job = make_job();
        // The notice and the report are leftovers of an earlier attempt. Without them the checks
        // that both are gone would pass even if the action cleared nothing.
        job.ui.path = c.text;
        job.ui.note = "old notice";
        job.ui.report = menu::ImportReportView{"old", {}, "", false};
        handle_import_action(job, menu::setup_action::Import{c.text});
        EXPECT_EQ(job.ui.error, c.error);
        EXPECT_FALSE(job.ui.note);
        EXPECT_FALSE(job.ui.report);
        EXPECT_FALSE(job.ui.progress);
        EXPECT_FALSE(job.running);
        // The text stays as typed, so the user can correct it.
        EXPECT_EQ(job.ui.path, c.text);
    }
}

TEST_F(ImportEntry, AnIncompleteInstallWritesTheLogOfWhatIsMissingAndStartsNothing) {
    // A folder that does not exist lacks each file the mapping needs from an install, so this
    // yields the complete list in the check's own order.
    const std::vector<std::string> all = missing_game_files(dir_ / "nowhere", builtin_mapping());
    ASSERT_GE(all.size(), 2u);
    // The first and the last file, so the check has to go through the whole list and not stop at
    // the first gap. The assertion above makes sure they are two different entries.
    const std::vector<std::string> left_out{all[0], all[all.size() - 1]};
    const fs::path install = full_install(left_out);
    ImportJob job = make_job();
    // This body would go on until cancelled, so an import started by mistake would still be
    // running when the next lines look.
    job.import_body = until_cancelled();
    handle_import_action(job, menu::setup_action::Import{assets::path_to_text(install)});
    EXPECT_FALSE(job.running);
    EXPECT_FALSE(job.ui.progress);
    const fs::path log = dir_ / "logs" / "import.log";
    ASSERT_TRUE(job.ui.error);
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the message. The place of the log follows it, which the report's summary leaves out.
    EXPECT_EQ(job.ui.error->rfind(incomplete_install_message(install, left_out), 0), 0u);
    EXPECT_TRUE(
        job.ui.error->ends_with(" The full report is in " + assets::path_to_text(log) + "."));
    // The report page shows the failure first.
    ASSERT_TRUE(job.ui.report);
    EXPECT_FALSE(job.ui.report->succeeded);
    EXPECT_EQ(job.ui.report->summary, incomplete_install_message(install, left_out));
    EXPECT_EQ(job.ui.report->lines,
              (std::vector<std::string>{"Missing from the install (2):", "  " + left_out[0],
                                        "  " + left_out[1]}));
    EXPECT_EQ(job.ui.report->log_path, assets::path_to_text(log));
    const std::string text = read(log);
    EXPECT_NE(text.find("\nresult: failed\n"), std::string::npos);
    EXPECT_NE(text.find("\nMissing from the install (2):\n  " + left_out[0] + "\n  " + left_out[1] +
                        "\n"),
              std::string::npos);
    EXPECT_EQ(job.ui.path, assets::path_to_text(install));
}

TEST_F(ImportEntry, BackLeavesOnlyAReimportAndOnlyWhileNothingRuns) {
    // A first import has no current data to return to, so Back must not produce an outcome.
    ImportJob first = make_job(false);
    handle_import_action(first, menu::setup_action::Back{});
    EXPECT_FALSE(first.outcome);

    ImportJob again = make_job(true);
    EXPECT_TRUE(again.ui.reimport);
    again.import_body = until_cancelled();
    handle_import_action(again, menu::setup_action::Import{install_text()});
    ASSERT_TRUE(again.running);
    // Ignored because the import is running, even though this job is a re-import.
    handle_import_action(again, menu::setup_action::Back{});
    EXPECT_FALSE(again.outcome);
    handle_import_action(again, menu::setup_action::Quit{});
    ASSERT_TRUE(again.outcome);
    EXPECT_TRUE(std::holds_alternative<import_outcome::QuitGame>(*again.outcome));
    // Quit has ended the import, so the same Back is now accepted and replaces the earlier
    // outcome. It was the running import alone that held it off before.
    handle_import_action(again, menu::setup_action::Back{});
    EXPECT_TRUE(std::holds_alternative<import_outcome::KeepCurrentData>(*again.outcome));
}

// The real import, stopped by Quit at its first file: Quit returns once
// the thread has ended, and the asset directory is as it was.
TEST_F(ImportEntry, QuitDuringAnImportWaitsForItAndLeavesTheDataAsTheyWere) {
    // No import_body is set here, unlike in the tests that script their import.
    ImportJob job = make_job();
    fs::create_directories(job.assets);
    write(job.assets / "kept.txt", "old data");
    handle_import_action(job, menu::setup_action::Import{install_text()});
    ASSERT_TRUE(job.running) << job.ui.error.value_or("");
    handle_import_action(job, menu::setup_action::Quit{});
    EXPECT_FALSE(job.running);
    EXPECT_FALSE(job.ui.progress);
    ASSERT_TRUE(job.outcome);
    EXPECT_TRUE(std::holds_alternative<import_outcome::QuitGame>(*job.outcome));
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(job.assets)) {
        // Directories are collected along with files, so even an empty one left behind by the
        // import would break the comparison below.
        files.push_back(entry.path());
    }
    EXPECT_EQ(files, std::vector<fs::path>{job.assets / "kept.txt"});
    EXPECT_EQ(read(job.assets / "kept.txt"), "old data");
    // The work directory and the one for the previous data must both be gone, as after a cancel in
    // the middle of a run.
    EXPECT_FALSE(fs::exists(dir_ / "gamedata.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "gamedata.old"));
}

TEST_F(ImportEntry, ContinueEndsWithTheImportedDataOnlyAfterASuccess) {
    ImportJob job = make_job();
    // After a failure Continue only leaves the report: the locate page
    // comes back with the error.
    job.import_body = [](ImportOptions) -> ImportResult { return err(ImportFailed{"broken"}); };
    handle_import_action(job, menu::setup_action::Import{install_text()});
    poll_until_collected(job);
    ASSERT_TRUE(job.ui.report);
    handle_import_action(job, menu::setup_action::Continue{});
    EXPECT_FALSE(job.ui.report);
    EXPECT_TRUE(job.ui.error);
    EXPECT_FALSE(job.outcome);

    // The 4 is an arbitrary count that is recognised again in the outcome at the end.
    job.import_body = [](ImportOptions) -> ImportResult { return ImportReport{.written = 4}; };
    handle_import_action(job, menu::setup_action::Import{install_text()});
    // Starting a new import clears the error of the last one, before the result is known.
    EXPECT_FALSE(job.ui.error);
    poll_until_collected(job);
    ASSERT_TRUE(job.finished);
    ASSERT_TRUE(job.ui.report);
    EXPECT_TRUE(job.ui.report->succeeded);
    handle_import_action(job, menu::setup_action::Continue{});
    EXPECT_FALSE(job.ui.report);
    // The result has moved on into the outcome, and the job no longer holds one that a second
    // Continue could use.
    EXPECT_FALSE(job.finished);
    ASSERT_TRUE(job.outcome);
    const auto* done = std::get_if<import_outcome::Imported>(&*job.outcome);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->finished.report.written, 4u);
    EXPECT_EQ(done->finished.install, dir_ / "varnath");
}

// A stand-in folder picker (zenity unless the test names kdialog) that
// writes its arguments and answers with the line the test writes into its
// pipe (an empty line: closed without a folder).
class ImportPicker : public ImportEntry {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the folder pickers are Linux's zenity and kdialog, and their stand-ins "
                        "/bin/sh scripts reading a named pipe";
#else
        ImportEntry::SetUp();
        ASSERT_EQ(::mkfifo((dir_ / "answer").c_str(), 0600), 0);
#endif
        // PATH holds nothing but the test's own folder, so a picker installed on the machine is
        // not found and each test decides which ones exist.
        env_["PATH"] = (dir_ / "bin").string();
        env_["HOME"] = (dir_ / "home").string();
        fs::create_directories(dir_ / "home");
    }
    void install_picker(const std::string& name) {
        fs::create_directories(dir_ / "bin");
        // Each launch appends its arguments as one line to the calls file and then waits for the
        // answer. An empty answer ends with status 1 and no output, like a closed dialog; anything
        // else is printed as the chosen folder. The commands are ones the usual shells have built
        // in, so the script needs no other program on PATH.
        write(dir_ / "bin" / name,
              "#!/bin/sh\n"
              "echo \"$@\" >> '" +
                  (dir_ / "calls").string() +
                  "'\n"
                  "read -r answer < '" +
                  (dir_ / "answer").string() +
                  "'\n"
                  "[ -n \"$answer\" ] || exit 1\n"
                  "printf '%s\\n' \"$answer\"\n");
        // The file needs the execute permission, or it could not be started as a program.
        fs::permissions(dir_ / "bin" / name, fs::perms::owner_all);
    }
    void answer(const std::string& line) {
        // Opening a named pipe for writing waits until someone opens it for reading. The call
        // therefore also waits for the picker to get that far, and it would hang if no picker had
        // been started.
        std::ofstream(dir_ / "answer") << line << "\n";
    }
    // One line for each launch, so the size of the list tells how many dialogs were opened. The
    // file does not exist before the first launch.
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        std::istringstream in(read(dir_ / "calls"));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void take_answer(ImportJob& job) {
        // Nothing takes the answer by itself: import_game_data() has to be called again and again
        // until it has seen the picker end and cleared the flag.
        ASSERT_TRUE(wait_for([&] {
            import_game_data(job);
            return !job.ui.choosing_folder;
        }));
        EXPECT_FALSE(job.picker);
    }
};

TEST_F(ImportPicker, BrowseTwiceOpensOneDialogWhoseFolderIsLookedUp) {
    install_picker("zenity");
    // kdialog is only the fallback.
    install_picker("kdialog");
    const std::string install = install_text();
    ImportJob job = make_job();
    // The spaces around the path do not appear in the --filename argument below, so the text is
    // trimmed before it becomes the start folder.
    job.ui.path = "  " + install + " ";
    handle_import_action(job, menu::setup_action::Browse{});
    // Comes while the first dialog is still open and must not launch another. The single line in
    // calls() is the proof.
    handle_import_action(job, menu::setup_action::Browse{});
    EXPECT_TRUE(job.ui.choosing_folder);
    ASSERT_TRUE(wait_for([&] { return !calls().empty(); }));
    answer(install);
    take_answer(job);
    EXPECT_EQ(calls(), std::vector<std::string>{"--file-selection --directory --title=Locate your "
                                                "Varnath installation --filename=" +
                                                install + "/"});
    EXPECT_EQ(job.ui.path, install);
    EXPECT_FALSE(job.ui.error);
    EXPECT_TRUE(job.ui.folder_dialog_available);
    // The import starts only on Import.
    EXPECT_FALSE(job.running);
}

TEST_F(ImportPicker, WithoutZenityKdialogPicksAndAFolderThatIsNoInstallGivesTheLookupsMessage) {
    install_picker("kdialog");
    ImportJob job = make_job();
    job.ui.path = "not a folder";
    // An earlier error that has to give way to the lookup's message about the chosen folder.
    job.ui.error = "old error";
    handle_import_action(job, menu::setup_action::Browse{});
    answer((dir_ / "home").string());
    take_answer(job);
    // The start folder was HOME: the text named no folder.
    EXPECT_EQ(calls(), std::vector<std::string>{"--title Locate your Varnath installation "
                                                "--getexistingdirectory " +
                                                (dir_ / "home").string()});
    EXPECT_EQ(job.ui.path, (dir_ / "home").string());
    ASSERT_TRUE(job.ui.error);
    EXPECT_EQ(job.ui.error, find_install((dir_ / "home").string()).error());
}

TEST_F(ImportPicker, AClosedDialogChangesNothingAndNoPickerProgramTurnsBrowseOff) {
    install_picker("zenity");
    ImportJob job = make_job();
    job.ui.path = "typed";
    job.ui.error = "kept";
    handle_import_action(job, menu::setup_action::Browse{});
    answer("");
    take_answer(job);
    EXPECT_EQ(job.ui.path, "typed");
    EXPECT_EQ(job.ui.error, "kept");
    EXPECT_TRUE(job.ui.folder_dialog_available);

    // This folder is not created, so neither picker can be found. Browse still raises the flag at
    // once; that there is no program comes out only when the job is polled, and then the button is
    // turned off.
    env_["PATH"] = (dir_ / "empty").string();
    handle_import_action(job, menu::setup_action::Browse{});
    EXPECT_TRUE(job.ui.choosing_folder);
    take_answer(job);
    EXPECT_EQ(job.ui.path, "typed");
    EXPECT_FALSE(job.ui.folder_dialog_available);
    // Still the one launch from the first half of the test.
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(ImportEntry, OpenLogFolderWithoutAnOpenerSaysSoOnTheStream) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has its folder opener (explorer.exe), whatever PATH says";
#endif
    const test::ScopedEnv path("PATH", (dir_ / "empty").string());
    ImportJob job = make_job();
    handle_import_action(job, menu::setup_action::OpenLogFolder{});
    // Only the start is compared, since the reason after the colon comes from the attempt to start
    // the program.
    EXPECT_EQ(
        echoed().rfind(
            "import: cannot open " + assets::path_to_text(dir_ / "logs") + " with xdg-open: ", 0),
        0u);
    EXPECT_TRUE(echoed().ends_with("\n"));
    job.logs_dir.reset();
    handle_import_action(job, menu::setup_action::OpenLogFolder{});
    const std::string text = echoed();
    // The stream keeps what was written before, so one line break means that the second action,
    // with no log folder set, added nothing.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(ImportEntry, AfterAnUpdateTheRecordedFolderIsImportedAgainWhileItIsThere) {
    {
        ImportJob job = make_job(true);
        // The recorded folder is trimmed like a typed one, so the spaces must not keep the import
        // from starting.
        job.ui.path = " " + install_text() + " ";
        job.import_body = until_cancelled();
        offer_reimport_after_update(job);
        EXPECT_TRUE(job.running);
        EXPECT_EQ(job.ui.note,
                  "Updated to 0.4.3: refreshing the game data from your Varnath folder.");
        // The body would not end by itself. Quit cancels it and waits for its thread before the
        // job goes out of scope.
        handle_import_action(job, menu::setup_action::Quit{});
    }
    {
        ImportJob job = make_job(true);
        // A folder that is no longer there is not treated as an error. The note asks the user to
        // import by hand, and the current data remain usable.
        job.ui.path = (dir_ / "deleted").string();
        offer_reimport_after_update(job);
        EXPECT_FALSE(job.running);
        EXPECT_FALSE(job.ui.error);
        EXPECT_EQ(job.ui.note,
                  "Updated to 0.4.3: import the game data again from your Varnath folder (Back "
                  "keeps the current data).");
    }
}

// The progress lines of the command line, read from the echo stream.
std::vector<std::string> progress_lines(const std::string& echoed) {
    std::vector<std::string> lines;
    std::istringstream in(echoed);
    for (std::string line; std::getline(in, line);) {
        // Lines with this prefix are other messages on the same stream and are left out of the
        // comparison.
        if (!line.starts_with("import: ")) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(ImportEntry, TheCommandLineShowsEachStageAndTwentiethOnceFromPreparingToFinishing) {
    ImportJob job = make_job();
    const auto go = std::make_shared<std::atomic<bool>>(false);
    // Reports that the 100 ms polls sample: a stage of 40 files, then the
    // last stage just before the end.
    job.import_body = [go](ImportOptions options) -> ImportResult {
        while (!go->load()) {
            std::this_thread::yield();
        }
        for (std::uint64_t i = 0; i < 40; ++i) {
            (*options.progress)({"a" + std::to_string(i), i, 40, kStageModels});
        }
        (*options.progress)({"", 40, 40, kStageFinishing});
        return ImportReport{.written = 40};
    };
    // Owned by the caller, so the test can look at the last stage and step shown after the import
    // has returned.
    ShownProgress shown;
    std::thread release([go] { go->store(true); });
    const Result<ImportReport> report = run_cli_import(job, install_text(), shown);
    // Joined before the first assertion that may leave the test, because destroying a thread that
    // is still joinable terminates the program.
    release.join();
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->written, 40u);
    const std::vector<std::string> lines = progress_lines(echoed());
    // How many lines appear between the first and the last depends on when the polls fall, so only
    // their form is checked, and that no line repeats the one before it.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "    0%  Preparing");
    EXPECT_EQ(lines.back(), "  100%  Finishing");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i], lines[i - 1]);
    }
    for (const std::string& line : lines) {
        EXPECT_TRUE(line == "    0%  Preparing" || line == "  100%  Finishing" ||
                    line.ends_with("%  Copying models"))
            << line;
    }
    EXPECT_EQ(shown.stage, "Finishing");
    // The bucket counts twentieths: 40 of 40 files is 20 * 40 / 40 = 20. A line is due when this
    // number or the stage changes.
    EXPECT_EQ(shown.bucket, 20u);
}

// Stages far shorter than a poll each get their line, a stage met again in a
// mixed pass only at a new twentieth, and every mission picture its own.
TEST_F(ImportEntry, TheCommandLineShowsShortStagesAndEveryPicture) {
    ImportJob job = make_job();
    job.import_body = [](ImportOptions options) -> ImportResult {
        // Traced against the list below: b1 at 1 % adds no line, as its stage and twentieth were
        // already shown. m1 at 4 % returns to the models within the same twentieth and is left out
        // too, while t1 at 5 % starts a new twentieth and gets its line. The two pictures lie in
        // one twentieth and one stage, yet each is shown by name.
        const ImportProgress reports[] = {
            {"b0", 0, 100, kStageBundledFiles},
            {"b1", 1, 100, kStageBundledFiles},
            {"m0", 2, 100, kStageModels},
            {"t0", 3, 100, kStageTextures},
            {"m1", 4, 100, kStageModels},
            {"t1", 5, 100, kStageTextures},
            {"missions/a.png", 97, 100, kStagePictures},
            {"missions/b.png", 98, 100, kStagePictures},
            {"", 100, 100, kStageFinishing},
        };
        for (const ImportProgress& report : reports) {
            (*options.progress)(report);
        }
        return ImportReport{.written = 100};
    };
    ShownProgress shown;
    ASSERT_TRUE(run_cli_import(job, install_text(), shown));
    // The whole list is compared, although the reports arrive much faster than the polls. Taking
    // only the latest report at each poll would lose some of these lines.
    const std::vector<std::string> expected = {
        "    0%  Preparing",
        "    0%  Copying bundled files",
        "    2%  Copying models",
        "    3%  Converting textures",
        "    5%  Converting textures",
        "   97%  Rendering mission pictures: missions/a.png",
        "   98%  Rendering mission pictures: missions/b.png",
        "  100%  Finishing",
    };
    EXPECT_EQ(progress_lines(echoed()), expected);
}

TEST_F(ImportEntry, TheCommandLineFailsWithTheScreensText) {
    struct Case {
        const char* name;
        // Left null in the last case, where the folder is refused before an import body is needed.
        ImportBody body;
        std::string folder;
        std::string error;
    };
    const std::string log = assets::path_to_text(dir_ / "logs" / "import.log");
    // A line break inside a failure turns into "; ", so "a\nb" is shown as "a; b" and the message
    // stays on one line. The text for a cancel names no log.
    const Case cases[] = {
        {"failed", [](ImportOptions) -> ImportResult { return err(ImportFailed{"a\nb"}); },
         install_text(), "The import failed: a; b. The full report is in " + log + "."},
        {"cancelled", [](ImportOptions) -> ImportResult { return err(ImportCancelled{}); },
         install_text(), "Import cancelled; nothing was changed."},
        {"no folder", nullptr, "", "Choose the folder where Varnath is installed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job for each case, so that an error left by one cannot satisfy the next.
        ImportJob job = make_job();
        job.import_body = c.body;
        ShownProgress shown;
        const Result<ImportReport> report = run_cli_import(job, c.folder, shown);
        ASSERT_FALSE(report);
        EXPECT_EQ(report.error(), c.error);
    }
}

}  // namespace
}  // namespace kr::import
