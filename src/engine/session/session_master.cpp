/*
 * Keeps the server registered with the masters its settings name and logs how each registration
 * fares. Every update works out the wanted list text, collects a finished name lookup, starts a
 * new one when the text changed or the last has aged, and hands the resolved addresses to the
 * server. Lookups run on a thread of their own and answer through a shared channel under its
 * mutex; the rest of the state lives in the block and is touched by the polling side only. The
 * block must have a server when the update runs.
 */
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

// The thread holds copies and its own share of the channel, nothing of the block, so it can still
// finish after the block has dropped the channel; its answer is then simply never read.
void start_resolution(SessionBlock& block, SessionHost& host, const std::string& wanted,
                      net::NetTime now) {
    auto channel = std::make_shared<ResolverChannel>();
    MasterResolver resolve = block.resolve_master_list;
    const bool started = host.start_thread([channel, resolve, wanted] {
        MasterLookup found = resolve ? resolve(wanted) : MasterLookup{};
        // Locked only after the lookup, so a poll never waits for name resolution. Both fields are
        // set under one lock: whoever sees a result also has its failures.
        std::lock_guard lock(channel->mutex);
        channel->result = std::move(found.addresses);
        channel->unresolved = std::move(found.unresolved);
    });
    if (!started) {
        // Tried again at the next poll; the text stays unresolved until then.
        block.resolve_wanted = true;
        host.log(LogLevel::warning, "Master list: could not start the resolver; trying again");
        return;
    }
    block.resolve_wanted = false;
    block.master_text = wanted;
    block.resolve_start = now;
    block.resolver = std::move(channel);
}

std::uint64_t instance_id(SessionBlock& block, std::uint16_t port) {
    // Zero means not drawn yet. The number is kept in the block, so that later polls derive the id
    // from the same one.
    if (block.instance_random == 0) {
        block.instance_random = net::random_seed();
    }
    return net::compute_instance_id(port, block.instance_random);
}

// Each entry whose name does not resolve is told once, with the reason,
// until it resolves; the list is looked up again every kMasterResolveSeconds.
void report_unresolved(SessionBlock& block, SessionHost& host,
                       const std::vector<std::pair<std::string, std::string>>& unresolved) {
    // Entries that no longer fail are forgotten first, so a later failure is told anew: failing in
    // two lookups running logs once, but failing, resolving and failing again logs twice.
    std::erase_if(block.unresolved_told, [&](const std::string& entry) {
        return std::none_of(unresolved.begin(), unresolved.end(),
                            [&](const auto& failed) { return failed.first == entry; });
    });
    for (const auto& [entry, reason] : unresolved) {
        if (std::find(block.unresolved_told.begin(), block.unresolved_told.end(), entry) !=
            block.unresolved_told.end()) {
            continue;
        }
        host.log(LogLevel::warning,
                 "master server " + entry + ": cannot resolve (" + reason + "); retrying");
        block.unresolved_told.push_back(entry);
    }
}

// Leaves out the time and the told mark, which only the logged side has; they must not make an
// unchanged registration look new.
bool same_state(const net::MasterRegistration& registration, const MasterStatus& logged) {
    return registration.master == logged.master && registration.registered == logged.registered &&
           registration.public_address == logged.public_address;
}

// A listing is told when it comes; a registration without one only once it
// has waited kUnlistedReportSeconds for the master's answer, and then once.
void report_when_due(MasterStatus& entry, SessionHost& host, net::NetTime now) {
    if (entry.told) {
        return;
    }
    const std::string master = net::address_text(entry.master);
    // Registered without a public address still counts as unlisted and falls to the waiting
    // branch.
    if (entry.registered && entry.public_address) {
        host.log(LogLevel::normal,
                 format_text("Master server %s: listed; this server's internet address is %s",
                             master.c_str(), net::address_text(*entry.public_address).c_str()));
        entry.told = true;
    } else if (whole_seconds_passed(now, entry.since, kUnlistedReportSeconds)) {
        host.log(LogLevel::normal,
                 format_text("Master server %s: not listed (no answer for %u s); still trying",
                             master.c_str(), static_cast<unsigned>(kUnlistedReportSeconds)));
        entry.told = true;
    }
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
        std::vector<std::pair<std::string, std::string>> unresolved;
        {
            std::lock_guard lock(block.resolver->mutex);
            result = std::move(block.resolver->result);
            unresolved = std::move(block.resolver->unresolved);
        }
        // An empty list is a result too and replaces the old addresses; no result means the thread
        // is still at work and the channel stays.
        if (result) {
            block.resolved_masters = std::move(*result);
            block.resolver.reset();
            report_unresolved(block, host, unresolved);
        }
    }
    // After a failed start the text is still empty, so a wanted list differs again at the next
    // poll and is retried here.
    if (wanted != block.master_text) {
        block.unresolved_told.clear();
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
        // The refresh of an unchanged text. The interval counts from the start of the last lookup,
        // a running lookup is never doubled, and the old addresses stay in use until the new
        // answer comes. A refresh whose thread could not start is retried at once through
        // resolve_wanted, not 300 seconds later.
        start_resolution(block, host, wanted, now);
    }
    block.server->set_master_servers(block.resolved_masters, instance_id(block, port), now);

    // Compared where they lie: a step whose registrations are as logged
    // builds no list.
    const std::vector<net::MasterRegistration>& registrations =
        block.server->master_registrations();
    if (!std::equal(registrations.begin(), registrations.end(), block.master_status.begin(),
                    block.master_status.end(), same_state)) {
        std::vector<MasterStatus> status;
        status.reserve(registrations.size());
        for (const auto& registration : registrations) {
            MasterStatus entry{registration.master, registration.registered,
                               registration.public_address, now, false};
            // An unchanged registration keeps its waiting time and told mark, even at another
            // position in the list. A changed one, such as a new public address, starts afresh and
            // is reported again.
            const auto old = std::find_if(
                block.master_status.begin(), block.master_status.end(),
                [&](const MasterStatus& logged) { return same_state(registration, logged); });
            if (old != block.master_status.end()) {
                entry.since = old->since;
                entry.told = old->told;
            }
            status.push_back(entry);
        }
        block.master_status = std::move(status);
    }
    for (MasterStatus& entry : block.master_status) {
        report_when_due(entry, host, now);
    }
}

}  // namespace kr::engine
