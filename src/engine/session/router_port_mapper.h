#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/session/session.h"
#include "net/port_mapping.h"

// The session's port mapper over the router mapping thread: start runs the
// thread for the server's port, stop drops its handle (the thread then
// deletes the mapping on its own, without the engine waiting), and status
// lends what the thread last reported.
namespace kr::engine {

class RouterPortMapper final : public PortMapper {
public:
    // The defaults ask the system's router: NAT-PMP at the guessed gateway,
    // then UPnP through SSDP, each with a 2 s time-out.
    explicit RouterPortMapper(net::PortMappingConfig config = {});
    ~RouterPortMapper() override;

    void start(std::uint16_t local_port) override;
    void stop() override;
    const PortMappingReport& status() override;

private:
    net::PortMappingConfig config_;
    std::unique_ptr<net::PortMappingHandle> handle_;
    // The thread's status when the report was last made, and that report:
    // a status asked for every step is compared where it lies, and copied
    // and reported again only when the thread has changed it.
    std::optional<net::PortMappingStatus> reported_status_;
    PortMappingReport report_;
    // The thread's count of changes when the status was last looked at.
    std::optional<std::uint64_t> seen_changes_;
};

// The report the session logs for one status of the mapping thread.
PortMappingReport port_mapping_report(const net::PortMappingStatus& status);

}  // namespace kr::engine
