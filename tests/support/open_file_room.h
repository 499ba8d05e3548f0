#pragma once

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstddef>
#include <limits>

// Room for a test that holds many sockets at once.
namespace kr::test {

// Raises the process's limit of open files towards `wanted` where the
// system has one (POSIX), and gives the limit then in force. Windows limits
// sockets by memory alone, which a test's few thousand do not reach.
inline std::size_t open_file_room(std::size_t wanted) {
#ifdef _WIN32
    (void)wanted;
    return std::numeric_limits<std::size_t>::max();
#else
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) {
        return 0;
    }
    if (files.rlim_cur < wanted) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, wanted);
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) {
            ::getrlimit(RLIMIT_NOFILE, &files);
        }
    }
    return static_cast<std::size_t>(files.rlim_cur);
#endif
}

}  // namespace kr::test
