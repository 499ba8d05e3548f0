#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/socket.h"

// Datagrams: one at a time, and in batches that leave or arrive with as few
// system calls as the system allows (Linux takes a batch in one call;
// Windows has no such call and takes them one by one).
namespace kr::platform {

// One datagram to `to`.
SocketStatus send_datagram(const Socket& socket, std::span<const std::uint8_t> bytes,
                           const SocketEndpoint& to);

// One datagram taken into the caller's buffer (cut to it) and where it came
// from; the source is absent for a family other than IPv4 and IPv6.
struct ReceivedDatagram {
    std::size_t size = 0;
    std::optional<SocketEndpoint> source;
};
SocketResult<ReceivedDatagram> receive_datagram(const Socket& socket,
                                                std::span<std::uint8_t> buffer);

// Datagrams held to leave together, in the order held.
class DatagramBatch {
public:
    DatagramBatch();
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Copies the datagram: the caller's buffer is free again at once.
    void hold(const Socket& socket, std::span<const std::uint8_t> datagram,
              const SocketEndpoint& to);
    std::size_t size() const;
    // Lets every held datagram leave, in order, and empties the batch; one
    // that fails is passed over, as a send of its own would fail alone. The
    // first failure, in the system's words.
    SocketStatus release();

    struct Records;

private:
    std::unique_ptr<Records> records_;
};

// What one read of a socket took ahead: a batch of datagrams, each whole.
class DatagramRing {
public:
    // Datagrams one read takes: a step's worth from a full server's players,
    // so that most steps read each socket once.
    static constexpr std::size_t kDatagrams = 32;
    // A slot holds any UDP datagram whole, so that a datagram read ahead is
    // cut to the buffer of the receive that hands it out, as a direct read
    // would cut it. The system writes only what arrives: the slots' untouched
    // pages cost nothing.
    static constexpr std::size_t kSlotBytes = 65536;

    enum class Fill : std::uint8_t { Datagrams, WouldBlock, Failed };

    DatagramRing();
    ~DatagramRing();
    DatagramRing(const DatagramRing&) = delete;
    DatagramRing& operator=(const DatagramRing&) = delete;

    // Reads what waits into the ring, in place of what it held; with
    // arrivals, also each datagram's arrival stamp, for a socket told to
    // stamp_arrivals (other sockets skip the stamps' room and their reading).
    Fill fill(const Socket& socket, bool with_arrivals = false);
    std::size_t count() const { return count_; }
    // The last fill came back short of the ring, which says the queue was
    // empty then. Where a read takes one datagram, it never says so.
    bool drained() const { return drained_; }
    std::span<const std::uint8_t> datagram(std::size_t slot) const;
    std::optional<SocketEndpoint> source(std::size_t slot) const;
    // When the datagram arrived on the socket, on the system's clock, for a
    // fill with arrivals; none where the system gave no stamp.
    std::optional<std::chrono::system_clock::time_point> arrival(std::size_t slot) const;

    struct Records;

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::unique_ptr<Records> records_;
    std::size_t count_ = 0;
    bool drained_ = false;
};

}  // namespace kr::platform
