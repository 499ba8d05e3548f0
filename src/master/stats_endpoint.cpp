/*
 * Opens the statistics listeners and runs their threads. StatsEndpoint::start binds one socket per
 * address family, then gives each a thread that runs serve, which feeds accept_stats_connections
 * with closures over that socket. Each accepted connection moves to a detached worker that answers
 * it through stats_http_respond. The listener threads share one stop flag, which the destructor
 * sets before it shuts the sockets down and joins.
 */
#include "master/stats_endpoint.h"

#include <utility>

namespace kr::master {

namespace {

net::SocketAddress listen_address(bool v6, net::BindScope scope, std::uint16_t port) {
    if (scope == net::BindScope::Loopback) {
        return v6 ? net::SocketAddress::loopback_v6(port) : net::SocketAddress::loopback_v4(port);
    }
    return v6 ? net::SocketAddress::v6({}, port) : net::SocketAddress::v4(0, 0, 0, 0, port);
}

}  // namespace

Result<std::unique_ptr<StatsEndpoint>> StatsEndpoint::start(
    std::uint16_t port, net::BindScope scope, std::optional<std::string> expected_credentials,
    std::shared_ptr<StatsDocument> document, StatsLog log) {
    // Owned from the first line, so each early return below runs the destructor over whatever is
    // already listening.
    std::unique_ptr<StatsEndpoint> endpoint(new StatsEndpoint());
    endpoint->credentials_ = std::move(expected_credentials);
    endpoint->document_ = std::move(document);
    endpoint->log_ = std::move(log);

    // The IPv6 listener takes no IPv4 peers, so where another socket holds
    // the free port it was given for IPv4, port 0 asks again.
    const int attempts = port == 0 ? net::kFreePortAttempts : 1;
    auto v6 = TcpListener::listen_at(listen_address(true, scope, port));
    // Reads v6 at each call, so after a rebind it asks for the new port. If the IPv6 bind failed
    // it falls back to the port asked for, which may be 0.
    const auto v4_beside = [&] {
        return TcpListener::listen_at(
            listen_address(false, scope, v6 ? (*v6)->local_address().port : port));
    };
    auto v4 = v4_beside();
    // A fixed port gives attempts == 1 and skips this loop. If every try fails for IPv4, the last
    // IPv6 listener is kept and serves alone.
    for (int attempt = 1; attempt < attempts && v6 && !v4; ++attempt) {
        // The old listener still holds its port, so the system gives another.
        v6 = TcpListener::listen_at(listen_address(true, scope, port));
        v4 = v4_beside();
    }
    if (!v6 && !v4) {
        return err(std::move(v6).error());
    }
    for (auto* bound : {&v6, &v4}) {
        if (bound->ok()) {
            auto listener = std::make_unique<Listener>();
            listener->socket = std::move(*bound).value();
            endpoint->listeners_.push_back(std::move(listener));
        }
    }
    for (auto& listener : endpoint->listeners_) {
        // The thread keeps this raw pointer. It stays valid because the Listener lives on the
        // heap, whatever the vector does, and the destructor joins the thread before the Listener
        // is freed.
        Listener* held = listener.get();
        auto thread = platform::Thread::start(
            "", 0,
            [held, credentials = endpoint->credentials_, document = endpoint->document_,
             stopping = endpoint->stopping_, log = endpoint->log_]() -> Status {
                serve(*held, credentials, document, stopping, log);
                return {};
            });
        if (!thread) {
            // The destructor stops the listeners already serving.
            return err("cannot start the statistics listener: " + thread.error());
        }
        listener->thread = std::move(thread).value();
    }
    return endpoint;
}

StatsEndpoint::~StatsEndpoint() {
    // Set before the sockets shut down: a listener woken by the shutdown must find the flag set,
    // or it would log a failure and go on retrying.
    stopping_->store(true);
    for (auto& listener : listeners_) {
        listener->socket->shut_down();
    }
    // A second loop, so that both sockets are already shut down before the first join waits.
    for (auto& listener : listeners_) {
        if (listener->thread.joinable()) {
            (void)listener->thread.join();
        }
    }
}

std::vector<net::SocketAddress> StatsEndpoint::addresses() const {
    std::vector<net::SocketAddress> out;
    for (const auto& listener : listeners_) {
        out.push_back(listener->socket->local_address());
    }
    return out;
}

std::string StatsEndpoint::url_text() const {
    std::string out;
    for (const auto& listener : listeners_) {
        if (!out.empty()) {
            out += ", ";
        }
        out += "http://" + net::address_text(listener->socket->local_address()) + "/stats";
    }
    return out;
}

void accept_stats_connections(const StatsAccept& accept, const StatsServe& serve,
                              const std::atomic<bool>& stopping, const platform::Clock& clock,
                              const StatsLog& log) {
    // True during a run of failed accepts. Fail, fail, success, fail logs twice: at the first and
    // at the last.
    bool failing = false;
    while (!stopping.load()) {
        auto accepted = accept();
        if (!accepted) {
            if (stopping.load()) {
                break;  // the endpoint shut the socket down
            }
            if (!failing && log) {
                log("stats listener: cannot accept a connection (" + accepted.error() +
                    "); trying again every 100 ms");
            }
            failing = true;
            clock.sleep_until(platform::deadline_after(clock.now_us(), kAcceptRetryUs));
            continue;
        }
        if (stopping.load()) {
            break;  // the connection that woke the wait to stop
        }
        failing = false;
        serve(std::move(accepted).value());
    }
}

void StatsEndpoint::serve(Listener& listener, const std::optional<std::string>& credentials,
                          const std::shared_ptr<StatsDocument>& document,
                          const std::shared_ptr<std::atomic<bool>>& stopping, const StatsLog& log) {
    // Static because detached workers may still be using it after this function has returned.
    static const platform::SteadyClock clock;
    const auto accept = [&]() -> Result<std::unique_ptr<ByteStream>> {
        KR_TRY(accepted, listener.socket->accept());
        return std::unique_ptr<ByteStream>(std::move(accepted).value());
    };
    const auto serve_one = [&](std::unique_ptr<ByteStream> accepted) {
        // fetch_add returns the count before this connection: 7 takes the eighth and last slot, 8
        // is refused and the count put back.
        if (listener.in_service->fetch_add(1) >= kMaxStatsConnections) {
            listener.in_service->fetch_sub(1);
            return;  // the connection closes as it goes out of scope
        }
        std::shared_ptr<ByteStream> stream = std::move(accepted);
        // Shared with the worker, which can outlive the Listener because nothing joins it.
        auto in_service = listener.in_service;
        auto worker = platform::Thread::start(
            "", 0, [stream, credentials, document, in_service]() mutable -> Status {
                // An I/O error ends this request only.
                (void)stats_http_respond(*stream, credentials, *document, clock);
                // Closed here, before the slot is given back.
                stream.reset();
                in_service->fetch_sub(1);
                return {};
            });
        if (!worker) {
            // The worker's body did not run, so the slot it would have given back is returned
            // here.
            in_service->fetch_sub(1);
        }
        // Dropping the handle detaches the thread.
    };
    accept_stats_connections(accept, serve_one, *stopping, clock, log);
}

}  // namespace kr::master
