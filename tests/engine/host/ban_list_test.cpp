/*
 * Follows bans between the host's list in memory and banlist.ron in a temporary user folder. A ban
 * enters memory through the rules hook or add_ban, saving writes only those that have not ended,
 * and loading merges the file's bans in ahead of those already in memory. A host reads the file
 * once, so the restart case builds a second host over the same folder. Failures to read or write
 * are looked for as lines in the host's console log.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/host/host_hooks_impl.h"
#include "engine/host/host_user_files.h"
#include "net/transport.h"
#include "shell/banlist.h"
#include "shell/vars.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace kr::shell {
// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of Ban.
// With it a failed comparison prints the fields instead of raw bytes.
static void PrintTo(const Ban& ban, std::ostream* os) {
    *os << "Ban(\"" << ban.guid << "\", \"" << ban.ip << "\", " << ban.until << ")";
}
}  // namespace kr::shell

namespace kr::engine {
namespace {

namespace fs = std::filesystem;
using shell::Ban;

class BanListTest : public test::TempDirTest {
protected:
    fs::path user() const { return dir_ / "user"; }
    fs::path file() const { return user() / "banlist.ron"; }

    std::unique_ptr<HostContext> create() {
        // An empty missions folder is all the game data these hosts get, and it is enough for
        // host_create to succeed.
        fs::create_directories(dir_ / "assets" / "missions");
        HostStartOptions options;
        options.assets = dir_ / "assets";
        options.user_dir = user();
        options.console_echo = false;
        auto host = host_create(options, nullptr);
        if (!host) {
            // The fatal ASSERT macros need a function returning void, so the failure is recorded
            // here and null is returned. Callers must check the pointer before they use it.
            ADD_FAILURE() << host.error();
            return nullptr;
        }
        return std::move(host).value();
    }

    std::vector<Ban> on_disk() {
        // Goes through the shell's own parser. A file that can't be parsed fails the test and
        // counts as an empty list.
        const auto list = shell::read_banlist_file(read(file()));
        EXPECT_TRUE(list.ok()) << list.error();
        return list.ok() ? list->bans : std::vector<Ban>{};
    }

    static std::vector<std::string> lines_from(const HostContext& host, const std::string& prefix) {
        std::vector<std::string> found;
        for (const ConsoleLine& line : host.console.log.lines) {
            // rfind with position 0 can match only at the start, so this tests for a prefix. Each
            // hit is given as its level number, a space and the text, which lets callers check for
            // a warning by the leading "1 ".
            if (line.text.rfind(prefix, 0) == 0) {
                found.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
            }
        }
        return found;
    }
};

TEST_F(BanListTest, ABanIsStoredByAddressKeyAndWrittenAtOnce) {
    auto host = create();
    ASSERT_TRUE(host);
    HostRulesHooks hooks(*host);
    // The hook reads the clock itself, so the end of a ban is only known to lie between this time
    // and the one taken afterwards, each plus the duration.
    const std::int64_t before = unix_time_seconds();
    // A ban is known by its guid together with the address, without the "IP:" tag and the port. So
    // g2 at the same address and g1 at another one both get entries of their own.
    hooks.ban_player("g1", "IP:192.0.2.7:28000", "1800");
    hooks.ban_player("g2", "192.0.2.7:28001", "1800");
    hooks.ban_player("g1", "192.0.2.8", "60");
    // The first ban again from another port of the same address: one entry,
    // the newer one, at the end.
    hooks.ban_player("g1", "192.0.2.7", "600");
    const std::int64_t after = unix_time_seconds();

    ASSERT_EQ(host->user.files.bans.bans.size(), 3u);
    const std::vector<std::string> order = {
        host->user.files.bans.bans[0].guid + "@" + host->user.files.bans.bans[0].ip,
        host->user.files.bans.bans[1].guid + "@" + host->user.files.bans.bans[1].ip,
        host->user.files.bans.bans[2].guid + "@" + host->user.files.bans.bans[2].ip};
    EXPECT_EQ(order, (std::vector<std::string>{"g2@192.0.2.7", "g1@192.0.2.8", "g1@192.0.2.7"}));
    EXPECT_GE(host->user.files.bans.bans[2].until, before + 600);
    EXPECT_LE(host->user.files.bans.bans[2].until, after + 600);
    // No save is called in between, so the hook itself must have written the file.
    EXPECT_EQ(on_disk(), host->user.files.bans.bans);
}

TEST_F(BanListTest, TheDurationTextIsReadAsALeadingInteger) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    };
    // Leading spaces, a plus sign and text after the digits are accepted; a negative number or no
    // digits at all gives 0. A number too large for 64 bits becomes 2^40 seconds, which can still
    // be added to the present time without overflow.
    const Case kCases[] = {{"1800", 1800}, {"  +60s", 60}, {"-5", 0},
                           {"abc", 0},     {"", 0},        {"99999999999999999999", 1LL << 40}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Each case starts without a user folder, so a ban written by the case before it can't be
        // counted.
        fs::remove_all(user());
        auto host = create();
        ASSERT_TRUE(host);
        HostRulesHooks hooks(*host);
        const std::int64_t before = unix_time_seconds();
        hooks.ban_player("g", "192.0.2.1", c.text);
        const std::int64_t after = unix_time_seconds();
        ASSERT_EQ(host->user.files.bans.bans.size(), 1u);
        EXPECT_GE(host->user.files.bans.bans[0].until, before + c.seconds);
        EXPECT_LE(host->user.files.bans.bans[0].until, after + c.seconds);
        // A ban of 0 seconds has ended at once: it stays in memory only.
        EXPECT_EQ(on_disk().size(), c.seconds > 0 ? 1u : 0u);
    }
}

TEST_F(BanListTest, OnlyMissingDurationsGetTheirDefaults) {
    struct Case {
        const char* kick;
        const char* ban;
        const char* kick_after;
        const char* ban_after;
    };
    // Missing means empty or only white space. "abc" and "0" stay as they were set, even though a
    // duration of "abc" is read as 0 seconds.
    const Case kCases[] = {
        {"", "", "300", "1800"},
        {" \t", "\n", "300", "1800"},
        {"abc", "0", "abc", "0"},
        {"60", "", "60", "1800"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kick) + "|" + c.ban);
        HostContext host;
        shell::set_setting_string(host.user.vars, "server.kick_ban_time", c.kick);
        shell::set_setting_string(host.user.vars, "server.ban_time", c.ban);
        ensure_ban_time_defaults(host.user.vars);
        EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.kick_ban_time"), c.kick_after);
        EXPECT_EQ(shell::get_setting_string(host.user.vars, "server.ban_time"), c.ban_after);
    }
}

TEST_F(BanListTest, TheFileIsReadOnceItsBansFirstAndTheNewerWordWins) {
    auto host = create();
    ASSERT_TRUE(host);
    // A fixed time, also passed to save_ban_list below, decides which bans have ended, so the
    // result doesn't depend on when the test runs.
    const std::int64_t now = 1'800'000'000;
    // Addresses as an older writer or a person left them, with a repeat.
    shell::BanList written{{Ban{"a", "IP:192.0.2.1:28000", now + 10},
                            Ban{"b", "[2001:db8::1]:5", now + 10}, Ban{"a", "192.0.2.1", now + 20},
                            Ban{"c", "192.0.2.3", now + 10}, Ban{"old", "192.0.2.4", now - 10}}};
    write(file(), shell::save_banlist_text(written));
    // Made before the file was read: replaces the file's ban of c.
    add_ban(host->user.files, "c", "192.0.2.3:1", now + 500);

    // The two bans of a share one key once tag and port are gone, and the later one, ending at now
    // + 20, stands. The brackets and port of b's address go as well. The file's c gives way to the
    // one from memory, which comes last.
    load_ban_list(host->user, host->console.log);
    const std::vector<Ban> expected = {
        Ban{"b", "2001:db8::1", now + 10}, Ban{"a", "192.0.2.1", now + 20},
        Ban{"old", "192.0.2.4", now - 10}, Ban{"c", "192.0.2.3", now + 500}};
    EXPECT_EQ(host->user.files.bans.bans, expected);

    // Later reads do nothing, whatever the file holds by then.
    write(file(), shell::save_banlist_text({}));
    load_ban_list(host->user, host->console.log);
    EXPECT_EQ(host->user.files.bans.bans, expected);

    // The ended ban stands in memory but is not written.
    save_ban_list(host->user, host->console.log, now);
    // Index 2 is the ban that ended at now - 10, the only one left out.
    EXPECT_EQ(on_disk(), (std::vector<Ban>{expected[0], expected[1], expected[3]}));
}

TEST_F(BanListTest, AnEndedBanIsGoneAfterARestart) {
    const std::int64_t now = unix_time_seconds();
    {
        // The inner block destroys the first host before the second one opens the same user
        // folder, as in a restart.
        auto host = create();
        ASSERT_TRUE(host);
        host->console.booted = true;
        add_ban(host->user.files, "ended", "192.0.2.1", now - 1);
        add_ban(host->user.files, "running", "192.0.2.2", now + 3600);
        test::RecordingHost hooks;
        shutdown_and_save(*host, hooks);
    }
    auto host = create();
    ASSERT_TRUE(host);
    // Loading keeps ended bans, as the case above shows with "old", so the missing one must have
    // been left out when the first host saved.
    load_ban_list(host->user, host->console.log);
    EXPECT_EQ(host->user.files.bans.bans,
              (std::vector<Ban>{Ban{"running", "192.0.2.2", now + 3600}}));
}

// A run that never opened a server port still reads the stored bans before
// its shut-down writes the file.
TEST_F(BanListTest, ShutDownWithoutHostingKeepsTheStoredBans) {
    const std::int64_t now = unix_time_seconds();
    fs::create_directories(user());
    write(file(), shell::save_banlist_text({{Ban{"kept", "192.0.2.5", now + 3600}}}));
    auto host = create();
    ASSERT_TRUE(host);
    host->console.booted = true;
    test::RecordingHost hooks;
    // The stored ban was never loaded by the test. Writing the list as it stands in memory would
    // wipe it from the file.
    shutdown_and_save(*host, hooks);
    EXPECT_EQ(on_disk(), (std::vector<Ban>{Ban{"kept", "192.0.2.5", now + 3600}}));
}

TEST_F(BanListTest, ABrokenFileIsKeptAsBadBeforeTheFirstBanReplacesIt) {
    fs::create_directories(user());
    // Cut off in the middle of an entry, so that parsing fails.
    const std::string broken = "BanList(bans: [Ban(guid: \"x\"";
    write(file(), broken);
    auto host = create();
    ASSERT_TRUE(host);
    host->session.block.transport_factory =
        [](std::uint16_t) -> Result<std::unique_ptr<net::Transport>> {
        // Port 0 lets the system pick a free port and the asked one is ignored, so the test can't
        // clash with a port already in use.
        KR_TRY(pair, net::bind_udp_sockets(0, net::BindScope::Loopback));
        return std::unique_ptr<net::Transport>(std::move(*pair));
    };
    HostRulesHooks hooks(*host);
    // Opening the server port reads the list.
    hooks.allow_connections(true);
    ASSERT_TRUE(host->session.block.server);
    const auto read_failure = lines_from(*host, "ban list banlist.ron: ");
    ASSERT_EQ(read_failure.size(), 1u);
    EXPECT_EQ(read_failure[0].rfind("1 ", 0), 0u) << read_failure[0];
    EXPECT_TRUE(host->user.files.bans.bans.empty());
    // The failed read gives one warning and an empty list but leaves the file alone; only a write
    // moves its text aside.
    EXPECT_EQ(read(file()), broken);

    hooks.ban_player("g", "192.0.2.9", "1800");
    // The unreadable text must survive under the .bad name, or the new list would destroy bans
    // that a person could still recover by hand.
    EXPECT_EQ(read(user() / "banlist.ron.bad"), broken);
    ASSERT_EQ(on_disk().size(), 1u);
    EXPECT_EQ(on_disk()[0].guid, "g");
}

TEST_F(BanListTest, WriteFailuresAreWarningsAndTheListStays) {
    auto host = create();
    ASSERT_TRUE(host);
    // Read while there is no file; then a folder takes the file's place.
    load_ban_list(host->user, host->console.log);
    // The folder is given content, so it can be neither opened as a file nor removed by a plain
    // delete.
    fs::create_directories(file() / "x");
    add_ban(host->user.files, "g", "192.0.2.1", unix_time_seconds() + 100);
    save_ban_list(host->user, host->console.log, unix_time_seconds());
    const auto saved = lines_from(*host, "ban list banlist.ron: ");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].rfind("1 ", 0), 0u) << saved[0];

    write_ban_list(host->user, host->console.log, "banlist.ron", unix_time_seconds());
    const auto exported = lines_from(*host, "BanList::export banlist.ron: ");
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].rfind("1 ", 0), 0u) << exported[0];
    EXPECT_EQ(host->user.files.bans.bans.size(), 1u);

    // The list never goes outside the user data directory.
    for (const char* name : {"../escaped.ron", "sub/banlist.ron", "", ".."}) {
        SCOPED_TRACE(name);
        write_ban_list(host->user, host->console.log, name, unix_time_seconds());
        // The name is part of the prefix, so each pass counts only the line of its own refusal.
        EXPECT_EQ(
            lines_from(*host, std::string("BanList::export ") + name + ": not a plain").size(), 1u);
    }
    // "../escaped.ron" taken from the user folder would land here, directly in the test's folder.
    EXPECT_FALSE(fs::exists(dir_ / "escaped.ron"));

    fs::remove_all(file());
    write_ban_list(host->user, host->console.log, "exported.ron", unix_time_seconds());
    const auto list = shell::read_banlist_file(read(user() / "exported.ron"));
    ASSERT_TRUE(list.ok()) << list.error();
    // The ban had 100 seconds to run when it was made, so it has not ended and the export must
    // hold it.
    EXPECT_EQ(list->bans, host->user.files.bans.bans);
}

}  // namespace
}  // namespace kr::engine
