#include "net/reliable.h"

#include <algorithm>

namespace kr::net {

namespace {

// Both send queues hold entries with bytes, a last send time, an acked flag
// and a sent flag, numbered from base_id; these are the steps they share.

template <typename Entry>
bool entry_due(const Entry& entry, NetTime now, NetDuration rto) {
    return !entry.acked && (!entry.last_send || now - *entry.last_send >= rto);
}

// The entry with that id while it is still queued, else null.
template <typename Entry>
Entry* queued_entry(std::deque<Entry>& entries, std::uint64_t base_id, std::uint64_t id) {
    if (id < base_id || id - base_id >= entries.size()) {
        return nullptr;
    }
    return &entries[static_cast<std::size_t>(id - base_id)];
}

template <typename Entry>
void acknowledge_entry(Entry* entry, std::uint64_t& queued_bytes) {
    if (entry && !entry->acked) {
        entry->acked = true;
        queued_bytes -= entry->bytes.size();
    }
}

template <typename Entry>
void make_due_again(Entry* entry) {
    if (entry && !entry->acked) {
        entry->last_send.reset();
    }
}

template <typename Entry>
void record_send(Entry& entry, NetTime now, std::uint64_t& resend_count) {
    if (entry.sent) {
        ++resend_count;
    }
    entry.sent = true;
    entry.last_send = now;
}

// What an entry after the first of its section adds: the id gap's varint.
std::uint64_t gap_cost(std::optional<std::uint64_t> previous, std::uint64_t id) {
    if (!previous) {
        return 0;
    }
    return 8 * varint_bytes(std::min<std::uint64_t>(id - *previous - 1, 65534));
}

}  // namespace

std::uint64_t varint_bytes(std::uint64_t n) {
    std::uint64_t groups = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++groups;
    }
    return groups;
}

// ---- channel 0: sender ----

QueueResult ReliableSendQueue::queue(std::span<const std::uint8_t> bytes,
                                     std::uint64_t other_queued) {
    if (bytes.size() > kMaxReliableMessage) {
        return QueueResult::TooLarge;
    }
    if (other_queued + bytes.size() + queued_bytes > kMaxQueuedBytes) {
        return QueueResult::Full;
    }
    std::size_t offset = 0;
    do {
        const std::size_t n = std::min(kReliableChunkSize, bytes.size() - offset);
        ReliableChunk chunk;
        chunk.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
        chunk.last = offset == bytes.size();
        chunks.push_back(std::move(chunk));
    } while (offset < bytes.size());
    queued_bytes += bytes.size();
    return QueueResult::Queued;
}

bool ReliableSendQueue::chunk_due(NetTime now, NetDuration rto) const {
    const std::size_t n = std::min(chunks.size(), kReliableWindow);
    for (std::size_t i = 0; i < n; ++i) {
        if (entry_due(chunks[i], now, rto)) {
            return true;
        }
    }
    return false;
}

std::uint64_t ReliableSendQueue::fill(NetTime now, NetDuration rto, std::uint64_t budget_bits,
                                      std::vector<ChunkView>& out,
                                      std::vector<std::uint64_t>& ids) {
    std::uint64_t used = 0;
    std::optional<std::uint64_t> previous;
    const std::size_t n = std::min(chunks.size(), kReliableWindow);
    for (std::size_t i = 0; i < n; ++i) {
        ReliableChunk& chunk = chunks[i];
        if (!entry_due(chunk, now, rto)) {
            continue;
        }
        const std::uint64_t id = base_id + i;
        const std::uint64_t cost =
            1 + counted_bytes_bits(chunk.bytes.size()) + gap_cost(previous, id);
        // Stopping, not skipping, keeps later chunks from overtaking this one.
        if (cost > budget_bits - used) {
            break;
        }
        record_send(chunk, now, resend_count);
        out.push_back({static_cast<std::uint16_t>(id), chunk.last, chunk.bytes});
        ids.push_back(id);
        used += cost;
        previous = id;
    }
    return used;
}

void ReliableSendQueue::on_acked(std::uint64_t id) {
    acknowledge_entry(queued_entry(chunks, base_id, id), queued_bytes);
    while (!chunks.empty() && chunks.front().acked) {
        chunks.pop_front();
        ++base_id;
    }
}

void ReliableSendQueue::mark_resend(std::uint64_t id) {
    make_due_again(queued_entry(chunks, base_id, id));
}

// ---- channel 0: receiver ----

Status ReliableReceiver::receive(std::uint16_t id, bool last, std::span<const std::uint8_t> bytes,
                                 std::deque<ReceivedMessage>& out) {
    const std::uint16_t d = static_cast<std::uint16_t>(id - static_cast<std::uint16_t>(next_id));
    if (d >= kReliableWindow) {
        return {};
    }
    if (bytes.size() > kReliableChunkSize) {
        return err("reliable chunk too large");
    }
    if (window.size() < static_cast<std::size_t>(d) + 1) {
        window.resize(static_cast<std::size_t>(d) + 1);
    }
    if (!window[d]) {
        window[d].emplace(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), last);
    }
    while (!window.empty() && window.front()) {
        auto [chunk, chunk_last] = std::move(*window.front());
        window.pop_front();
        ++next_id;
        if (partial.size() + chunk.size() > kMaxReliableMessage) {
            return err("reliable message too large");
        }
        partial.insert(partial.end(), chunk.begin(), chunk.end());
        if (chunk_last) {
            out.push_back({0, std::move(partial)});
            partial.clear();
        }
    }
    return {};
}

// ---- channel 1: sender ----

QueueResult SmallReliableQueue::queue(std::span<const std::uint8_t> bytes, NetTime now,
                                      std::uint64_t other_queued) {
    if (bytes.size() > kMaxSmallMessage) {
        return QueueResult::TooLarge;
    }
    if (messages.size() >= kMaxSmallQueued ||
        other_queued + bytes.size() + queued_bytes > kMaxQueuedBytes) {
        return QueueResult::Full;
    }
    std::vector<std::uint8_t> stored;
    if (!spare.empty()) {
        stored = std::move(spare.back());
        spare.pop_back();
    }
    stored.assign(bytes.begin(), bytes.end());
    messages.push_back({std::move(stored), now, std::nullopt, false, false});
    queued_bytes += bytes.size();
    return QueueResult::Queued;
}

void SmallReliableQueue::prune(NetTime now) {
    while (!messages.empty()) {
        const SmallMessage& front = messages.front();
        if (!front.acked && now - front.queued_at <= kSmallLifetime) {
            break;
        }
        if (!front.acked) {
            ++expired_count;
            queued_bytes -= front.bytes.size();
        }
        if (spare.size() < kSmallSpareKept) {
            spare.push_back(std::move(messages.front().bytes));
            spare.back().clear();
        }
        messages.pop_front();
        ++base_id;
    }
}

namespace {

bool small_message_due(const SmallMessage& m, NetTime now, NetDuration rto) {
    return now - m.queued_at <= kSmallLifetime && entry_due(m, now, rto);
}

}  // namespace

bool SmallReliableQueue::due(NetTime now, NetDuration rto) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const SmallMessage& m) { return small_message_due(m, now, rto); });
}

std::uint64_t SmallReliableQueue::fill(NetTime now, NetDuration rto, std::uint64_t budget_bits,
                                       std::vector<SmallView>& out,
                                       std::vector<std::uint64_t>& ids) {
    std::uint64_t used = 0;
    std::optional<std::uint64_t> previous;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SmallMessage& m = messages[i];
        if (!small_message_due(m, now, rto)) {
            continue;
        }
        const std::uint64_t id = base_id + i;
        const std::uint64_t cost = counted_bytes_bits(m.bytes.size()) + gap_cost(previous, id);
        if (cost > budget_bits - used) {
            continue;
        }
        record_send(m, now, resend_count);
        out.push_back({static_cast<std::uint16_t>(id), m.bytes});
        ids.push_back(id);
        used += cost;
        previous = id;
    }
    return used;
}

void SmallReliableQueue::on_acked(std::uint64_t id, NetTime now) {
    acknowledge_entry(queued_entry(messages, base_id, id), queued_bytes);
    prune(now);
}

void SmallReliableQueue::mark_resend(std::uint64_t id) {
    make_due_again(queued_entry(messages, base_id, id));
}

// ---- channel 1: receiver ----

void SmallReceiver::receive(std::uint16_t id, std::span<const std::uint8_t> bytes,
                            std::deque<ReceivedMessage>& out) {
    if (bytes.size() > kMaxSmallMessage) {
        return;
    }
    const auto delta = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(id - static_cast<std::uint16_t>(highest)));
    const std::int64_t full = highest + delta;
    if (full < 0 || full <= highest - static_cast<std::int64_t>(kSmallReceiveTable)) {
        return;
    }
    std::uint64_t& entry = seen[static_cast<std::size_t>(full) % kSmallReceiveTable];
    if (entry == static_cast<std::uint64_t>(full) + 1) {
        return;
    }
    entry = static_cast<std::uint64_t>(full) + 1;
    highest = std::max(highest, full);
    out.push_back({1, {bytes.begin(), bytes.end()}});
}

}  // namespace kr::net
