#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mods.h"
#include "net/address.h"
#include "net/net_time.h"
#include "net/packet.h"
#include "net/reliable.h"
#include "net/transport.h"
#include "platform/fnv1a.h"

namespace kr::net {

struct ConnectionConfig {
    std::uint64_t reliable_cap = 400;  // bytes of channels 0 and 1 while unreliable data waits
    std::uint64_t max_packets = 4;     // datagrams per send call
    NetDuration timeout = std::chrono::seconds(10);
    NetDuration keep_alive = std::chrono::milliseconds(250);
};

inline ConnectionConfig server_connection_config() {
    return {};
}
inline ConnectionConfig client_connection_config() {
    ConnectionConfig config;
    config.timeout = std::chrono::seconds(15);
    return config;
}

// What one Data datagram may spend on its three channel sections: 1200 bytes
// less the kind byte and the header is 9496 bits, and the sections' presence
// bits, counts and first ids can take up to 83 of them.
inline constexpr std::uint64_t kPayloadBudgetBits = 9413;
inline constexpr std::size_t kReceivedTableSize = 256;
inline constexpr std::size_t kSentRingSize = 1024;
inline constexpr std::size_t kAckedSequencesKept = 256;
inline constexpr std::size_t kLossWindow = 64;
// Sent unreliable messages whose storage a connection keeps for the next
// ones it queues: one step's snapshot and a little more.
inline constexpr std::size_t kSpareBuffersKept = 4;

struct ConnectionStats {
    NetDuration rtt{};
    NetDuration rtt_variation{};
    std::uint64_t bytes_received_last_second = 0;
    std::uint64_t bytes_sent_last_second = 0;
    std::uint64_t datagrams_received = 0;
    std::uint64_t datagrams_sent = 0;
    std::uint64_t bytes_received = 0;
    std::uint64_t bytes_sent = 0;
    std::uint64_t resends = 0;
    std::uint64_t unreliable_dropped = 0;
    std::uint64_t small_expired = 0;
    std::uint64_t duplicate_datagrams = 0;
    std::uint64_t invalid_datagrams = 0;
    std::uint64_t datagrams_acked = 0;
    std::uint64_t datagrams_lost = 0;
    float loss_ratio = 0.0f;
    // Channel 0's messages queued and delivered so far, with a running
    // FNV-1a of their lengths and bytes in that order: two ends that agree on
    // count and digest have passed the same messages once each, in order.
    std::uint64_t reliable_sent = 0;
    std::uint64_t reliable_sent_digest = 0;
    std::uint64_t reliable_received = 0;
    std::uint64_t reliable_received_digest = 0;
};

struct SentPacket {
    std::vector<std::uint64_t> chunk_ids;
    std::vector<std::uint64_t> message_ids;
    NetTime sent_at{};
    std::uint16_t sequence = 0;
    bool acked = false;
    bool resend_marked = false;
    bool ack_eliciting = false;
    bool resolved = false;
};

// Bytes counted over the last second. The entries from `first` on are the
// counted ones; the spent ones before it go in one move once they are half
// the vector, so that a meter that has grown to a second's worth counts
// every datagram without allocating.
struct RateMeter {
    std::vector<std::pair<NetTime, std::uint64_t>> entries;
    std::size_t first = 0;
    std::uint64_t total = 0;

    void add(NetTime now, std::uint64_t bytes);
    // The total after dropping entries at least 1 s older than now.
    std::uint64_t total_at(NetTime now);
};

// How far a is ahead of b on the 16-bit ring, read as signed.
inline std::int16_t sequence_difference(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
}

// a is newer than b: their difference is positive.
inline bool sequence_newer(std::uint16_t a, std::uint16_t b) {
    return sequence_difference(a, b) > 0;
}

// The sequences a connection has received: the newest, a table of the last
// 256, and the acknowledgement field for the newest, kept as datagrams come
// in so that each datagram sent reads it instead of probing the table 32
// times.
struct ReceivedSequences {
    std::optional<std::uint16_t> latest;
    // Entry s mod 256 holds s + 1 for a received sequence s, 0 when empty.
    std::array<std::uint32_t, kReceivedTableSize> table{};
    // table_bits(*latest) at every moment.
    std::uint32_t ack_bits = 0;

    // Records s; false when it was received already or is too far behind
    // the newest to tell.
    bool record(std::uint16_t s);
    // Bit k: the table holds ack - 1 - k.
    std::uint32_t table_bits(std::uint16_t ack) const;
};

// One end of an established link: numbers, acknowledges, resends and packs
// the three channels into Data datagrams. It never reads a socket; its owner
// decodes each datagram and hands it in.
class Connection {
public:
    Connection(const SocketAddress& peer, std::uint32_t token, const ConnectionConfig& config,
               NetTime now, NetDuration initial_rtt);

    // Channels 0 and 1 are the reliable ones; any other value is unreliable.
    QueueResult queue_message(std::uint8_t channel, std::span<const std::uint8_t> bytes,
                              NetTime now);
    // Returns the number of datagrams sent, 0 to max packets.
    std::uint32_t send(NetTime now, Transport& transport);
    // payload is absent for AckOnly. An error is a text that ends the
    // connection.
    Status receive(const DataHeader& header, const DataPayload* payload, std::size_t datagram_size,
                   NetTime now);
    // The same, moving the payload's messages to received() instead of
    // copying them.
    Status receive(const DataHeader& header, DataPayload&& payload, std::size_t datagram_size,
                   NetTime now);
    // Resolves in-flight datagrams; true when the peer has been silent for
    // longer than the time-out.
    bool update(NetTime now);
    // Sends Close with the text three times.
    void close_notice(std::string_view text, NetTime now, Transport& transport);
    ConnectionStats stats(NetTime now);

    // Messages delivered by receive, in order; the owner pops them.
    std::deque<ReceivedMessage>& received() { return received_; }
    std::vector<std::uint16_t> take_acked_sequences();
    // The same into out, which is cleared first: a caller that keeps out
    // allocates no list per step.
    void take_acked_sequences(std::vector<std::uint16_t>& out);
    // The ids the sent ring's lists have storage for, over all its slots.
    std::size_t sent_ring_id_capacity() const;

    const SocketAddress& peer() const { return peer_; }
    std::uint32_t token() const { return token_; }
    std::uint16_t next_sequence() const { return next_sequence_; }
    const ConnectionConfig& config() const { return config_; }
    void set_timeout(NetDuration timeout) { config_.timeout = timeout; }
    // A malformed payload or a wrong token from this peer.
    void count_invalid() { ++invalid_datagrams_; }
    NetDuration rto() const;

private:
    // Both receives: Payload is const DataPayload or DataPayload.
    template <typename Payload>
    Status receive_datagram(const DataHeader& header, Payload* payload, std::size_t datagram_size,
                            NetTime now);
    void acknowledge(std::uint16_t q, bool sample, NetTime now);
    void mark_for_resend(std::uint16_t q);
    // Keeps unacked_slots_ in step with the ring's acked flags.
    void set_unacked(std::size_t slot, bool waiting);
    // Bit i: the slot of sequence first + i holds a datagram not acknowledged.
    std::uint32_t unacked_window(std::uint16_t first) const;
    void record_outcome(bool lost);
    DataHeader next_header();
    void count_sent(std::size_t bytes, NetTime now);
    // Empties messages, keeping their storage for queue_message.
    void recycle_unreliable(std::vector<std::vector<std::uint8_t>>& messages);

    SocketAddress peer_;
    std::uint32_t token_ = 0;
    ConnectionConfig config_;

    std::uint16_t next_sequence_ = 1;
    ReceivedSequences received_sequences_;
    std::uint32_t received_since_send_ = 0;
    bool ack_requested_ = false;
    std::optional<std::uint16_t> latest_acked_by_peer_;

    std::vector<std::optional<SentPacket>> ring_ =
        std::vector<std::optional<SentPacket>>(kSentRingSize);
    // Bit s of the ring's slots: slot s holds a datagram not yet acknowledged.
    std::array<std::uint64_t, kSentRingSize / 64> unacked_slots_{};
    std::deque<std::uint16_t> in_flight_;
    std::deque<std::uint16_t> acked_sequences_;
    std::deque<ReceivedMessage> received_;
    std::deque<std::uint8_t> loss_window_;
    std::uint32_t loss_count_ = 0;

    double rtt_ = 0.0;
    double rtt_variation_ = 0.0;
    bool rtt_sampled_ = false;
    NetTime last_receive_{};
    NetTime last_send_{};
    RateMeter receive_meter_;
    RateMeter send_meter_;

    std::uint64_t datagrams_received_ = 0;
    std::uint64_t datagrams_sent_ = 0;
    std::uint64_t bytes_received_ = 0;
    std::uint64_t bytes_sent_ = 0;
    std::uint64_t unreliable_dropped_ = 0;
    std::uint64_t duplicate_datagrams_ = 0;
    std::uint64_t invalid_datagrams_ = 0;
    std::uint64_t datagrams_acked_ = 0;
    std::uint64_t datagrams_lost_ = 0;
    std::uint64_t reliable_sent_ = 0;
    platform::Fnv1a64 reliable_sent_digest_;
    std::uint64_t reliable_received_ = 0;
    platform::Fnv1a64 reliable_received_digest_;

    ReliableSendQueue reliable_;
    ReliableReceiver reliable_receiver_;
    SmallReliableQueue small_;
    SmallReceiver small_receiver_;
    std::deque<std::vector<std::uint8_t>> unreliable_;

    // Storage send reuses from one datagram to the next. The payload views
    // the queues' bytes and, for the unreliable section, the messages taken
    // from the queue for the datagram.
    DataPayloadView send_payload_;
    std::vector<std::vector<std::uint8_t>> send_unreliable_;
    std::vector<std::uint64_t> send_chunk_ids_;
    std::vector<std::uint64_t> send_message_ids_;
    std::vector<std::uint8_t> datagram_;
    std::vector<std::vector<std::uint8_t>> spare_buffers_;
};

}  // namespace kr::net
