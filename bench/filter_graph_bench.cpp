// The built-in mixer's filter graphs: the mapping's four `Sound` recipes run
// over their sources, the development set's sounds (the stand-in
// installation's), decoded once to mono. Measured: all four together, as one
// import runs them, and each alone. Target: under 1 s for the four.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/filter_graph.h"
#include "support/mixer_recipes.h"
#include "support/ogg_decode.h"

namespace {

using kr::import::AudioClip;

// A file that does not decode, or has no channels, yields an empty clip; nothing is reported at
// this point.
AudioClip load(const char* name) {
    const auto decoded =
        kr::test::decode_ogg(std::string(KR_DEV_ASSETS_DIR) + "/sound/sfx/" + name + ".ogg");
    if (!decoded || decoded->channels < 1) {
        return {};
    }
    AudioClip clip{{}, static_cast<std::uint32_t>(decoded->rate)};
    for (std::size_t frame = 0; frame < decoded->frames(); ++frame) {
        // Only channel 0 is kept, so a stereo file of 1,000 frames gives 1,000 samples, not 2,000.
        clip.samples.push_back(decoded->at(frame, 0));
    }
    return clip;
}

struct Recipe {
    const char* name;
    const char* graph;
    // File names without folder or extension, which load() adds; the clips reach the graph in this
    // order.
    std::vector<const char*> sources;
};

// BM_Recipe picks an entry by its index here, so the array's size and the DenseRange at its
// registration must change together with the list.
const std::array<Recipe, 4> kRecipes = {{
    {"explodemortar", kr::test::kExplodeMortar, {"explodevolcano", "explodearea"}},
    {"explodescatter", kr::test::kExplodeScatter, {"explode"}},
    {"mortarfire", kr::test::kMortarFire, {"fireproj", "explode"}},
    {"scatterfire", kr::test::kScatterFire, {"fireproj"}},
}};

std::vector<AudioClip> sources_of(const Recipe& recipe) {
    std::vector<AudioClip> clips;
    for (const char* name : recipe.sources) {
        clips.push_back(load(name));
    }
    return clips;
}

// Runs one recipe; false (and the benchmark stopped) when it fails.
bool run(benchmark::State& state, const Recipe& recipe, const std::vector<AudioClip>& sources,
         double& seconds_made) {
    auto mix = kr::import::run_filter_graph(sources, recipe.graph);
    if (!mix.ok()) {
        state.SkipWithError(mix.error().c_str());
        return false;
    }
    // Length of the result in seconds: 96,000 samples at a rate of 48,000 make 2.0. The cast keeps
    // the fraction.
    seconds_made = static_cast<double>(mix->samples.size()) / mix->sample_rate;
    benchmark::DoNotOptimize(mix->samples.data());
    return true;
}

void BM_FourRecipes(benchmark::State& state) {
    // Filled before the timed loop, so that reading and decoding stay out of the figure;
    // sources[i] belongs to kRecipes[i].
    std::vector<std::vector<AudioClip>> sources;
    for (const Recipe& recipe : kRecipes) {
        sources.push_back(sources_of(recipe));
    }
    double seconds_made = 0.0;
    for (auto _ : state) {
        double total = 0.0;
        for (std::size_t i = 0; i < kRecipes.size(); ++i) {
            double made = 0.0;
            if (!run(state, kRecipes[i], sources[i], made)) {
                // run() has already marked the state as skipped, and the loop must be left after
                // that; the counter is then not set.
                return;
            }
            total += made;
        }
        // Replaced on each pass, not added up, so the counter shows the sound made by one pass
        // however many iterations run.
        seconds_made = total;
    }
    state.counters["sound_s"] = seconds_made;
}
BENCHMARK(BM_FourRecipes)->Unit(benchmark::kMillisecond);

void BM_Recipe(benchmark::State& state) {
    const Recipe& recipe = kRecipes[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(recipe.name);
    const std::vector<AudioClip> sources = sources_of(recipe);
    double seconds_made = 0.0;
    for (auto _ : state) {
        if (!run(state, recipe, sources, seconds_made)) {
            return;
        }
    }
    state.counters["sound_s"] = seconds_made;
}
// Both ends are included: 0, 1, 2 and 3, one benchmark per recipe.
BENCHMARK(BM_Recipe)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
