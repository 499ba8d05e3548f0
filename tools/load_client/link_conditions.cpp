/*
 * Puts each direction's datagrams through its chances and keeps the survivors in a queue ordered
 * by the time they fall due. There is no thread or timer: send_to and recv_from both release the
 * sends that are due, so a held datagram moves only when one of them is called. A direction with
 * no conditions set goes straight to the inner socket.
 */
#include "link_conditions.h"

#include <algorithm>
#include <cstring>

namespace kr::load {

ConditionedSocket::ConditionedSocket(std::unique_ptr<net::Transport> inner,
                                     const LinkConditions& up, const LinkConditions& down,
                                     std::uint64_t seed)
    : inner_(std::move(inner)), up_(up), down_(down), random_{seed} {}

// Both directions draw from the one generator, so the choices also depend on how sends and
// receives interleave.
void ConditionedSocket::admit(Queue& queue, const LinkConditions& conditions,
                              LinkCounters& counters, std::span<const std::uint8_t> bytes,
                              const net::SocketAddress& peer, Clock::time_point now) {
    if (random_.next_unit() < conditions.loss) {
        ++counters.lost;
        return;
    }
    const int copies = random_.next_unit() < conditions.duplicate ? 2 : 1;
    counters.duplicated += static_cast<std::uint64_t>(copies - 1);
    for (int copy = 0; copy < copies; ++copy) {
        const double spread =
            (2.0 * random_.next_unit() - 1.0) * static_cast<double>(conditions.jitter.count());
        // Jitter larger than the delay cannot make a datagram due in the past: delay 10 and spread
        // -30 give 0, not -20.
        double held_ms = std::max(0.0, static_cast<double>(conditions.delay.count()) + spread);
        if (random_.next_unit() < conditions.reorder) {
            // Long enough for the next few datagrams of a 32 ms stream to pass.
            held_ms += 20.0 + 60.0 * random_.next_unit();
            ++counters.reordered;
        }
        const auto due = now + std::chrono::microseconds(static_cast<std::int64_t>(held_ms * 1000));
        // The bytes are copied because incoming ones lie in scratch_, which the next receive
        // overwrites. Datagrams due at the same instant keep their order of admission.
        queue.emplace(due, Held{peer, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
}

void ConditionedSocket::release_sends(Clock::time_point now) {
    while (!outgoing_.empty() && outgoing_.begin()->first <= now) {
        const Held held = std::move(outgoing_.begin()->second);
        outgoing_.erase(outgoing_.begin());
        (void)inner_->send_to(held.bytes, held.peer);
    }
}

Result<void> ConditionedSocket::send_to(std::span<const std::uint8_t> bytes,
                                        const net::SocketAddress& destination) {
    const auto now = Clock::now();
    if (!up_.any()) {
        release_sends(now);
        return inner_->send_to(bytes, destination);
    }
    // Queued before the release, so a datagram with no hold, due exactly now, still leaves in this
    // call.
    admit(outgoing_, up_, up_counters_, bytes, destination, now);
    release_sends(now);
    return {};
}

std::optional<net::Received> ConditionedSocket::recv_from(std::span<std::uint8_t> buffer) {
    const auto now = Clock::now();
    release_sends(now);
    if (!down_.any()) {
        return inner_->recv_from(buffer);
    }
    // Empties the inner socket first, so that each hold counts from this call; at most one
    // datagram is handed out per call.
    while (const auto got = inner_->recv_from(scratch_)) {
        admit(incoming_, down_, down_counters_, std::span(scratch_).first(got->size), got->source,
              now);
    }
    if (incoming_.empty() || incoming_.begin()->first > now) {
        return std::nullopt;
    }
    const Held held = std::move(incoming_.begin()->second);
    incoming_.erase(incoming_.begin());
    const std::size_t size = std::min(buffer.size(), held.bytes.size());
    std::memcpy(buffer.data(), held.bytes.data(), size);
    return net::Received{size, held.peer};
}

}  // namespace kr::load
