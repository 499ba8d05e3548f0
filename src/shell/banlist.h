#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

// The server's ban list (banlist.ron).
namespace kr::shell {

struct Ban {
    std::string guid;
    // The address key: an address reduced by normalize_ban_address.
    std::string ip;
    // The ban holds while the Unix time in seconds is below this.
    std::int64_t until = 0;
    bool operator==(const Ban&) const = default;
};

struct BanList {
    std::vector<Ban> bans;
    bool operator==(const BanList&) const = default;
};

inline constexpr std::string_view kBanListFileName = "banlist.ron";

// The list in the user-file shape under `header`; a writer failure leaves
// the header line and an empty line.
std::string ban_list_file_text(const BanList& list, std::string_view header);

// The text of banlist.ron; render_banlist gives the writer's error instead of
// a header-only text.
std::string save_banlist_text(const BanList& list);
kr::Result<std::string> render_banlist(const BanList& list);

// A banlist.ron text, or the reader's error (position and message).
kr::Result<BanList> read_banlist_file(std::string_view text);

// An entry of banlist.ron that did not read: the line it begins on and the
// reader's error (position and message).
struct RefusedBan {
    std::size_t line = 0;
    std::string error;
};

// What a banlist.ron text holds when some entries do not read: every entry
// that reads, in file order, and the others refused. The first refusal is
// the error read_banlist_file gives.
struct BanListEntries {
    BanList list;
    std::vector<RefusedBan> refused;
};

// The entries of a banlist.ron text; fails with the reader's error only
// where the text breaks the notation or its root record does not read.
kr::Result<BanListEntries> read_banlist_entries(std::string_view text);

// Adds the bans of the earlier game's ban-list script (decoded) to the list:
// one for each BanList::addAbsolute(guid, ip, time); line, replacing an
// earlier ban of the same guid and address at the end. Other lines are
// skipped.
void import_legacy_banlist(BanList& list, std::string_view text);

// The key a ban stores for an address as a person or the earlier game wrote
// it: quotes, blanks and an "IP:" or "ip:" prefix go; a socket address gives
// its IP in the standard form without port or zone; "host:port" gives the
// host; otherwise the text loses its outer brackets. Never fails.
std::string normalize_ban_address(std::string_view text);
inline std::string normalise_ban_address(std::string_view text) {
    return normalize_ban_address(text);
}

// Stores a ban of `guid` from `address` (reduced to its key) until `until`:
// an earlier entry of the same guid and key goes, the new one is appended.
void add_ban(BanList& list, std::string_view guid, std::string_view address, std::int64_t until);

// add_ban for each of `bans` in turn (their addresses as written), in time
// linear in the two lists' lengths: a list of a hundred thousand bans loads
// at once.
void add_bans(BanList& list, std::span<const Ban> bans);

// Removes every entry with the guid of `ban` and the key of its address; the
// others keep their order.
void remove_ban_entries(BanList& list, const Ban& ban);

// Copies of the bans that still hold after `now` (Unix seconds): `until`
// above it, in list order.
std::vector<Ban> unexpired_bans(const BanList& list, std::int64_t now);

// The banlist.ron text of the bans that still hold at `now`, or the writer's
// error.
kr::Result<std::string> ban_list_text(const BanList& list, std::int64_t now);

}  // namespace kr::shell
