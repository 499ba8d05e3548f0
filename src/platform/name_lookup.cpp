/*
 * Asks the system's resolver for a name's addresses and the system for an interface's number.
 * `lookup_name` hands the resolver a family, a socket type and an optional port, then copies each
 * usable entry out through `endpoint_of` before freeing the resolver's list. Windows and the other
 * systems take separate branches with the same steps, differing in text encoding and in how errors
 * are sorted.
 */
#include "platform/name_lookup.h"

#include "platform/socket_os.h"

#ifdef _WIN32
#include <iphlpapi.h>

#include "platform/utf8.h"
#else
#include <net/if.h>
#include <netdb.h>
#endif

#include <algorithm>
#include <cstring>

namespace kr::platform {

namespace {

// The resolver's entry as the one address record every conversion reads.
template <typename Entry>
std::optional<SocketEndpoint> endpoint_of(const Entry& entry) {
    // A lookup open to both families may give others too; those entries are passed over.
    if (entry.ai_family != AF_INET && entry.ai_family != AF_INET6) {
        return std::nullopt;
    }
    // Copied into zeroed storage, with the length capped at its size, so the conversion never
    // reads through the resolver's pointer.
    sockaddr_storage storage{};
    std::memcpy(&storage, entry.ai_addr, std::min<std::size_t>(entry.ai_addrlen, sizeof storage));
    return from_sockaddr(storage);
}

}  // namespace

SocketResult<std::vector<SocketEndpoint>> lookup_name(const std::string& name, LookupFamily family,
                                                      SocketKind kind,
                                                      std::optional<std::uint16_t> port) {
    const int ai_family = family == LookupFamily::V4 ? AF_INET : AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing the same address once for each type.
    const int ai_socktype = kind == SocketKind::Datagram ? SOCK_DGRAM : SOCK_STREAM;
    const std::string service = port ? std::to_string(*port) : std::string();
    std::vector<SocketEndpoint> found;
#ifdef _WIN32
    start_winsock();
    ADDRINFOW hints{};
    hints.ai_family = ai_family;
    hints.ai_socktype = ai_socktype;
    ADDRINFOW* list = nullptr;
    const std::wstring wide_name = wide_from_utf8(name);
    const std::wstring wide_service = wide_from_utf8(service);
    // Without a port the service is null, not an empty string.
    const int code =
        ::GetAddrInfoW(wide_name.c_str(), port ? wide_service.c_str() : nullptr, &hints, &list);
    if (code == WSAHOST_NOT_FOUND || code == WSANO_DATA || code == WSANO_RECOVERY) {
        return err(SocketError{SocketFailure::NoSuchName, socket_error(code).text});
    }
    if (code != 0) {
        return err(socket_error(code));
    }
    for (const ADDRINFOW* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (auto endpoint = endpoint_of(*entry)) {
            found.push_back(*endpoint);
        }
    }
    ::FreeAddrInfoW(list);
#else
    addrinfo hints{};
    hints.ai_family = ai_family;
    hints.ai_socktype = ai_socktype;
    addrinfo* list = nullptr;
    const int code = ::getaddrinfo(name.c_str(), port ? service.c_str() : nullptr, &hints, &list);
    // This code means the real cause is in errno, so it is read at once, before another call can
    // change it.
    if (code == EAI_SYSTEM) {
        return err(last_socket_error());
    }
    if (code != 0) {
        return err(SocketError{SocketFailure::NoSuchName, ::gai_strerror(code)});
    }
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (auto endpoint = endpoint_of(*entry)) {
            found.push_back(*endpoint);
        }
    }
    ::freeaddrinfo(list);
#endif
    return found;
}

std::uint32_t interface_index(const std::string& name) {
#ifdef _WIN32
    // Windows names an interface by its friendly name ("Ethernet") or its
    // adapter name (a GUID); either finds it.
    ULONG size = 16 * 1024;
    std::vector<std::uint8_t> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The call writes the size it needs into `size` when the buffer is too small. Adapters may
    // appear between two calls, so it is tried again, up to four times.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(
            AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return 0;
    }
    // The entries and the names they point to lie inside `buffer`, which must outlive the walk.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        const bool named =
            (adapter->AdapterName != nullptr && name == adapter->AdapterName) ||
            (adapter->FriendlyName != nullptr && name == utf8_from_wide(adapter->FriendlyName));
        if (named) {
            // The IPv6 index is preferred, as zones belong to IPv6; it is zero where the adapter
            // has no IPv6.
            return adapter->Ipv6IfIndex != 0 ? adapter->Ipv6IfIndex : adapter->IfIndex;
        }
    }
    return 0;
#else
    // Gives 0 for an unknown name, as the Windows branch does.
    return ::if_nametoindex(name.c_str());
#endif
}

}  // namespace kr::platform
