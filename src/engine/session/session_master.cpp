#include "engine/session/session_master.h"

#include <algorithm>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_poll_parts.h"
#include "net/random.h"
#include "net/server_info.h"
#include "platform/ascii.h"

namespace kr::engine {

namespace {

constexpr std::uint64_t kMasterResolveSeconds = 300;

void start_resolution(SessionBlock& block, SessionHost& host, const std::string& wanted,
                      net::NetTime now) {
    auto channel = std::make_shared<ResolverChannel>();
    MasterResolver resolve = block.resolve_master_list;
    const bool started = host.start_thread([channel, resolve, wanted] {
        auto addresses = resolve ? resolve(wanted) : std::vector<net::SocketAddress>{};
        std::lock_guard lock(channel->mutex);
        channel->result = std::move(addresses);
    });
    if (!started) {
        // Tried again at the next poll; the text stays unresolved until then.
        block.resolve_wanted = true;
        host.log(1, "Master list: could not start the resolver; trying again");
        return;
    }
    block.resolve_wanted = false;
    block.master_text = wanted;
    block.resolve_start = now;
    block.resolver = std::move(channel);
}

std::uint64_t instance_id(SessionBlock& block, std::uint16_t port) {
    if (block.instance_random == 0) {
        block.instance_random = net::random_seed();
    }
    return net::compute_instance_id(port, block.instance_random);
}

}  // namespace

void update_master_listing(SessionBlock& block, SessionHost& host, net::NetTime now) {
    const std::uint16_t port = block.server->transport().local_address().port;
    std::string wanted;
    if (block.list_on_master && block.accepting &&
        !equals_ignore_ascii_case(host.setting("server.display_on_master"), "never")) {
        wanted = host.setting("net.master_server");
    }
    if (block.resolver) {
        std::optional<std::vector<net::SocketAddress>> result;
        {
            std::lock_guard lock(block.resolver->mutex);
            result = std::move(block.resolver->result);
        }
        if (result) {
            block.resolved_masters = std::move(*result);
            block.resolver.reset();
        }
    }
    if (wanted != block.master_text) {
        // A resolution still running is for the old text: its answer must
        // not register the server with masters it no longer wants.
        block.resolver.reset();
        block.resolved_masters.clear();
        block.master_text.clear();
        if (!wanted.empty()) {
            start_resolution(block, host, wanted, now);
        } else {
            block.resolve_wanted = false;
        }
    } else if (!wanted.empty() && !block.resolver &&
               (block.resolve_wanted ||
                whole_seconds_passed(now, block.resolve_start, kMasterResolveSeconds))) {
        start_resolution(block, host, wanted, now);
    }
    block.server->set_master_servers(block.resolved_masters, instance_id(block, port), now);

    // Compared where they lie: a step whose registrations are as logged
    // builds no list.
    const std::vector<net::MasterRegistration>& registrations =
        block.server->master_registrations();
    if (std::equal(registrations.begin(), registrations.end(), block.master_status.begin(),
                   block.master_status.end(),
                   [](const net::MasterRegistration& registration, const MasterStatus& logged) {
                       return registration.master == logged.master &&
                              registration.registered == logged.registered &&
                              registration.public_address == logged.public_address;
                   })) {
        return;
    }
    std::vector<MasterStatus> status;
    status.reserve(registrations.size());
    for (const auto& registration : registrations) {
        status.push_back(
            {registration.master, registration.registered, registration.public_address});
    }
    for (const auto& entry : status) {
        if (std::find(block.master_status.begin(), block.master_status.end(), entry) !=
            block.master_status.end()) {
            continue;
        }
        const std::string master = net::address_text(entry.master);
        if (entry.registered && entry.public_address) {
            host.log(0,
                     format_text("Master server %s: listed; this server's internet address is %s",
                                 master.c_str(), net::address_text(*entry.public_address).c_str()));
        } else {
            host.log(0, format_text("Master server %s: not listed", master.c_str()));
        }
    }
    block.master_status = std::move(status);
}

}  // namespace kr::engine
