#pragma once

#include <cstddef>
#include <span>

namespace kr::platform {

// Reads what the open file number `fd` (0 is standard input) gives next into
// `buffer`, waiting until it gives something: the count of bytes, 0 at its
// end or when it fails. A read a signal broke off is made again.
std::size_t read_input(int fd, std::span<char> buffer);

}  // namespace kr::platform
