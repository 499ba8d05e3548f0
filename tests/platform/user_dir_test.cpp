/*
 * Checks how the user's data folder is chosen and how environment variables are read. The table
 * test hands user_data_dir a lookup over a map, so both families' rules run on either system
 * without touching the real environment. The other tests change variables of the process itself
 * through set_variable and put them back or remove them at the end, since later tests run in the
 * same process.
 */
#include "platform/user_dir.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8.h"
#endif

namespace kr::platform {
namespace {

// generic_u8string gives char8_t text, which doesn't convert to std::string by itself, so the
// bytes are copied over one by one.
std::string utf8_generic(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// A path of a UTF-8 text, on Windows too, where a narrow text is read in
// the code page.
std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

TEST(UserDataDir, FollowsThePlatformRules) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* label;
        OsFamily os;
        Env env;
        std::filesystem::path expected;
    };
    const std::filesystem::path kFallback = "korvel-data";
    // On the Unix side an empty or relative XDG_DATA_HOME counts as unset and HOME is asked next;
    // with HOME empty or unset too, the relative fallback remains. So "rel/xdg" with /home/ana
    // gives /home/ana/.local/share/korvel.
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
         utf8_path("/home/\xC3\xA5sa/.local/share/korvel")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        // Keeps a missing variable (nullopt) apart from one set to an empty text, as the cases for
        // each need.
        auto lookup = [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        // The UTF-8 texts with '/' between folders, so that a Windows build
        // can check the other family's rules too.
        EXPECT_EQ(utf8_generic(user_data_dir(lookup, c.os)), utf8_generic(c.expected));
    }
}

// Sets (or with none removes) a variable of the process's environment.
void set_variable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // A named local, so the pointer taken from it stays valid during the call; a null pointer
    // removes the variable. A failed ASSERT leaves only this helper, and the calling test goes on.
    const std::wstring wide_value = value ? wide_from_utf8(*value) : std::wstring();
    ASSERT_TRUE(SetEnvironmentVariableW(wide_from_utf8(name).c_str(),
                                        value ? wide_value.c_str() : nullptr));
#else
    // The 1 lets setenv replace a value that is already there.
    ASSERT_EQ(value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str()), 0);
#endif
}

TEST(ProcessEnv, TellsUnsetFromEmptyAndReadsUtf8) {
    // The last value ends in a character beyond U+FFFF, which takes four bytes in UTF-8 and two
    // units in Windows' wide text.
    const std::optional<std::string> kValues[] = {std::nullopt, "", "/data",
                                                  "/home/\xC3\xA5sa/\xF0\x9F\x98\x80"};
    for (const auto& value : kValues) {
        SCOPED_TRACE(value.value_or("(unset)"));
        set_variable("KR_TEST_VARIABLE", value);
        EXPECT_EQ(process_env("KR_TEST_VARIABLE"), value);
    }
    set_variable("KR_TEST_VARIABLE", std::nullopt);
}

#ifdef _WIN32
// The shell's roaming application data folder, which %APPDATA% names too,
// and which wins when the variable says otherwise.
TEST(UserDataDir, IsUnderTheShellsRoamingAppDataFolder) {
    const std::optional<std::string> appdata = process_env("APPDATA");
    // Stops here if the variable is unset, since its value is dereferenced next and restored at
    // the end.
    ASSERT_TRUE(appdata);
    const std::filesystem::path expected =
        std::filesystem::path(wide_from_utf8(*appdata)) / "korvel";
    EXPECT_EQ(user_data_dir(), expected);
    set_variable("APPDATA", "C:\\elsewhere");
    EXPECT_EQ(user_data_dir(), expected);
    // The checks above are EXPECTs, so this line runs even when one of them fails.
    set_variable("APPDATA", appdata);
}
#endif

}  // namespace
}  // namespace kr::platform
