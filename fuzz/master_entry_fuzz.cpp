#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_require.h"
#include "menu/screens/online_dialogs.h"
#include "nul_split.h"
#include "platform/ip_text.h"
#include "platform/utf8.h"
#include "ron/reader.h"

// The master-servers dialog's rows, one per NUL-separated piece, as typed or
// read from any stored list: every entry it accepts has no blank or comma
// inside, so the list it saves reads back, split at commas and trimmed, as
// exactly the entries saved, and a bracketed entry is a whole IPv6 socket
// address.
namespace {

using kr::fuzz::require;
namespace menu = kr::menu;

constexpr std::size_t kMaxInput = 4096;

bool has_blank_or_comma(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const kr::Decoded d = kr::decode_utf8(text, pos);
        if (d.cp == U',' || kr::is_white_space(d.cp)) {
            return true;
        }
        pos += d.len;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    const std::vector<std::string> rows =
        kr::fuzz::split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> entries = menu::nonblank_trimmed_entries(rows);
    std::vector<std::string> accepted;
    for (const std::string& entry : entries) {
        require(!entry.empty() && kr::ron::trim_white_space(entry) == entry);
        if (!menu::valid_master_entry(entry)) {
            continue;
        }
        std::string_view rest = entry;
        if (rest.starts_with("IP:") || rest.starts_with("ip:")) {
            rest.remove_prefix(3);
        }
        require(!rest.empty() && !has_blank_or_comma(rest));
        if (rest.starts_with('[')) {
            const auto address = kr::platform::parse_socket_address_text(rest);
            require(address && address->ip.v6);
        }
        accepted.push_back(entry);
    }
    std::string list;
    for (const std::string& entry : accepted) {
        list += list.empty() ? "" : ", ";
        list += entry;
    }
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (!list.empty() && start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        pieces.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    require(menu::nonblank_trimmed_entries(pieces) == accepted);
    return 0;
}
