#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include <optional>
#include <string>

#include "platform/user_dir.h"
#include "platform/utf8.h"

// Environment variables set for a test, in the block platform::process_env
// reads and started programs inherit (on Windows the system's, not the C
// library's copy of it).
namespace kr::test {

// Sets (or with none removes) one variable; whether the system took it.
inline bool set_env_variable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    const std::wstring wide_value = value ? wide_from_utf8(*value) : std::wstring();
    return SetEnvironmentVariableW(wide_from_utf8(name).c_str(),
                                   value ? wide_value.c_str() : nullptr) != 0;
#else
    return (value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str())) == 0;
#endif
}

// Sets a variable the process's environment does not hold yet: the run's
// own choice, when it made one, stands.
inline void set_env_default(const std::string& name, const std::string& value) {
    if (!platform::process_env(name)) {
        set_env_variable(name, value);
    }
}

// One variable set (or with none removed) for the length of a test and put
// back afterwards, for code that reads the process's own environment.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(platform::process_env(name_)) {
        set_env_variable(name_, value);
    }
    ~ScopedEnv() { set_env_variable(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace kr::test
