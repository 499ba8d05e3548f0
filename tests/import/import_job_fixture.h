#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "import/import_job.h"
#include "import/install_lookup.h"
#include "import/mapping.h"
#include "support/temp_dir.h"

// An import job in a folder of its own: its log in logs/, its echo in a
// file the test reads, a fixed clock (5 March 2024, 07:08:59 UTC) and an
// environment of the test's making; imports that the test scripts in place
// of the real one, and an install that holds every file the mapping needs
// (empty: found, never read).
namespace kr::test {

inline constexpr std::int64_t kMarch5At0708 = 1709622539;

class ImportJobTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        echo_ = std::tmpfile();
        ASSERT_NE(echo_, nullptr);
    }
    void TearDown() override {
        std::fclose(echo_);
        TempDirTest::TearDown();
    }

    kr::import::ImportJob make_job(bool reimport = false) {
        kr::import::ImportJob job =
            kr::import::new_import_job(reimport, dir_ / "gamedata", std::nullopt, dir_);
        job.clock = [] { return kMarch5At0708; };
        job.echo = echo_;
        job.env = [this](const std::string& name) -> std::optional<std::string> {
            const auto found = env_.find(name);
            return found == env_.end() ? std::nullopt : std::optional(found->second);
        };
        return job;
    }

    // Everything echoed so far.
    std::string echoed() const {
        std::fflush(echo_);
        std::string text;
        std::rewind(echo_);
        for (int c; (c = std::fgetc(echo_)) != EOF;) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }

    // An install with the game's folders and every file the mapping needs,
    // less `left_out`; its path.
    std::filesystem::path full_install(const std::vector<std::string>& left_out = {}) {
        const std::filesystem::path install = dir_ / "varnath";
        std::filesystem::create_directories(install / "game" / "data" / "missions");
        std::filesystem::create_directories(install / "game" / "server" / "scripts");
        for (const std::string& path :
             kr::import::missing_game_files(install, kr::import::builtin_mapping())) {
            if (std::find(left_out.begin(), left_out.end(), path) != left_out.end()) {
                continue;
            }
            const std::filesystem::path file = install / path;
            std::filesystem::create_directories(file.parent_path());
            write(file, "");
        }
        return install;
    }

    // An import that runs until it is cancelled; `ended` is raised just
    // before it returns.
    kr::import::ImportBody until_cancelled() {
        return [ended = ended_](kr::import::ImportOptions options) -> kr::import::ImportResult {
            while (!options.cancel->load()) {
                std::this_thread::yield();
            }
            ended->store(true);
            return err(kr::import::ImportCancelled{});
        };
    }

    // Polls until the running import has been collected, within a generous
    // guard.
    static void poll_until_collected(kr::import::ImportJob& job) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (job.running && std::chrono::steady_clock::now() < until) {
            kr::import::import_game_data(job);
            std::this_thread::yield();
        }
        ASSERT_FALSE(job.running) << "the import did not end";
    }

    // Waits until `done` holds, within a generous guard.
    static bool wait_for(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::FILE* echo_ = nullptr;
    std::map<std::string, std::string> env_;
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kr::test
