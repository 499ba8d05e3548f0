/*
 * Implements the session layer's host interface with plain public fields, so a test needs no real
 * server, rules or threads. A test sets the answer fields before it drives the session, and the
 * overrides hand those values back. Calls that carry work are appended to vectors in call order,
 * or just counted, and nothing acts on them, so a recorded drop or unbind leaves the other fields
 * as they were. Thread bodies are the exception: they run inside the call unless the test holds
 * them. There is no locking, so the test and the session code are expected to share one thread.
 */
#pragma once

// A host for the session layer that records what it is asked to do.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/session/session.h"

namespace kr::test {

using engine::ClientId;
using engine::ClientInput;
namespace session = engine::session;

// Records what the session layer asks of the host.
struct FakeHost final : engine::SessionHost {
    // The transparent comparator lets `setting` look up a string_view without building a string
    // first.
    std::map<std::string, std::string, std::less<>> settings;
    std::vector<std::pair<std::uint8_t, std::string>> lines;
    shell::BanList bans;
    std::int64_t now_unix = 1'000'000;
    // Loading only bumps this count; `bans` holds what the test put there, before and after a
    // load.
    int ban_loads = 0;
    std::string refusal;
    std::vector<ClientId> entered;
    std::vector<ClientId> dropped;
    std::vector<ClientId> unbound;
    std::vector<ClientId> forgotten;
    std::vector<std::pair<ClientId, gameplay::ClientCommand>> commands;
    std::vector<ClientId> phase_three;
    std::map<ClientId, std::uint32_t> players;
    std::optional<ClientId> local;
    std::vector<std::vector<session::PlayerPing>> local_pings;
    bool rules_present = false;
    bool rows_changed = false;
    std::vector<std::array<std::uint32_t, 4>> rows;
    // Number of coming `start_thread` calls to turn down. With 2, the first two calls return false
    // and the third is accepted, leaving this at 0 and `threads` at 1.
    int refuse_threads = 0;
    int threads = 0;
    // When set, started thread bodies wait here until the test runs them.
    bool hold_threads = false;
    // Bodies stay here after the test has run them, so a test that runs the list twice must clear
    // it in between.
    std::vector<std::function<void()>> held;

    std::string setting(std::string_view key) override {
        auto found = settings.find(key);
        return found == settings.end() ? "" : found->second;
    }
    // The text is copied because the view may not outlive the call.
    void log(engine::LogLevel level, std::string_view text) override {
        lines.emplace_back(static_cast<std::uint8_t>(level), std::string(text));
    }
    void load_ban_list() override { ++ban_loads; }
    const shell::BanList& ban_list() override { return bans; }
    std::int64_t unix_time() override { return now_unix; }
    std::string rules_connect_check(ClientId, std::string_view) override { return refusal; }
    void rules_client_enters(ClientId id, const std::vector<std::string>&) override {
        entered.push_back(id);
    }
    void rules_drop_connection(ClientId id) override { dropped.push_back(id); }
    void unbind_connection_player(ClientId id) override { unbound.push_back(id); }
    void forget_connection(ClientId id) override { forgotten.push_back(id); }
    void queue_command(ClientId id, gameplay::ClientCommand command) override {
        commands.emplace_back(id, std::move(command));
    }
    void queue_phase_one_ack(ClientId, std::string) override {}
    void queue_phase_three(ClientId id) override { phase_three.push_back(id); }
    // Stands in for real decoding: the first byte becomes both the entry's leading value and its
    // throttle, and the rest is ignored. Bytes {3, 9} append one entry of 3 with throttle 3.0.
    // Empty input returns false and leaves `input` untouched.
    bool read_client_input(std::span<const std::uint8_t> bytes, ClientInput& input) override {
        if (bytes.empty()) {
            return false;
        }
        input.input_queue.push_back({bytes[0], game::TankInput{.throttle = float(bytes[0])}});
        return true;
    }
    std::optional<std::uint32_t> player_of(ClientId id) override {
        auto found = players.find(id);
        return found == players.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<ClientId> local_server_end() override { return local; }
    void post_local_pings(const std::vector<session::PlayerPing>& pings) override {
        local_pings.push_back(pings);
    }
    void post_local_rows(const std::vector<std::array<std::uint32_t, 4>>&) override {}
    bool has_server_state() override { return rules_present; }
    // Reading clears the flag, so each time the test sets it, one call reports true and later ones
    // false.
    bool take_rows_changed() override { return std::exchange(rows_changed, false); }
    std::vector<std::array<std::uint32_t, 4>> player_rows() override { return rows; }
    bool start_thread(std::function<void()> body) override {
        if (refuse_threads > 0) {
            --refuse_threads;
            return false;
        }
        // Counted before the body runs or is held, so held bodies are included and refused ones
        // are not.
        ++threads;
        if (hold_threads) {
            held.push_back(std::move(body));
            return true;
        }
        body();  // at once, so that the test sees the result at the next poll
        return true;
    }

    std::vector<std::pair<ClientId, engine::ServerConnectionEvent>> connection_events;
    std::vector<ClientId> ended;
    std::vector<std::pair<ClientId, engine::SessionMessage>> from_server;
    std::vector<std::vector<std::uint8_t>> snapshots;
    std::vector<std::uint32_t> shots;
    // Set by the test; `receive_snapshot` does not advance it.
    std::uint64_t decoded = 0;
    std::vector<std::pair<ClientId, bool>> lag_changes;
    engine::PredictionCounters prediction;
    int discards = 0;

    void queue_connection_event(ClientId own, const engine::ServerConnectionEvent& event) override {
        connection_events.emplace_back(own, event);
    }
    void queue_end_session(ClientId own) override { ended.push_back(own); }
    void queue_from_server(ClientId own, engine::SessionMessage message) override {
        from_server.emplace_back(own, std::move(message));
    }
    // The span does not own its bytes, so each datagram is copied whole.
    void receive_snapshot(std::span<const std::uint8_t> datagram) override {
        snapshots.emplace_back(datagram.begin(), datagram.end());
    }
    void match_predicted_shot(std::uint32_t step, const game::NetObjectEvent&) override {
        shots.push_back(step);
    }
    std::uint64_t snapshots_decoded() override { return decoded; }
    void set_connection_lagging(ClientId own, bool lagging) override {
        lag_changes.emplace_back(own, lagging);
    }
    engine::PredictionCounters prediction_counters() override { return prediction; }
    void discard_client_session_state() override { ++discards; }

    // Matches a whole line exactly, whatever its level.
    bool logged(std::string_view text) const {
        for (const auto& line : lines) {
            if (line.second == text) {
                return true;
            }
        }
        return false;
    }
    int count_prefix(std::string_view prefix) const {
        int n = 0;
        for (const auto& line : lines) {
            n += line.second.starts_with(prefix) ? 1 : 0;
        }
        return n;
    }
};

}  // namespace kr::test
