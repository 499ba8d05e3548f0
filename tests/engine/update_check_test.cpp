/*
 * Checks the path from a release feed's answer to the tag of a newer release: parsing version
 * text, picking the tag out of a JSON record, and keeping it in a cell that takes one value. Those
 * steps are tested on plain strings first. On systems other than Windows the same path then runs
 * through a real child process, a shell script put in curl's place, so exit status, arguments and
 * the lookup on PATH count too. Each of those tests builds its script in its own temporary
 * directory and reads the cell or the recorded arguments afterwards.
 */
#include "engine/update_check.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kr::engine {
namespace {

namespace fs = std::filesystem;

TEST(UpdateCheck, ParseVersionReadsMajorMinorAndAnOptionalPatch) {
    struct Case {
        const char* text;
        std::optional<Version> version;
    };
    // Major and minor must both parse, while a bad patch just becomes 0. The same overflow
    // therefore ends in two ways: 18446744073709551616, one past the largest 64-bit unsigned
    // value, rejects the text as a major number, but an oversized patch in
    // "1.2.99999999999999999999" still gives 1.2.0.
    const Case kCases[] = {
        {"0.5.0", Version{0, 5, 0}},
        {"V0.4.3-beta", Version{0, 4, 3}},
        {"v0.4.3", Version{0, 4, 3}},
        {"vVv2.1.7", Version{2, 1, 7}},
        {" \t1.2\xe2\x80\x83", Version{1, 2, 0}},  // an em space trails
        {"1.2", Version{1, 2, 0}},
        {"1.2.x", Version{1, 2, 0}},
        {"1.2.", Version{1, 2, 0}},
        {"1.2.99999999999999999999", Version{1, 2, 0}},
        {"1.2.3.4", Version{1, 2, 3}},
        {"1.2+build.5", Version{1, 2, 0}},
        {"18446744073709551615.0", Version{18446744073709551615u, 0, 0}},
        {"18446744073709551616.0", std::nullopt},
        {"1", std::nullopt},
        {".1.2", std::nullopt},
        {"1..2", std::nullopt},
        {"+1.2", std::nullopt},
        {"1.-2", std::nullopt},
        {"nightly", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_version(c.text), c.version);
    }
}

TEST(UpdateCheck, NewerReleaseTagNamesOnlyANewerRelease) {
    struct Case {
        const char* record;
        std::optional<std::string> tag;
    };
    // The expected tags depend on kOwnVersion, so raising it can turn rows that name a tag into
    // nullopt. A returned tag keeps its spelling, "V1.0" and not 1.0.0, because the parsed version
    // serves just for the comparison.
    const Case kCases[] = {
        {R"({"tag_name":"V0.4.3"})", std::nullopt},  // equal
        {R"({"tag_name": "V0.4.10"})", "V0.4.10"},   // 10 after 3
        {R"({"tag_name" : "V1.0"})", "V1.0"},
        {R"({"tag_name":"v0.4.2"})", std::nullopt},  // older
        {R"({"tag_name":"nightly"})", std::nullopt},
        {R"({"name":"v9.0.0"})", std::nullopt},
        {R"({"tag_name": 5})", std::nullopt},
        {R"({"id":1,"tag_name":"v0.5.0","name":"v0.6.0"})", "v0.5.0"},
        {R"({"tag_name":"v0.5.0","tag_name":"v0.9.0"})", "v0.5.0"},  // the first key
        {R"({"tag_name":"v0.5.0)", "v0.5.0"},                        // to the end
        {R"({"tag_name":"v0.5.0\"x"})", "v0.5.0\\"},                 // no escapes read
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(newer_release_tag(c.record, kOwnVersion), c.tag);
    }
}

// The prefix has 7 characters and the whole tag 47, so the cut at 32 leaves the prefix and 25
// letters. In the second record the escape byte and the tab are dropped, while the printable "[2J"
// after the escape stays.
TEST(UpdateCheck, NewerReleaseTagKeepsThirtyTwoPrintableCharacters) {
    const std::string long_tag = "v1.0.0-" + std::string(40, 'a');
    EXPECT_EQ(newer_release_tag("{\"tag_name\":\"" + long_tag + "\"}", kOwnVersion),
              long_tag.substr(0, 32));
    EXPECT_EQ(newer_release_tag("{\"tag_name\":\"v1.0.0-\x1b[2J\tok\"}", kOwnVersion),
              "v1.0.0-[2Jok");
}

TEST(UpdateCheck, SetOnceTextKeepsTheFirstText) {
    SetOnceText cell;
    EXPECT_FALSE(cell.get());
    EXPECT_TRUE(cell.set("v1.0"));
    EXPECT_FALSE(cell.set("v2.0"));
    EXPECT_EQ(cell.get(), "v1.0");
}

#ifndef _WIN32

// A stand-in for curl: a script that writes its arguments, one a line, next
// to itself and then prints `output` and exits with `status`.
class UpdateCheckTool : public test::TempDirTest {
protected:
    // The output goes through a file and cat, so quotes and odd bytes in it need no shell quoting.
    // A second call in the same test replaces both script and output, which lets one test play
    // several answers in turn.
    fs::path fake_curl(const std::string& output, int status) {
        const fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        const fs::path tool = bin / "curl";
        write(dir_ / "output", output);
        write(tool,
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                  (dir_ / "args").string() +
                  "'\n"
                  "cat '" +
                  (dir_ / "output").string() + "'\nexit " + std::to_string(status) + "\n");
        // The script is started as a program by its path, which needs the execute permission.
        fs::permissions(tool, fs::perms::owner_all);
        return tool;
    }
    // The script creates the args file before it prints anything, so the file shows a start even
    // when the exit status is a failure. It stays for the rest of the test.
    bool tool_ran() const { return fs::exists(dir_ / "args"); }

    platform::EnvLookup env(std::map<std::string, std::string> vars) const {
        // emplace leaves a PATH given by the caller in place. The relative entry comes first, so a
        // search has to pass over it to reach the script's folder.
        vars.emplace("PATH", "relative:" + (dir_ / "bin").string());
        // The map is captured by value because the returned lookup outlives this call.
        return [vars](const std::string& name) -> std::optional<std::string> {
            const auto found = vars.find(name);
            return found == vars.end() ? std::nullopt : std::optional(found->second);
        };
    }
};

TEST_F(UpdateCheckTool, FetchRunsCurlWithTheLimitAndTheFeedAddress) {
    const fs::path curl = fake_curl("{\"tag_name\":\"v0.5.0\"}\xff", 0);
    // An invalid byte comes back as the replacement character.
    EXPECT_EQ(fetch_latest_release(curl), "{\"tag_name\":\"v0.5.0\"}\xef\xbf\xbd");
    // One argument a line also proves the splitting: -H and its header arrive as two arguments.
    // The order is part of the expectation.
    EXPECT_EQ(read(dir_ / "args"),
              "-fsSL\n--max-time\n5\n-H\nAccept: application/json\n"
              "https://korvel.invalid/releases/latest\n");
}

TEST_F(UpdateCheckTool, ANewerReleaseIsLeftInTheCell) {
    SetOnceText cell;
    run_update_check(fake_curl(R"({"tag_name": "V0.4.10", "name": "x"})", 0), cell);
    // The cell is read straight after the call, so run_update_check has to do its work before it
    // returns.
    EXPECT_EQ(cell.get(), "V0.4.10");
    // A second answer does not replace the first.
    run_update_check(fake_curl(R"({"tag_name": "V0.9.0"})", 0), cell);
    EXPECT_EQ(cell.get(), "V0.4.10");
}

TEST_F(UpdateCheckTool, AFailedToolOrAnOldReleaseLeavesTheCellEmpty) {
    SetOnceText cell;
    // curl's status for an error answer of the server under -f.
    run_update_check(fake_curl(R"({"tag_name": "V9.0"})", 22), cell);
    EXPECT_FALSE(cell.get());
    run_update_check(fake_curl(R"({"tag_name": "V0.4.3"})", 0), cell);
    EXPECT_FALSE(cell.get());
    run_update_check(dir_ / "no-such-curl", cell);
    EXPECT_FALSE(cell.get());
}

TEST_F(UpdateCheckTool, NoCheckStartsOutsideTheWindowedRoleOrWhenSwitchedOff) {
    // With a newer release on offer, an empty cell can be put down to the switches and not to the
    // answer.
    fake_curl(R"({"tag_name": "V9.0"})", 0);
    SetOnceText cell;
    EXPECT_FALSE(start_update_check(false, env({}), cell));
    EXPECT_FALSE(start_update_check(true, env({{"KR_NO_UPDATE_CHECK", ""}}), cell));
    EXPECT_FALSE(start_update_check(true, env({{"KR_DEV", "1"}}), cell));
    EXPECT_FALSE(tool_ran());
    EXPECT_FALSE(cell.get());
    // Without curl on an absolute folder of PATH there is nothing to start.
    const platform::EnvLookup no_curl = [](const std::string& name) -> std::optional<std::string> {
        if (name == "PATH") {
            return std::string("bin:.");
        }
        return std::nullopt;
    };
    EXPECT_FALSE(start_update_check(true, no_curl, cell));
}

#endif

}  // namespace
}  // namespace kr::engine
