#include "platform/user_dir.h"

#include <cstdlib>

namespace kr::platform {

namespace {

// Environment texts are UTF-8 here; the path type must not read them in the
// Windows code page.
std::filesystem::path path_from_utf8(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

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
        if (auto xdg = non_empty(env, "XDG_DATA_HOME")) {
            std::filesystem::path base = path_from_utf8(*xdg);
            if (base.is_absolute()) {
                return base / "korvel";
            }
        }
        if (auto home = non_empty(env, "HOME")) {
            return path_from_utf8(*home) / ".local" / "share" / "korvel";
        }
    }
    return std::filesystem::path("korvel-data");
}

std::filesystem::path user_data_dir() {
#ifdef _WIN32
    return user_data_dir(process_env, OsFamily::windows);
#else
    return user_data_dir(process_env, OsFamily::unix_like);
#endif
}

std::optional<std::string> process_env(const std::string& name) {
#ifdef _WIN32
    std::wstring wide_name =
        std::filesystem::path(std::u8string(name.begin(), name.end())).wstring();
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    std::u8string utf8 = std::filesystem::path(value).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

}  // namespace kr::platform
