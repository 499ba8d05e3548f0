// Texture decoding throughput: a batch of PNG files decoded and resampled into
// fresh caches with 1, 4 and 8 worker threads, in megabytes of 512 × 512
// layers made per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "render/textures/texture_caches.h"
#include "support/image_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 32;

// 32 different 256 × 256 pictures with some structure, so the PNG coder has
// real work to undo.
// The folder goes with the process.
struct Batch {
    fs::path dir;
    std::vector<fs::path> files;
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the process.
    ~Batch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Writes the files on the first call and hands the same list to later ones, so every thread count
// decodes the same pictures and the writing stays outside the timed loop. The process id in the
// folder name keeps benches running at once apart.
const std::vector<fs::path>& batch() {
    static Batch out;
    static const bool made = [] {
        out.dir = fs::temp_directory_path() / ("kr_texture_bench_" + std::to_string(::getpid()));
        fs::create_directories(out.dir);
        for (int f = 0; f < kFiles; ++f) {
            kr::test::RgbaPicture p{256, 256, {}};
            std::uint32_t seed = 0x9E3779B9u * static_cast<std::uint32_t>(f + 1);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // The top four bits give noise from 0 to 15. The channel casts wrap at 256: x
                    // = 250, f = 3 and noise = 10 make 263, stored as 7.
                    const auto noise = static_cast<std::uint8_t>(seed >> 28);
                    p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(x + f + noise),
                                                 static_cast<std::uint8_t>(y * 2 + noise),
                                                 static_cast<std::uint8_t>((x ^ y) + noise), 255});
                }
            }
            out.files.push_back(out.dir / ("t" + std::to_string(f) + ".png"));
            kr::test::write_png(out.files.back(), p);
        }
        return true;
    }();
    (void)made;
    return out.files;
}

void BM_DecodeTextures(benchmark::State& state) {
    const std::vector<fs::path>& files = batch();
    const auto threads = static_cast<std::size_t>(state.range(0));
    kr::render::DecodingImageSource source;
    for (auto _ : state) {
        // New caches for every iteration, since kept ones could already hold the layers. Building
        // and destroying them is part of the measured time.
        kr::render::TextureCaches caches(source);
        kr::render::load_textures_parallel(files, caches, threads);
        benchmark::DoNotOptimize(kr::render::texture_cache_stats(caches).layers);
    }
    // Counts one layer per file, so the rate is of decoded output, not of PNG bytes read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles *
                            static_cast<std::int64_t>(kr::render::kLayerBytes));
}
// Wall-clock time, because the calling thread's CPU time would leave out the work of other
// threads.
BENCHMARK(BM_DecodeTextures)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
