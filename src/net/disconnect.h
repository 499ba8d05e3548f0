#pragma once

#include <string>
#include <variant>

namespace kr::net {

// Why a connection or a connect attempt ended; the text is what the Close
// datagram carries.
struct DisconnectReason {
    struct Timeout {
        bool operator==(const Timeout&) const = default;
    };
    struct ConnectTimeout {
        bool operator==(const ConnectTimeout&) const = default;
    };
    struct ClosedByPeer {
        std::string text;
        bool operator==(const ClosedByPeer&) const = default;
    };
    struct Closed {
        std::string text;
        bool operator==(const Closed&) const = default;
    };
    struct Rejected {
        std::string text;
        bool operator==(const Rejected&) const = default;
    };
    struct Overflow {
        bool operator==(const Overflow&) const = default;
    };
    struct ProtocolError {
        std::string text;
        bool operator==(const ProtocolError&) const = default;
    };
    struct Replaced {
        bool operator==(const Replaced&) const = default;
    };

    std::variant<Timeout, ConnectTimeout, ClosedByPeer, Closed, Rejected, Overflow, ProtocolError,
                 Replaced>
        detail;

    bool operator==(const DisconnectReason&) const = default;

    // "timeout", "connect timeout", the carried text, "overflow", "replaced".
    std::string text() const;
};

}  // namespace kr::net
