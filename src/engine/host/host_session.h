#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"
#include "engine/host/local_link.h"
#include "engine/session/session.h"
#include "gameplay/host_hooks.h"

// The session layer's view of the host: settings, console, ban list, the
// rules (through lending) and the host event queue. Also the host tick's
// default steps over the host, which poll and send through the session
// block the host holds.
namespace kr::engine {

// What the menus hear of the player's own session on a remote server.
ConnectionEvent to_connection_event(const ServerConnectionEvent& event);

class HostSession final : public SessionHost {
public:
    HostSession(HostContext& host, gameplay::HostHooks& hooks) : host_(host), hooks_(hooks) {}

    std::string setting(std::string_view key) override;
    void log(LogLevel level, std::string_view text) override;
    void load_ban_list() override;
    const shell::BanList& ban_list() override;

    std::string rules_connect_check(ClientId id, std::string_view address_text) override;
    void rules_client_enters(ClientId id, const std::vector<std::string>& connect_texts) override;
    void rules_drop_connection(ClientId id) override;
    void unbind_connection_player(ClientId id) override;
    void forget_connection(ClientId id) override;

    void queue_command(ClientId id, gameplay::ClientCommand command) override;
    void queue_phase_one_ack(ClientId id, std::string phase) override;
    void queue_phase_three(ClientId id) override;

    bool read_client_input(std::span<const std::uint8_t> bytes, ClientInput& input) override;

    std::optional<std::uint32_t> player_of(ClientId id) override;
    std::optional<ClientId> local_server_end() override;
    void post_local_pings(const std::vector<session::PlayerPing>& pings) override;
    void post_local_rows(const std::vector<std::array<std::uint32_t, 4>>& rows) override;
    bool has_server_state() override;
    bool take_rows_changed() override;
    std::vector<std::array<std::uint32_t, 4>> player_rows() override;

    void queue_connection_event(ClientId own, const ServerConnectionEvent& event) override;
    void queue_end_session(ClientId own) override;
    void queue_from_server(ClientId own, SessionMessage message) override;
    void receive_snapshot(std::span<const std::uint8_t> datagram) override;
    void match_predicted_shot(std::uint32_t step, const game::NetObjectEvent& event) override;
    std::uint64_t snapshots_decoded() override;
    void set_connection_lagging(ClientId own, bool lagging) override;
    PredictionCounters prediction_counters() override;
    void discard_client_session_state() override;

private:
    HostContext& host_;
    gameplay::HostHooks& hooks_;
};

// The host tick's steps over the host and its session block; `hooks` are the
// host's rules hooks.
class HostParts final : public HostStepParts {
public:
    HostParts(HostContext& host, gameplay::HostHooks& hooks) : host_(host), hooks_(hooks) {}

    void poll_connections() override;
    bool remote_session_live(ClientId id) override;
    void finish_loading_lighting() override;
    void finish_solo_game() override;
    void game_step() override;
    void send_network_output() override;

private:
    HostContext& host_;
    gameplay::HostHooks& hooks_;
};

}  // namespace kr::engine
