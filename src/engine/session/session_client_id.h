#pragma once

#include <cstdint>

namespace kr::engine {

using ClientId = std::uint32_t;
// Remote players of a server count up from here; local sessions use small ids.
inline constexpr ClientId kRemoteClientBase = 0x40000000;

}  // namespace kr::engine
