/*
 * Sends and receives UDP datagrams, singly or in batches, over sockets the caller owns. A batch
 * copies each datagram into one byte buffer as it is held; its release turns the records into
 * system calls and empties it for the next round. A ring works the other way: each fill replaces
 * its slots with what the socket had waiting, and the accessors then read sizes, sources and
 * stamps by slot number. Linux moves many datagrams per call through header arrays that point into
 * the stored bytes, while other systems share the one-datagram helpers with the plain send and
 * receive. Nothing here locks, so a batch or ring needs one thread at a time.
 */
#include "platform/datagram_socket.h"

#include "platform/socket_os.h"

#ifdef __linux__
#include <sys/uio.h>
#endif

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace kr::platform {

namespace {

#ifdef __linux__
// The SCM_TIMESTAMPNS stamp of a received message: the system's clock when
// the datagram arrived.
std::optional<std::chrono::system_clock::time_point> arrival_stamp(const msghdr& header) {
    for (const cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr;
         c = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(c))) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            // Copied out because the control data is raw bytes, with no promise that a timespec is
            // aligned there.
            std::memcpy(&stamp, CMSG_DATA(c), sizeof(stamp));
            const auto since =
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
            // The cast drops whatever is finer than the system clock's own tick, which need not be
            // a nanosecond.
            return std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
        }
    }
    return std::nullopt;
}
#endif

#ifdef _WIN32
constexpr int kNoSignal = 0;  // Winsock never raises a signal
#else
// A peer that went away must give an error, not end the process.
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

SocketStatus send_to_record(NativeSocket socket, std::span<const std::uint8_t> bytes,
                            const sockaddr_storage& to, socklen_t length) {
#ifdef _WIN32
    const int sent = ::sendto(socket, reinterpret_cast<const char*>(bytes.data()),
                              static_cast<int>(bytes.size()), kNoSignal,
                              reinterpret_cast<const sockaddr*>(&to), length);
#else
    const ssize_t sent = ::sendto(socket, bytes.data(), bytes.size(), kNoSignal,
                                  reinterpret_cast<const sockaddr*>(&to), length);
#endif
    // Only a negative result is a failure: an empty datagram is legal and reports 0 bytes sent.
    if (sent < 0) {
        return err(last_socket_error());
    }
    return {};
}

// One datagram into `buffer`, its source into `from`; the size, or -1.
long long receive_into(NativeSocket socket, std::span<std::uint8_t> buffer,
                       sockaddr_storage& from) {
    socklen_t length = sizeof from;
#ifdef _WIN32
    for (;;) {
        const int got = cut_to_buffer(
            ::recvfrom(socket, reinterpret_cast<char*>(buffer.data()), buffer_length(buffer), 0,
                       reinterpret_cast<sockaddr*>(&from), &length),
            buffer);
        // A closed port's answer to an earlier send, should one come through
        // in spite of open_socket's setting, says nothing of this socket.
        if (got >= 0 || WSAGetLastError() != WSAECONNRESET) {
            return got;
        }
        // The call uses length both as the room for the address and as the size it wrote, so the
        // full room is given back before another try.
        length = sizeof from;
    }
#else
    return ::recvfrom(socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                      &length);
#endif
}

}  // namespace

SocketStatus send_datagram(const Socket& socket, std::span<const std::uint8_t> bytes,
                           const SocketEndpoint& to) {
    sockaddr_storage storage{};
    const auto length = static_cast<socklen_t>(to_sockaddr(to, storage));
    return send_to_record(socket.native(), bytes, storage, length);
}

SocketResult<ReceivedDatagram> receive_datagram(const Socket& socket,
                                                std::span<std::uint8_t> buffer) {
    sockaddr_storage from{};
    const long long got = receive_into(socket.native(), buffer, from);
    if (got < 0) {
        return err(last_socket_error());
    }
    // A size of 0 is a real, empty datagram and not the end of anything, unlike a read of 0 on a
    // stream.
    return ReceivedDatagram{static_cast<std::size_t>(got), from_sockaddr(from)};
}

// Payloads lie end to end in one buffer, and each record finds its own by offset. A pointer would
// dangle when the buffer grows and moves. Holding 100 bytes and then 40 gives offsets 0 and 100 in
// a buffer of 140.
struct DatagramBatch::Records {
    struct Send {
        NativeSocket socket = kNoSocket;
        socklen_t length = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
        sockaddr_storage destination;
    };
    std::vector<Send> sends;
    std::vector<std::uint8_t> bytes;
#ifdef __linux__
    std::vector<iovec> vectors;
    std::vector<mmsghdr> headers;
#endif
};

DatagramBatch::DatagramBatch() : records_(std::make_unique<Records>()) {}
// Defined here, where Records is complete, since the unique_ptr must be able to delete it.
DatagramBatch::~DatagramBatch() = default;

// Keeps the native handle, not the Socket, so the socket has to stay open until the release.
void DatagramBatch::hold(const Socket& socket, std::span<const std::uint8_t> datagram,
                         const SocketEndpoint& to) {
    Records::Send& send = records_->sends.emplace_back();
    send.socket = socket.native();
    send.length = static_cast<socklen_t>(to_sockaddr(to, send.destination));
    // Taken before the insert below, while the buffer's end is still where this datagram will
    // start.
    send.offset = records_->bytes.size();
    send.size = datagram.size();
    records_->bytes.insert(records_->bytes.end(), datagram.begin(), datagram.end());
}

std::size_t DatagramBatch::size() const {
    return records_->sends.size();
}

SocketStatus DatagramBatch::release() {
    SocketStatus failure;
    auto note = [&failure](SocketStatus sent) {
        // A default status is success, so only the first failure gets in and later ones are
        // dropped.
        if (!sent && failure) {
            failure = std::move(sent);
        }
    };
    auto& sends = records_->sends;
    auto& bytes = records_->bytes;
#ifdef __linux__
    auto& vectors = records_->vectors;
    auto& headers = records_->headers;
    // Sized in full before any address is taken: the headers point into vectors, sends and bytes,
    // and none of these may grow until the calls are done.
    vectors.resize(sends.size());
    headers.resize(sends.size());
    for (std::size_t i = 0; i < sends.size(); ++i) {
        Records::Send& send = sends[i];
        vectors[i] = iovec{bytes.data() + send.offset, send.size};
        headers[i] = mmsghdr{};
        headers[i].msg_hdr.msg_name = &send.destination;
        headers[i].msg_hdr.msg_namelen = send.length;
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t i = 0;
    while (i < sends.size()) {
        // One call takes a run of datagrams that leave by one socket.
        const NativeSocket socket = sends[i].socket;
        // Sockets A, A, B, A make runs of 2, 1 and 1: only neighbours are joined, which keeps the
        // order of holding.
        std::size_t end = i + 1;
        while (end < sends.size() && sends[end].socket == socket) {
            ++end;
        }
        const int n =
            ::sendmmsg(socket, headers.data() + i, static_cast<unsigned>(end - i), kNoSignal);
        if (n > 0) {
            // The system may take fewer than offered. If the second of three fails, the first call
            // returns 1, the next starts at the second and reports its error, and a third call
            // sends the last.
            i += static_cast<std::size_t>(n);
        } else {
            // The system tells the failure of the first datagram of the
            // call; the ones after it go on with the next call.
            note(err(last_socket_error()));
            ++i;
        }
    }
#else
    for (const Records::Send& send : sends) {
        note(send_to_record(send.socket, {bytes.data() + send.offset, send.size}, send.destination,
                            send.length));
    }
#endif
    // Clearing keeps the vectors' capacity, so later rounds of similar size need no new
    // allocation.
    sends.clear();
    bytes.clear();
    return failure;
}

// Index i means the same datagram in each array, and the same slot in the ring's bytes.
struct DatagramRing::Records {
    std::array<sockaddr_storage, kDatagrams> sources;
    std::array<std::size_t, kDatagrams> sizes{};
    std::array<std::optional<std::chrono::system_clock::time_point>, kDatagrams> arrivals{};
#ifdef __linux__
    std::array<iovec, kDatagrams> vectors;
    std::array<mmsghdr, kDatagrams> headers;
    // Room for each datagram's arrival stamp.
    struct alignas(cmsghdr) Control {
        // CMSG_SPACE counts the control header and its padding as well as the timespec.
        std::array<unsigned char, CMSG_SPACE(sizeof(timespec))> bytes;
    };
    std::array<Control, kDatagrams> controls;
#endif
};

// The 32 slots of 65536 bytes make 2 MiB, left unzeroed so that unused pages stay untouched. The
// headers' pointers are set once, as neither allocation moves during the ring's life.
DatagramRing::DatagramRing()
    : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(kDatagrams * kSlotBytes)),
      records_(std::make_unique<Records>()) {
#ifdef __linux__
    for (std::size_t i = 0; i < kDatagrams; ++i) {
        records_->vectors[i] = iovec{bytes_.get() + i * kSlotBytes, kSlotBytes};
        records_->headers[i] = mmsghdr{};
        records_->headers[i].msg_hdr.msg_name = &records_->sources[i];
        records_->headers[i].msg_hdr.msg_iov = &records_->vectors[i];
        records_->headers[i].msg_hdr.msg_iovlen = 1;
    }
#endif
}

DatagramRing::~DatagramRing() = default;

DatagramRing::Fill DatagramRing::fill(const Socket& socket, bool with_arrivals) {
    // Emptied first, so a read that fails leaves no datagrams of the previous fill on offer.
    count_ = 0;
    const auto failed = [] {
        // Told from the code alone: an empty queue is the common answer and
        // must not cost a reason text.
        return failure_of(last_socket_code()) == SocketFailure::WouldBlock ? Fill::WouldBlock
                                                                           : Fill::Failed;
    };
#ifdef __linux__
    for (std::size_t i = 0; i < kDatagrams; ++i) {
        msghdr& header = records_->headers[i].msg_hdr;
        // Each read overwrites these lengths with what it used, so they are set anew. An IPv4
        // source leaves 16, too little for the 28 bytes of an IPv6 address in the next fill.
        header.msg_namelen = sizeof(sockaddr_storage);
        header.msg_control = with_arrivals ? records_->controls[i].bytes.data() : nullptr;
        header.msg_controllen = with_arrivals ? records_->controls[i].bytes.size() : 0;
    }
    // With no flags and no timeout, a blocking socket would hold this call until all 32 had come;
    // the WouldBlock answer relies on a non-blocking one.
    const int n = ::recvmmsg(socket.native(), records_->headers.data(), kDatagrams, 0, nullptr);
    if (n <= 0) {
        return n == 0 ? Fill::WouldBlock : failed();
    }
    count_ = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < count_; ++i) {
        records_->sizes[i] = records_->headers[i].msg_len;
        records_->arrivals[i] =
            with_arrivals ? arrival_stamp(records_->headers[i].msg_hdr) : std::nullopt;
    }
    // 5 of 32 means the queue ran out; a full 32 leaves open whether more waits.
    drained_ = count_ < kDatagrams;
#else
    const long long n =
        receive_into(socket.native(), {bytes_.get(), kSlotBytes}, records_->sources[0]);
    if (n < 0) {
        return failed();
    }
    count_ = 1;
    records_->sizes[0] = static_cast<std::size_t>(n);
    (void)with_arrivals;
    records_->arrivals[0].reset();
    // One datagram a read says nothing of what else waits: the next read
    // asks again, until the system says the queue is empty.
    drained_ = false;
#endif
    return Fill::Datagrams;
}

// The slot must be below count(), as sizes past it are left from earlier fills. The view points
// into the ring and holds only until the next fill.
std::span<const std::uint8_t> DatagramRing::datagram(std::size_t slot) const {
    return {bytes_.get() + slot * kSlotBytes, records_->sizes[slot]};
}

std::optional<SocketEndpoint> DatagramRing::source(std::size_t slot) const {
    return from_sockaddr(records_->sources[slot]);
}

std::optional<std::chrono::system_clock::time_point> DatagramRing::arrival(std::size_t slot) const {
    return records_->arrivals[slot];
}

}  // namespace kr::platform
