#pragma once

#include <memory>
#include <utility>

#include "engine/host/match_state.h"
#include "gameplay/server_state.h"

// What the host keeps for the rules: their server state, lent to them on
// each call (lending.h), and the match between their calls.
namespace kr::engine {

// The host's server state, read as an optional one: empty while lent to the
// rules. The state lives on the heap so that a loan hands over a pointer
// rather than moving every table of the state out and back.
class ServerStateSlot {
public:
    ServerStateSlot() = default;
    ServerStateSlot(ServerStateSlot&&) noexcept = default;
    ServerStateSlot& operator=(ServerStateSlot&&) noexcept = default;
    // Stores the state, in place of the one held, if any.
    ServerStateSlot& operator=(gameplay::ServerState state) {
        if (held_) {
            *held_ = std::move(state);
        } else {
            held_ = std::make_unique<gameplay::ServerState>(std::move(state));
        }
        return *this;
    }

    explicit operator bool() const { return held_ != nullptr; }
    bool has_value() const { return held_ != nullptr; }
    gameplay::ServerState& operator*() { return *held_; }
    const gameplay::ServerState& operator*() const { return *held_; }
    gameplay::ServerState* operator->() { return held_.get(); }
    const gameplay::ServerState* operator->() const { return held_.get(); }
    void reset() { held_.reset(); }

    // The loan: the state leaves the slot, which reads as empty, and comes
    // back in place of anything stored meanwhile.
    std::unique_ptr<gameplay::ServerState> lend() { return std::move(held_); }
    void give_back(std::unique_ptr<gameplay::ServerState> state) { held_ = std::move(state); }

private:
    std::unique_ptr<gameplay::ServerState> held_;
};

struct RulesPart {
    // Present except while lent to the rules.
    ServerStateSlot server_state;
    // What the host keeps of the match for the rules.
    MatchState match;
    // Set at creation by a first game argument -test: the server then starts
    // without asking for its configured port.
    bool test_server = false;
};

}  // namespace kr::engine
