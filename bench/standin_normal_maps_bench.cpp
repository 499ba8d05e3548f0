// The stand-in installation's 119 normal maps, which the import is to make
// in under 10 s: the stand-in is written into a temporary folder and its
// pictures converted once, then one iteration converts every NormalMap
// entry of the built-in mapping.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "import/builtin_files.h"
#include "import/entry_convert.h"
#include "import/import_options.h"
#include "import/import_run.h"
#include "import/mapping.h"
#include "standin.h"

namespace {

namespace fs = std::filesystem;
using namespace kr::import;

void BM_StandinNormalMaps(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() /
                          ("kr_bench_standin_" + std::to_string(static_cast<long>(::getpid())));
    fs::remove_all(root);
    if (const kr::Status written = kr::standin::write_standin(root / "install"); !written.ok()) {
        state.SkipWithError(written.error().c_str());
        return;
    }
    const Mapping mapping = builtin_mapping();
    ImportOptions options = new_import_options(root / "install", root / "assets");
    options.ffmpeg.clear();
    // The pictures the maps are made from: the project's own and the
    // install's, as the first pass writes them.
    for (const std::string& name : mapping.ours) {
        if (const BuiltinFile* file = find_builtin_file(name); file != nullptr) {
            (void)write_builtin_file(options.assets / name, file->bytes);
        }
    }
    ImportRun run = new_import_run(options, mapping);
    std::vector<const Entry*> maps;
    for (const Entry& entry : mapping.files) {
        if (std::holds_alternative<how::Image>(entry.how)) {
            if (const kr::Status made = convert_entry(run, entry); !made.ok()) {
                state.SkipWithError(made.error().c_str());
                return;
            }
        } else if (std::holds_alternative<how::NormalMap>(entry.how)) {
            maps.push_back(&entry);
        }
    }
    for (auto _ : state) {
        for (const Entry* entry : maps) {
            if (const kr::Status made = convert_entry(run, *entry); !made.ok()) {
                state.SkipWithError(made.error().c_str());
                break;
            }
        }
    }
    state.counters["maps"] = static_cast<double>(maps.size());
    // What the maps take on disk, to weigh the encoder's speed against.
    std::uintmax_t bytes = 0;
    for (const Entry* entry : maps) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(options.assets / entry->asset, ec);
        bytes += ec ? 0 : size;
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    fs::remove_all(root);
}
BENCHMARK(BM_StandinNormalMaps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
