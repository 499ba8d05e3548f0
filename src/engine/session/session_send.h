#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/session/session_client_id.h"
#include "engine/world/object_event_translate.h"
#include "game/object_events.h"

// The per-step send: each ready player's object events and snapshot on the
// server, the input datagram on the client, then one send pass of every
// connection.
namespace kr::engine {

struct SessionBlock;
struct SessionClient;

// What the snapshot layer builds for one ready player: the events stamped
// with this step, the events that carry their own step, and the snapshot.
// The views stay valid until the source's next build. The events that carry
// their own step are the same for every player of one send pass: the pass
// codes them once, while the view stays the same.
struct SnapshotOutput {
    std::vector<game::NetObjectEvent> events_now;
    std::span<const PendingObjectEvent> events_stepped;
    std::span<const std::uint8_t> snapshot;
};
// Event kinds 7 and up travel on the small reliable channel 1, the others
// on channel 0.
std::uint8_t object_event_channel(std::uint8_t event_kind);

class SnapshotSource {
public:
    virtual ~SnapshotSource() = default;
    virtual bool has_world() = 0;
    virtual std::uint32_t current_step() = 0;
    virtual SnapshotOutput build_snapshot(ClientId id, SessionClient& client,
                                          std::uint16_t next_sequence,
                                          const std::vector<std::uint16_t>& acked) = 0;
    virtual void clear_pending_events() = 0;

    // The client side: the input datagram of this step for the server
    // connection (nothing when there is none to send), and the server's
    // acknowledgements of earlier packets, for the input send ring.
    virtual std::optional<std::vector<std::uint8_t>> client_input_datagram(
        std::uint16_t next_sequence) = 0;
    virtual void input_packets_acked(const std::vector<std::uint16_t>& sequences) = 0;
};

// One step's send. The server pass: each ready player's object events and
// snapshot, then one send pass over every connection. The client pass: the
// input datagram while connected, the acknowledged packets, and one send
// pass of the server connection.
void session_send(SessionBlock& block, SnapshotSource& source);

// Sends only what is due on every connection (keep-alives and resends),
// reading nothing: for the window's link keeper while work holds the frame
// for seconds (building a mission's scene, a first frame's shader
// compiles), so that the peers do not count the silence as a lost
// connection. What arrived meanwhile waits in the sockets for the next poll.
void session_keep_alive(SessionBlock& block);

}  // namespace kr::engine
