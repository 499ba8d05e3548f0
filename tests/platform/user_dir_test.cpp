#include "platform/user_dir.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

TEST(UserDataDir, FollowsThePlatformRules) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* label;
        OsFamily os;
        Env env;
        std::filesystem::path expected;
    };
    const std::filesystem::path kFallback = "korvel-data";
    const Case kCases[] = {
        {"windows appdata",
         OsFamily::windows,
         {{"APPDATA", R"(C:\Users\ana\AppData\Roaming)"}},
         std::filesystem::path(R"(C:\Users\ana\AppData\Roaming)") / "korvel"},
        {"windows ignores xdg and home",
         OsFamily::windows,
         {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/ana"}},
         kFallback},
        {"windows empty appdata", OsFamily::windows, {{"APPDATA", ""}}, kFallback},
        {"xdg first",
         OsFamily::unix_like,
         {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/ana"}},
         "/xdg/korvel"},
        {"home when xdg unset",
         OsFamily::unix_like,
         {{"HOME", "/home/ana"}},
         "/home/ana/.local/share/korvel"},
        {"home when xdg empty",
         OsFamily::unix_like,
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/ana"}},
         "/home/ana/.local/share/korvel"},
        {"relative xdg ignored",
         OsFamily::unix_like,
         {{"XDG_DATA_HOME", "rel/xdg"}, {"HOME", "/home/ana"}},
         "/home/ana/.local/share/korvel"},
        {"unix ignores appdata", OsFamily::unix_like, {{"APPDATA", "/appdata"}}, kFallback},
        {"nothing set", OsFamily::unix_like, {}, kFallback},
        {"empty home", OsFamily::unix_like, {{"HOME", ""}}, kFallback},
        {"non-ascii home",
         OsFamily::unix_like,
         {{"HOME", "/home/\xC3\xA5sa"}},
         "/home/\xC3\xA5sa/.local/share/korvel"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        EXPECT_EQ(user_data_dir(lookup, c.os), c.expected);
    }
}

#ifndef _WIN32
TEST(ProcessEnv, TellsUnsetFromEmpty) {
    ASSERT_EQ(unsetenv("KR_TEST_VARIABLE"), 0);
    EXPECT_EQ(process_env("KR_TEST_VARIABLE"), std::nullopt);
    ASSERT_EQ(setenv("KR_TEST_VARIABLE", "", 1), 0);
    EXPECT_EQ(process_env("KR_TEST_VARIABLE"), std::optional<std::string>(""));
    ASSERT_EQ(setenv("KR_TEST_VARIABLE", "/data", 1), 0);
    EXPECT_EQ(process_env("KR_TEST_VARIABLE"), std::optional<std::string>("/data"));
    unsetenv("KR_TEST_VARIABLE");
}
#endif

}  // namespace
}  // namespace kr::platform
