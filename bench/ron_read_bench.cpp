// Reading throughput of a definition file of about 1 MB, beside nlohmann-json
// parsing the same data written as JSON. Both texts are generated here, from
// one set of records, so the two readers see the same content.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/splitmix.h"
#include "ron/reader.h"
#include "ron/value.h"
#include "ron/writer.h"

namespace {

// A definition record of the shape the built-in data files hold: texts,
// numbers kept as written, lists of text pairs and a vector.
struct BenchDef {
    std::string kind;
    std::string name;
    std::string shape_file;
    std::string category;
    std::string duration;  // numbers as their written text
    std::string recharge;
    std::string speed_scale;
    // Pairs rather than a map, since make_defs can draw the same word twice for one record and
    // both entries have to reach both texts.
    std::vector<std::pair<std::string, std::string>> emitters;
    std::string position[3];
    std::vector<std::pair<std::string, std::string>> extra;
};

// SplitMix64: a fixed sequence, so every run measures the same text.
struct Sequence {
    kr::platform::SplitMix64 random{0x4B6F7276656Cull};
    std::uint64_t next() { return random.next(); }
    // n must not be zero, as it is the divisor. below(4) gives 0 to 3.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

const char* const kKinds[] = {"BoostDef", "ProjectileDef", "ExplosionDef", "PowerUpDef"};
// These go unquoted into both texts, so an entry has to be a valid number in JSON too: ".5" or
// "+1" would make nlohmann::json::parse throw.
const char* const kNumbers[] = {"24.5", "0", "1", "0.25", "-2", "100", "0.050", "1e3", "3.75"};
const char* const kWords[] = {"Exhaust", "Trail", "Smoke", "Spark", "Flame", "Dust", "Glow"};

// The order of the draws is part of the content: one more or one fewer call on seq shifts the
// values of everything drawn after it, and with them the size of both texts.
std::vector<BenchDef> make_defs(std::size_t count) {
    Sequence seq;
    std::vector<BenchDef> defs;
    defs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        BenchDef d;
        const std::string id = std::to_string(i);
        d.kind = kKinds[seq.below(std::size(kKinds))];
        d.name = "def_" + id;
        d.shape_file = "data/shapes/" + d.kind + "/shape_" + id + ".dts";
        d.category = i % 3 == 0 ? "powerups" : "weapons";
        d.duration = kNumbers[seq.below(std::size(kNumbers))];
        d.recharge = kNumbers[seq.below(std::size(kNumbers))];
        d.speed_scale = kNumbers[seq.below(std::size(kNumbers))];
        // One to four emitters, so the list is never empty.
        const std::size_t emitters = 1 + seq.below(4);
        for (std::size_t e = 0; e < emitters; ++e) {
            const char* word = kWords[seq.below(std::size(kWords))];
            d.emitters.emplace_back(word, std::string("emitter_") + word + "_" + id);
        }
        for (auto& p : d.position) {
            p = kNumbers[seq.below(std::size(kNumbers))];
        }
        d.extra.emplace_back("mountPoint", std::to_string(seq.below(8)));
        // The quotes and the line break make both writers escape and both readers unescape; the
        // other texts are plain.
        d.extra.emplace_back("description", "A \"short\" burst of speed.\nHold to use, " + id);
        defs.push_back(std::move(d));
    }
    return defs;
}

// Writes the pairs as a list of two-text tuples. The || chain stops at the first call that fails,
// and the list is then left unclosed, so the caller cannot carry on with a well-formed text.
kr::Status write_pairs(kr::ron::Writer& w,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    KR_CHECK(w.begin_list());
    for (const auto& [a, b] : pairs) {
        if (!w.begin_tuple() || !w.text(a) || !w.text(b) || !w.end_tuple()) {
            return w.status();
        }
    }
    return w.end_list();
}

// The data-file text, written by our own writer in the built-in files' layout.
std::string make_ron(const std::vector<BenchDef>& defs) {
    // The statuses of the single calls are dropped here; the outcome is judged once, from finish()
    // at the end.
    kr::ron::Writer w(kr::ron::data_file_config());
    (void)w.comment("Definitions generated for the reading benchmark.");
    (void)w.begin_list();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const BenchDef& d = defs[i];
        // Comments stand before entries 0, 16, 32 and so on, 132 of them for 2,100 records. JSON
        // has no comments, so this is text that only the data-notation reader has to skip.
        if (i % 16 == 0) {
            (void)w.comment("Entries from " + std::to_string(i) + ".");
        }
        (void)w.begin_variant_record(d.kind);
        (void)w.field("name");
        (void)w.text(d.name);
        (void)w.field("shape_file");
        (void)w.text(d.shape_file);
        (void)w.field("category");
        (void)w.text(d.category);
        (void)w.field("duration");
        (void)w.raw(d.duration);
        (void)w.field("recharge");
        (void)w.raw(d.recharge);
        (void)w.field("speed_scale");
        (void)w.raw(d.speed_scale);
        (void)w.field("emitters");
        (void)write_pairs(w, d.emitters);
        (void)w.field("position");
        (void)w.begin_tuple();
        for (const auto& p : d.position) {
            (void)w.raw(p);
        }
        (void)w.end_tuple();
        (void)w.field("extra");
        (void)write_pairs(w, d.extra);
        (void)w.end_record();
    }
    (void)w.end_list();
    auto text = w.finish();
    // A failed write becomes an empty string, which BM_RonReadValue takes as its sign to skip the
    // run.
    if (!text.ok()) {
        return {};
    }
    return std::move(text).value();
}

// Lets the library quote and escape the text, so that the description's inner quotes and line
// break become valid JSON. This runs while the text is built, outside the parse timing.
void append_json_text(std::string& out, const std::string& text) {
    out += nlohmann::json(text).dump();
}

void append_json_pairs(std::string& out,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    out += "[\n";
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        out += "      [";
        append_json_text(out, pairs[i].first);
        out += ", ";
        append_json_text(out, pairs[i].second);
        // JSON allows no comma after the last element, so with three pairs the first two end in
        // "],"  and the third in "]".
        out += i + 1 < pairs.size() ? "],\n" : "]\n";
    }
    out += "    ]";
}

// The same records as JSON, laid out like the data-notation text (two blanks
// a level, pairs on one line) so that neither reader gets more blanks to
// skip: each entry an object keyed by its kind, numbers as written.
std::string make_json(const std::vector<BenchDef>& defs) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const BenchDef& d = defs[i];
        // The kind is put between quotes without escaping, which holds as long as the entries of
        // kKinds are plain identifiers. The outer object has this one key and plays the part of
        // the record's variant name.
        out += "  {\"" + d.kind + "\": {\n";
        const auto text_field = [&](const char* name, const std::string& value) {
            out += std::string("    \"") + name + "\": ";
            append_json_text(out, value);
            out += ",\n";
        };
        // The value goes in without quotes, so the parser has to convert it as a number. The
        // trailing comma is right because more fields always follow: "extra" is the last one and
        // is written by hand below.
        const auto number_field = [&](const char* name, const std::string& value) {
            out += std::string("    \"") + name + "\": " + value + ",\n";
        };
        text_field("name", d.name);
        text_field("shape_file", d.shape_file);
        text_field("category", d.category);
        number_field("duration", d.duration);
        number_field("recharge", d.recharge);
        number_field("speed_scale", d.speed_scale);
        out += "    \"emitters\": ";
        append_json_pairs(out, d.emitters);
        out += ",\n    \"position\": [" + d.position[0] + ", " + d.position[1] + ", " +
               d.position[2] + "],\n";
        out += "    \"extra\": ";
        append_json_pairs(out, d.extra);
        // Closes the record and then the object keyed by its kind; the last entry gets no comma.
        out += i + 1 < defs.size() ? "\n  }},\n" : "\n  }}\n";
    }
    out += "]";
    return out;
}

// About 1 MB of data-notation text.
constexpr std::size_t kDefCount = 2100;

// Built on the first call and kept until the program ends, so the references handed out stay valid
// and both texts come from the same records. The benchmarks call this before their loops, which
// keeps the generation out of the figures.
const std::vector<BenchDef>& defs() {
    static const std::vector<BenchDef> d = make_defs(kDefCount);
    return d;
}

const std::string& ron_text() {
    static const std::string text = make_ron(defs());
    return text;
}

const std::string& json_text() {
    static const std::string text = make_json(defs());
    return text;
}

void BM_RonReadValue(benchmark::State& state) {
    const std::string& text = ron_text();
    if (text.empty()) {
        state.SkipWithError("the data-notation text could not be written");
        return;
    }
    for (auto _ : state) {
        // As a data file is read: its attribute lines, one value, nothing after it.
        kr::ron::Reader reader(text);
        auto attributes = reader.read_attributes();
        auto value = kr::ron::read_value(reader);
        // expect_end() is reached only when the attributes and the value were read without error,
        // so it checks what follows a complete value. After SkipWithError the function has to
        // leave the loop itself.
        if (!attributes.ok() || !value.ok() || !reader.expect_end().ok()) {
            state.SkipWithError("the data-notation text did not read back");
            return;
        }
        // The value is destroyed at the end of the round, so freeing the tree counts in the time,
        // as it does in BM_JsonParse.
        benchmark::DoNotOptimize(value);
    }
    // The rate is taken over this text's own length. The JSON text has a different length, so
    // compare the times as well as the bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RonReadValue)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
    const std::string& text = json_text();
    for (auto _ : state) {
        // parse throws on malformed text, so there is no result to check here.
        nlohmann::json value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

// Writing the same data, for a sense of what a save costs.
void BM_RonWrite(benchmark::State& state) {
    const std::vector<BenchDef>& d = defs();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = make_ron(d);
        // The records are fixed, so the length is the same in each round and the last one can
        // stand for all of them below.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RonWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
