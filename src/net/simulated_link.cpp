#include "net/simulated_link.h"

#include <algorithm>
#include <utility>

#include "platform/panic.h"

namespace kr::net {
namespace {

// The heap functions build a max-heap, so "later" is the less-than that puts
// the earliest due time, then the lowest sequence, on top.
bool leaves_later(const DelayedDatagram& a, const DelayedDatagram& b) {
    if (a.due != b.due) {
        return a.due > b.due;
    }
    return a.sequence > b.sequence;
}

// The caller holds the lock.
void update_active(LinkSimState& state) {
    state.active.store(state.default_profile || !state.profiles.empty() || !state.queue.empty(),
                       std::memory_order_release);
}

// Takes every datagram due by the link clock off the queue, in leaving order.
// The caller holds the lock.
std::vector<DelayedDatagram> take_due(LinkSimState& state) {
    std::vector<DelayedDatagram> due;
    while (!state.queue.empty() && state.queue.front().due <= state.clock) {
        std::pop_heap(state.queue.begin(), state.queue.end(), leaves_later);
        due.push_back(std::move(state.queue.back()));
        state.queue.pop_back();
    }
    if (!due.empty()) {
        update_active(state);
    }
    return due;
}

NetTime saturating_add(NetTime t, NetDuration d) {
    if (d.count() > 0 && t > NetTime::max() - d) {
        return NetTime::max();
    }
    return t + d;
}

const LinkProfile* choose_profile(const LinkSimState& state, const SocketAddress& destination) {
    if (!state.profiles.empty()) {
        auto it = state.profiles.find(destination);
        if (it != state.profiles.end()) {
            return &it->second;
        }
    }
    return state.default_profile ? &*state.default_profile : nullptr;
}

}  // namespace

SimulatedLinkSocket::SimulatedLinkSocket(std::unique_ptr<Transport> inner, LinkHandle state)
    : inner_(std::move(inner)), state_(std::move(state)) {
    if (!inner_ || !state_) {
        platform::panic("SimulatedLinkSocket: no inner transport or no state");
    }
}

void SimulatedLinkSocket::release_due_datagrams() {
    std::vector<DelayedDatagram> due;
    {
        std::lock_guard lock(state_->mutex);
        due = take_due(*state_);
    }
    for (const DelayedDatagram& datagram : due) {
        (void)inner_->send_to(datagram.bytes, datagram.destination);
    }
}

Result<void> SimulatedLinkSocket::send_to(std::span<const std::uint8_t> bytes,
                                          const SocketAddress& destination) {
    if (!state_->active.load(std::memory_order_acquire)) {
        return inner_->send_to(bytes, destination);
    }
    // The release and the profile choice share one lock, so that a send
    // without a profile costs a single lock.
    std::vector<DelayedDatagram> released;
    bool send_now = false;
    {
        std::lock_guard lock(state_->mutex);
        LinkSimState& state = *state_;
        released = take_due(state);

        const LinkProfile* profile = choose_profile(state, destination);
        if (profile == nullptr) {
            send_now = true;
        } else if (profile->loss > 0.0 && state.random.next_unit() < profile->loss) {
            ++state.dropped;
        } else {
            // The jitter draw always follows the loss draw, so one seed gives
            // one sequence of conditions.
            NetDuration delay = std::max(profile->delay, NetDuration::zero());
            const double jitter = to_seconds(profile->jitter);
            if (jitter > 0.0) {
                const double offset = jitter * (2.0 * state.random.next_unit() - 1.0);
                delay = from_seconds(to_seconds(profile->delay) + offset);
            }
            NetTime due = saturating_add(state.clock, delay);

            // Never reorder one destination's datagrams: jitter only
            // stretches the gaps between them.
            auto [last, inserted] = state.last_due.try_emplace(destination, due);
            if (!inserted) {
                due = std::max(due, last->second);
                last->second = due;
            }

            if (due <= state.clock) {
                send_now = true;
            } else {
                ++state.sequence;
                state.queue.push_back(DelayedDatagram{
                    due, destination, state.sequence, {bytes.begin(), bytes.end()}});
                std::push_heap(state.queue.begin(), state.queue.end(), leaves_later);
                update_active(state);
            }
        }
    }

    for (const DelayedDatagram& datagram : released) {
        (void)inner_->send_to(datagram.bytes, datagram.destination);
    }
    if (send_now) {
        return inner_->send_to(bytes, destination);
    }
    return {};
}

std::optional<Received> SimulatedLinkSocket::recv_from(std::span<std::uint8_t> buffer) {
    if (state_->active.load(std::memory_order_acquire)) {
        release_due_datagrams();
    }
    return inner_->recv_from(buffer);
}

SimulatedLink create_simulated_link(std::unique_ptr<Transport> inner, std::uint64_t seed) {
    auto state = std::make_shared<LinkSimState>();
    state->random.state = seed;
    auto socket = std::make_unique<SimulatedLinkSocket>(std::move(inner), state);
    return SimulatedLink{std::move(socket), std::move(state)};
}

void set_link_clock(const LinkHandle& handle, NetTime now) {
    std::lock_guard lock(handle->mutex);
    handle->clock = now;
}

void set_default_link_profile(const LinkHandle& handle, std::optional<LinkProfile> profile) {
    std::lock_guard lock(handle->mutex);
    handle->default_profile = profile;
    update_active(*handle);
}

void set_link_profile(const LinkHandle& handle, const SocketAddress& address,
                      std::optional<LinkProfile> profile) {
    std::lock_guard lock(handle->mutex);
    if (profile) {
        handle->profiles.insert_or_assign(address, *profile);
    } else {
        handle->profiles.erase(address);
    }
    update_active(*handle);
}

}  // namespace kr::net
