#include "platform/user_dir.h"

#include <cstdlib>

#ifdef _WIN32
// <windows.h> first: the shell's headers build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#endif

#include "platform/utf8.h"

namespace kr::platform {

namespace {

// Environment texts are UTF-8 here; the path type must not read them in the
// Windows code page.
std::filesystem::path path_from_utf8(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(wide_from_utf8(text));
#else
    return std::filesystem::path(text);
#endif
}

#ifdef _WIN32
// The user's roaming application data folder as the shell knows it (what
// %APPDATA% names, but also right where the variable was changed or
// removed); none when the shell cannot say.
std::optional<std::filesystem::path> roaming_app_data() {
    PWSTR folder = nullptr;
    const HRESULT result =
        SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && folder != nullptr && folder[0] != L'\0') {
        path = std::filesystem::path(folder);
    }
    // The shell allocates the text even when the call fails.
    CoTaskMemFree(folder);
    return path;
}
#endif

std::optional<std::string> non_empty(const EnvLookup& env, const std::string& name) {
    std::optional<std::string> value = env(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::filesystem::path user_data_dir(const EnvLookup& env, OsFamily os) {
    if (os == OsFamily::windows) {
        if (auto appdata = non_empty(env, "APPDATA")) {
            return path_from_utf8(*appdata) / "korvel";
        }
    } else {
        // Absolute by the POSIX rule, whatever system reads the variable.
        if (auto xdg = non_empty(env, "XDG_DATA_HOME"); xdg && xdg->front() == '/') {
            return path_from_utf8(*xdg) / "korvel";
        }
        if (auto home = non_empty(env, "HOME")) {
            return path_from_utf8(*home) / ".local" / "share" / "korvel";
        }
    }
    return std::filesystem::path("korvel-data");
}

std::filesystem::path user_data_dir() {
#ifdef _WIN32
    if (std::optional<std::filesystem::path> folder = roaming_app_data()) {
        return *folder / "korvel";
    }
    return user_data_dir(process_env, OsFamily::windows);
#else
    return user_data_dir(process_env, OsFamily::unix_like);
#endif
}

std::optional<std::string> process_env(const std::string& name) {
#ifdef _WIN32
    // The system's block, which child processes get, rather than the C
    // library's copy of it; the system also keeps a variable set empty.
    const std::wstring wide_name = wide_from_utf8(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() != ERROR_SUCCESS) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return utf8_from_wide(value);
        }
        // Too small: the length asked for counts the terminator.
        value.resize(length);
    }
#else
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

}  // namespace kr::platform
