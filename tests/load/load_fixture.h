#pragma once

// The real `korvel --dedicated` over the development asset set, with a user
// folder of the test's own, and the load client `korvel_load` against it,
// both started as a user starts them. Needs KR_KORVEL_EXE and KR_LOAD_EXE
// from the test program's build.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_read.h"
#include "shell/settings_record.h"
#include "support/dev_asset_dir.h"
#include "support/korvel_process.h"
#include "support/run_queue_wait.h"

namespace kr::load_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::read_text;

// How much of the full load a run carries: 1 normally, less under
// AddressSanitizer, whose slower processes would otherwise measure
// themselves; KR_LOAD_SCALE (0.1 to 1) sets it by hand.
inline double load_scale() {
    if (const char* text = std::getenv("KR_LOAD_SCALE")) {
        const double value = std::atof(text);
        if (value >= 0.1 && value <= 1.0) {
            return value;
        }
    }
#if defined(__SANITIZE_ADDRESS__)
    return 0.5;
#else
    return 1.0;
#endif
}

// Whether the server's resident memory means anything: AddressSanitizer
// holds freed memory back in its quarantine, so its processes grow anyway.
inline constexpr bool kMemoryMeasured =
#if defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif

class ServerUnderLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(test::make_dev_asset_dir("load", "assets"));
    }
    static void TearDownTestSuite() {
        test::remove_dev_asset_dir(*root_);
        delete root_;
        root_ = nullptr;
    }

    ServerUnderLoad() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        run_ = *root_ / info->name();
        fs::remove_all(run_);
        fs::create_directories(run_ / "user");
    }
    ~ServerUnderLoad() override {
        std::error_code ec;
        fs::remove_all(run_, ec);
    }

    fs::path assets() const { return *root_ / "assets"; }
    fs::path server_out() const { return run_ / "out.txt"; }
    fs::path server_err() const { return run_ / "err.txt"; }

    // settings.ron of the user folder: room for `max_players`, `bots` bots.
    void write_settings(std::uint32_t max_players, std::uint32_t bots) const {
        static const char* const kTanks[] = {"GoldHeavyTank", "SilverMediumTank", "BronzeLightTank",
                                             "GoldLightTank"};
        shell::Settings s;
        s.server.max_players = max_players;
        s.server.max_bots = bots;
        s.server.replace_bots = false;  // the bots stay as players join
        s.server.display_on_master = "never";
        for (std::uint32_t i = 0; i < bots; ++i) {
            shell::BotSlot slot;
            slot.tank = kTanks[i % 4];
            slot.name = "Bot" + std::to_string(i) + " [Bot]";
            slot.team = i % 2 == 0 ? "GreenTeam" : "BlueTeam";
            s.bots.push_back(slot);
        }
        std::ofstream(run_ / "user" / "settings.ron")
            << shell::render_settings_file(s, shell::kSettingsHeader).value();
    }

    // `korvel --dedicated` on kr1_5 on a free port the system gives it, with
    // the run's user folder, its connection statistics on standard output
    // every 5 seconds.
    test::KorvelProcess::Start server() const {
        test::KorvelProcess::Start s;
        s.args = {"--dedicated",
                  "--mission",
                  "kr1_5",
                  "--port",
                  "0",
                  "--data",
                  (run_ / "user").string(),
                  "--assets",
                  assets().string(),
                  "--master-server",
                  "",
                  "--net-stats"};
        s.env = {"XDG_DATA_HOME=" + (run_ / "xdg").string()};
        s.out = server_out();
        s.err = server_err();
        s.stdin_pipe = true;
        return s;
    }

    // korvel_load against the server at `port` with its own output files.
    test::KorvelProcess::Start load(std::uint16_t port, std::vector<std::string> args) const {
        test::KorvelProcess::Start s;
        s.program = KR_LOAD_EXE;
        s.args = {"--server",     "127.0.0.1:" + std::to_string(port),
                  "--assets",     assets().string(),
                  "--server-log", server_out().string()};
        s.args.insert(s.args.end(), args.begin(), args.end());
        s.out = run_ / "load_out.txt";
        s.err = run_ / "load_err.txt";
        return s;
    }
    std::string load_out() const { return read_text(run_ / "load_out.txt"); }
    std::string load_err() const { return read_text(run_ / "load_err.txt"); }

    // Waits, at most `limit`, for the text on the server's standard output.
    bool wait_for_output(test::KorvelProcess& process, const std::string& text,
                         std::chrono::milliseconds limit) const {
        return test::wait_for_text(process, server_out(), text, limit);
    }

    // The server up and listening on a free port; the port, 0 on failure.
    std::uint16_t start_server(std::optional<test::KorvelProcess>& process) const {
        process.emplace(server());
        if (!process->started()) {
            return 0;
        }
        return test::wait_for_port(*process, server_out(), "dedicated server listening on ", 60s)
            .value_or(0);
    }

    // The number after `label` in the load client's total line.
    std::optional<std::uint64_t> total(const std::string& label) const {
        const std::string out = load_out();
        const std::size_t line = out.find("total: ");
        if (line == std::string::npos) {
            return std::nullopt;
        }
        const std::size_t at = out.find(label + " ", line);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        return std::strtoull(out.c_str() + at + label.size() + 1, nullptr, 10);
    }

    // The milliseconds of the server's "falling behind" lines, added up.
    std::int64_t server_stalled_ms() const {
        static const std::string kStall = "[server] stall: ";
        std::int64_t total = 0;
        for (const std::string& text : {read_text(server_err()), read_text(server_out())}) {
            for (std::size_t at = text.find(kStall); at != std::string::npos;
                 at = text.find(kStall, at + 1)) {
                total += std::atoll(text.c_str() + at + kStall.size());
            }
        }
        return total;
    }

    // How far the server's step fell behind is reported, not held against
    // it: beside a busy machine the step thread waits for a processor, and a
    // stall is then the machine's, not the server's. What the server
    // promises (its limits kept, no client lost, every datagram decodable)
    // is what each test checks. The milliseconds behind and those the
    // machine kept the step thread waiting go to the test's output and its
    // XML report. Asked while the server runs.
    void report_server_stalls(const test::KorvelProcess& server) const {
        const std::int64_t behind_ms = server_stalled_ms();
        const auto held = test::thread_run_queue_wait(server.pid(), "engine");
        const std::int64_t held_ms =
            held ? std::chrono::duration_cast<std::chrono::milliseconds>(*held).count() : 0;
        RecordProperty("server_behind_ms", std::to_string(behind_ms));
        RecordProperty("server_step_thread_waited_ms", std::to_string(held_ms));
        if (behind_ms > 0) {
            std::printf(
                "[ stalls ] the server fell %lld ms behind; the machine kept its step "
                "thread waiting %lld ms\n",
                static_cast<long long>(behind_ms), static_cast<long long>(held_ms));
        }
    }

    // Stops the server as its operator would, and expects a clean exit.
    void quit_server(test::KorvelProcess& process) const {
        ASSERT_TRUE(process.write_stdin("quit\n"));
        EXPECT_EQ(process.wait_exit(60s), std::optional<int>(0)) << read_text(server_err());
    }

    static inline fs::path* root_ = nullptr;
    fs::path run_;
};

}  // namespace kr::load_test
