// Converting a large mission script of the earlier game: a MissionGroup
// holding 50 groups of 100 placed objects (props, spawn spheres, power-ups,
// boosts and a few objects of a class the game does not model), 5,000
// objects and about 1 MB of script in all, written by the tests' script
// writer. Measured: the parse alone (bytes per second) and the whole
// conversion, decoding to mission text.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/mission_convert.h"
#include "import/script_parser.h"
#include "support/mis_writer.h"

namespace {

using kr::test::mis_bare;
using kr::test::mis_text;
using kr::test::MisObject;

// Keep this a multiple of kGroupSize: large_script divides the two, so a remainder would be
// dropped while the "objects" counter still reported the full figure.
constexpr std::size_t kObjects = 5000;
constexpr std::size_t kGroupSize = 100;

// A number text that varies with `i`, with four decimals as the editor
// wrote them.
std::string coordinate(std::size_t i, std::size_t salt) {
    // Depends on `i` and `salt` alone, so every run builds the same script. The modulus keeps the
    // magnitude below 400: v is at most 3999999, written 399.9999.
    const std::size_t v = (i * 7919 + salt * 104729) % 4000000;
    const std::string fraction = std::to_string(v % 10000);
    // The fraction has one to four digits and is padded on the left, or its value would change.
    // For i = 2, salt = 1, v is 120567: divisible by 3, so negative, with 567 padded to 0567,
    // giving "-12.0567".
    return (v % 3 == 0 ? "-" : "") + std::to_string(v / 10000) + "." +
           std::string(4 - fraction.size(), '0') + fraction;
}

MisObject placed(std::size_t i) {
    const std::string position = coordinate(i, 1) + " " + coordinate(i, 2) + " " + coordinate(i, 3);
    // Starts as a static shape holding only its placement fields; the cases below rename the class
    // where needed and append their own fields after those. Salts 1 to 4 give one object four
    // different numbers.
    MisObject object{"TSStatic",
                     "",
                     std::nullopt,
                     kr::test::mis_placement(position, "0 0 -1 " + coordinate(i, 4)),
                     {}};
    // The cycle of 20 divides the group size, so each group of 100 gets the same mix: 5
    // WaterBlock, 15 SpawnSphere, 5 PowerUp, 5 Boost and 70 static shapes.
    switch (i % 20) {
        case 0:
            object.class_name = "WaterBlock";
            object.name = "Water" + std::to_string(i);
            object.fields.push_back(mis_text("surfaceTexture", "~/data/water/lake.png"));
            object.fields.push_back(mis_bare("surfaceOpacity", "0.75"));
            break;
        case 1:
        case 2:
        case 3:
            object.class_name = "SpawnSphere";
            object.fields.push_back(mis_bare("dataBlock", "SpawnSphereMarker"));
            object.fields.push_back(mis_bare("radius", "10"));
            object.fields.push_back(mis_bare("sphereWeight", "100"));
            break;
        case 4:
        case 5:
            // 20 is even, so `i` has the parity of i % 20: case 4 is always the PowerUp and case 5
            // the Boost.
            object.class_name = i % 2 == 0 ? "PowerUp" : "Boost";
            object.name = "Pickup" + std::to_string(i);
            object.fields.push_back(mis_bare("dataBlock", i % 2 == 0 ? "PupHeal" : "BoostPad"));
            object.fields.push_back(mis_bare("lightBoost", "0"));
            break;
        default:
            object.fields.push_back(mis_text("shapeName", "~/data/shapes/trees/pine.dts"));
            object.fields.push_back(mis_bare("treeLighting", "1"));
            break;
    }
    return object;
}

std::string large_script() {
    kr::test::MisScript script = kr::test::realistic_mis_script();
    MisObject& mission = script.objects.at(0);
    // Drops the sample's own children, so the generated groups are the mission's only ones.
    mission.children.clear();
    for (std::size_t g = 0; g < kObjects / kGroupSize; ++g) {
        MisObject group{"SimGroup", "Group" + std::to_string(g), std::nullopt, {}, {}};
        // `i` runs on across groups (group 1 holds 100 to 199), which keeps the names built from
        // it unique.
        for (std::size_t i = g * kGroupSize; i < (g + 1) * kGroupSize; ++i) {
            group.children.push_back(placed(i));
        }
        mission.children.push_back(std::move(group));
    }
    return kr::test::write_mis_script(script);
}

// Stands in for an asset lookup without touching the disk: "~/data/water/lake.png" becomes
// "water/lake.png", and a value without the prefix resolves to nothing.
std::optional<std::string> resolve(std::string_view value, std::string_view) {
    if (value.starts_with("~/data/")) {
        return std::string(value.substr(7));
    }
    return std::nullopt;
}

void BM_ParseScript(benchmark::State& state) {
    // Built before the loop, so writing the script is not timed.
    const std::string text = large_script();
    for (auto _ : state) {
        auto statements = kr::import::parse_script(text);
        if (!statements.ok()) {
            state.SkipWithError(statements.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(statements->data());
    }
    // The total over all iterations, which the library divides by the elapsed time to get bytes
    // per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["script_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

void BM_ConvertMission(benchmark::State& state) {
    const std::string text = large_script();
    for (auto _ : state) {
        // Takes the raw text on each pass, not statements parsed beforehand.
        auto converted = kr::import::convert_mission("game/data/missions/large.mis", text, resolve);
        if (!converted.ok()) {
            state.SkipWithError(converted.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(converted->text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    // The generated count, not one read back from the converted mission.
    state.counters["objects"] = static_cast<double>(kObjects);
}
BENCHMARK(BM_ConvertMission)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
