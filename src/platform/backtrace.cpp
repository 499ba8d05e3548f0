#include "platform/backtrace.h"

#include <cstdlib>

#if defined(__GLIBC__) || defined(__APPLE__)
#include <execinfo.h>
#define KR_HAS_EXECINFO 1
#endif

namespace kr::platform {

std::string capture_backtrace() {
#ifdef KR_HAS_EXECINFO
    void* frames[128];
    const int count = ::backtrace(frames, 128);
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
#else
    return "(no backtrace on this platform)";
#endif
}

}  // namespace kr::platform
