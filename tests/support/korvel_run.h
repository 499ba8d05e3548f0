#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_read.h"
#include "shell/settings_record.h"
#include "support/dev_asset_host.h"
#include "support/korvel_process.h"

// The built `korvel` started by a test as a user starts it, with a folder of
// its own for each test (its user folder, its output) and a client host over
// the same development asset set as the server process.
namespace kr::test {

// The client is the fixture's host: a second machine over the same asset
// set as the server process.
class KorvelRun : public DevAssetHost {
protected:
    KorvelRun() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        run_ = *root_ / info->name();
        std::filesystem::remove_all(run_);
        std::filesystem::create_directories(run_ / "user");
    }
    ~KorvelRun() override {
        std::error_code ec;
        std::filesystem::remove_all(run_, ec);
    }

    KorvelProcess::Start start(std::vector<std::string> args) const {
        KorvelProcess::Start s;
        s.args = std::move(args);
        s.env = {"XDG_DATA_HOME=" + (run_ / "xdg").string()};
        s.out = run_ / "out.txt";
        s.err = run_ / "err.txt";
        return s;
    }

    // A dedicated server on kr1_5 on a free port the system gives it
    // (listening_port names it), with the user folder of
    // the run; the empty master list keeps it off the real masters, and its
    // settings keep it from asking this machine's router for a port mapping.
    KorvelProcess::Start server(const std::string& name = "Korvel Server") const {
        shell::Settings settings;
        settings.net.port_mapping = false;
        settings.server.name = name;
        std::filesystem::create_directories(run_ / "user");
        std::ofstream(run_ / "user" / "settings.ron", std::ios::binary)
            << shell::save_settings_file(settings, shell::kSettingsHeader);
        return start({"--dedicated", "--mission", "kr1_5", "--port", "0", "--data",
                      (run_ / "user").string(), "--assets", host.asset_dir.string(),
                      "--master-server", ""});
    }

    // Waits, at most `limit`, for the text on the process's standard output.
    bool wait_for_output(KorvelProcess& process, const std::string& text,
                         std::chrono::milliseconds limit) {
        return wait_for_text(process, run_ / "out.txt", text, limit);
    }

    // The free port the server started by server() took, once it listens.
    std::optional<std::uint16_t> listening_port(KorvelProcess& process) {
        return wait_for_port(process, run_ / "out.txt", "dedicated server listening on ",
                             std::chrono::seconds(30));
    }

    std::filesystem::path run_;
};

}  // namespace kr::test
