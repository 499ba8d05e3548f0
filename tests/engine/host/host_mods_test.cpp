/*
 * Exercises the host's handling of mods against real folders on disk: which mods are announced,
 * how they compare with a server's list, how the enabled setting is read, and what opening the
 * folder logs. Two lists matter throughout: the installed mods, which list_mods finds under the
 * user directory, and the active ones in host_.data.assets.mods. SetUp fills the first by writing
 * files and the second by copying records out of the first, so a test can have a mod that is
 * installed but not active. Results are checked as exact text, either returned or taken from the
 * console log.
 */
#include "engine/host/host_mods.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/host/host.h"
#include "engine/userdata/asset_setup.h"
#include "shell/settings_file.h"
#include "shell/vars.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

// A user data directory with three installed mods: "Heavy" and "Arena"
// change the game, "Looks" is cosmetic. Heavy and Looks are active.
class HostModsTest : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        host_.console.log.echo = false;
        // Must be set before the list_mods call below, which finds the mods through host_.user.
        host_.user.dir = user();
        // Heavy alone gets a mod.ron, so its name and version differ from its folder. The other
        // two go by their folder names and have no version.
        put(mods() / "Heavy" / "mod.ron", R"((name: "Heavy Rules", version: "1.2"))");
        put(mods() / "Heavy" / "data" / "tanks.ron", "(heavy)");
        put(mods() / "Arena" / "missions" / "arena.ron", "(arena)");
        put(mods() / "Looks" / "textures" / "grass.png", "green");
        for (const assets::ModRecord& mod : list_mods(host_.user)) {
            if (mod.id == "Heavy" || mod.id == "Looks") {
                host_.data.assets.mods.push_back(mod);
            }
        }
    }

    fs::path user() const { return dir_ / "user"; }
    fs::path mods() const { return user() / "mods"; }
    // Makes the parent folders first, so a test can name a file deep inside a mod that does not
    // exist yet.
    void put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        write(path, bytes);
    }
    // Searches the installed mods, not the active ones, so it also works for Arena. The id is the
    // folder name; the entry returned carries the display name. An unknown id marks the test
    // failed but does not stop it, and yields an empty entry.
    net::ModEntry identity(const std::string& id) {
        for (const assets::ModRecord& mod : list_mods(host_.user)) {
            if (mod.id == id) {
                return {mod.name, mod.version, mod.fingerprint};
            }
        }
        ADD_FAILURE() << "no mod " << id;
        return {};
    }
    // Puts the numeric level before each text, so one string comparison covers both: "1 mods: no
    // file explorer" is a line of level 1.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const ConsoleLine& line : host_.console.log.lines) {
            out.push_back(std::to_string(static_cast<int>(line.level)) + " " + line.text);
        }
        return out;
    }

    HostContext host_;
};

TEST_F(HostModsTest, OnlyModsThatChangeTheGameAreAnnounced) {
    const std::vector<net::ModEntry> announced = collect_gameplay_mods(host_.data.assets.mods);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0], identity("Heavy"));
    EXPECT_EQ(announced[0].name, "Heavy Rules");
    EXPECT_EQ(announced[0].version, "1.2");
    EXPECT_NE(announced[0].fingerprint, 0u);
}

TEST_F(HostModsTest, TheServerComparisonSaysWhatToChange) {
    const net::ModEntry heavy = identity("Heavy");
    const net::ModEntry arena = identity("Arena");
    // Flipping the lowest bit guarantees a fingerprint unlike Arena's, while the capitals show
    // that names are matched without regard to case.
    const net::ModEntry other_arena{"ARENA", "2.0", arena.fingerprint ^ 1};
    // With an empty version the message must name the mod as "Ghost", with no trailing space.
    const net::ModEntry ghost{"Ghost", "", 77};
    const std::string disable_heavy =
        "disable the mod \"Heavy Rules 1.2\" (the server does not use it)";
    struct Case {
        const char* what;
        std::vector<net::ModEntry> server;
        // Holds just the middle of the message; nullopt stands for a match.
        std::optional<std::string> differences;
    };
    const Case cases[] = {
        {"same gameplay mods; the cosmetic one plays no part", {heavy}, std::nullopt},
        {"installed here but not enabled", {heavy, arena}, "enable the mod \"Arena\""},
        {"same name, other content",
         {heavy, other_arena},
         "your mod \"Arena\" differs from the server's \"ARENA 2.0\""},
        {"not here at all", {ghost, heavy}, "the mod \"Ghost\" is missing"},
        {"enabled here, unknown to the server", {}, disable_heavy},
        {"two lines", {ghost}, "the mod \"Ghost\" is missing; " + disable_heavy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> text = check_server_mods(host_.user, host_.data, c.server);
        if (!c.differences) {
            EXPECT_EQ(text, std::nullopt);
            // There is no expected text to dereference in a matching case.
            continue;
        }
        EXPECT_EQ(text, "This server's game is modded differently: " + *c.differences +
                            ". Change your mods in Options > Mods and restart.");
    }

    // Neither side with gameplay mods: a match.
    host_.data.assets.mods.clear();
    EXPECT_EQ(check_server_mods(host_.user, host_.data, {}), std::nullopt);
}

TEST_F(HostModsTest, TheEnabledSettingIsCutAtEveryTab) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // Three tabs give four names, and empty pieces are kept, so even an empty setting yields one
    // empty name that callers must cope with.
    const Case cases[] = {
        {"", {""}},
        {"Heavy", {"Heavy"}},
        {"Heavy\tLooks", {"Heavy", "Looks"}},
        {"Heavy\t\tLooks\t", {"Heavy", "", "Looks", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        shell::set_setting_string(host_.user.vars, "mods.enabled", c.text);
        EXPECT_EQ(enabled_mods(host_.user.vars), c.names);
    }
}

TEST_F(HostModsTest, AModEnabledTwiceInOtherCaseIsActiveOnce) {
    shell::Settings settings;
    // The first two entries both lead to the folder Looks. The second adds neither a record nor a
    // line, and Gone adds a line but no record.
    settings.mods.enabled = std::vector<std::string>{"looks", "LOOKS", "Gone"};
    ASSERT_TRUE(shell::SettingsFile(user() / shell::kSettingsFileName).save(settings).ok());
    const std::vector<fs::path> folders{mods()};
    const EnabledMods enabled = load_enabled_mods(user(), folders);
    ASSERT_EQ(enabled.mods.size(), 1u);
    EXPECT_EQ(enabled.mods[0].id, "Looks");
    EXPECT_EQ(enabled.lines, (std::vector<std::string>{"mod: Looks (Looks, cosmetic, 1 files)",
                                                       "mod: Gone is enabled but not installed"}));
}

TEST_F(HostModsTest, OpeningTheModsFolderCreatesItAndReportsEachOutcome) {
    fs::remove_all(mods());
    std::vector<fs::path> opened;
    // The opener is passed in, so the test sees which folder would be opened without starting a
    // file explorer.
    open_mods_folder(host_.user, host_.console.log, [&](const fs::path& folder) -> Status {
        opened.push_back(folder);
        return {};
    });
    EXPECT_TRUE(fs::is_directory(mods()));
    EXPECT_EQ(opened, std::vector<fs::path>{mods()});
    EXPECT_EQ(lines(), std::vector<std::string>{"0 mods: opened " + mods().string()});

    host_.console.log.lines.clear();
    open_mods_folder(host_.user, host_.console.log, [](const fs::path&) -> Status {
        return kr::err(std::string("no file explorer"));
    });
    EXPECT_EQ(lines(), std::vector<std::string>{"1 mods: no file explorer"});

    // A file where the folder should be: nothing to open.
    host_.console.log.lines.clear();
    fs::remove_all(mods());
    write(mods(), "a file");
    // Still holds the folder from the first call, which would spoil the emptiness check below.
    opened.clear();
    open_mods_folder(host_.user, host_.console.log, [&](const fs::path& folder) -> Status {
        opened.push_back(folder);
        return {};
    });
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(lines().size(), 1u);
    // Compares the start of the line and leaves the reason after the path open.
    EXPECT_EQ(lines()[0].rfind("1 mods: " + mods().string() + ": ", 0), 0u) << lines()[0];
}

}  // namespace
}  // namespace kr::engine
