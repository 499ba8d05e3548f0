#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/result.h"

namespace kr::platform {

// Why a receive gave no value.
enum class RecvError {
    empty,    // nothing queued (try_recv only)
    timeout,  // the deadline passed with nothing queued
    closed,   // nothing queued and every sender is gone
};

template <typename T>
class Sender;
template <typename T>
class Receiver;

namespace detail {

template <typename T>
struct ChannelState {
    std::shared_ptr<WaitPoint> point = std::make_shared<WaitPoint>();
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

}  // namespace detail

// An unbounded channel from any number of threads to one receiver. Values sent
// before the last sender went away are still received; only then does the
// receiver see `closed`.
template <typename T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

// The sending end; copy it to give another thread its own.
template <typename T>
class Sender {
public:
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard<std::mutex> guard(state_->point->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // Queues the value. False when the receiver is gone: the value is dropped
    // and no later send can succeed.
    [[nodiscard]] bool send(T value) {
        if (!state_) {
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(state_->point->mutex);
            if (!state_->receiver_alive) {
                return false;
            }
            state_->queue.push_back(std::move(value));
        }
        state_->point->cv.notify_all();
        return true;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> channel<T>();
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void release() {
        if (!state_) {
            return;
        }
        bool last = false;
        {
            std::lock_guard<std::mutex> guard(state_->point->mutex);
            last = --state_->senders == 0;
        }
        if (last) {
            state_->point->cv.notify_all();
        }
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end; there is exactly one, and dropping it tells the senders.
template <typename T>
class Receiver {
public:
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { release(); }

    // Takes the oldest value without waiting: `empty` or `closed` when there is none.
    Result<T, RecvError> try_recv() {
        if (!state_) {
            return err(RecvError::closed);
        }
        std::lock_guard<std::mutex> guard(state_->point->mutex);
        if (!state_->queue.empty()) {
            return pop();
        }
        return err(state_->senders == 0 ? RecvError::closed : RecvError::empty);
    }

    // Waits for a value for as long as any sender exists.
    Result<T, RecvError> recv() {
        if (!state_) {
            return err(RecvError::closed);
        }
        std::unique_lock<std::mutex> lock(state_->point->mutex);
        state_->point->cv.wait(lock,
                               [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!state_->queue.empty()) {
            return pop();
        }
        return err(RecvError::closed);
    }

    // Waits for a value until `clock` reads deadline_us; a deadline already
    // passed only looks.
    Result<T, RecvError> recv_until(const Clock& clock, std::int64_t deadline_us) {
        if (!state_) {
            return err(RecvError::closed);
        }
        std::unique_lock<std::mutex> lock(state_->point->mutex);
        for (;;) {
            if (!state_->queue.empty()) {
                return pop();
            }
            if (state_->senders == 0) {
                return err(RecvError::closed);
            }
            if (clock.now_us() >= deadline_us) {
                return err(RecvError::timeout);
            }
            clock.wait_until(state_->point, lock, deadline_us);
        }
    }

    // Waits for a value for timeout_us on `clock`; zero only looks.
    Result<T, RecvError> recv_timeout(const Clock& clock, std::int64_t timeout_us) {
        return recv_until(clock, deadline_after(clock.now_us(), timeout_us));
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> channel<T>();
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    // Called with the channel's mutex held and the queue not empty.
    Result<T, RecvError> pop() {
        Result<T, RecvError> value(std::move(state_->queue.front()));
        state_->queue.pop_front();
        return value;
    }

    void release() {
        if (!state_) {
            return;
        }
        std::deque<T> dropped;
        {
            std::lock_guard<std::mutex> guard(state_->point->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->queue);
        }
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

}  // namespace kr::platform
