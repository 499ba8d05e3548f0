/*
 * Times the bit stream in three ways: writing 64 entities into a fresh writer, reading them back
 * from bytes made once beforehand, and passing a 1 KiB block through writer and reader one bit off
 * the byte boundary. write_entities makes the data for the first two, and the decoding loop has to
 * repeat its field order and widths exactly.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "net/tagged_text.h"
#include "platform/bits.h"

// Encode and decode throughput of the bit stream, shaped like a snapshot:
// unaligned small fields, varints and a few tagged texts per entity.
namespace {

constexpr int kEntities = 64;

void write_entities(kr::platform::BitWriter& w, kr::net::TextTable& table) {
    for (int i = 0; i < kEntities; ++i) {
        w.write_bit(i % 3 == 0);
        // The largest value is 63 * 977 = 61551, well inside 17 bits.
        w.write_bits(static_cast<std::uint64_t>(i) * 977, 17);
        w.write_bits(static_cast<std::uint64_t>(i) * 65521, 16);
        w.write_varint(static_cast<std::uint64_t>(i) * 131);
        (void)kr::net::write_tagged_text(w, table, i % 2 == 0 ? "light_tank" : "heavy_tank");
    }
}

void BM_EncodeSnapshotShape(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        kr::platform::BitWriter w(256);
        // A new table in each pass keeps the passes alike: nothing carries over from texts written
        // before.
        kr::net::TextTable table;
        write_entities(w, table);
        const std::vector<std::uint8_t> out = w.finish_bits();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeSnapshotShape);

void BM_DecodeSnapshotShape(benchmark::State& state) {
    kr::platform::BitWriter w(256);
    kr::net::TextTable write_table;
    write_entities(w, write_table);
    const std::vector<std::uint8_t> data = w.finish_bits();
    for (auto _ : state) {
        kr::platform::BitReader r(data);
        kr::net::TextTable table;
        // Every value read goes into the sum, so keeping this one result stops the compiler from
        // dropping any of the reads.
        std::uint64_t sum = 0;
        for (int i = 0; i < kEntities; ++i) {
            sum += *r.read_bit();
            sum += *r.read_bits(17);
            sum += *r.read_bits(16);
            sum += *r.read_varint();
            sum += kr::net::read_tagged_text(r, table)->text.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeSnapshotShape);

void BM_UnalignedBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> payload(1024, 0x5a);
    for (auto _ : state) {
        kr::platform::BitWriter w(1100);
        // This bit puts the 1024 bytes at bit offset 1, so none of them lines up with a byte of
        // the stream; the reader has to take it off first.
        w.write_bit(true);
        w.write_bytes(payload);
        const std::vector<std::uint8_t> out = w.finish_bits();
        kr::platform::BitReader r(out);
        (void)r.read_bit();
        benchmark::DoNotOptimize(r.read_bytes(payload.size())->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_UnalignedBytes);

}  // namespace

BENCHMARK_MAIN();
