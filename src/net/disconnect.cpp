/*
 * Maps the active alternative of detail to a string: those with a text field return a copy of it
 * unchanged, the empty ones a fixed word.
 */
#include "net/disconnect.h"

namespace kr::net {

std::string DisconnectReason::text() const {
    struct Visitor {
        std::string operator()(const Timeout&) const { return "timeout"; }
        std::string operator()(const ConnectTimeout&) const { return "connect timeout"; }
        std::string operator()(const ClosedByPeer& r) const { return r.text; }
        std::string operator()(const Closed& r) const { return r.text; }
        std::string operator()(const Rejected& r) const { return r.text; }
        std::string operator()(const Overflow&) const { return "overflow"; }
        std::string operator()(const ProtocolError& r) const { return r.text; }
        std::string operator()(const Replaced&) const { return "replaced"; }
    };
    // std::visit needs a call operator for each alternative, so a new one added to detail without
    // a match in Visitor stops compilation here.
    return std::visit(Visitor{}, detail);
}

}  // namespace kr::net
