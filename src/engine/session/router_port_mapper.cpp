/*
 * Keeps a router mapping running through a handle and turns the latest status from its thread into
 * a report for the session. status() works in stages of rising cost: it compares an atomic change
 * count, then compares the status under the mutex, and rebuilds the report only if the status
 * differs. After stop() the old report stays until the next status() call resets it.
 */
#include "engine/session/router_port_mapper.h"

#include <mutex>
#include <utility>
#include <variant>

#include "net/address.h"

namespace kr::engine {

RouterPortMapper::RouterPortMapper(net::PortMappingConfig config) : config_(std::move(config)) {}

RouterPortMapper::~RouterPortMapper() = default;

void RouterPortMapper::start(std::uint16_t local_port) {
    // A second start replaces the thread: dropping the old handle stops it.
    handle_ = net::start_port_mapping(local_port, config_);
    // Without this, a new thread whose change count equals the last one seen would be taken as
    // unchanged and its status never looked at.
    seen_changes_.reset();
}

void RouterPortMapper::stop() {
    handle_.reset();
}

// The reference is to a member that later calls overwrite, so a caller that wants to keep a report
// must copy it.
const PortMappingReport& RouterPortMapper::status() {
    if (!handle_) {
        reported_status_.reset();
        seen_changes_.reset();
        report_ = {};
        return report_;
    }
    net::SharedPortMappingStatus& shared = *handle_->status;
    // Read before the lock: a change made after it is seen at the next call.
    const std::uint64_t changes = shared.changes.load(std::memory_order_acquire);
    if (changes == seen_changes_) {
        return report_;
    }
    seen_changes_ = changes;
    bool changed = false;
    {
        std::lock_guard<std::mutex> guard(shared.mutex);
        if (reported_status_ != shared.status) {
            reported_status_ = shared.status;
            changed = true;
        }
    }
    // The texts are built from the copied status after the lock is released, so the mapping thread
    // does not wait for them.
    if (changed) {
        report_ = port_mapping_report(*reported_status_);
    }
    return report_;
}

PortMappingReport port_mapping_report(const net::PortMappingStatus& status) {
    // A status that is neither mapped nor failed leaves the report at its defaults.
    PortMappingReport report;
    if (const auto* mapped = std::get_if<net::PortMappingMapped>(&status)) {
        report.state = PortMappingReport::State::Mapped;
        report.method = net::port_map_method_text(mapped->method);
        if (mapped->external_addr) {
            const auto& ip = *mapped->external_addr;
            report.external_address =
                net::ip_text(net::SocketAddress::v4(ip[0], ip[1], ip[2], ip[3], 0));
        }
        report.external_port = mapped->external_port;
    } else if (const auto* failed = std::get_if<net::PortMappingFailed>(&status)) {
        report.state = PortMappingReport::State::Failed;
        report.failure = failed->text;
    }
    return report;
}

}  // namespace kr::engine
