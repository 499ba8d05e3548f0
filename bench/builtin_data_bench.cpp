// One full load of the program's own data files, as the game data loading
// does it at start-up: every file of builtin/data read and parsed, and every
// record registered into a fresh registry in the categories' load order. A
// load happens between matches, so the yardstick is one 32 ms world step.
//
// Files not present are skipped; the label names those that were loaded.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data/def_convert.h"
#include "assets/data/def_files.h"
#include "assets/data/def_reader.h"
#include "assets/data/registry.h"

namespace {

using kr::assets::Def;
using kr::assets::DefRegistry;

constexpr std::string_view kLoadOrder[] = {
    "sounds", "cameras", "markers", "effects", "weapons", "pickups", "map_objects", "ai", "tanks"};

struct DataFile {
    std::string category;
    std::filesystem::path path;
    std::string text;
};

std::vector<DataFile> present_files() {
    std::vector<DataFile> files;
    for (const std::string_view category : kLoadOrder) {
        const std::filesystem::path path =
            std::filesystem::path(KR_BUILTIN_DIR) / "data" / (std::string(category) + ".ron");
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            continue;
        }
        files.push_back(
            {std::string(category), path,
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return files;
}

[[noreturn]] void fail(const DataFile& file, const std::string& error) {
    std::fprintf(stderr, "bench_builtin_data: %s: %s\n", file.path.string().c_str(), error.c_str());
    std::exit(1);
}

std::vector<Def> parse(const DataFile& file) {
    if (file.category == "sounds") {
        auto sounds = kr::assets::read_sounds_file(file.text);
        if (!sounds.ok()) {
            fail(file, sounds.error().to_string());
        }
        return std::move(sounds->game);
    }
    if (file.category == "pickups") {
        auto pickups = kr::assets::read_pickups_file(file.text);
        if (!pickups.ok()) {
            fail(file, pickups.error().to_string());
        }
        return std::move(pickups->pickups);
    }
    auto defs = kr::assets::read_def_list(file.text);
    if (!defs.ok()) {
        fail(file, defs.error().to_string());
    }
    return std::move(*defs);
}

// Parses every text and registers every record; answers the record count.
std::size_t load(const std::vector<DataFile>& files, DefRegistry& registry) {
    std::size_t records = 0;
    for (const DataFile& file : files) {
        for (const Def& def : parse(file)) {
            kr::assets::register_def(registry, def);
            ++records;
        }
    }
    return records;
}

std::string label_of(const std::vector<DataFile>& files) {
    std::string label;
    for (const DataFile& file : files) {
        label += (label.empty() ? "" : " ") + file.category;
    }
    return label;
}

// From the texts in memory: the reader and the registry alone.
void BM_ParseAndRegisterAll(benchmark::State& state) {
    const std::vector<DataFile> files = present_files();
    std::size_t records = 0;
    for (auto _ : state) {
        DefRegistry registry;
        records = load(files, registry);
        benchmark::DoNotOptimize(registry.entries.data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetLabel(label_of(files));
}
BENCHMARK(BM_ParseAndRegisterAll)->Unit(benchmark::kMillisecond);

// The whole load, the files read from disk each time.
void BM_ReadParseAndRegisterAll(benchmark::State& state) {
    std::size_t records = 0;
    std::string label;
    for (auto _ : state) {
        const std::vector<DataFile> files = present_files();
        DefRegistry registry;
        records = load(files, registry);
        benchmark::DoNotOptimize(registry.entries.data());
        label = label_of(files);
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetLabel(label);
}
BENCHMARK(BM_ReadParseAndRegisterAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
