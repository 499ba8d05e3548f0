#pragma once

#include <cstdint>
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

// The text of banlist.ron; render_banlist gives the writer's error instead of
// a header-only text.
std::string save_banlist_text(const BanList& list);
kr::Result<std::string> render_banlist(const BanList& list);

// A banlist.ron text, or the reader's error (position and message).
kr::Result<BanList> read_banlist_file(std::string_view text);

// Adds the bans of the earlier game's ban-list script (decoded) to the list.
void import_legacy_banlist(BanList& list, std::string_view text);

}  // namespace kr::shell
