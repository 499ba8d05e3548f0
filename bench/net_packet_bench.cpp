/*
 * Times the encoding and decoding of game packets and master messages built from fixed values. The
 * shared helpers each take one ready message and loop over a single codec call; input for decoding
 * is encoded once, before the loop. A Data packet has two layers, the channel sections and the
 * datagram around them, so its benchmarks have loops of their own that run both. Throughput is
 * counted in encoded bytes.
 */
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/master_message.h"
#include "net/packet.h"

// Encode and decode throughput of game datagrams: a full Data datagram with
// all three channel sections, the largest handshake datagram and the
// smallest connection datagram; and of the master messages a master server
// handles most: heartbeats and full list pages.
namespace {

// Byte i is the low eight bits of seed + 31 * i, so the content is the same on every run: seed 1
// gives 1, 32, 63, and at i = 9 the sum 280 wraps to 24.
std::vector<std::uint8_t> bytes_of(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(seed + i * 31);
    }
    return out;
}

// About 1100 bytes on the wire: two large reliable chunks, a handful of
// small reliable messages and a run of unreliable snapshots and moves.
kr::net::DataPayload typical_payload() {
    kr::net::DataPayload p;
    // The contents add up to 580 bytes of chunks, 6 * 24 = 144 of messages and 350 of unreliable
    // data, 1074 in all; the rest of the datagram is framing.
    p.chunks = {{4000, false, bytes_of(400, 1)}, {4001, true, bytes_of(180, 2)}};
    for (std::uint16_t i = 0; i < 6; ++i) {
        p.messages.push_back({static_cast<std::uint16_t>(900 + i), bytes_of(24, 3)});
    }
    p.unreliable = {bytes_of(260, 4), bytes_of(60, 5), bytes_of(30, 6)};
    return p;
}

const kr::net::DataHeader kHeader{0x9abcdef0, 1234, 1230, 0x0000fffe};

kr::net::GamePacket typical_data() {
    // Data carries its payload as encoded bytes, so the sections have to be encoded before the
    // packet is built.
    return kr::net::Data{kHeader, kr::net::encode_data_payload(typical_payload())};
}

kr::net::GamePacket challenge_response() {
    return kr::net::ChallengeResponse{kr::net::kProtocolVersion, 42, 7, 8, 9, bytes_of(180, 7)};
}

void encode(benchmark::State& state, const kr::net::GamePacket& packet) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> out = kr::net::encode_game_packet(packet);
        // The size is needed after the loop; the packet does not change, so the last pass stands
        // for all.
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void decode(benchmark::State& state, const kr::net::GamePacket& packet) {
    const std::vector<std::uint8_t> data = kr::net::encode_game_packet(packet);
    for (auto _ : state) {
        auto result = kr::net::decode_game_packet(data);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_EncodeData(benchmark::State& state) {
    const kr::net::DataPayload payload = typical_payload();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Both layers are built inside the loop. encode() would time only the outer one, as it
        // gets a packet whose sections are already bytes.
        const kr::net::GamePacket packet =
            kr::net::Data{kHeader, kr::net::encode_data_payload(payload)};
        const std::vector<std::uint8_t> out = kr::net::encode_game_packet(packet);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["datagram_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeData);

void BM_DecodeData(benchmark::State& state) {
    const std::vector<std::uint8_t> data = kr::net::encode_game_packet(typical_data());
    for (auto _ : state) {
        auto packet = kr::net::decode_game_packet(data);
        // Takes the layers off from the outside in: the datagram first, then the sections it
        // carries. std::get would throw if the packet held another kind than Data.
        auto payload = kr::net::decode_data_payload(std::get<kr::net::Data>(*packet).payload);
        benchmark::DoNotOptimize(payload);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeData);

void BM_EncodeChallengeResponse(benchmark::State& state) {
    encode(state, challenge_response());
}
BENCHMARK(BM_EncodeChallengeResponse);

void BM_DecodeChallengeResponse(benchmark::State& state) {
    decode(state, challenge_response());
}
BENCHMARK(BM_DecodeChallengeResponse);

void BM_EncodeAckOnly(benchmark::State& state) {
    encode(state, kr::net::AckOnly{kHeader});
}
BENCHMARK(BM_EncodeAckOnly);

void BM_DecodeAckOnly(benchmark::State& state) {
    decode(state, kr::net::AckOnly{kHeader});
}
BENCHMARK(BM_DecodeAckOnly);

kr::net::MasterMessage full_list_page() {
    kr::net::ListReply reply{77, 0, 3, {}};
    // i becomes the last part of each address, which makes the addresses differ. It is eight bits
    // wide, so the loop can end only while kMaxListAddresses is at most 255.
    for (std::uint8_t i = 0; i < kr::net::kMaxListAddresses; ++i) {
        reply.addresses.push_back(kr::net::SocketAddress::v4(198, 51, 100, i, 28000));
    }
    return reply;
}

void decode_master(benchmark::State& state, const kr::net::MasterMessage& message) {
    const std::vector<std::uint8_t> data = kr::net::encode_net_message(message);
    for (auto _ : state) {
        auto decoded = kr::net::decode_master_message(data);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_DecodeHeartbeat(benchmark::State& state) {
    decode_master(state, kr::net::Heartbeat{kr::net::kMasterVersion, 1, 2, 3, false});
}
BENCHMARK(BM_DecodeHeartbeat);

void BM_EncodeListReply(benchmark::State& state) {
    // Built once, so filling the address list stays out of the time. The loop is written out here
    // because encode() takes only game packets.
    const kr::net::MasterMessage reply = full_list_page();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> out = kr::net::encode_net_message(reply);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeListReply);

void BM_DecodeListReply(benchmark::State& state) {
    decode_master(state, full_list_page());
}
BENCHMARK(BM_DecodeListReply);

}  // namespace

BENCHMARK_MAIN();
