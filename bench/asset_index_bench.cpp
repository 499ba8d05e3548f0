// Building the engine's file index over an asset root of 10,000 files, the
// cost paid once at every host creation. The tree is generated once in a
// temporary folder, in a layout like the game's (a few top folders, nested
// folders of mixed-case names), and removed when the program ends.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "assets/asset_index.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 20;
constexpr int kFilesPerFolder = 50;  // 10 x 20 x 50 = 10,000 files

const char* const kTopNames[kTopFolders] = {"data",  "missions", "models", "Textures", "sounds",
                                            "music", "Sky",      "props",  "terrain",  "ui"};

class Tree {
public:
    Tree() {
        long pid = 0;
#ifndef _WIN32
        pid = static_cast<long>(::getpid());
#endif
        base_ = fs::temp_directory_path() / ("kr_bench_asset_index_" + std::to_string(pid));
        fs::remove_all(base_);
        for (int t = 0; t < kTopFolders; ++t) {
            for (int s = 0; s < kSubFolders; ++s) {
                const fs::path folder =
                    root() / kTopNames[t] / ("Set" + std::to_string(s)) / "parts";
                fs::create_directories(folder);
                for (int f = 0; f < kFilesPerFolder; ++f) {
                    std::ofstream(folder / ("File_" + std::to_string(f) + ".ron"))
                        << "(name: \"" << f << "\")";
                }
            }
        }
        fs::create_directories(user());
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    fs::path root() const {
        return base_ / "assets";
    }
    fs::path user() const {
        return base_ / "user";
    }

private:
    fs::path base_;
};

const Tree& tree() {
    static const Tree instance;
    return instance;
}

void BM_BuildAssetIndex(benchmark::State& state) {
    const Tree& files = tree();
    std::size_t count = 0;
    for (auto _ : state) {
        kr::assets::AssetIndex index =
            kr::assets::build_asset_index(files.root(), files.user(), {});
        count = index.files.size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["files"] = static_cast<double>(count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(count));
}
BENCHMARK(BM_BuildAssetIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
