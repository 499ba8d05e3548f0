#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "master/stats_http.h"
#include "master/tcp_socket.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace kr::master {

// Where the listener threads write a line of the master's log.
using StatsLog = std::function<void(const std::string& line)>;

// The listeners of the statistics endpoint, one per address family, each
// with a thread that accepts connections and hands each to a short-lived
// thread of its own, at most 8 in service per listener.
class StatsEndpoint {
public:
    // Listens on both families at `port` ([::] and 0.0.0.0, or ::1 and
    // 127.0.0.1 for the loopback scope); one listener is enough. With port 0
    // the second listener takes the port the first one got. Fails with the
    // IPv6 listener's error when neither family can listen. A listener
    // whose accepts keep failing says so on `log`.
    static Result<std::unique_ptr<StatsEndpoint>> start(
        std::uint16_t port, net::BindScope scope, std::optional<std::string> expected_credentials,
        std::shared_ptr<StatsDocument> document, StatsLog log = {});
    // Stops accepting and waits for the listener threads; requests already
    // in service finish on their own.
    ~StatsEndpoint();
    StatsEndpoint(const StatsEndpoint&) = delete;
    StatsEndpoint& operator=(const StatsEndpoint&) = delete;

    std::vector<net::SocketAddress> addresses() const;
    // "http://a/stats, http://b/stats" over the bound listeners.
    std::string url_text() const;

private:
    struct Listener {
        std::unique_ptr<TcpListener> socket;
        std::shared_ptr<std::atomic<int>> in_service = std::make_shared<std::atomic<int>>(0);
        platform::Thread thread;
    };

    StatsEndpoint() = default;
    static void serve(Listener& listener, const std::optional<std::string>& credentials,
                      const std::shared_ptr<StatsDocument>& document,
                      const std::shared_ptr<std::atomic<bool>>& stopping, const StatsLog& log);

    std::vector<std::unique_ptr<Listener>> listeners_;
    std::optional<std::string> credentials_;
    std::shared_ptr<StatsDocument> document_;
    StatsLog log_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
};

// The most connections in service on one listener; the next is closed
// without an answer.
inline constexpr int kMaxStatsConnections = 8;

// How long a listener waits after a failed accept before the next: a failure
// that lasts (no descriptor left) then costs no processor.
inline constexpr std::int64_t kAcceptRetryUs = 100'000;

using StatsAccept = std::function<Result<std::unique_ptr<ByteStream>>()>;
using StatsServe = std::function<void(std::unique_ptr<ByteStream> stream)>;

// A listener thread's loop, apart from its socket: hands each connection
// `accept` gives to `serve` until `stopping` is set. After a failed accept it
// waits kAcceptRetryUs on `clock`; the first failure of each run of them
// goes to `log`, the rest of the run is quiet.
void accept_stats_connections(const StatsAccept& accept, const StatsServe& serve,
                              const std::atomic<bool>& stopping, const platform::Clock& clock,
                              const StatsLog& log);

}  // namespace kr::master
