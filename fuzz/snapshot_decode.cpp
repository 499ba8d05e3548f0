// The client's decoding of a snapshot datagram. The first byte says how
// much of the rest is a baseline the client is taken to hold (a datagram
// decoded over an empty baseline); the remainder is the datagram under test.
// Decoding must never read outside the data; a datagram that decodes must
// re-encode, over the same baseline, into bytes that decode to the same
// snapshot; and the header alone must read as the whole decode says.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_require.h"
#include "game/snapshot.h"

namespace {

using kr::fuzz::require;
using kr::game::Snapshot;

std::vector<std::uint32_t> tank_ids(const Snapshot& s) {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, entry] : s.tanks) {
        ids.push_back(id);
    }
    return ids;
}

// Carried flags hold no position or velocity on the receiving side.
Snapshot as_received(Snapshot s) {
    for (auto& [id, flag] : s.flags) {
        if (flag.carrier != 0) {
            flag.position = {};
            flag.velocity = {};
        }
    }
    return s;
}

// A datagram that names one tank twice builds the second entry on the
// first, so a position can drift past what an absolute value can carry; and
// one id for a tank and a flag, which a world never gives, makes a removal of
// the one remove the other. Neither has a single coding over the baseline.
bool codable(const Snapshot& s) {
    for (const auto& [id, entry] : s.tanks) {
        if (s.flags.contains(id)) {
            return false;
        }
        for (const std::int32_t p : entry.position) {
            if (p < -262143 || p > 262143) {
                return false;
            }
        }
        for (const std::int32_t v : entry.velocity) {
            if (v < -4095 || v > 4095) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    // Exact-size copies, so a read past either end shows up under the
    // sanitizers.
    const std::vector<std::uint8_t> base_bytes(data + 1, data + 1 + split);
    const std::vector<std::uint8_t> bytes(data + 1 + split, data + size);

    Snapshot baseline;
    if (auto base = kr::game::decode_snapshot(base_bytes, Snapshot{})) {
        baseline = base->snapshot;
    }
    auto decoded = kr::game::decode_snapshot(bytes, baseline);
    auto header = kr::game::decode_snapshot_header(bytes);
    if (!decoded) {
        return 0;
    }
    require(header.ok() && *header == decoded->header);
    require(!decoded->snapshot.values || decoded->snapshot.values->size() <= 256);

    // What decoded is a snapshot the server could have sent: coding it again
    // over the same baseline, with room for every tank, gives it back. Values
    // out of the wire's ranges are left out.
    const Snapshot& got = decoded->snapshot;
    if (!codable(got) || !codable(baseline)) {
        return 0;
    }
    const auto ids = tank_ids(got);
    const auto again = kr::game::encode_snapshot(decoded->header, got, baseline, ids,
                                                 static_cast<std::size_t>(-1) / 2);
    require(as_received(again.sent) == as_received(got));
    auto round = kr::game::decode_snapshot(again.bytes, baseline);
    require(round.ok());
    require(round->header == decoded->header);
    require(round->snapshot.tanks == got.tanks && round->snapshot.values == got.values);
    require(round->snapshot.flags == as_received(got).flags);
    return 0;
}
