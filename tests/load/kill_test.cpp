// The server killed with SIGKILL while it saves settings.ron and
// banlist.ron, 100 times: it starts every time, and each file it left reads
// whole, as the old round's or the new round's.

#include <signal.h>

#include <random>
#include <string>

#include "load_fixture.h"
#include "shell/banlist.h"
#include "shell/settings_record.h"

namespace kr::load_test {
namespace {

constexpr int kRounds = 100;

TEST_F(ServerUnderLoad, KilledWhileSavingItStartsEveryTimeAndEachFileReadsWhole) {
    std::mt19937 random(30);  // a fixed sequence of kill moments
    int killed = 0;
    int saved = 0;
    int newest = -1;  // the round of the newest settings.ron seen so far
    // How long a shutdown takes here, from SIGTERM to the exit, saving
    // included; the first files come from it.
    Clock::duration shutdown{};
    {
        std::optional<test::KorvelProcess> server;
        ASSERT_NE(start_server(server), 0) << read_text(server_err());
        const auto term = Clock::now();
        server->signal(SIGTERM);
        ASSERT_EQ(server->wait_exit(60s), std::optional<int>(0)) << read_text(server_err());
        shutdown = Clock::now() - term;
    }
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::optional<test::KorvelProcess> server;
        const std::uint16_t port = start_server(server);
        ASSERT_NE(port, 0) << read_text(server_err()) << read_text(server_out());
        // Each round saves something new, so a torn file cannot pass for
        // either round's.
        ASSERT_TRUE(server->write_stdin("set server.name \"Round " + std::to_string(round) +
                                        "\"\nget server.name\n"));
        ASSERT_TRUE(wait_for_output(*server, "server.name = Round " + std::to_string(round), 30s));
        // SIGTERM starts the save. Even rounds kill at a random moment of
        // the whole shutdown, odd ones within 2 ms of the save's first line,
        // which is when the files are being written.
        const auto term = Clock::now();
        server->signal(SIGTERM);
        if (round % 2 == 0) {
            std::this_thread::sleep_until(term + shutdown * (random() % 1200) / 1000);
        } else {
            const auto give_up = term + 10s;
            while (read_text(server_out()).find("Saving settings") == std::string::npos &&
                   Clock::now() < give_up) {
                std::this_thread::sleep_for(200us);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        }
        server->signal(SIGKILL);
        const auto code = server->wait_exit(30s);
        ASSERT_TRUE(code.has_value());
        (*code == 0 ? saved : killed) += 1;

        for (const char* name : {"settings.ron", "banlist.ron"}) {
            const fs::path path = run_ / "user" / name;
            if (!fs::exists(path)) {
                continue;  // never saved yet
            }
            const std::string text = read_text(path);
            if (std::string(name) == "settings.ron") {
                const auto record = shell::load_settings_file(text);
                ASSERT_TRUE(record.ok()) << record.error() << "\n" << text;
                // Whole, and this round's or an earlier one's, never older
                // than what an earlier round found.
                const auto& saved_name = record.value().server.name;
                ASSERT_TRUE(saved_name.has_value()) << text;
                // The first shutdown's file has the default name.
                const int found = *saved_name == "Korvel Server" ? -1
                                  : saved_name->starts_with("Round ")
                                      ? std::stoi(saved_name->substr(6))
                                      : -2;
                ASSERT_NE(found, -2) << *saved_name;
                EXPECT_LE(found, round);
                EXPECT_GE(found, newest);
                newest = found;
            } else {
                const auto list = shell::read_banlist_file(text);
                ASSERT_TRUE(list.ok()) << list.error() << "\n" << text;
            }
        }
    }
    // The kills fell on both sides of the save's end.
    EXPECT_GT(killed, 0);
    std::printf("[ kills  ] %d killed before the save ended, %d after\n", killed, saved);

    std::optional<test::KorvelProcess> last;
    ASSERT_NE(start_server(last), 0) << read_text(server_err());
    quit_server(*last);
    EXPECT_TRUE(shell::load_settings_file(read_text(run_ / "user" / "settings.ron")).ok());
    EXPECT_TRUE(shell::read_banlist_file(read_text(run_ / "user" / "banlist.ron")).ok());
}

}  // namespace
}  // namespace kr::load_test
