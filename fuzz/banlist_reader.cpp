// Arbitrary text as banlist.ron and as the earlier game's ban-list script:
// reading may fail but never crash, and every failure is one non-empty error
// that begins with its position. A list that reads, and a list the script
// import builds, writes out and reads back as the same list and the same
// text, without two bans of one guid and address; an address key is its own
// normal form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/layout.h"
#include "fuzz_require.h"
#include "platform/ascii.h"
#include "platform/ip_text.h"
#include "platform/utf8.h"
#include "shell/banlist.h"

namespace {

using kr::fuzz::require;
using kr::shell::BanList;

void check_round_trip(const BanList& list) {
    const std::string written = kr::shell::save_banlist_text(list);
    const auto back = kr::shell::read_banlist_file(written);
    require(back.ok());
    require(*back == list);
    require(kr::shell::save_banlist_text(*back) == written);
    const auto rendered = kr::shell::render_banlist(list);
    require(rendered.ok() && *rendered == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto list = kr::shell::read_banlist_file(text); list.ok()) {
        // The keeper reads the file with invalid UTF-8 replaced, so only such
        // texts have to come back exactly.
        if (kr::is_valid_utf8(text)) {
            check_round_trip(*list);
        }
    } else {
        require(!list.error().empty() && kr::is_ascii_digit(list.error()[0]));
    }

    // The script arrives decoded from Latin-1, so always as UTF-8.
    BanList imported;
    kr::shell::import_legacy_banlist(imported, kr::assets::latin1_to_string(text));
    for (std::size_t i = 0; i < imported.bans.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            require(imported.bans[i].guid != imported.bans[j].guid ||
                    imported.bans[i].ip != imported.bans[j].ip);
        }
    }
    check_round_trip(imported);

    // A key that is an address is a key of its own.
    const std::string key = kr::shell::normalize_ban_address(text);
    if (kr::platform::parse_ipv4_text(key) || kr::platform::parse_ipv6_text(key)) {
        require(kr::shell::normalize_ban_address(key) == key);
    }
    return 0;
}
