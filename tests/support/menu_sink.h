#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "engine/host/host.h"
#include "engine/host/local_link.h"
#include "gameplay/messages.h"

namespace kr::test {

// Stands in for the menus: it records what they are told and asks for the
// player's tank once the mission starts (the engine answers the load phases
// itself).
struct MenuSink : engine::HostEventSink {
    engine::HostContext* host = nullptr;
    std::vector<engine::ConnectionEvent> events;
    std::vector<gameplay::GameMessage> messages;
    void connection_event(const engine::ConnectionEvent& event) override {
        events.push_back(event);
    }
    void local_message(const gameplay::GameMessage& message) override {
        messages.push_back(message);
        if (std::holds_alternative<gameplay::MissionStart>(message)) {
            engine::send_client_command(host->link, host->session, gameplay::SpawnPlayer{});
        }
    }
    template <typename M>
    std::size_t count_messages() const {
        std::size_t n = 0;
        for (const gameplay::GameMessage& m : messages) {
            n += std::holds_alternative<M>(m) ? 1 : 0;
        }
        return n;
    }
    std::size_t count(std::uint32_t kind) const {
        std::size_t n = 0;
        for (const engine::ConnectionEvent& e : events) {
            n += e.kind() == kind ? 1 : 0;
        }
        return n;
    }
};

}  // namespace kr::test
