/*
 * Counts the cores open to this process: on Linux the size of its affinity mask, otherwise the
 * hardware thread count, with an unknown count of 0 read as 1.
 */
#include "platform/work_ahead.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace kr::platform {

std::size_t usable_cores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<std::size_t>(count);
        }
    }
#endif
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : hardware;
}

}  // namespace kr::platform
