#include "render/textures/parallel_map.h"

#include <thread>

namespace kr::render {

std::size_t available_parallelism() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}

}  // namespace kr::render
