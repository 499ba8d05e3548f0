#include "net/port_mapping.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/thread.h"

namespace kr::net {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr seconds kNatPmpLease{7200};
constexpr seconds kUpnpLease{3600};
constexpr seconds kRetryWait{60};
constexpr nanoseconds kShortestWait = std::chrono::milliseconds(100);

struct ActiveMapping {
    PortMapMethod method = PortMapMethod::NatPmp;
    UpnpControl upnp;
    NatPmpRouter gateway;
    std::uint16_t internal_port = 0;
    std::uint16_t external_port = 0;
    seconds lease{0};
    seconds requested_lease{0};
    std::optional<Ipv4> external_addr;
};

std::uint32_t lease_seconds(seconds lease) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(lease.count(), 0, std::numeric_limits<std::uint32_t>::max()));
}

void set_port_mapping_status(SharedPortMappingStatus& shared, PortMappingStatus status) {
    std::lock_guard<std::mutex> guard(shared.mutex);
    shared.status = std::move(status);
    shared.changes.fetch_add(1, std::memory_order_release);
}

using Failures = std::vector<std::pair<PortMapMethod, std::string>>;

Result<ActiveMapping> try_natpmp(std::uint16_t port, const PortMappingConfig& config) {
    Ipv4 ip{};
    if (config.gateway) {
        ip = *config.gateway;
    } else {
        KR_TRY(guess, guess_gateway());
        ip = *guess;
    }
    const NatPmpRouter router{ip, config.natpmp_port};
    KR_TRY(address, natpmp_external_address(router, config.timeout));
    KR_TRY(mapped, natpmp_map(router, port, port, lease_seconds(kNatPmpLease), config.timeout));
    ActiveMapping active;
    active.method = PortMapMethod::NatPmp;
    active.gateway = router;
    active.internal_port = port;
    active.external_port = mapped->external_port;
    active.lease = seconds(mapped->lifetime_seconds);
    active.requested_lease = kNatPmpLease;
    if (*address != Ipv4{0, 0, 0, 0}) {
        active.external_addr = *address;
    }
    return active;
}

Result<ActiveMapping> try_upnp(std::uint16_t port, const PortMappingConfig& config) {
    KR_TRY(control, discover_upnp_gateway(config.ssdp_addr, config.timeout));
    auto lease =
        upnp_add_mapping(*control, port, port, control->local_addr, kUpnpLease, config.timeout);
    if (!lease) {
        return err(std::move(lease).error());
    }
    ActiveMapping active;
    active.method = PortMapMethod::Upnp;
    active.internal_port = port;
    active.external_port = port;
    active.lease = *lease;
    active.requested_lease = kUpnpLease;
    if (auto address = upnp_external_address(*control, config.timeout)) {
        active.external_addr = *address;
    }
    active.upnp = std::move(control).value();
    return active;
}

Result<ActiveMapping> attempt(std::uint16_t port, const PortMappingConfig& config) {
    Failures failures;
    if (config.natpmp) {
        auto mapped = try_natpmp(port, config);
        if (mapped) {
            return mapped;
        }
        failures.emplace_back(PortMapMethod::NatPmp, std::move(mapped).error());
    }
    if (config.upnp) {
        auto mapped = try_upnp(port, config);
        if (mapped) {
            return mapped;
        }
        failures.emplace_back(PortMapMethod::Upnp, std::move(mapped).error());
    }
    if (failures.empty()) {
        return err("port mapping: no method enabled");
    }
    if (failures.size() == 1) {
        return err(std::move(failures.front().second));
    }
    std::string text;
    for (const auto& [method, error] : failures) {
        if (!text.empty()) {
            text += "; ";
        }
        text += std::string(port_map_method_text(method)) + ": " + error;
    }
    return err(std::move(text));
}

Result<ActiveMapping> renew_mapping(ActiveMapping active, const PortMappingConfig& config) {
    if (active.method == PortMapMethod::Upnp) {
        auto lease =
            upnp_add_mapping(active.upnp, active.external_port, active.internal_port,
                             active.upnp.local_addr, active.requested_lease, config.timeout);
        if (!lease) {
            return err(std::move(lease).error());
        }
        active.lease = *lease;
        if (auto address = upnp_external_address(active.upnp, config.timeout);
            address && *address) {
            active.external_addr = **address;
        }
        return active;
    }
    const std::uint32_t asked = std::max<std::uint32_t>(1, lease_seconds(active.requested_lease));
    KR_TRY(mapped, natpmp_map(active.gateway, active.internal_port, active.external_port, asked,
                              config.timeout));
    if (auto address = natpmp_external_address(active.gateway, config.timeout)) {
        active.external_addr = *address;
    }
    active.external_port = mapped->external_port;
    active.lease = seconds(mapped->lifetime_seconds);
    return active;
}

void remove_mapping(const ActiveMapping& active, const PortMappingConfig& config) {
    if (active.method == PortMapMethod::Upnp) {
        (void)upnp_delete_mapping(active.upnp, active.external_port, config.timeout);
    } else {
        (void)natpmp_map(active.gateway, active.internal_port, 0, 0, config.timeout);
    }
}

void port_mapping_thread(std::uint16_t port, const PortMappingConfig& config,
                         platform::Receiver<PortMapStop>& stop, SharedPortMappingStatus& status) {
    const platform::Clock& clock = *config.clock;
    std::optional<nanoseconds> wait = nanoseconds::zero();  // none: until stopped
    std::optional<ActiveMapping> active;
    for (;;) {
        if (wait) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(*wait).count();
            const auto woke = stop.recv_timeout(clock, us);
            if (woke || woke.error() == platform::RecvError::closed) {
                break;
            }
        } else {
            (void)stop.recv();
            break;
        }
        auto result = active ? renew_mapping(*active, config) : attempt(port, config);
        if (result) {
            active = std::move(result).value();
            set_port_mapping_status(
                status,
                PortMappingMapped{active->external_port, active->external_addr, active->method});
            if (active->lease == seconds::zero()) {
                wait = active->method == PortMapMethod::NatPmp
                           ? std::optional<nanoseconds>(kRetryWait)
                           : std::nullopt;
            } else {
                // Halved in nanoseconds: whole seconds would round a lease
                // of 1 s down to nothing and renew at the shortest wait.
                wait = std::max<nanoseconds>(nanoseconds(active->lease) / 2, kShortestWait);
            }
        } else {
            set_port_mapping_status(status, PortMappingFailed{result.error()});
            active.reset();  // a stale mapping is left to expire on the router
            wait = kRetryWait;
        }
    }
    if (active) {
        remove_mapping(*active, config);
    }
}

}  // namespace

const char* port_map_method_text(PortMapMethod method) {
    return method == PortMapMethod::Upnp ? "UPnP" : "NAT-PMP";
}

std::unique_ptr<PortMappingHandle> start_port_mapping(std::uint16_t port,
                                                      PortMappingConfig config) {
    if (!config.clock) {
        config.clock = std::make_shared<platform::SteadyClock>();
    }
    auto [sender, receiver] = platform::channel<PortMapStop>();
    auto handle = std::make_unique<PortMappingHandle>(
        PortMappingHandle{std::move(sender), std::make_shared<SharedPortMappingStatus>()});
    auto shared_receiver = std::make_shared<platform::Receiver<PortMapStop>>(std::move(receiver));
    auto thread = platform::Thread::start(
        "kr-portmap", 0,
        [port, config = std::move(config), shared_receiver, status = handle->status]() -> Status {
            port_mapping_thread(port, config, *shared_receiver, *status);
            return {};
        });
    if (!thread) {
        set_port_mapping_status(*handle->status,
                                PortMappingFailed{"cannot start thread: " + thread.error()});
    } else {
        thread->detach();
    }
    return handle;
}

PortMappingStatus port_mapping_status(const PortMappingHandle& handle) {
    std::lock_guard<std::mutex> guard(handle.status->mutex);
    return handle.status->status;
}

}  // namespace kr::net
