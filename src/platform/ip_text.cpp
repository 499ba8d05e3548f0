/*
 * Turns address text into bytes and bytes back into text, with no state between calls.
 * `parse_socket_address_text` splits off the port and any zone and hands the rest to the IPv4 or
 * IPv6 parser; the IPv6 parser cuts the text at "::" and has `parse_groups` read each side.
 * Numbers go through `parse_unsigned_decimal`, which takes a leading "+", so callers that allow no
 * sign check the first character themselves. The writers go the other way, and `ip_address_text`
 * picks one by the address's family.
 */
#include "platform/ip_text.h"

#include <cstddef>
#include <vector>

#include "platform/ascii.h"

namespace kr::platform {

namespace {

// The groups of one side of "::" (or of a whole address without one),
// appended to `groups`. `ipv4_last` lets the last part be an IPv4 address,
// which stands for two groups.
bool parse_groups(std::string_view text, bool ipv4_last, std::vector<std::uint16_t>& groups) {
    // An empty side is valid next to "::", as in "::1". A wholly empty address also passes here,
    // and the caller's count of eight groups turns it down.
    if (text.empty()) {
        return true;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        const std::string_view part =
            text.substr(start, colon == std::string_view::npos ? colon : colon - start);
        const bool last = colon == std::string_view::npos;
        if (last && ipv4_last && part.find('.') != std::string_view::npos) {
            const std::optional<IpAddress> v4 = parse_ipv4_text(part);
            if (!v4) {
                return false;
            }
            groups.push_back(static_cast<std::uint16_t>(v4->bytes[0] << 8 | v4->bytes[1]));
            groups.push_back(static_cast<std::uint16_t>(v4->bytes[2] << 8 | v4->bytes[3]));
            return true;
        }
        // Four hexadecimal digits fill sixteen bits, so the shift below cannot lose any. An empty
        // part means a stray colon at an end or a doubled one.
        if (part.empty() || part.size() > 4) {
            return false;
        }
        unsigned value = 0;
        for (const char c : part) {
            const int digit = ascii_hex_value(c);
            if (digit < 0) {
                return false;
            }
            value = value << 4 | static_cast<unsigned>(digit);
        }
        groups.push_back(static_cast<std::uint16_t>(value));
        // More groups than an address holds: stop before the list grows on.
        if (groups.size() > 8) {
            return false;
        }
        if (last) {
            return true;
        }
        start = colon + 1;
    }
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text, std::uint64_t max) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!is_ascii_digit(c)) {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so nothing overflows even when `max` is the largest 64-bit
        // value. With `max` 65535 and 6553 read so far, a 5 passes, as (65535 - 5) / 10 is 6553,
        // but a 6 is refused, as (65535 - 6) / 10 is 6552.
        if (digit > max || value > (max - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<IpAddress> parse_ipv4_text(std::string_view text) {
    // The twelve bytes IPv4 does not use stay zero, so comparing two addresses whole works.
    IpAddress ip;
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = text.find('.', start);
        // The first three parts must have a dot after them and the fourth must not, so "1.2.3" and
        // "1.2.3.4.5" are both refused.
        if ((i < 3) == (dot == std::string_view::npos)) {
            return std::nullopt;
        }
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // The digit test on the first character keeps out "+1", which the number parser would
        // take.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !is_ascii_digit(part[0])) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> value = parse_unsigned_decimal(part, 255);
        if (!value) {
            return std::nullopt;
        }
        ip.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*value);
        start = dot + 1;
    }
    return ip;
}

std::optional<IpAddress> parse_ipv6_text(std::string_view text) {
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!parse_groups(text, true, head) || head.size() != 8) {
            return std::nullopt;
        }
    } else {
        // The side before "::" may not hold an IPv4 address, since that form is only allowed at
        // the very end. At most seven written groups leave at least one for "::" to stand for.
        const std::string_view after = text.substr(gap + 2);
        // A second "::", or a ":::", leaves an empty group on one side.
        if (!parse_groups(text.substr(0, gap), false, head) || !parse_groups(after, true, tail) ||
            head.size() + tail.size() > 7) {
            return std::nullopt;
        }
    }
    IpAddress ip;
    ip.v6 = true;
    const auto put = [&ip](std::size_t group, std::uint16_t value) {
        ip.bytes[2 * group] = static_cast<std::uint8_t>(value >> 8);
        ip.bytes[2 * group + 1] = static_cast<std::uint8_t>(value & 0xff);
    };
    for (std::size_t i = 0; i < head.size(); ++i) {
        put(i, head[i]);
    }
    // The groups after "::" are set against the end: in "fe80::1:2" they land in groups 6 and 7,
    // and the gap between stays zero from the initial value.
    for (std::size_t i = 0; i < tail.size(); ++i) {
        put(8 - tail.size() + i, tail[i]);
    }
    return ip;
}

std::optional<SocketAddressText> parse_socket_address_text(std::string_view text) {
    // The last colon is the port's, since an IPv6 host has colons of its own. Without brackets
    // such a host reaches the IPv4 parser and is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view port_text = text.substr(colon + 1);
    if (port_text.empty() || !is_ascii_digit(port_text[0])) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> port = parse_unsigned_decimal(port_text, 65535);
    if (!port) {
        return std::nullopt;
    }
    SocketAddressText out;
    out.port = static_cast<std::uint16_t>(*port);
    const std::string_view host = text.substr(0, colon);
    if (!host.starts_with('[')) {
        const std::optional<IpAddress> v4 = parse_ipv4_text(host);
        if (!v4) {
            return std::nullopt;
        }
        out.ip = *v4;
        return out;
    }
    if (host.size() < 2 || !host.ends_with(']')) {
        return std::nullopt;
    }
    std::string_view inside = host.substr(1, host.size() - 2);
    // The zone is cut off first, because the IPv6 parser takes none. It is kept as written and not
    // looked up; a second "%" fails the character test.
    if (const std::size_t percent = inside.find('%'); percent != std::string_view::npos) {
        const std::string_view zone = inside.substr(percent + 1);
        // A zone is an interface's number or name.
        if (zone.empty()) {
            return std::nullopt;
        }
        for (const char c : zone) {
            if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '.' && c != '_' && c != '-') {
                return std::nullopt;
            }
        }
        out.zone = std::string(zone);
        inside = inside.substr(0, percent);
    }
    const std::optional<IpAddress> v6 = parse_ipv6_text(inside);
    if (!v6) {
        return std::nullopt;
    }
    out.ip = *v6;
    return out;
}

std::string ipv4_text(const std::array<std::uint8_t, 4>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            out += '.';
        }
        out += std::to_string(bytes[i]);
    }
    return out;
}

std::string ipv6_text(const std::array<std::uint8_t, 16>& bytes) {
    std::array<std::uint16_t, 8> groups{};
    for (std::size_t i = 0; i < 8; ++i) {
        groups[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
    // ::ffff:a.b.c.d, the one embedded form every reader expects.
    bool mapped = groups[5] == 0xffff;
    for (std::size_t i = 0; i < 5; ++i) {
        mapped = mapped && groups[i] == 0;
    }
    if (mapped) {
        return "::ffff:" + ipv4_text({bytes[12], bytes[13], bytes[14], bytes[15]});
    }
    // The first longest run of zero groups, when it is at least two long.
    std::size_t best_start = 8;
    // Starting at one makes a single zero group too short to win, and comparing with "greater
    // than" keeps the first of equal runs. With no winner `best_start` stays 8, which the writing
    // loop never reaches.
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < 8 && groups[end] == 0) {
            ++end;
        }
        if (end - i > best_length) {
            best_start = i;
            best_length = end - i;
        }
        i = end;
    }
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            out += "::";
            // The loop's own step adds the last one. For 2001:db8::1 the run starts at 2 and is 5
            // long, so `i` goes to 6 here and to 7 next.
            i += best_length - 1;
            continue;
        }
        // "::" already ends in a colon, so the group right after the run gets none.
        if (i > 0 && i != best_start + best_length) {
            out += ':';
        }
        append_ascii_hex(out, groups[i]);
    }
    return out;
}

std::string ip_address_text(const IpAddress& ip) {
    if (ip.v6) {
        return ipv6_text(ip.bytes);
    }
    return ipv4_text({ip.bytes[0], ip.bytes[1], ip.bytes[2], ip.bytes[3]});
}

}  // namespace kr::platform
