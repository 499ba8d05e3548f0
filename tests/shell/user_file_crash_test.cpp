// A writer of user files killed at random moments, 200 times over: every user
// file left behind must read whole, with the contents of one round or
// another, and no temporary file may pass for a user file.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/settings_file.h"
#include "shell/settings_record.h"
#include "shell/user_dir.h"
#include "shell/user_file.h"
#include "shell/user_files.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kr::shell {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;

// The record of one round. Its size changes from round to round and its
// filler is spelled by the round, so a file torn between two rounds, or cut
// short, does not pass `round_of`.
std::size_t filler_length(std::uint32_t round) {
    return 64 + (round * 7919u) % 4000u;
}
char filler_char(std::uint32_t round) {
    return static_cast<char>('a' + round % 26);
}

Settings round_record(std::string_view role, std::uint32_t round) {
    Settings s;
    s.player.name = std::string(role) + " round " + std::to_string(round);
    s.server.password = "secret";
    s.other["round"] = PrefValue(PrefValue::Int{static_cast<std::int32_t>(round)});
    s.other["filler"] =
        PrefValue(PrefValue::Text{std::string(filler_length(round), filler_char(round))});
    return s;
}
std::string round_text(std::string_view role, std::uint32_t round) {
    return render_settings_file(round_record(role, round), kSettingsHeader).value();
}

// The round a file's text holds, or none when it does not read whole.
std::optional<std::uint32_t> round_of(std::string_view text, std::string_view role) {
    auto read = parse_settings_text(text);
    if (!read.ok()) {
        return std::nullopt;
    }
    const auto round = read->other.find("round");
    if (round == read->other.end()) {
        return std::nullopt;
    }
    const auto* number = std::get_if<PrefValue::Int>(&round->second.v);
    if (number == nullptr || number->value < 0) {
        return std::nullopt;
    }
    const auto r = static_cast<std::uint32_t>(number->value);
    if (*read != round_record(role, r)) {
        return std::nullopt;
    }
    return r;
}

// One round of the writer: players.ron and settings.ron saved over, and a
// new file made in the folder of new files.
void write_round(SettingsFile& settings, UserFile& players, UserDir& made, std::uint32_t round) {
    (void)settings.save(round_record("settings", round));
    (void)players.save(round_text("players", round));
    (void)made.create_file("r" + std::to_string(round) + ".ron", round_text("made", round));
}

// The child: writes round after round until it is killed, telling `progress`
// of each round it ends. Rounds count on from `first`, so each run's contents
// differ from every earlier run's.
[[noreturn]] void write_until_killed(const fs::path& user, const fs::path& made,
                                     std::uint32_t first, int progress) {
#ifdef __linux__
    // Should the test die, so does its writer.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    SettingsFile settings(user / "settings.ron");
    UserFile players(user / "players.ron");
    UserDir new_files(made);
    for (std::uint32_t round = first; round < first + 100000; ++round) {
        write_round(settings, players, new_files, round);
        const char done = 1;
        (void)!::write(progress, &done, 1);
    }
    ::_exit(0);
}

// A leftover of a write that was killed: the user file's name followed by
// ".{process}.{count}.tmp".
bool is_temporary_of(const std::string& name, const std::string& user_file) {
    return name.starts_with(user_file + ".") && name.ends_with(".tmp") &&
           name.size() > user_file.size() + 5;
}

// A process kill, unlike a power cut, leaves what was written in the page
// cache, so the disk's flushes add nothing to this test but time: the folder
// lives in memory where the system has such a place.
class UserFileCrash : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
            fs::path in_memory = fs::path("/dev/shm") / dir_.filename();
            if (fs::create_directories(in_memory, ec)) {
                fs::remove_all(dir_, ec);
                dir_ = std::move(in_memory);
            }
        }
        user_ = dir_ / "user";
        fs::create_directories(user_);
    }

    // How long one round takes here, so that the kills spread over a few.
    std::chrono::microseconds round_time() const {
        const fs::path scratch = dir_ / "calibrate";
        fs::create_directories(scratch);
        SettingsFile settings(scratch / "settings.ron");
        UserFile players(scratch / "players.ron");
        UserDir made(scratch / "made");
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t round = 0; round < 5; ++round) {
            write_round(settings, players, made, round);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        fs::remove_all(scratch);
        return std::chrono::duration_cast<std::chrono::microseconds>(took / 5);
    }

    fs::path user_;
};

TEST_F(UserFileCrash, EveryUserFileReadsWholeAfterAKillAtAnyMoment) {
    // Each kill waits for none, one or two of the writer's rounds to end and
    // then for up to about two rounds more: the kills fall anywhere in the
    // first rounds, and on a loaded machine they still come after writes.
    const auto longest = std::clamp(2 * round_time(), std::chrono::microseconds(100),
                                    std::chrono::microseconds(20000));
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> rounds_first(0, 2);
    std::uniform_int_distribution<long> delay_us(0, longest.count());
    std::size_t settings_seen = 0;
    std::size_t players_seen = 0;
    std::size_t made_seen = 0;
    std::size_t temporaries_seen = 0;
    for (std::uint32_t run = 0; run < 200; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const fs::path made = dir_ / "made" / std::to_string(run);
        // The writer says when it runs and when each round ends, so the waits
        // count from its own progress, not from the fork, which a loaded
        // machine (or a sanitizer's large process) makes slow.
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            const char go = 1;
            (void)!::write(progress[1], &go, 1);
            write_until_killed(user_, made, run * 100000, progress[1]);
        }
        ::close(progress[1]);
        const int rounds = rounds_first(random);
        for (int i = 0; i <= rounds; ++i) {
            char byte = 0;
            ASSERT_EQ(::read(progress[0], &byte, 1), 1) << "the writer ended early";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        // The user folder: the two user files and leftovers of their writes.
        for (const auto& entry : fs::directory_iterator(user_)) {
            const std::string name = entry.path().filename().string();
            if (name == "settings.ron" || name == "players.ron") {
                const std::string role = name == "settings.ron" ? "settings" : "players";
                ASSERT_TRUE(round_of(read(entry.path()), role).has_value()) << name << " is torn:\n"
                                                                            << read(entry.path());
                ++(name == "settings.ron" ? settings_seen : players_seen);
                continue;
            }
            ASSERT_TRUE(is_temporary_of(name, "settings.ron") ||
                        is_temporary_of(name, "players.ron"))
                << "unexpected file " << name;
            ++temporaries_seen;
        }
        // This run's new files: each whole under its own round's name.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(made, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".tmp")) {
                ++temporaries_seen;
                continue;
            }
            ASSERT_TRUE(name.starts_with("r") && name.ends_with(".ron")) << name;
            const auto round = round_of(read(entry.path()), "made");
            ASSERT_TRUE(round.has_value()) << name << " is torn:\n" << read(entry.path());
            EXPECT_EQ(name, "r" + std::to_string(*round) + ".ron");
            ++made_seen;
        }

        // What the next start sees: the user files under their own names,
        // never a leftover in their place, and settings.ron reading whole.
        UserDir next(user_);
        for (const char* user_file : {"settings.ron", "players.ron"}) {
            const auto on_disk = next.on_disk_name(user_file);
            EXPECT_EQ(on_disk.has_value(), fs::exists(user_ / user_file));
            if (on_disk) {
                EXPECT_EQ(*on_disk, user_file);
            }
        }
        UserFileReport report;
        const std::optional<Settings> loaded = load_settings(next, report);
        EXPECT_EQ(report, UserFileReport{});
        EXPECT_EQ(loaded.has_value(), fs::exists(user_ / "settings.ron"));
    }
    // The kills came late enough, often enough, for the writes to happen.
    EXPECT_GT(settings_seen, 0u);
    EXPECT_GT(players_seen, 0u);
    EXPECT_GT(made_seen, 0u);
    std::printf(
        "[ stats    ] %zu new files read, %zu temporary leftovers met, kills up to %ld us after a "
        "round\n",
        made_seen, temporaries_seen, static_cast<long>(longest.count()));
}

#endif

}  // namespace
}  // namespace kr::shell
