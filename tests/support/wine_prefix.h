#pragma once

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/korvel_process.h"

// The Windows build's korvel.exe started under Wine by a test: each run in a
// prefix of its own, without Wine's own messages or its offers of the .NET
// and HTML engines, which would ask; paths of this system given on the drive
// Z: that a fresh prefix maps to its root.
namespace kr::test {

// A path as a program under Wine reads it.
inline std::string wine_path(const std::filesystem::path& path) {
    return "Z:" + path.string();
}

// Wine names the prefix's user folder after the user running it.
inline std::string wine_user_name() {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_name) {
        return entry->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "root";
}

// The prefix's %APPDATA%, where korvel.exe keeps its user folder when no
// --data names one.
inline std::filesystem::path wine_app_data(const std::filesystem::path& prefix) {
    return prefix / "drive_c" / "users" / wine_user_name() / "AppData" / "Roaming";
}

// The variables every Wine run of a test starts with, in `prefix`.
inline std::vector<std::string> wine_variables(const std::filesystem::path& prefix) {
    return {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// Ends the wineserver of a Wine prefix, which outlives the prefix's last
// program by a few seconds: ended, it holds nothing of the prefix's folder.
// Its output goes to wineserver_out.txt and _err.txt in `folder`. Whether it
// ended within `limit`.
inline bool end_wineserver(const std::filesystem::path& prefix, const std::filesystem::path& folder,
                           std::chrono::milliseconds limit) {
    KorvelProcess::Start s;
    s.program = "/usr/bin/env";
    s.args = {"WINEPREFIX=" + prefix.string(), "wineserver", "-k"};
    s.out = folder / "wineserver_out.txt";
    s.err = folder / "wineserver_err.txt";
    KorvelProcess wineserver(s);
    return wineserver.wait_exit(limit).has_value();
}

// Makes a fresh prefix at `prefix` and waits until its wineserver has
// ended on its own, the registry written: a finished prefix that copies of
// it start from. Wine's output goes to wineboot_out.txt and _err.txt in
// `folder`. Whether it was made within `limit`.
inline bool make_wine_prefix(const std::filesystem::path& prefix,
                             const std::filesystem::path& folder, std::chrono::milliseconds limit) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"wineboot", "-i"},
                                                    std::vector<std::string>{"wineserver", "-w"}}) {
        KorvelProcess::Start s;
        s.program = "/usr/bin/env";
        s.args = wine_variables(prefix);
        s.args.insert(s.args.end(), command.begin(), command.end());
        s.out = folder / "wineboot_out.txt";
        s.err = folder / "wineboot_err.txt";
        KorvelProcess step(s);
        if (step.wait_exit(limit) != std::optional<int>(0)) {
            return false;
        }
    }
    return std::filesystem::is_directory(wine_app_data(prefix));
}

// The built korvel's start turned into korvel.exe's under Wine in `prefix`:
// its arguments and its own KR_ variables that are paths of this system
// given on the drive Z:, the Wine variables added.
inline KorvelProcess::Start under_wine_start(KorvelProcess::Start start,
                                             const std::filesystem::path& program,
                                             const std::filesystem::path& prefix) {
    const auto is_path = [](std::string_view text) { return text.starts_with('/'); };
    std::vector<std::string> args = {"wine", program.string()};
    for (const std::string& arg : start.args) {
        args.push_back(is_path(arg) ? wine_path(arg) : arg);
    }
    std::vector<std::string> env = wine_variables(prefix);
    for (const std::string& entry : start.env) {
        const std::size_t equals = entry.find('=');
        const std::string_view value = std::string_view(entry).substr(equals + 1);
        if (entry.starts_with("KR_") && equals != std::string::npos && is_path(value)) {
            env.push_back(entry.substr(0, equals + 1) + wine_path(std::string(value)));
        } else {
            env.push_back(entry);
        }
    }
    start.program = "/usr/bin/env";
    start.args = std::move(args);
    start.env = std::move(env);
    return start;
}

}  // namespace kr::test
