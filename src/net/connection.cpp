#include "net/connection.h"
#include "platform/fnv1a.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

namespace kr::net {

namespace {

constexpr NetDuration kMeterSpan = std::chrono::seconds(1);
constexpr NetDuration kLostAfter = std::chrono::seconds(1);
// The peer acknowledging this many newer sequences means the datagram is
// gone: the 32 bits of the field no longer reach it.
constexpr int kLostBehind = 33;
constexpr std::uint32_t kForcedAckAfter = 15;

// What the received table holds for sequence s: s + 1 taken as a 32-bit
// value, so 65535 is told apart from an empty entry and the field stays
// right across the wrap to 0.
std::uint32_t received_mark(std::uint16_t s) {
    return static_cast<std::uint32_t>(s) + 1;
}

// One message into a channel digest: its length as 8 little-endian bytes,
// so that where one message ends and the next begins counts too, then its
// bytes.
void feed_message(platform::Fnv1a64& digest, std::span<const std::uint8_t> bytes) {
    char length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<char>((static_cast<std::uint64_t>(bytes.size()) >> (8 * i)) & 0xff);
    }
    digest.feed(std::string_view(length, sizeof length));
    digest.feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The payload's bits up to its unreliable section: the three presence bits
// and the two reliable sections, whose counts and first ids the channel fills
// leave out of the bits they report.
std::uint64_t payload_bits_before_unreliable(std::size_t chunks, std::size_t messages,
                                             std::uint64_t entry_bits) {
    std::uint64_t bits = 3 + entry_bits;
    if (chunks > 0) {
        bits += 8 * varint_bytes(chunks) + 16;
    }
    if (messages > 0) {
        bits += 8 * varint_bytes(messages) + 16;
    }
    return bits;
}

// The reader refuses a section count above the bits left after it divided by
// 9. An empty unreliable message takes only 8 bits, so a datagram with several
// of them would be thrown away by the peer as malformed; one is only taken
// while the section, with the last byte's padding, still passes that check.
bool unreliable_section_readable(std::uint64_t bits_before, std::uint64_t count,
                                 std::uint64_t item_bits) {
    const std::uint64_t total = bits_before + 8 * varint_bytes(count) + item_bits;
    const std::uint64_t padding = (8 - total % 8) % 8;
    return item_bits + padding >= 9 * count;
}

// A sent-ring slot's id list takes the ids of the datagram now using it, in
// storage of exactly their size. Any slack kept from one use to the next
// ratchets: each of the ring's 1024 slots a connection would come to hold
// room for the most ids any of its recent datagrams carried, and a server's
// heap would creep up for many minutes of a session. Exactly sized, the ring
// holds only the ids of its last 1024 datagrams, which the late
// acknowledgement of a datagram taken for lost still needs.
void assign_slot_ids(std::vector<std::uint64_t>& slot, const std::vector<std::uint64_t>& ids) {
    if (slot.capacity() == ids.size()) {
        slot.assign(ids.begin(), ids.end());
    } else {
        std::vector<std::uint64_t>(ids.begin(), ids.end()).swap(slot);
    }
}

}  // namespace

// ---- RateMeter ----

void RateMeter::add(NetTime now, std::uint64_t bytes) {
    (void)total_at(now);
    if (first > 0 && 2 * first >= entries.size()) {
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
    entries.emplace_back(now, bytes);
    total += bytes;
}

std::uint64_t RateMeter::total_at(NetTime now) {
    while (first < entries.size() && now - entries[first].first >= kMeterSpan) {
        total -= entries[first].second;
        ++first;
    }
    return total;
}

// ---- ReceivedSequences ----

std::uint32_t ReceivedSequences::table_bits(std::uint16_t ack) const {
    std::uint32_t bits = 0;
    for (std::uint32_t k = 0; k < 32; ++k) {
        const auto s = static_cast<std::uint16_t>(ack - 1 - k);
        if (table[s % kReceivedTableSize] == received_mark(s)) {
            bits |= std::uint32_t{1} << k;
        }
    }
    return bits;
}

bool ReceivedSequences::record(std::uint16_t s) {
    std::uint32_t& entry = table[s % kReceivedTableSize];
    if (latest && !sequence_newer(s, *latest)) {
        const auto behind = static_cast<std::uint16_t>(*latest - s);
        if (behind == 0 || behind >= kReceivedTableSize || entry == received_mark(s)) {
            return false;
        }
        // Only s's entry changes, and the field's 32 sequences behind the
        // newest have 32 different entries: s's bit alone may turn on.
        entry = received_mark(s);
        if (behind <= 32) {
            ack_bits |= std::uint32_t{1} << (behind - 1);
        }
        return true;
    }
    entry = received_mark(s);
    if (!latest || static_cast<std::uint16_t>(s - *latest) > 32) {
        latest = s;
        ack_bits = table_bits(s);
        return true;
    }
    // The field moves d places. The sequences both fields cover keep their
    // bits, since the entry just written is none of theirs (it is 1 to 32
    // places from each of them, never 256); the former newest has its entry
    // still, as nothing behind it by less than 256 shares it; the sequences
    // between the two newest are read from the table, where an entry of a
    // lap ago may still hold one of them.
    const auto d = static_cast<std::uint16_t>(s - *latest);
    std::uint32_t bits = d == 32 ? 0 : ack_bits << d;
    bits |= std::uint32_t{1} << (d - 1);
    for (std::uint16_t k = 0; k + 1 < d; ++k) {
        const auto q = static_cast<std::uint16_t>(s - 1 - k);
        if (table[q % kReceivedTableSize] == received_mark(q)) {
            bits |= std::uint32_t{1} << k;
        }
    }
    latest = s;
    ack_bits = bits;
    return true;
}

// ---- Connection ----

Connection::Connection(const SocketAddress& peer, std::uint32_t token,
                       const ConnectionConfig& config, NetTime now, NetDuration initial_rtt)
    : peer_(peer),
      token_(token),
      config_(config),
      rtt_(to_seconds(initial_rtt)),
      rtt_variation_(to_seconds(initial_rtt) / 2),
      last_receive_(now),
      last_send_(now) {}

NetDuration Connection::rto() const {
    return from_seconds(std::min(rtt_ * 1.25 + 0.032, 1.0));
}

QueueResult Connection::queue_message(std::uint8_t channel, std::span<const std::uint8_t> bytes,
                                      NetTime now) {
    switch (channel) {
        case 0: {
            const QueueResult result = reliable_.queue(bytes, small_.queued_bytes);
            if (result == QueueResult::Queued) {
                ++reliable_sent_;
                feed_message(reliable_sent_digest_, bytes);
            }
            return result;
        }
        case 1:
            return small_.queue(bytes, now, reliable_.queued_bytes);
        default:
            if (counted_bytes_bits(bytes.size()) > kPayloadBudgetBits) {
                return QueueResult::TooLarge;
            }
            if (spare_buffers_.empty()) {
                unreliable_.emplace_back(bytes.begin(), bytes.end());
            } else {
                unreliable_.push_back(std::move(spare_buffers_.back()));
                spare_buffers_.pop_back();
                unreliable_.back().assign(bytes.begin(), bytes.end());
            }
            return QueueResult::Queued;
    }
}

DataHeader Connection::next_header() {
    DataHeader header;
    header.token = token_;
    header.sequence = next_sequence_++;
    if (received_sequences_.latest) {
        header.ack = *received_sequences_.latest;
        header.ack_bits = received_sequences_.ack_bits;
    }
    return header;
}

void Connection::count_sent(std::size_t bytes, NetTime now) {
    ++datagrams_sent_;
    bytes_sent_ += bytes;
    send_meter_.add(now, bytes);
}

void Connection::record_outcome(bool lost) {
    if (loss_window_.size() == kLossWindow) {
        loss_count_ -= loss_window_.front();
        loss_window_.pop_front();
    }
    loss_window_.push_back(lost ? 1 : 0);
    loss_count_ += lost ? 1 : 0;
    if (lost) {
        ++datagrams_lost_;
    }
}

std::uint32_t Connection::send(NetTime now, Transport& transport) {
    std::uint32_t sent = 0;
    // Members, not locals, so that their storage lasts from one call to the
    // next.
    DataPayloadView& payload = send_payload_;
    std::vector<std::uint64_t>& chunk_ids = send_chunk_ids_;
    std::vector<std::uint64_t>& message_ids = send_message_ids_;
    // Only an acknowledgement moves the round trip, and none comes in here.
    const NetDuration rto_now = rto();
    while (sent < config_.max_packets) {
        small_.prune(now);

        const bool forced_ack = ack_requested_ || received_since_send_ > kForcedAckAfter;
        const bool has_unreliable = !unreliable_.empty();
        if (!has_unreliable && !reliable_.chunk_due(now, rto_now) && !small_.due(now, rto_now) &&
            !forced_ack && now - last_send_ < config_.keep_alive) {
            break;
        }

        std::uint64_t budget = kPayloadBudgetBits;
        if (has_unreliable) {
            const std::uint64_t first = counted_bytes_bits(unreliable_.front().size());
            const std::uint64_t left = first > budget ? 0 : budget - first;
            budget = std::min(left, config_.reliable_cap * 8);
        }

        payload.chunks.clear();
        payload.messages.clear();
        payload.unreliable.clear();
        recycle_unreliable(send_unreliable_);
        chunk_ids.clear();
        message_ids.clear();
        std::uint64_t used = small_.fill(now, rto_now, budget, payload.messages, message_ids);
        used += reliable_.fill(now, rto_now, budget - used, payload.chunks, chunk_ids);
        const std::uint64_t reliable_bits =
            payload_bits_before_unreliable(payload.chunks.size(), payload.messages.size(), used);
        std::uint64_t unreliable_bits = 0;
        while (!unreliable_.empty()) {
            const std::uint64_t cost = counted_bytes_bits(unreliable_.front().size());
            if (cost > kPayloadBudgetBits - used ||
                !unreliable_section_readable(reliable_bits, payload.unreliable.size() + 1,
                                             unreliable_bits + cost)) {
                break;
            }
            // Moving a message keeps its bytes where they are, so the views
            // of those taken before stay good.
            send_unreliable_.push_back(std::move(unreliable_.front()));
            unreliable_.pop_front();
            payload.unreliable.push_back(send_unreliable_.back());
            used += cost;
            unreliable_bits += cost;
        }

        const DataHeader header = next_header();
        const bool keep_alive_only = payload.empty() && !forced_ack;
        const bool ack_eliciting = keep_alive_only || !payload.empty();
        std::vector<std::uint8_t>& datagram = datagram_;
        if (keep_alive_only) {
            encode_game_packet(AckOnly{header}, datagram);
        } else {
            encode_data_datagram(header, payload, datagram);
        }

        const std::size_t slot = header.sequence % kSentRingSize;
        std::optional<SentPacket>& entry = ring_[slot];
        if (entry && !entry->acked && !entry->resolved) {
            record_outcome(true);
        }
        if (!entry) {
            entry.emplace();
        }
        assign_slot_ids(entry->chunk_ids, chunk_ids);
        assign_slot_ids(entry->message_ids, message_ids);
        entry->sent_at = now;
        entry->sequence = header.sequence;
        entry->acked = false;
        set_unacked(slot, true);
        entry->resend_marked = false;
        entry->ack_eliciting = ack_eliciting;
        entry->resolved = false;
        in_flight_.push_back(header.sequence);

        last_send_ = now;
        ack_requested_ = false;
        received_since_send_ = 0;
        count_sent(datagram.size(), now);
        ++sent;
        (void)transport.send_to(datagram, peer_);
    }
    payload.unreliable.clear();
    recycle_unreliable(send_unreliable_);
    if (!unreliable_.empty()) {
        unreliable_dropped_ += unreliable_.size();
        unreliable_.clear();
    }
    return sent;
}

void Connection::recycle_unreliable(std::vector<std::vector<std::uint8_t>>& messages) {
    for (std::vector<std::uint8_t>& message : messages) {
        if (spare_buffers_.size() < kSpareBuffersKept) {
            message.clear();
            spare_buffers_.push_back(std::move(message));
        }
    }
    messages.clear();
}

void Connection::acknowledge(std::uint16_t q, bool sample, NetTime now) {
    std::optional<SentPacket>& entry = ring_[q % kSentRingSize];
    if (!entry || entry->sequence != q || entry->acked) {
        return;
    }
    entry->acked = true;
    set_unacked(q % kSentRingSize, false);
    for (const std::uint64_t id : entry->chunk_ids) {
        reliable_.on_acked(id);
    }
    for (const std::uint64_t id : entry->message_ids) {
        small_.on_acked(id, now);
    }
    if (sample && entry->ack_eliciting) {
        const double s = now > entry->sent_at ? to_seconds(now - entry->sent_at) : 0.0;
        if (!rtt_sampled_) {
            rtt_ = s;
            rtt_variation_ = s / 2;
            rtt_sampled_ = true;
        } else {
            rtt_variation_ = 0.75 * rtt_variation_ + 0.25 * std::abs(rtt_ - s);
            rtt_ = 0.875 * rtt_ + 0.125 * s;
        }
    }
    if (acked_sequences_.size() == kAckedSequencesKept) {
        acked_sequences_.pop_front();
    }
    acked_sequences_.push_back(q);
}

void Connection::set_unacked(std::size_t slot, bool waiting) {
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    if (waiting) {
        unacked_slots_[slot / 64] |= bit;
    } else {
        unacked_slots_[slot / 64] &= ~bit;
    }
}

std::uint32_t Connection::unacked_window(std::uint16_t first) const {
    const std::size_t slot = first % kSentRingSize;
    const std::size_t word = slot / 64;
    const std::size_t shift = slot % 64;
    std::uint64_t bits = unacked_slots_[word] >> shift;
    if (shift > 32) {
        bits |= unacked_slots_[(word + 1) % unacked_slots_.size()] << (64 - shift);
    }
    return static_cast<std::uint32_t>(bits);
}

void Connection::mark_for_resend(std::uint16_t q) {
    std::optional<SentPacket>& entry = ring_[q % kSentRingSize];
    if (!entry || entry->sequence != q || entry->acked || entry->resend_marked) {
        return;
    }
    entry->resend_marked = true;
    for (const std::uint64_t id : entry->chunk_ids) {
        reliable_.mark_resend(id);
    }
    for (const std::uint64_t id : entry->message_ids) {
        small_.mark_resend(id);
    }
}

Status Connection::receive(const DataHeader& header, const DataPayload* payload,
                           std::size_t datagram_size, NetTime now) {
    return receive_datagram(header, payload, datagram_size, now);
}

Status Connection::receive(const DataHeader& header, DataPayload&& payload,
                           std::size_t datagram_size, NetTime now) {
    return receive_datagram(header, &payload, datagram_size, now);
}

template <typename Payload>
Status Connection::receive_datagram(const DataHeader& header, Payload* payload,
                                    std::size_t datagram_size, NetTime now) {
    ++datagrams_received_;
    bytes_received_ += datagram_size;
    receive_meter_.add(now, datagram_size);

    if (!received_sequences_.record(header.sequence)) {
        ++duplicate_datagrams_;
        return {};
    }
    last_receive_ = now;
    ++received_since_send_;

    const std::uint16_t a = header.ack;
    if (sequence_difference(next_sequence_, a) > 0) {
        acknowledge(a, true, now);
        // The datagrams before this one have mostly settled the 32 sequences
        // before a, and both calls do nothing for a settled one: only the
        // slots still waiting are visited, nearest to a first.
        std::uint32_t waiting = unacked_window(static_cast<std::uint16_t>(a - 32));
        while (waiting != 0) {
            const int top = std::bit_width(waiting) - 1;
            waiting &= ~(std::uint32_t{1} << top);
            const auto k = static_cast<std::uint16_t>(32 - top);
            const auto q = static_cast<std::uint16_t>(a - k);
            if (ring_[q % kSentRingSize]->sequence != q) {
                continue;
            }
            if (header.ack_bits & (std::uint32_t{1} << (k - 1))) {
                acknowledge(q, false, now);
            } else if (k >= 3) {
                mark_for_resend(q);
            }
        }
        if (!latest_acked_by_peer_ || sequence_newer(a, *latest_acked_by_peer_)) {
            latest_acked_by_peer_ = a;
        }
    }

    if (!payload) {
        ack_requested_ = true;
        return {};
    }
    if (!payload->empty()) {
        ack_requested_ = true;
    }
    const std::size_t before = received_.size();
    for (const ChunkEntry& chunk : payload->chunks) {
        KR_CHECK(reliable_receiver_.receive(chunk.id, chunk.last, chunk.bytes, received_));
    }
    for (std::size_t i = before; i < received_.size(); ++i) {
        ++reliable_received_;
        feed_message(reliable_received_digest_, received_[i].bytes);
    }
    for (const SmallEntry& message : payload->messages) {
        small_receiver_.receive(message.id, message.bytes, received_);
    }
    for (auto& bytes : payload->unreliable) {
        if constexpr (std::is_const_v<Payload>) {
            received_.push_back({2, bytes});
        } else {
            received_.push_back({2, std::move(bytes)});
        }
    }
    return {};
}

bool Connection::update(NetTime now) {
    while (!in_flight_.empty()) {
        const std::uint16_t q = in_flight_.front();
        std::optional<SentPacket>& entry = ring_[q % kSentRingSize];
        if (!entry || entry->sequence != q || entry->resolved) {
            in_flight_.pop_front();
            continue;
        }
        if (entry->acked) {
            record_outcome(false);
            ++datagrams_acked_;
        } else {
            const bool overtaken = latest_acked_by_peer_ &&
                                   sequence_difference(*latest_acked_by_peer_, q) >= kLostBehind;
            if (now - entry->sent_at <= kLostAfter && !overtaken) {
                break;
            }
            record_outcome(true);
            mark_for_resend(q);
        }
        entry->resolved = true;
        in_flight_.pop_front();
    }
    return now - last_receive_ > config_.timeout;
}

void Connection::close_notice(std::string_view text, NetTime now, Transport& transport) {
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> datagram =
            encode_game_packet(Close{next_header(), std::string(text)});
        count_sent(datagram.size(), now);
        (void)transport.send_to(datagram, peer_);
    }
}

ConnectionStats Connection::stats(NetTime now) {
    ConnectionStats s;
    s.rtt = from_seconds(rtt_);
    s.rtt_variation = from_seconds(rtt_variation_);
    s.bytes_received_last_second = receive_meter_.total_at(now);
    s.bytes_sent_last_second = send_meter_.total_at(now);
    s.datagrams_received = datagrams_received_;
    s.datagrams_sent = datagrams_sent_;
    s.bytes_received = bytes_received_;
    s.bytes_sent = bytes_sent_;
    s.resends = reliable_.resend_count + small_.resend_count;
    s.unreliable_dropped = unreliable_dropped_;
    s.small_expired = small_.expired_count;
    s.duplicate_datagrams = duplicate_datagrams_;
    s.invalid_datagrams = invalid_datagrams_;
    s.datagrams_acked = datagrams_acked_;
    s.datagrams_lost = datagrams_lost_;
    s.loss_ratio = loss_window_.empty()
                       ? 0.0f
                       : static_cast<float>(loss_count_) / static_cast<float>(loss_window_.size());
    s.reliable_sent = reliable_sent_;
    s.reliable_sent_digest = reliable_sent_digest_.value;
    s.reliable_received = reliable_received_;
    s.reliable_received_digest = reliable_received_digest_.value;
    return s;
}

std::size_t Connection::sent_ring_id_capacity() const {
    std::size_t ids = 0;
    for (const std::optional<SentPacket>& entry : ring_) {
        if (entry) {
            ids += entry->chunk_ids.capacity() + entry->message_ids.capacity();
        }
    }
    return ids;
}

std::vector<std::uint16_t> Connection::take_acked_sequences() {
    std::vector<std::uint16_t> out;
    take_acked_sequences(out);
    return out;
}

void Connection::take_acked_sequences(std::vector<std::uint16_t>& out) {
    out.assign(acked_sequences_.begin(), acked_sequences_.end());
    acked_sequences_.clear();
}

}  // namespace kr::net
