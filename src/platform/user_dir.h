#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kr::platform {

// Reads one environment variable: none when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

enum class OsFamily { windows, unix_like };

// The folder for the user's settings, profiles and logs (not created):
// - Windows: %APPDATA%\korvel;
// - elsewhere: $XDG_DATA_HOME/korvel, else $HOME/.local/share/korvel
//   (a relative XDG_DATA_HOME is ignored, as the XDG rules ask);
// - when the variables it needs are unset or empty, the folder korvel-data
//   relative to the working directory, so there is always an answer.
std::filesystem::path user_data_dir(const EnvLookup& env, OsFamily os);

// The same for this process's environment and operating system. On Windows
// the shell's roaming application data folder comes first, the variable
// only when the shell cannot name it.
std::filesystem::path user_data_dir();

// The real environment lookup (UTF-8 on every system).
std::optional<std::string> process_env(const std::string& name);

}  // namespace kr::platform
