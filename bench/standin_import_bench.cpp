// The whole import of the stand-in installation, which is to take under 60 s
// with the normal maps and under 20 s without them on one core: the stand-in
// is written into a temporary folder once, then every iteration imports it
// into a fresh asset directory with the built-in mixer (no external encoder)
// and no picture renderer, since that is the engine's and not the import's.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "import/import_driver.h"
#include "import/import_options.h"
#include "import/import_report.h"
#include "standin.h"

namespace {

namespace fs = std::filesystem;
using namespace kr::import;

// The stand-in, written once for both benchmarks and removed at exit; an
// empty root when it could not be written.
struct StandinDir {
    fs::path root;
    StandinDir() {
        root = fs::temp_directory_path() /
               ("kr_bench_import_" + std::to_string(static_cast<long>(::getpid())));
        fs::remove_all(root);
        if (!kr::standin::write_standin(root / "install").ok()) {
            fs::remove_all(root);
            root.clear();
        }
    }
    ~StandinDir() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    StandinDir(const StandinDir&) = delete;
    StandinDir& operator=(const StandinDir&) = delete;
};

const fs::path& standin_root() {
    static const StandinDir dir;
    return dir.root;
}

// What the asset directory takes on disk, to weigh the encoders against.
std::uintmax_t directory_bytes(const fs::path& dir) {
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& item : fs::recursive_directory_iterator(dir, ec)) {
        if (item.is_regular_file(ec)) {
            const std::uintmax_t size = item.file_size(ec);
            bytes += ec ? 0 : size;
        }
    }
    return bytes;
}

void BM_StandinImport(benchmark::State& state) {
    const fs::path& root = standin_root();
    if (root.empty()) {
        state.SkipWithError("the stand-in installation could not be written");
        return;
    }
    const bool normal_maps = state.range(0) != 0;
    const fs::path assets = root / "assets";
    ImportReport report;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(assets);
        state.ResumeTiming();
        ImportOptions options = new_import_options(root / "install", assets);
        options.ffmpeg.clear();
        options.normal_maps = normal_maps;
        const auto imported = import_into_assets(std::move(options));
        if (!imported.ok()) {
            const auto* failed = std::get_if<ImportFailed>(&imported.error());
            state.SkipWithError(failed != nullptr ? failed->text.c_str() : "import cancelled");
            break;
        }
        report = imported.value();
        state.PauseTiming();
        bytes = directory_bytes(assets);
        state.ResumeTiming();
    }
    fs::remove_all(assets);
    // What the import did, so that a faster figure cannot hide lost work.
    state.counters["files"] = static_cast<double>(report.written);
    state.counters["skipped"] = static_cast<double>(report.skipped.size());
    state.counters["missing"] = static_cast<double>(report.missing.size());
    state.counters["warnings"] = static_cast<double>(report.warnings.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_StandinImport)
    ->ArgName("normal_maps")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
