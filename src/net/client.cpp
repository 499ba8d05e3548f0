/*
 * Runs the client half of a connection as a state machine: connect sends a request, a matching
 * Challenge moves it on to the response, and a matching Accept creates the Connection. The owner
 * has to call poll regularly, since it drains the transport and then applies the timers of
 * whatever state the datagrams left. Until an answer comes or the attempt times out,
 * handshake_step repeats the datagram of the current state. Outcomes and received messages wait as
 * events until take_events collects them.
 */
#include "net/client.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "net/master_message.h"

namespace kr::net {

namespace {

// One byte more than the largest datagram, so that an oversized one still
// reaches the decoder whole enough to be refused.
constexpr std::size_t kReceiveBuffer = kMaxDatagram + 1;
// A server behind a router may answer only once a master has introduced us.
constexpr NetDuration kIntroducedTimeout = std::chrono::seconds(15);
constexpr NetDuration kIntroInterval = std::chrono::seconds(1);
constexpr NetDuration kMinInitialRtt = std::chrono::milliseconds(1);

}  // namespace

NetClient::NetClient(std::unique_ptr<Transport> transport, std::uint64_t build,
                     std::uint64_t password_digest, std::uint64_t seed, NetClientConfig config)
    : transport_(std::move(transport)),
      config_(config),
      build_(build),
      generator_{seed != 0 ? seed : random_seed()},
      password_digest_(password_digest) {}

Status NetClient::connect(const SocketAddress& server, std::span<const std::uint8_t> payload,
                          NetTime now) {
    if (payload.size() > kMaxConnectPayload) {
        return err("connect payload over " + std::to_string(kMaxConnectPayload) + " bytes");
    }
    // During a handshake connection_ is still empty, so a new attempt replaces the running one
    // without a Disconnected event; an established connection is closed with one first.
    if (connection_ && state_ != ClientState::Idle) {
        disconnect({DisconnectReason::Closed{"reconnect"}}, true, now);
    }
    server_ = server;
    // A fresh nonce for each attempt makes late answers to an earlier attempt fail the nonce
    // checks in handle_datagram.
    client_nonce_ = generator_.next();
    payload_.assign(payload.begin(), payload.end());
    state_ = ClientState::Requesting;
    last_intro_request_.reset();
    // Set once per attempt and not moved by the Challenge, so connect_timeout covers both halves
    // of the handshake together.
    connect_start_ = now;
    handshake_step(now);
    return {};
}

void NetClient::handshake_step(NetTime now) {
    // This stamp serves twice: poll spaces the resends by it, and an Accept's round trip is
    // measured from it.
    last_handshake_step_ = now;
    if (!server_) {
        return;
    }
    switch (state_) {
        case ClientState::Requesting: {
            send_packet(ConnectRequest{config_.protocol_version, build_, client_nonce_});
            const bool intro_due =
                !last_intro_request_ || now - *last_intro_request_ >= kIntroInterval;
            if (!masters_.empty() && intro_due) {
                last_intro_request_ = now;
                const auto request =
                    encode_net_message(IntroRequest{kMasterVersion, client_nonce_, *server_});
                for (const SocketAddress& master : masters_) {
                    (void)transport_->send_to(request, master);
                }
            }
            break;
        }
        case ClientState::Responding: {
            ChallengeResponse response;
            response.protocol_version = config_.protocol_version;
            response.build = build_;
            response.client_nonce = client_nonce_;
            response.server_cookie = server_cookie_;
            // The proof is computed from the cookie, so server_cookie_ must be stored before a
            // step runs in this state.
            response.password_proof = password_proof(password_digest_, server_cookie_,
                                                     client_nonce_, config_.proof_constant);
            response.payload = payload_;
            send_packet(response);
            break;
        }
        case ClientState::Idle:
        case ClientState::Connected:
            break;
    }
}

void NetClient::poll(NetTime now) {
    std::array<std::uint8_t, kReceiveBuffer> buffer;
    while (auto received = transport_->recv_from(buffer)) {
        const std::size_t size = std::min(received->size, buffer.size());
        handle_datagram(std::span<const std::uint8_t>(buffer.data(), size), received->source, now);
    }

    // The state is looked at after the drain, so an Accept already waiting in the transport wins
    // over a connect timeout that has passed in the meantime.
    switch (state_) {
        case ClientState::Requesting:
        case ClientState::Responding:
            if (now - connect_start_ > config_.connect_timeout) {
                connection_.reset();
                state_ = ClientState::Idle;
                emit(ClientEvent::Disconnected{{DisconnectReason::ConnectTimeout{}}});
            } else if (now - last_handshake_step_ >= config_.resend_interval) {
                handshake_step(now);
            }
            break;
        case ClientState::Connected:
            // update also settles the outcome of sent datagrams and marks lost ones for resending,
            // so it has to run even while the peer is heard from.
            if (connection_ && connection_->update(now)) {
                disconnect({DisconnectReason::Timeout{}}, true, now);
            }
            break;
        case ClientState::Idle:
            break;
    }
}

void NetClient::handle_datagram(std::span<const std::uint8_t> bytes, const SocketAddress& source,
                                NetTime now) {
    if (is_master_datagram(bytes)) {
        return;
    }
    auto decoded = decode_game_packet(bytes);
    if (!decoded.ok() || !server_ || source != *server_) {
        return;
    }
    GamePacket& packet = decoded.value();

    if (const auto* challenge = std::get_if<Challenge>(&packet)) {
        // Once Responding, a repeated Challenge is ignored: the first cookie stays in use and
        // further sends are left to the resend timer.
        if (state_ == ClientState::Requesting && challenge->client_nonce == client_nonce_) {
            server_cookie_ = challenge->server_cookie;
            state_ = ClientState::Responding;
            handshake_step(now);
        }
    } else if (const auto* accept = std::get_if<Accept>(&packet)) {
        if (state_ == ClientState::Responding && accept->client_nonce == client_nonce_) {
            // The time counts from the latest response sent: with sends at 0 and 250 ms and an
            // Accept at 290 ms, the connection starts with 40 ms.
            const NetDuration rtt = std::max(now - last_handshake_step_, kMinInitialRtt);
            connection_.reset();
            connection_.emplace(source, accept->token, config_.connection, now, rtt);
            state_ = ClientState::Connected;
            emit(ClientEvent::Connected{});
        }
    } else if (const auto* reject = std::get_if<Reject>(&packet)) {
        const bool attempting =
            state_ == ClientState::Requesting || state_ == ClientState::Responding;
        if (attempting && reject->client_nonce == client_nonce_) {
            disconnect({DisconnectReason::Rejected{reject->reason}}, false, now);
        }
    } else if (const auto* data = std::get_if<Data>(&packet)) {
        handle_data(*data, bytes.size(), now);
    } else if (const auto* close = std::get_if<Close>(&packet)) {
        if (connection_ && close->header.token == connection_->token()) {
            disconnect({DisconnectReason::ClosedByPeer{close->reason}}, false, now);
        }
    } else if (const auto* ack = std::get_if<AckOnly>(&packet)) {
        if (connection_ && ack->header.token == connection_->token()) {
            // An AckOnly carries nothing that can fail.
            (void)connection_->receive(ack->header, nullptr, bytes.size(), now);
        }
    }
    // ConnectRequest, ChallengeResponse, InfoQuery and InfoReply are not ours.
}

void NetClient::handle_data(const Data& data, std::size_t size, NetTime now) {
    // A wrong token may be a stale connection's datagram still in flight, so
    // it is not held against this one.
    if (!connection_ || data.header.token != connection_->token()) {
        return;
    }
    // Decoding comes before receive, so the sequence of a malformed payload is not recorded or
    // acknowledged. It costs a count, not the connection.
    auto payload = decode_data_payload(data.payload);
    if (!payload.ok()) {
        connection_->count_invalid();
        return;
    }
    if (auto received = connection_->receive(data.header, &payload.value(), size, now);
        !received.ok()) {
        // An error from receive ends the connection. The return after it is needed because
        // disconnect destroys the connection, and the queue read below lives inside it.
        disconnect({DisconnectReason::ProtocolError{std::move(received).error()}}, true, now);
        return;
    }
    // Emptied after each datagram, since a Close handled later in the same poll destroys the
    // connection along with this queue.
    auto& received = connection_->received();
    while (!received.empty()) {
        ReceivedMessage message = std::move(received.front());
        received.pop_front();
        emit(ClientEvent::Message{message.channel, std::move(message.bytes)});
    }
}

void NetClient::disconnect(const DisconnectReason& reason, bool send_notice, NetTime now) {
    if (connection_) {
        if (send_notice) {
            // The notice takes its token and next sequence from the connection, so it must go out
            // before the reset.
            connection_->close_notice(reason.text(), now, *transport_);
        }
        connection_.reset();
    }
    state_ = ClientState::Idle;
    // Queued even when there was no connection, which is how a rejected attempt is reported.
    emit(ClientEvent::Disconnected{reason});
}

void NetClient::set_master_servers(std::vector<SocketAddress> masters) {
    masters_ = std::move(masters);
    // This replaces a timeout set earlier, so a caller wanting another value must call
    // set_connection_timeout afterwards. An established connection is updated separately below.
    config_.connection.timeout = kIntroducedTimeout;
    if (connection_) {
        connection_->set_timeout(kIntroducedTimeout);
    }
    last_intro_request_.reset();
}

std::vector<ClientEvent> NetClient::take_events() {
    return std::exchange(events_, {});
}

// Dereferences server_ unchecked; handshake_step returns early when it is empty.
void NetClient::send_packet(const GamePacket& packet) {
    // Loss, including a failed send, is what the resend pacing is for.
    (void)transport_->send_to(encode_game_packet(packet), *server_);
}

}  // namespace kr::net
