#pragma once

// The host's world as the session's send pass sees it.
namespace kr::engine {

struct ClientPart;
struct LocalLink;
struct SessionPart;
struct WorldPart;

// One step's send over the host's session: each ready client's snapshot of
// the world (the local link names the objects the connections control),
// then the send pass of every connection, the client's input among them.
void send_host_snapshots(SessionPart& session, const WorldPart& world, const LocalLink& link,
                         ClientPart& client);

}  // namespace kr::engine
