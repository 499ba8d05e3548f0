#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/local_link.h"
#include "engine/session/session.h"
#include "net/address.h"

// The player's way onto a remote server: reading the address a user typed,
// the master list, and starting the client connection inside the host. Host
// names are looked up on a short-lived thread of their own, so that a slow
// or dead name server never stalls the engine thread; the host tick picks
// the answer up through poll_pending_join.
namespace kr::engine {

struct ClientPart;
struct ConsoleLog;
struct LoadingScreen;
struct LocalLink;
struct SessionPart;
struct UserDataPart;

// Longer connect payloads are refused before anything is sent.
inline constexpr std::size_t kMaxConnectPayload = 900;

// The addresses a host name stands for, in the order the resolver gives;
// empty when it does not resolve.
using NameLookup =
    std::function<std::vector<net::SocketAddress>(const std::string& name, std::uint16_t port)>;

// The system's resolver (blocking).
std::vector<net::SocketAddress> system_name_lookup(const std::string& name, std::uint16_t port);

// One address for a typed text: "ip:"/"IP:" dropped, a numeric address with
// its port taken as it is, else the name looked up with its own port or the
// default one; the first IPv4 answer, else the first answer. Blocks while
// the name is looked up; `lookup` replaces the system's when set.
std::optional<net::SocketAddress> resolve_host_port(std::string_view text,
                                                    std::uint16_t default_port,
                                                    const NameLookup& lookup = {});

// The comma-separated master list: each piece that resolves (default port
// 28100), once, in the order written.
std::vector<net::SocketAddress> parse_master_list(std::string_view text,
                                                  const NameLookup& lookup = {});

// parse_master_list of the text, with each entry whose host name gave no
// address and the resolver's reason (or "no address").
MasterLookup resolve_master_entries(std::string_view text, const NameLookup& lookup = {});

// The entries of the master list, trimmed, in the order written; blank
// pieces are no entries.
std::vector<std::string> master_list_entries(std::string_view text);

// The entries of the master list that can be no address whatever the
// resolver says: neither a numeric address nor a host name with an optional
// port. Trimmed, in the order written; nothing is looked up.
std::vector<std::string> malformed_master_entries(std::string_view text);

// The body of the master-list resolver thread: parse_master_list of the
// text, sent once on the channel.
void resolve_master_list(const std::string& text, const std::shared_ptr<ResolverChannel>& channel,
                         const NameLookup& lookup = {});

// Private, loopback, link-local and shared-address ranges are not public.
bool is_public_address(const net::SocketAddress& address);

// The connect payload: the number of texts, then each text's byte length and
// bytes.
std::vector<std::uint8_t> connect_payload(std::span<const std::string> texts);

// A join whose address is being looked up. Shared with the lookup thread,
// which only writes `result` under the mutex.
struct PendingJoin {
    struct Lookup {
        std::optional<net::SocketAddress> server;
        std::vector<net::SocketAddress> masters;
    };
    ClientId session_id = 0;
    std::string address_text;
    std::string password;
    std::vector<std::string> connect_texts;

    std::mutex mutex;
    std::optional<Lookup> result;
};

// Starts a join of session `session_id`: the address (and, for a public
// server, the master list) is looked up off the engine thread, and
// poll_pending_join goes on from there. A join still waiting for its lookup
// is abandoned. True when the attempt has started; every failure reaches the
// console and the host event queue.
bool connect_to_server(ClientPart& client, LoadingScreen& loading, const UserDataPart& user,
                       ClientId session_id, std::string_view address_text,
                       std::string_view password, std::vector<std::string> connect_texts);

// Once the lookup has answered: on failure "connect: could not resolve {}"
// (level 1) and a Failed event "could not resolve {}"; otherwise the previous
// client session ends, a client socket opens behind a simulated link, the
// endpoint sends its first connect request and becomes the host's client
// session. Does nothing while the lookup runs or when no join waits.
void poll_pending_join(ClientPart& client, SessionPart& session, LocalLink& link, ConsoleLog& log);

// Where a player joins and as whom: without a name or team the settings
// player.name and player.team speak for the player.
struct RemoteJoin {
    std::string_view address_text;
    std::string_view password;
    std::optional<std::string> name = std::nullopt;
    std::optional<std::string> team = std::nullopt;
};

// The host's join: a new session id for the player at this machine, the
// connect texts (the given name and team, else player.name and player.team,
// then player.tank) and connect_to_server. The session id.
ClientId join_remote_server(LocalLink& link, ClientPart& client, LoadingScreen& loading,
                            const UserDataPart& user, const RemoteJoin& join);

// Ends the session of this machine's player on another machine's server:
// its connection is closed with `reason` ("reconnect" before the next join,
// "quit" when the player leaves the game) and what names its player goes.
void end_remote_session(SessionPart& session, LocalLink& link, std::string_view reason);

// What a game left on the client side goes with it, so that the next game of
// this process starts as a fresh process's does: a joined server's copy of
// its game (whose clock the HUD would go on reading, and whose presence
// offers the map vote), the server's texts, a join still looking up its
// server. What outlives a game stays: the server browser and the name
// lookup; the HUD and the game's sounds close with the game's view.
void forget_client_game(ClientPart& client);

// "IP:{}:{}" of a remote client of this server, or of the server this
// machine's client session plays on for that session's id; none otherwise.
std::optional<std::string> client_address_text(const SessionBlock& session, ClientId id);

}  // namespace kr::engine
