// Reading a large mission file: a top group "MissionGroup" holding groups of
// props, spawn points and power-ups and a few objects of other classes,
// 5,000 objects in all, written as the built-in missions are (CRLF line ends,
// an indent of two blanks, every number as written text).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "assets/data/mission.h"

namespace {

constexpr std::size_t kObjects = 5000;
// kObjects has to stay a multiple of kGroupSize: large_mission closes a group only after its last
// object, so a remainder would leave the final group open. 5000 / 100 gives 50 groups.
constexpr std::size_t kGroupSize = 100;

// A number text that varies with `i`, with four decimals as converted
// missions write them.
std::string coordinate(std::size_t i, std::size_t salt) {
    // Integer arithmetic makes the text the same on every run, and v below 4,000,000 keeps the
    // number below 400. For i = 2 and salt = 1, v is 120567: whole part 12, fraction 567 padded to
    // 0567, and a minus because 120567 divides by 3, giving -12.0567.
    const std::size_t v = (i * 7919 + salt * 104729) % 4000000;
    std::string text = std::to_string(v / 10000);
    std::string fraction = std::to_string(v % 10000);
    // Without the padding 12.0567 would come out as 12.567. The fraction has at most four digits,
    // so 4 - size cannot wrap below zero.
    text = (v % 3 == 0 ? "-" : "") + text + "." + std::string(4 - fraction.size(), '0') + fraction;
    return text;
}

// Appends object i, its class chosen by i % 20: one Other, three spawn points, three power-ups and
// thirteen props in every twenty, so 250, 750, 750 and 3,250 over the whole file. Each ends with a
// comma and a line end, so calls can follow one another inside a children list.
void append_object(std::string& out, std::size_t i) {
    const std::string position =
        "(" + coordinate(i, 1) + ", " + coordinate(i, 2) + ", " + coordinate(i, 3) + ")";
    const std::string rotation = "(0, 0, -1, " + coordinate(i, 4) + ")";
    out += "        ";
    switch (i % 20) {
        case 0:
            // Here the fields are pairs of quoted texts, the position included, so the reader
            // meets a second form besides bare numbers.
            out +=
                "Other(class: \"Wisp\", fields: [(\"position\", \"96 7 105.5938\"), (\"size\", "
                "\"1\"), (\"kind\", \"ember\")]),\r\n";
            return;
        case 1:
        case 2:
        case 3:
            out += "SpawnPoint(\r\n          position: " + position +
                   ",\r\n          rotation: " + rotation +
                   ",\r\n          scale: (1, 1, 1),\r\n          def: \"SpawnSphereMarker\",\r\n"
                   "          radius: 1,\r\n          sphere_weight: 100,\r\n"
                   "          indoor_weight: 100,\r\n          outdoor_weight: 100,\r\n"
                   "          lock_count: 0,\r\n          homing_count: 0,\r\n        ),\r\n";
            return;
        case 4:
        case 5:
        case 6:
            out += "PowerUp(\r\n          name: \"Pup" + std::to_string(i) +
                   "\",\r\n          position: " + position +
                   ",\r\n          rotation: " + rotation +
                   ",\r\n          scale: (1, 1, 1),\r\n          def: \"PupHeal\",\r\n"
                   "          light_boost: 0,\r\n        ),\r\n";
            return;
        default:
            out += "Prop(\r\n          position: " + position +
                   ",\r\n          rotation: " + rotation +
                   ",\r\n          scale: (1, 1, 1),\r\n"
                   "          shape: \"models/props/green/treegreen02.dts\",\r\n"
                   "          tree_lighting: 1,\r\n          light_boost: 0,\r\n        ),\r\n";
            return;
    }
}

std::string large_mission() {
    std::string out =
        "// Mission BENCH, generated for the benchmark.\r\n#![enable(implicit_some)]\r\n"
        "#![enable(unwrap_variant_newtypes)]\r\n(\r\n  objects: [\r\n    Group(\r\n"
        "      name: \"MissionGroup\",\r\n      music_track: \"Lush\",\r\n      children: [\r\n";
    for (std::size_t i = 0; i < kObjects; ++i) {
        if (i % kGroupSize == 0) {
            out += "      Group(\r\n        name: \"Group" + std::to_string(i / kGroupSize) +
                   "\",\r\n        children: [\r\n";
        }
        append_object(out, i);
        // Closes the group opened at the last multiple of kGroupSize: objects 0 to 99 sit in
        // Group0, 100 to 199 in Group1.
        if (i % kGroupSize == kGroupSize - 1) {
            out += "      ]),\r\n";
        }
    }
    out += "      ],\r\n    ),\r\n  ],\r\n)\r\n";
    return out;
}

// Descends through groups, which add nothing themselves; an empty group gives 0. The 50 numbered
// groups and the outer MissionGroup therefore stay out of the total, which has to equal kObjects.
std::size_t count_leaves(const kr::assets::MissionObject& object) {
    if (const auto* group = std::get_if<kr::assets::Group>(&object)) {
        std::size_t n = 0;
        for (const auto& child : group->children) {
            n += count_leaves(child);
        }
        return n;
    }
    return 1;
}

void BM_ReadMission(benchmark::State& state) {
    const std::string text = large_mission();
    // Measure only a reading that gives every object back.
    if (auto once = kr::assets::parse_mission(text);
        !once.ok() || once->objects.size() != 1 || count_leaves(once->objects[0]) != kObjects) {
        state.SkipWithError("the generated mission does not read back whole");
        return;
    }
    for (auto _ : state) {
        // The mission is destroyed at the end of each pass, so the measured time includes freeing
        // it.
        auto mission = kr::assets::parse_mission(text);
        if (!mission.ok()) {
            state.SkipWithError(mission.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(mission->objects.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["objects"] = static_cast<double>(kObjects);
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadMission)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
