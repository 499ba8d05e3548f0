#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/socket.h"

// Names to addresses through the system's resolver, and network interface
// names to the indices an IPv6 zone is written with.
namespace kr::platform {

enum class LookupFamily : std::uint8_t { Any, V4 };

// The IPv4 and IPv6 addresses the resolver gives for `name`, in its order,
// for sockets of `kind`; each has `port`, or 0 without one. A name the
// resolver knows nothing of is a NoSuchName failure.
SocketResult<std::vector<SocketEndpoint>> lookup_name(const std::string& name, LookupFamily family,
                                                      SocketKind kind,
                                                      std::optional<std::uint16_t> port);

// The index of the interface called `name`, 0 when there is none.
std::uint32_t interface_index(const std::string& name);

}  // namespace kr::platform
