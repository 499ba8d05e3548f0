/*
 * Makes one read through the platform's own call and repeats it only when a signal broke it off.
 */
#include "platform/input_read.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kr::platform {

std::size_t read_input(int fd, std::span<char> buffer) {
    for (;;) {
#ifdef _WIN32
        // The C library's read takes an unsigned count.
        const int got = ::_read(fd, buffer.data(),
                                static_cast<unsigned>(std::min<std::size_t>(
                                    buffer.size(), std::numeric_limits<int>::max())));
#else
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
#endif
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // May be fewer bytes than the buffer holds. An error and the end of input both come out as
        // 0.
        return got <= 0 ? 0 : static_cast<std::size_t>(got);
    }
}

}  // namespace kr::platform
