#include "platform/running_program.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "platform/utf8.h"
#else
#include <unistd.h>
#endif

namespace kr::platform {

unsigned long process_id() {
#ifdef _WIN32
    return static_cast<unsigned long>(::GetCurrentProcessId());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

std::optional<std::filesystem::path> executable_path() {
#ifdef _WIN32
    // The call cuts a path longer than the buffer and says so only by
    // filling it, so the buffer grows until the path fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__linux__)
    std::error_code ec;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::nullopt;
    }
    return executable;
#else
    return std::nullopt;
#endif
}

std::vector<std::string> program_arguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) {
            args.push_back(utf8_from_wide(wide[i]));
        }
        ::LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

int finish_process(int code) {
#ifdef _WIN32
    std::fflush(nullptr);
    std::_Exit(code);
#else
    return code;
#endif
}

[[noreturn]] void end_process_now(int code) {
#ifdef _WIN32
    // ExitProcess would call each library's detach first, and a driver's
    // may wait for the thread it holds.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
#endif
    std::_Exit(code);
}

}  // namespace kr::platform
