#pragma once

#include <cstdint>

namespace kr::platform {

// The UDP ports Korvel's servers take when none is given: the game server's
// and the master server's. They stand below both the network and the user's
// settings, so that the network's defaults and the settings' agree.
inline constexpr std::uint16_t kDefaultGamePort = 28000;
inline constexpr std::uint16_t kDefaultMasterPort = 28100;

}  // namespace kr::platform
