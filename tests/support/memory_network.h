#pragma once

// An in-memory datagram network for endpoint and connection tests: each
// MemoryTransport has an address on a shared MemoryNetwork, and a send puts
// the bytes straight into the destination's inbox (or nowhere, when nobody
// has that address). A test may watch datagrams in flight, inject its own
// and make sends fail.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/address.h"
#include "net/transport.h"

namespace kr::test {

struct MemoryDatagram {
    net::SocketAddress from;
    net::SocketAddress to;
    std::vector<std::uint8_t> bytes;
};

struct MemoryNetwork {
    std::map<net::SocketAddress, std::deque<MemoryDatagram>> inboxes;
    // Every datagram sent, in order, delivered or not.
    std::vector<MemoryDatagram> log;
    // When set, a send returns this error instead of delivering.
    std::optional<std::string> send_error;

    // Puts a datagram into an inbox as if a peer at `from` had sent it.
    void inject(const net::SocketAddress& from, const net::SocketAddress& to,
                std::vector<std::uint8_t> bytes) {
        inboxes[to].push_back({from, to, std::move(bytes)});
    }
};

class MemoryTransport final : public net::Transport {
public:
    MemoryTransport(std::shared_ptr<MemoryNetwork> network, const net::SocketAddress& address)
        : network_(std::move(network)), address_(address) {
        network_->inboxes[address_];
    }
    ~MemoryTransport() override { network_->inboxes.erase(address_); }

    Result<void> send_to(std::span<const std::uint8_t> bytes,
                         const net::SocketAddress& destination) override {
        MemoryDatagram datagram{address_, destination, {bytes.begin(), bytes.end()}};
        network_->log.push_back(datagram);
        if (network_->send_error) {
            return err(*network_->send_error);
        }
        auto inbox = network_->inboxes.find(destination);
        if (inbox != network_->inboxes.end()) {
            inbox->second.push_back(std::move(datagram));
        }
        return {};
    }

    std::optional<net::Received> recv_from(std::span<std::uint8_t> buffer) override {
        auto& inbox = network_->inboxes[address_];
        if (inbox.empty()) {
            return std::nullopt;
        }
        MemoryDatagram datagram = std::move(inbox.front());
        inbox.pop_front();
        const std::size_t n = std::min(buffer.size(), datagram.bytes.size());
        std::copy_n(datagram.bytes.begin(), n, buffer.begin());
        return net::Received{n, datagram.from};
    }

    net::SocketAddress local_address() const override { return address_; }

private:
    std::shared_ptr<MemoryNetwork> network_;
    net::SocketAddress address_;
};

}  // namespace kr::test
