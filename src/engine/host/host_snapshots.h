#pragma once

// The host's world as the session's send pass sees it.
namespace kr::engine {

struct HostContext;

// One step's send over the host's session: each ready client's snapshot of
// the host's world, then the send pass of every connection.
void send_host_snapshots(HostContext& host);

}  // namespace kr::engine
