// The import screen's actions, the command-line import and the re-import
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
    std::string install_text() { return assets::path_to_text(full_install()); }
};

TEST_F(ImportEntry, StartWithoutAFolderAsksForOneAndStartsNothing) {
    ImportJob job = make_job();
    job.status_text = "old notice";
    handle_import_action(job, import_action::Start{"  "});
    EXPECT_EQ(job.error_text, "Choose the folder where Varnath is installed.");
    EXPECT_FALSE(job.status_text);
    EXPECT_FALSE(job.running);
}

TEST_F(ImportEntry, AnIncompleteInstallWritesTheLogOfWhatIsMissingAndStartsNothing) {
    const std::vector<std::string> all = missing_game_files(dir_ / "nowhere", builtin_mapping());
    ASSERT_GE(all.size(), 2u);
    const std::vector<std::string> left_out{all[0], all[all.size() - 1]};
    const fs::path install = full_install(left_out);
    ImportJob job = make_job();
    job.import_body = until_cancelled();
    handle_import_action(job, import_action::Start{assets::path_to_text(install)});
    EXPECT_FALSE(job.running);
    const fs::path log = dir_ / "logs" / "import.log";
    ASSERT_TRUE(job.error_text);
    EXPECT_EQ(job.error_text->rfind(incomplete_install_message(install, left_out), 0), 0u);
    EXPECT_TRUE(
        job.error_text->ends_with(" The full report is in " + assets::path_to_text(log) + "."));
    const std::string text = read(log);
    EXPECT_NE(text.find("\nresult: failed\n"), std::string::npos);
    EXPECT_NE(text.find("\nMissing from the install (2):\n  " + left_out[0] + "\n  " + left_out[1] +
                        "\n"),
              std::string::npos);
    EXPECT_EQ(job.folder_text, assets::path_to_text(install));
}

TEST_F(ImportEntry, BackLeavesOnlyAReimportAndOnlyWhileNothingRuns) {
    ImportJob first = make_job(false);
    handle_import_action(first, import_action::Back{});
    EXPECT_FALSE(first.outcome);

    ImportJob again = make_job(true);
    again.import_body = until_cancelled();
    handle_import_action(again, import_action::Start{install_text()});
    ASSERT_TRUE(again.running);
    handle_import_action(again, import_action::Back{});
    EXPECT_FALSE(again.outcome);
    handle_import_action(again, import_action::Close{});
    ASSERT_TRUE(again.outcome);
    EXPECT_TRUE(std::holds_alternative<import_outcome::Closed>(*again.outcome));
    handle_import_action(again, import_action::Back{});
    EXPECT_TRUE(std::holds_alternative<import_outcome::Back>(*again.outcome));
}

// The real import, stopped by Close at its first file: Close returns once
// the thread has ended, and the asset directory is as it was.
TEST_F(ImportEntry, CloseDuringAnImportWaitsForItAndLeavesTheDataAsTheyWere) {
    ImportJob job = make_job();
    fs::create_directories(job.assets);
    write(job.assets / "kept.txt", "old data");
    handle_import_action(job, import_action::Start{install_text()});
    ASSERT_TRUE(job.running) << job.error_text.value_or("");
    handle_import_action(job, import_action::Close{});
    EXPECT_FALSE(job.running);
    ASSERT_TRUE(job.outcome);
    EXPECT_TRUE(std::holds_alternative<import_outcome::Closed>(*job.outcome));
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(job.assets)) {
        files.push_back(entry.path());
    }
    EXPECT_EQ(files, std::vector<fs::path>{job.assets / "kept.txt"});
    EXPECT_EQ(read(job.assets / "kept.txt"), "old data");
    EXPECT_FALSE(fs::exists(dir_ / "gamedata.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "gamedata.old"));
}

TEST_F(ImportEntry, ProceedHandsOverAFinishedImportOnly) {
    ImportJob job = make_job();
    handle_import_action(job, import_action::Proceed{});
    EXPECT_FALSE(job.outcome);
    job.import_body = [](ImportOptions) -> ImportResult { return ImportReport{.written = 4}; };
    handle_import_action(job, import_action::Start{install_text()});
    poll_until_collected(job);
    ASSERT_TRUE(job.finished);
    ASSERT_TRUE(job.result);
    handle_import_action(job, import_action::Proceed{});
    EXPECT_FALSE(job.result);
    EXPECT_FALSE(job.finished);
    ASSERT_TRUE(job.outcome);
    const auto* done = std::get_if<import_outcome::Done>(&*job.outcome);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->finished.report.written, 4u);
    EXPECT_EQ(done->finished.install, dir_ / "varnath");
}

// A stand-in folder dialog that writes its arguments and answers with the
// line the test writes into its pipe (an empty line: cancelled).
class ImportPicker : public ImportEntry {
protected:
    void SetUp() override {
        ImportEntry::SetUp();
        fs::create_directories(dir_ / "bin");
        ASSERT_EQ(::mkfifo((dir_ / "answer").c_str(), 0600), 0);
        write(dir_ / "bin" / "zenity",
              "#!/bin/sh\n"
              "echo \"$@\" >> '" +
                  (dir_ / "calls").string() +
                  "'\n"
                  "read -r answer < '" +
                  (dir_ / "answer").string() +
                  "'\n"
                  "[ -n \"$answer\" ] || exit 1\n"
                  "printf '%s\\n' \"$answer\"\n");
        fs::permissions(dir_ / "bin" / "zenity", fs::perms::owner_all);
        env_["PATH"] = (dir_ / "bin").string();
        env_["HOME"] = (dir_ / "home").string();
        fs::create_directories(dir_ / "home");
    }
    void answer(const std::string& line) { std::ofstream(dir_ / "answer") << line << "\n"; }
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        std::istringstream in(read(dir_ / "calls"));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void poll_until_answered(ImportJob& job) {
        ASSERT_TRUE(wait_for([&] {
            poll_import_job(job);
            return !job.picker_open;
        }));
        EXPECT_FALSE(job.picker);
    }
};

TEST_F(ImportPicker, BrowseTwiceOpensOneDialogWhoseFolderIsLookedUp) {
    const std::string install = install_text();
    ImportJob job = make_job();
    job.folder_text = "  " + install + " ";
    handle_import_action(job, import_action::Browse{});
    handle_import_action(job, import_action::Browse{});
    EXPECT_TRUE(job.picker_open);
    ASSERT_TRUE(wait_for([&] { return !calls().empty(); }));
    answer(install);
    poll_until_answered(job);
    EXPECT_EQ(calls(), std::vector<std::string>{"--file-selection --directory --title=Locate your "
                                                "Varnath installation --filename=" +
                                                install + "/"});
    EXPECT_EQ(job.folder_text, install);
    EXPECT_FALSE(job.error_text);
    // The import starts only on Start.
    EXPECT_FALSE(job.running);
}

TEST_F(ImportPicker, AFolderThatIsNoInstallGivesTheLookupsMessage) {
    ImportJob job = make_job();
    job.folder_text = "not a folder";
    handle_import_action(job, import_action::Browse{});
    answer((dir_ / "home").string());
    poll_until_answered(job);
    // The start folder was HOME: the text named no folder.
    EXPECT_EQ(calls().at(0).substr(calls().at(0).find("--filename=")),
              "--filename=" + (dir_ / "home").string() + "/");
    EXPECT_EQ(job.folder_text, (dir_ / "home").string());
    ASSERT_TRUE(job.error_text);
    EXPECT_EQ(job.error_text, find_install((dir_ / "home").string()).error());
}

TEST_F(ImportPicker, ACancelledOrMissingDialogChangesNothing) {
    ImportJob job = make_job();
    job.folder_text = "typed";
    handle_import_action(job, import_action::Browse{});
    answer("");
    poll_until_answered(job);
    EXPECT_EQ(job.folder_text, "typed");
    EXPECT_FALSE(job.error_text);

    env_["PATH"] = (dir_ / "empty").string();
    handle_import_action(job, import_action::Browse{});
    poll_until_answered(job);
    EXPECT_EQ(job.folder_text, "typed");
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(ImportEntry, OpenLogsWithoutAnOpenerSaysSoOnTheStream) {
    const test::ScopedEnv path("PATH", (dir_ / "empty").string());
    ImportJob job = make_job();
    handle_import_action(job, import_action::OpenLogs{});
    EXPECT_EQ(
        echoed().rfind(
            "import: cannot open " + assets::path_to_text(dir_ / "logs") + " with xdg-open: ", 0),
        0u);
    EXPECT_TRUE(echoed().ends_with("\n"));
    job.logs_dir.reset();
    handle_import_action(job, import_action::OpenLogs{});
    const std::string text = echoed();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(ImportEntry, AfterAnUpdateTheRecordedFolderIsImportedAgainWhileItIsThere) {
    {
        ImportJob job = make_job(true);
        job.folder_text = " " + install_text() + " ";
        job.import_body = until_cancelled();
        offer_reimport_after_update(job);
        EXPECT_TRUE(job.running);
        EXPECT_EQ(job.status_text,
                  "Updated to 0.4.3: refreshing the game data from your Varnath folder.");
        handle_import_action(job, import_action::Close{});
    }
    {
        ImportJob job = make_job(true);
        job.folder_text = (dir_ / "deleted").string();
        offer_reimport_after_update(job);
        EXPECT_FALSE(job.running);
        EXPECT_FALSE(job.error_text);
        EXPECT_EQ(job.status_text,
                  "Updated to 0.4.3: import the game data again from your Varnath folder (Back "
                  "keeps the current data).");
    }
}

// The progress lines of the command line, read from the echo stream.
std::vector<std::string> progress_lines(const std::string& echoed) {
    std::vector<std::string> lines;
    std::istringstream in(echoed);
    for (std::string line; std::getline(in, line);) {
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
    ShownProgress shown;
    std::thread release([go] { go->store(true); });
    const Result<ImportReport> report = run_cli_import(job, install_text(), shown);
    release.join();
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->written, 40u);
    const std::vector<std::string> lines = progress_lines(echoed());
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
    EXPECT_EQ(shown.bucket, 20u);
}

TEST_F(ImportEntry, TheCommandLineFailsWithTheScreensText) {
    struct Case {
        const char* name;
        ImportBody body;
        std::string folder;
        std::string error;
    };
    const std::string log = assets::path_to_text(dir_ / "logs" / "import.log");
    const Case cases[] = {
        {"failed", [](ImportOptions) -> ImportResult { return err(ImportFailed{"a\nb"}); },
         install_text(), "The import failed: a; b. The full report is in " + log + "."},
        {"cancelled", [](ImportOptions) -> ImportResult { return err(ImportCancelled{}); },
         install_text(), "Import cancelled; nothing was changed."},
        {"no folder", nullptr, "", "Choose the folder where Varnath is installed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
