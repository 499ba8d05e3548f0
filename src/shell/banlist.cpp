/*
 * Reads, writes and edits a list of bans, where each ban is a guid, an address and an end time.
 * Text comes in through read_banlist_entries, its strict form read_banlist_file, or the line
 * scanner behind import_legacy_banlist, and goes out through write_ban_list. Two bans are the same
 * when their guids are equal and their addresses reduce to one key under normalize_ban_address;
 * add_ban, add_bans and remove_ban_entries rest on that rule. Addresses read from a ban list text
 * are held as written, so these comparisons reduce both sides.
 */
#include "shell/banlist.h"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/ip_text.h"
#include "ron/reader.h"
#include "ron/record.h"
#include "ron/writer.h"
#include "shell/user_file_text.h"

namespace kr::shell {

namespace {

// The position of a name here is the `field` number the switch in read_ban gets, so the two must
// change together.
constexpr std::array<std::string_view, 3> kBanFields = {"guid", "ip", "until"};
constexpr std::array<bool, 3> kBanRequired = {true, true, true};

ron::ReadStatus read_ban(ron::Reader& r, Ban& ban) {
    return ron::read_named_record(r, "Ban", kBanFields, kBanRequired, ron::UnknownFields::skip,
                                  [&](std::size_t field) -> ron::ReadStatus {
                                      switch (field) {
                                          case 0:
                                              return ron::keep(r.read_string(), ban.guid);
                                          case 1:
                                              return ron::keep(r.read_string(), ban.ip);
                                          default:
                                              return ron::keep(r.read_integer<std::int64_t>(),
                                                               ban.until);
                                      }
                                  });
}

// The one field is optional, so a BanList record without it reads as an empty list.
constexpr std::array<std::string_view, 1> kBanListFields = {"bans"};
constexpr std::array<bool, 1> kBanListRequired = {false};

// The list with every entry that reads; an entry that does not is skipped
// by the notation's grammar alone and refused with its line and error. Only
// a text whose grammar breaks, or a root record that does not read, fails.
ron::ReadResult<BanListEntries> read_ban_list(ron::Reader& r) {
    BanListEntries read;
    KR_CHECK(ron::read_named_record(
        r, "BanList", kBanListFields, kBanListRequired, ron::UnknownFields::skip, [&](std::size_t) {
            return r.read_list([&]() -> ron::ReadStatus {
                // The entry is read through a copy of the reader. A failed read moves only the
                // copy, so `r` still stands at the start of the entry and can step over it.
                ron::Reader entry = r;
                Ban ban;
                auto one = read_ban(entry, ban);
                if (one.ok()) {
                    // The copy has passed the entry, so its position becomes the list's position.
                    r = std::move(entry);
                    read.list.bans.push_back(std::move(ban));
                    return {};
                }
                // Taken before skip_value moves `r` past the entry.
                const std::size_t line = r.position().line;
                // An entry that cannot even be skipped leaves no place to go on from, so the whole
                // read fails, with the error read_ban gave.
                if (!r.skip_value().ok()) {
                    return one;
                }
                read.refused.push_back(RefusedBan{line, std::move(one).error().to_string()});
                return {};
            });
        }));
    return read;
}

// The field names must match kBanFields: all three are required on reading, so a name changed only
// here would make read_ban refuse every entry written.
Status write_ban_list(const BanList& list, ron::Writer& w) {
    KR_CHECK(w.begin_record("BanList"));
    KR_CHECK(w.field("bans"));
    KR_CHECK(w.begin_list());
    for (const Ban& ban : list.bans) {
        KR_CHECK(w.begin_record("Ban"));
        KR_CHECK(w.field("guid"));
        KR_CHECK(w.text(ban.guid));
        KR_CHECK(w.field("ip"));
        KR_CHECK(w.text(ban.ip));
        KR_CHECK(w.field("until"));
        KR_CHECK(w.integer(ban.until));
        KR_CHECK(w.end_record());
    }
    KR_CHECK(w.end_list());
    return w.end_record();
}

std::string banlist_header() {
    return std::string(kProductName) + " server ban list (until: Unix time in seconds).";
}

// Every `c` at both ends removed.
std::string_view strip_char(std::string_view text, char c) {
    while (!text.empty() && text.front() == c) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == c) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer with an optional sign that fits 64 signed bits.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const bool negative = text.starts_with('-');
    if (negative) {
        text.remove_prefix(1);
        // "-+1" is no number.
        if (text.starts_with('+')) {
            return std::nullopt;
        }
    }
    const std::optional<std::uint64_t> magnitude =
        platform::parse_unsigned_decimal(text, negative ? kMax + 1 : kMax);
    if (!magnitude) {
        return std::nullopt;
    }
    if (negative) {
        // Negated in unsigned arithmetic: the magnitude of INT64_MIN has no
        // positive twin.
        return static_cast<std::int64_t>(0 - *magnitude);
    }
    return static_cast<std::int64_t>(*magnitude);
}

// The arguments of one addAbsolute line, or none when it is no such line.
std::optional<Ban> read_legacy_ban_line(std::string_view line) {
    constexpr std::string_view kOpen = "BanList::addAbsolute(";
    constexpr std::string_view kClose = ");";
    // The length test also guarantees that the size subtraction below cannot wrap.
    if (!line.starts_with(kOpen) || !line.ends_with(kClose) ||
        line.size() < kOpen.size() + kClose.size()) {
        return std::nullopt;
    }
    const std::string_view inside =
        line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size());
    std::array<std::string_view, 3> args;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = inside.find(',', start);
        // Tested before the store: a fourth piece would land past the end of `args`.
        if (count == args.size()) {
            return std::nullopt;
        }
        args[count++] = ron::trim_white_space(
            inside.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    // Reached with fewer than three when the line has too few commas; an empty `inside` still
    // counts as one piece.
    if (count != args.size()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> until = parse_signed_decimal(args[2]);
    if (!until) {
        return std::nullopt;
    }
    // The address as written: add_bans reduces it to its key.
    return Ban{std::string(strip_char(args[0], '"')), std::string(args[1]), *until};
}

}  // namespace

std::string ban_list_file_text(const BanList& list, std::string_view header) {
    return user_file_text([&](ron::Writer& w) { return write_ban_list(list, w); }, header);
}

std::string save_banlist_text(const BanList& list) {
    return ban_list_file_text(list, banlist_header());
}

kr::Result<std::string> render_banlist(const BanList& list) {
    return render_user_file([&](ron::Writer& w) { return write_ban_list(list, w); },
                            banlist_header());
}

kr::Result<BanListEntries> read_banlist_entries(std::string_view text) {
    auto read = ron::read_document(text, ron::ReaderOptions{}, read_ban_list);
    if (!read.ok()) {
        return kr::err(read.error().to_string());
    }
    return std::move(read).value();
}

kr::Result<BanList> read_banlist_file(std::string_view text) {
    KR_TRY(entries, read_banlist_entries(text));
    // The strict reading: one refused entry fails the whole text. Entries are refused in file
    // order, so the front one is the first in the text.
    if (!entries->refused.empty()) {
        return kr::err(std::move(entries->refused.front().error));
    }
    return std::move(entries->list);
}

void import_legacy_banlist(BanList& list, std::string_view text) {
    std::vector<Ban> read;
    std::size_t start = 0;
    // The last line needs no newline: `end` becomes the text's size and `start` one more, which
    // ends the loop. An empty text makes one pass over an empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::optional<Ban> ban =
            read_legacy_ban_line(ron::trim_white_space(text.substr(start, end - start)));
        start = end + 1;
        if (ban) {
            read.push_back(std::move(*ban));
        }
    }
    // Added in one call, so the pass over the whole list runs once and not once for each line.
    add_bans(list, read);
}

void add_ban(BanList& list, std::string_view guid, std::string_view address, std::int64_t until) {
    // Built with its own strings before the list changes, so `guid` and `address` may view an
    // entry that the next step removes.
    Ban ban{std::string(guid), normalize_ban_address(address), until};
    // Must come before the push_back, or the new ban would match itself and go too.
    remove_ban_entries(list, ban);
    list.bans.push_back(std::move(ban));
}

void add_bans(BanList& list, std::span<const Ban> bans) {
    // The border in `all`: entries below this index were in the list before, those from it on are
    // being added.
    const std::size_t held = list.bans.size();
    // `bans` must not view this list's own entries: they move out here, and the reserve below may
    // relocate them.
    std::vector<Ban> all = std::move(list.bans);
    all.reserve(held + bans.size());
    for (const Ban& ban : bans) {
        all.push_back(Ban{ban.guid, normalize_ban_address(ban.ip), ban.until});
    }
    // An entry stays unless a ban added after it has its guid and key, as
    // when each ban removed its earlier twins in turn; walking back from the
    // end, one set of the added bans' identities answers that for every entry.
    // The guid's length goes first: a guid may hold any character, and "a"
    // from "bc" must not meet "ab" from "c".
    const auto identity = [](const Ban& ban) {
        // With the length in front, "a" from "bc" gives "1:abc" and "ab" from "c" gives "2:abc".
        return std::to_string(ban.guid.size()) + ':' + ban.guid + normalize_ban_address(ban.ip);
    };
    std::unordered_set<std::string> added_later;
    std::vector<bool> stays(all.size(), true);
    // Example: held A, B and added A, C, A make indices 0 to 4. Walking back, 4 and 3 stay, 2 goes
    // because of 4, 1 stays, and 0 goes because of 4. The list becomes B, C, A.
    for (std::size_t i = all.size(); i-- > 0;) {
        std::string id = identity(all[i]);
        // Looked up before the insert below, or an added ban would find itself.
        stays[i] = !added_later.contains(id);
        // Held entries never enter the set, so twins already in the list both stay unless an added
        // ban matches them.
        if (i >= held) {
            added_later.insert(std::move(id));
        }
    }
    list.bans.clear();
    list.bans.reserve(all.size());
    // A second pass from the front, so the survivors keep their order.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (stays[i]) {
            list.bans.push_back(std::move(all[i]));
        }
    }
}

// `ban` must not be an entry of `list` itself: erase_if moves entries while the test still reads
// `ban.guid`. The key is a copy and does not depend on it.
void remove_ban_entries(BanList& list, const Ban& ban) {
    const std::string key = normalize_ban_address(ban.ip);
    std::erase_if(list.bans, [&](const Ban& held) {
        return held.guid == ban.guid && normalize_ban_address(held.ip) == key;
    });
}

std::vector<Ban> unexpired_bans(const BanList& list, std::int64_t now) {
    std::vector<Ban> holding;
    for (const Ban& ban : list.bans) {
        // A ban whose `until` equals `now` is over: until 100 holds at 99 and not at 100.
        if (ban.until > now) {
            holding.push_back(ban);
        }
    }
    return holding;
}

kr::Result<std::string> ban_list_text(const BanList& list, std::int64_t now) {
    return render_banlist(BanList{unexpired_bans(list, now)});
}

std::string normalize_ban_address(std::string_view text) {
    // Blanks go first, since strip_char stops at the first character that is not a quote.
    std::string_view rest = strip_char(ron::trim_white_space(text), '"');
    if (rest.starts_with("IP:") || rest.starts_with("ip:")) {
        rest.remove_prefix(3);
    }
    if (const std::optional<platform::SocketAddressText> address =
            platform::parse_socket_address_text(rest)) {
        return platform::ip_address_text(address->ip);
    }
    // Text the address parser did not take, such as a host name. "example:80" gives "example";
    // "example:70000" stays whole because the port is out of range, and "a:b:80" because the host
    // part still holds a colon.
    if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        const std::string_view host = rest.substr(0, colon);
        if (platform::parse_unsigned_decimal(rest.substr(colon + 1), 65535) &&
            host.find(':') == std::string_view::npos) {
            return std::string(host);
        }
    }
    // Each end is stripped on its own, so unpaired brackets go too: "[[x]" gives "x".
    while (rest.starts_with('[')) {
        rest.remove_prefix(1);
    }
    while (rest.ends_with(']')) {
        rest.remove_suffix(1);
    }
    return std::string(rest);
}

}  // namespace kr::shell
