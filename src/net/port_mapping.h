#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "net/address.h"
#include "net/nat_pmp.h"
#include "net/port_map_error.h"
#include "net/upnp.h"
#include "platform/channel.h"
#include "platform/clock.h"

// The router port mapping of the game server's port: one background thread
// asks the router by NAT-PMP and then UPnP, renews before the lease ends,
// retries after failures and deletes the mapping when told to stop. The
// host sees only a handle and a copied status.
namespace kr::net {

struct PortMappingConfig {
    std::chrono::nanoseconds timeout = std::chrono::seconds(2);
    SocketAddress ssdp_addr = kSsdpAddress;
    std::uint16_t natpmp_port = 5351;
    std::optional<Ipv4> gateway;
    bool natpmp = true;
    bool upnp = true;
    // What the waits between attempts run on; the operating system's
    // monotonic clock when absent. A test hands a manual clock to move
    // through leases and retries without sleeping.
    std::shared_ptr<const platform::Clock> clock;
};

enum class PortMapMethod : std::uint8_t { NatPmp = 0, Upnp = 1 };
const char* port_map_method_text(PortMapMethod method);

struct PortMappingPending {
    bool operator==(const PortMappingPending&) const = default;
};
struct PortMappingMapped {
    std::uint16_t external_port = 0;
    std::optional<Ipv4> external_addr;
    PortMapMethod method = PortMapMethod::NatPmp;
    bool operator==(const PortMappingMapped&) const = default;
};
struct PortMappingFailed {
    std::string text;
    bool operator==(const PortMappingFailed&) const = default;
};
using PortMappingStatus = std::variant<PortMappingPending, PortMappingMapped, PortMappingFailed>;

// The status shared by the thread and the host; the lock is held only to
// copy or replace it, never across network I/O.
// `changes` counts the replacements, so that a reader asking every step
// sees that nothing changed without taking the lock.
struct SharedPortMappingStatus {
    std::mutex mutex;
    PortMappingStatus status;
    std::atomic<std::uint64_t> changes{0};
};

struct PortMapStop {};

// Dropping the handle stops the thread at its next wait without waiting
// for it; the thread then deletes its mapping on its own.
struct PortMappingHandle {
    platform::Sender<PortMapStop> stop;
    std::shared_ptr<SharedPortMappingStatus> status;
};

std::unique_ptr<PortMappingHandle> start_port_mapping(std::uint16_t port, PortMappingConfig config);
PortMappingStatus port_mapping_status(const PortMappingHandle& handle);

}  // namespace kr::net
