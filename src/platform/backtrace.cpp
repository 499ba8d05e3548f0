/*
 * Turns the current call stack into text, one numbered frame to a line, through execinfo on glibc
 * and Apple systems and through the Win32 API on Windows, where describe_frame words each frame;
 * elsewhere a fixed sentence is returned.
 */
#include "platform/backtrace.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__) || defined(__APPLE__)
#include <execinfo.h>
#define KR_HAS_EXECINFO 1
#elif defined(_WIN32)
#include <windows.h>
#endif

#ifdef _WIN32
#include "platform/utf8.h"
#endif

namespace kr::platform {

namespace {

// The most frames a report lists.
constexpr int kMaxFrames = 128;

#ifdef _WIN32
// "korvel.exe+0x1a2b3": the module's file name and the frame's offset in
// it, which the build's line tables turn into a place (addr2line -e).
std::string describe_frame(void* address) {
    HMODULE module = nullptr;
    wchar_t file[MAX_PATH] = {};
    std::string name = "?";
    // FROM_ADDRESS makes the second argument an address inside the module instead of a name.
    // UNCHANGED_REFCOUNT takes no reference, so the handle must not be freed.
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module) &&
        GetModuleFileNameW(module, file, MAX_PATH) != 0) {
        std::string path = utf8_from_wide(file);
        const std::size_t cut = path.find_last_of("\\/");
        name = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    // A module's handle is its load address, so the offset is the same wherever it was loaded.
    // With no module the handle is null, and the absolute address follows the "?".
    const auto offset =
        reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);
    char text[32];
    std::snprintf(text, sizeof text, "+0x%llx", static_cast<unsigned long long>(offset));
    return name + text;
}
#endif

}  // namespace

std::string capture_backtrace() {
#ifdef KR_HAS_EXECINFO
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // One allocation holds the array and its strings, so the single free below releases both. It
    // is null when memory runs out; the frames then read "?".
    char** symbols = ::backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (!text.empty()) {
            text += '\n';
        }
        text += std::to_string(i) + ": ";
        text += symbols != nullptr ? symbols[i] : "?";
    }
    std::free(symbols);
    return text;
#elif defined(_WIN32)
    void* frames[kMaxFrames];
    const USHORT count = RtlCaptureStackBackTrace(0, kMaxFrames, frames, nullptr);
    std::string text;
    for (USHORT i = 0; i < count; ++i) {
        if (!text.empty()) {
            text += '\n';
        }
        text += std::to_string(i) + ": " + describe_frame(frames[i]);
    }
    return text;
#else
    return "(no backtrace on this platform)";
#endif
}

}  // namespace kr::platform
