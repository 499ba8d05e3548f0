#include "platform/os_info.h"

#include <cctype>
#include <string>
#include <utility>

#include "platform/file_read.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace kr::platform {

namespace {

const char* built_arch() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#else
    return "unknown";
#endif
}

#ifdef _WIN32
// RtlGetVersion, because GetVersionExW reports the version the program's
// manifest declares it was made for (6.2, Windows 8's, without one), not
// the running one.
std::string windows_version() {
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return {};
    }
    // Through the generic function type, the cast g++ takes without a
    // warning about the signatures.
    const auto get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    RTL_OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (get_version == nullptr || get_version(&version) != 0) {
        return {};
    }
    return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           "." + std::to_string(version.dwBuildNumber);
}
#endif

}  // namespace

std::string_view built_os_name() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

OsInfo os_info() {
    OsInfo info{std::string(built_os_name()), {}, built_arch()};
#ifdef _WIN32
    info.version = windows_version();
    // A 32-bit or emulated build still reports the machine underneath.
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            info.arch = "x86_64";
            break;
        case PROCESSOR_ARCHITECTURE_ARM64:
            info.arch = "aarch64";
            break;
        case PROCESSOR_ARCHITECTURE_INTEL:
            info.arch = "x86";
            break;
        default:
            break;
    }
#else
    struct utsname name;
    if (uname(&name) == 0) {
        std::string os = name.sysname;
        for (char& c : os) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        info.os = os == "darwin" ? "macos" : os;
        info.version = name.release;
        std::string arch = name.machine;
        info.arch = arch == "arm64" ? "aarch64" : arch;
    }
#endif
    return info;
}

std::optional<std::string> cpu_info_text() {
    auto text = read_whole_file("/proc/cpuinfo");
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

}  // namespace kr::platform
