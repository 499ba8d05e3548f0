/*
 * Drives the RON Writer through sequences of calls and compares the finished text byte for byte.
 * Most tests hand a configuration and a Steps function to write(), which builds a fresh Writer,
 * runs the steps and returns either the text or the error behind an "error: " prefix. Layouts,
 * escapes and floats are also read back with Reader. Containers have to be closed by the matching
 * end call, and a record field or map entry needs its name or key before its value. A failure
 * sticks to the Writer and comes out of finish.
 */
#include "ron/writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/value.h"

namespace kr::ron {
namespace {

using Steps = std::function<void(Writer&)>;

// ASSERT_TRUE leaves only this helper, not the steps that called it. The test is marked as failed,
// but the remaining steps still run against the same writer.
void must(const Status& s) {
    ASSERT_TRUE(s.ok()) << s.error();
}

// Puts the break between rows and not after the last one, since the finished text ends without a
// line break. The default is CRLF; the small forms further down spell out their LF breaks
// themselves.
std::string lines(const std::vector<std::string>& rows, const char* nl = "\r\n") {
    std::string s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        s += rows[i];
        if (i + 1 < rows.size()) {
            s += nl;
        }
    }
    return s;
}

// The finished text of the steps, or "error: " and the writer's error.
std::string write(const WriterConfig& config, const Steps& steps) {
    // finish reports an error met during the steps, so a step may discard the status of a failing
    // call and the caller still sees the message.
    Writer w(config);
    steps(w);
    auto text = w.finish();
    return text.ok() ? *text : "error: " + text.error();
}

// The settings record with a player name, a video resolution, one recent
// server and one `other` entry, written field by field as the settings
// writer does.
void write_example(Writer& w) {
    must(w.begin_record("Settings"));
    must(w.field("player"));
    must(w.begin_record("PlayerSettings"));
    must(w.field("name"));
    // Under the declared implicit_some this pair writes nothing, so the name comes out as a bare
    // "Ann". The calls are still needed as a pair with one value between them, and without the
    // extension they would write `Some("Ann")`.
    must(w.begin_some());
    must(w.text("Ann"));
    must(w.end_some());
    must(w.end_record());
    must(w.field("video"));
    must(w.begin_record("VideoSettings"));
    must(w.field("resolution"));
    must(w.begin_some());
    // A tuple record stays on one line inside the multi-line record, and so takes no comma after
    // its last member.
    must(w.begin_tuple_record("Resolution"));
    must(w.integer(800u));
    must(w.integer(600u));
    must(w.integer(32u));
    must(w.end_tuple());
    must(w.end_some());
    must(w.end_record());
    must(w.field("net"));
    must(w.begin_record("NetSettings"));
    must(w.field("recent_servers"));
    must(w.begin_some());
    must(w.begin_list());
    must(w.text("10.0.0.7:28000"));
    must(w.end_list());
    must(w.end_some());
    must(w.end_record());
    must(w.field("other"));
    must(w.begin_map());
    // An entry is a key call followed by one value call. The key goes in unquoted and the writer
    // adds the quotes.
    must(w.key("audio.channel_volume.2"));
    must(w.f32(0.75f));
    must(w.end_map());
    must(w.end_record());
}

// The attribute line brings its own break, because lines() adds none after its last row. Each item
// of a container laid out on lines ends in a comma, the last one too, but the root value does not.
const std::string kExample =
    "#![enable(implicit_some)]\r\n" + lines({
                                          "Settings(",
                                          "    player: PlayerSettings(",
                                          "        name: \"Ann\",",
                                          "    ),",
                                          "    video: VideoSettings(",
                                          "        resolution: Resolution(800, 600, 32),",
                                          "    ),",
                                          "    net: NetSettings(",
                                          "        recent_servers: [",
                                          "            \"10.0.0.7:28000\",",
                                          "        ],",
                                          "    ),",
                                          "    other: {",
                                          "        \"audio.channel_volume.2\": 0.75,",
                                          "    },",
                                          ")",
                                      });

TEST(Writer, SettingsExampleMatchesTheLayoutByteForByte) {
    EXPECT_EQ(write(user_file_config(), write_example), kExample);
}

// Each call builds its own Writer, so equal bytes show that nothing carries over from one run to
// the next.
TEST(Writer, WritingTwiceGivesIdenticalBytes) {
    const std::string first = write(user_file_config(), write_example);
    const std::string second = write(user_file_config(), write_example);
    EXPECT_EQ(first, second);
}

// The fields of a BotSlot stand three containers deep, in the record, the list and the inner
// record, which makes 3 * 4 = 12 blanks. The second BotSlot has no fields and closes on its
// opening line.
TEST(Writer, NestedRecordsInAListIndentOneLevelPerContainer) {
    const std::string text = write(user_file_config(), [](Writer& w) {
        must(w.begin_record("Settings"));
        must(w.field("bots"));
        must(w.begin_list());
        must(w.begin_record("BotSlot"));
        must(w.field("tank"));
        must(w.text("Scout"));
        must(w.field("name"));
        must(w.text("Rex"));
        must(w.end_record());
        must(w.begin_record("BotSlot"));
        must(w.end_record());
        must(w.end_list());
        must(w.end_record());
    });
    EXPECT_EQ(text, "#![enable(implicit_some)]\r\n" + lines({
                                                          "Settings(",
                                                          "    bots: [",
                                                          "        BotSlot(",
                                                          "            tank: \"Scout\",",
                                                          "            name: \"Rex\",",
                                                          "        ),",
                                                          "        BotSlot(),",
                                                          "    ],",
                                                          ")",
                                                      }));
}

// Two definitions as the built-in data files hold them: comments, variant
// records, numbers kept as written, pairs and a vector.
void write_data_example(Writer& w) {
    // A comment written before the root value goes above the extension lines, as the first line of
    // the text.
    must(w.comment("Boost definitions."));
    must(w.begin_list());
    must(w.begin_variant_record("BoostDef"));
    must(w.field("name"));
    must(w.text("nitro"));
    must(w.field("duration"));
    // raw keeps the spelling of the number. Passed as a float, this value would lose its last zero
    // and come out as 24.5.
    must(w.raw("24.50"));
    must(w.field("pairs"));
    must(w.begin_list());
    must(w.begin_tuple());
    must(w.text("a"));
    must(w.text("b"));
    must(w.end_tuple());
    must(w.end_list());
    must(w.field("position"));
    must(w.begin_tuple());
    // As a raw value the 1 stays without a point, where f32 would write 1.0.
    must(w.raw("1"));
    must(w.raw("0.5"));
    must(w.raw("-2"));
    must(w.end_tuple());
    must(w.end_record());
    // Between two items the comment takes the indent of the item after it and gets no comma.
    must(w.comment("Kept for old missions."));
    must(w.begin_variant_record("MarkerDef"));
    must(w.end_record());
    must(w.end_list());
}

// The rows are joined with CRLF here as well, the default of lines(), but each level indents by
// two blanks instead of four.
TEST(Writer, DataFileLayout) {
    EXPECT_EQ(write(data_file_config(), write_data_example),
              lines({
                  "// Boost definitions.",
                  "#![enable(implicit_some)]",
                  "#![enable(unwrap_variant_newtypes)]",
                  "[",
                  "  BoostDef(",
                  "    name: \"nitro\",",
                  "    duration: 24.50,",
                  "    pairs: [",
                  "      (\"a\", \"b\"),",
                  "    ],",
                  "    position: (1, 0.5, -2),",
                  "  ),",
                  "  // Kept for old missions.",
                  "  MarkerDef(),",
                  "]",
              }));
}

// What the writer lays out, the reader takes back: the whole text, with the
// declared extensions, and nothing left over.
TEST(Writer, LayoutsReadBackWhole) {
    struct Case {
        const char* name;
        WriterConfig config;
        Steps steps;
    };
    // The last row clears the extension list, so the text declares nothing and has to read back by
    // the plain rules of the notation.
    const Case cases[] = {
        {"settings example", user_file_config(), write_example},
        {"data file", data_file_config(), write_data_example},
        {"data file without its extensions",
         [] {
             WriterConfig c = data_file_config();
             c.extensions.clear();
             return c;
         }(),
         write_data_example},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = write(c.config, c.steps);
        Reader reader(text);
        // The attributes stand ahead of the value and switch on the extensions it is written with.
        // They have to be read first, on the same reader.
        auto attributes = reader.read_attributes();
        ASSERT_TRUE(attributes.ok()) << attributes.error().to_string();
        auto value = read_value(reader);
        ASSERT_TRUE(value.ok()) << value.error().to_string();
        auto end = reader.expect_end();
        EXPECT_TRUE(end.ok()) << end.error().to_string();
    }
}

TEST(Writer, SmallForms) {
    WriterConfig plain;  // LF, four blanks, no type names, no extensions
    WriterConfig named = plain;
    named.struct_names = true;
    WriterConfig implicit = plain;
    implicit.extensions = {"implicit_some"};
    WriterConfig split_tuples = plain;
    split_tuples.separate_tuple_members = true;
    struct Case {
        const char* name;
        // Points at one of the four configurations above, which outlive the table.
        const WriterConfig* config;
        Steps steps;
        std::string text;
    };
    const Case cases[] = {
        {"empty named record", &named,
         [](Writer& w) {
             must(w.begin_record("Settings"));
             must(w.end_record());
         },
         "Settings()"},
        {"type name left out", &plain,
         [](Writer& w) {
             // The type name is passed whatever the configuration says; struct_names decides
             // whether it is written. Without it the record opens with a bare parenthesis.
             must(w.begin_record("Settings"));
             must(w.field("a"));
             must(w.boolean(true));
             must(w.end_record());
         },
         "(\n    a: true,\n)"},
        {"empty list", &plain,
         [](Writer& w) {
             must(w.begin_list());
             must(w.end_list());
         },
         "[]"},
        {"empty map", &plain,
         [](Writer& w) {
             must(w.begin_map());
             must(w.end_map());
         },
         "{}"},
        {"empty tuple", &plain,
         [](Writer& w) {
             must(w.begin_tuple());
             must(w.end_tuple());
         },
         "()"},
        {"unit", &plain, [](Writer& w) { must(w.unit()); }, "()"},
        {"integers at their limits", &plain,
         [](Writer& w) {
             must(w.begin_tuple());
             // The two limits need different types, as no single 64-bit integer type holds both.
             // The uint8_t below has to come out as the number 255 and not as a character.
             must(w.integer(std::numeric_limits<std::int64_t>::min()));
             must(w.integer(std::numeric_limits<std::uint64_t>::max()));
             must(w.integer(static_cast<std::uint8_t>(255)));
             must(w.integer(-1));
             must(w.integer(0));
             must(w.end_tuple());
         },
         "(-9223372036854775808, 18446744073709551615, 255, -1, 0)"},
        {"Some and None without implicit_some", &plain,
         [](Writer& w) {
             // Some adds parentheses but no indent level: `a` stands at eight blanks, four for the
             // list and four for the record. The doubled parentheses belong to Some and to the
             // unnamed record.
             must(w.begin_list());
             must(w.begin_some());
             must(w.text("x"));
             must(w.end_some());
             must(w.none());
             must(w.begin_some());
             must(w.begin_record());
             must(w.field("a"));
             must(w.integer(1));
             must(w.end_record());
             must(w.end_some());
             must(w.end_list());
         },
         "[\n    Some(\"x\"),\n    None,\n    Some((\n        a: 1,\n    )),\n]"},
        {"Some leaves no trace under implicit_some", &implicit,
         [](Writer& w) {
             // Only Some disappears under the extension; none() still writes its word.
             must(w.begin_tuple());
             must(w.begin_some());
             must(w.integer(5));
             must(w.end_some());
             must(w.none());
             must(w.end_tuple());
         },
         "#![enable(implicit_some)]\n(5, None)"},
        {"variant record nested without unwrap_variant_newtypes", &named,
         [](Writer& w) {
             // Takes the variant name and the name of the record inside it. Without
             // unwrap_variant_newtypes both pairs of parentheses are written, and the single
             // end_record closes both.
             must(w.begin_variant_record("BoostDef", "BoostDef"));
             must(w.field("a"));
             must(w.integer(1));
             must(w.end_record());
         },
         "BoostDef(BoostDef(\n    a: 1,\n))"},
        {"variant tuple and word", &plain,
         [](Writer& w) {
             // word writes a name without quotes, and a whole f64 keeps its point, so 2.0 does not
             // turn into the integer 2.
             must(w.begin_variant_tuple("Pair"));
             must(w.word("Left"));
             must(w.f64(2.0));
             must(w.end_tuple());
         },
         "Pair(Left, 2.0)"},
        {"names outside the bare form take the raw form", &plain,
         [](Writer& w) {
             // A leading digit, a point or a hyphen calls for the `r#` prefix. Letters outside
             // ASCII do not, so `größe` stays bare. The same rule holds for field names and for
             // words.
             must(w.begin_record());
             must(w.field("1st"));
             must(w.word("a.b-c"));
             must(w.field("größe"));
             must(w.integer(1));
             must(w.end_record());
         },
         "(\n    r#1st: r#a.b-c,\n    größe: 1,\n)"},
        {"map keys are escaped texts", &plain,
         [](Writer& w) {
             // Entries come out in the order of the calls. `say` before `B` is not byte order, so
             // the writer does not sort.
             must(w.begin_map());
             must(w.key("say \"x\""));
             must(w.text("5"));
             must(w.key("B"));
             must(w.integer(5));
             must(w.end_map());
         },
         "{\n    \"say \\\"x\\\"\": \"5\",\n    \"B\": 5,\n}"},
        {"tuple members on lines when asked", &split_tuples,
         [](Writer& w) {
             // With separate_tuple_members the tuple is laid out like a list, including the comma
             // after its last member.
             must(w.begin_tuple());
             must(w.integer(1));
             must(w.integer(2));
             must(w.end_tuple());
         },
         "(\n    1,\n    2,\n)"},
        {"containers inside a one-line tuple keep their own layout", &plain,
         [](Writer& w) {
             // The one-line tuple adds no indent of its own: `2` stands at eight blanks, for the
             // outer and the inner list only. The inner list closes at four blanks, and the
             // tuple's parenthesis follows directly.
             must(w.begin_list());
             must(w.begin_tuple());
             must(w.integer(1));
             must(w.begin_list());
             must(w.integer(2));
             must(w.end_list());
             must(w.end_tuple());
             must(w.end_list());
         },
         "[\n    (1, [\n        2,\n    ]),\n]"},
        {"a comment in an otherwise empty list", &plain,
         [](Writer& w) {
             // A comment alone is enough to spread the list over lines, where an empty one would
             // be `[]`. It takes no comma, as it is not an item.
             must(w.begin_list());
             must(w.comment("nothing yet"));
             must(w.end_list());
         },
         "[\n    // nothing yet\n]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = write(*c.config, c.steps);
        EXPECT_EQ(text, c.text);
        Reader reader(text);
        ASSERT_TRUE(reader.read_attributes().ok());
        auto read = read_value(reader);
        ASSERT_TRUE(read.ok()) << read.error().to_string();
        EXPECT_TRUE(reader.expect_end().ok());
    }
}

TEST(Writer, TextEscapes) {
    struct Case {
        // A std::string and not a C string, because one row carries a zero byte in the middle and
        // needs its explicit length of 3.
        std::string text;
        const char* written;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"it's", R"("it\'s")"},
        {"a\\b", R"("a\\b")"},
        {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
        {std::string("a\0b", 3), R"("a\0b")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"no\xC2\xA0"
         "break",
         R"("no\u{a0}break")"},          // U+00A0
        {"e\xCC\x81", R"("e\u{301}")"},  // combining acute accent
        {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},
        {"\xE2\x80\xA8", R"("\u{2028}")"},       // line separator
        {"\xEE\x80\x80", R"("\u{e000}")"},       // private use
        {"\xF3\xA0\x80\x81", R"("\u{e0001}")"},  // format character, far plane
        {"Größe Ærø ß Ωμέγα 戦車 \xF0\x9F\x98\x80", "\"Größe Ærø ß Ωμέγα 戦車 \xF0\x9F\x98\x80\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        // One replacement for a cut sequence, as every lossy read makes it.
        {"cut \xE2\x82 off", "\"cut \xEF\xBF\xBD off\""},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string written = write({}, [&](Writer& w) { must(w.text(c.text)); });
        EXPECT_EQ(written, c.written);
        // Text with broken bytes cannot come back as it was, since the replacement is already in
        // the output. Only valid UTF-8 is compared after reading.
        if (is_valid_utf8(c.text)) {
            Reader reader(written);
            auto back = reader.read_string();
            ASSERT_TRUE(back.ok()) << back.error().to_string();
            EXPECT_EQ(*back, c.text);
        }
    }
}

TEST(Writer, FloatForms) {
    struct Case32 {
        float value;
        const char* written;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The digits are the fewest that read back to the same float, filled up with zeros instead of
    // an exponent. 123456789.0f is stored as 123456792, and 12345679 already identifies it, so the
    // text is 123456790.0. Zero and NaN keep their sign.
    const Case32 cases32[] = {
        {1.0f, "1.0"},
        {100000.0f, "100000.0"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {0.75f, "0.75"},
        {0.1f, "0.1"},
        {24.5f, "24.5"},
        {-2.5f, "-2.5"},
        {1e-7f, "0.0000001"},
        {123456789.0f, "123456790.0"},
        {16777216.0f, "16777216.0"},
        {3.4028235e38f, "340282350000000000000000000000000000000.0"},
        {1.4e-45f, "0.000000000000000000000000000000000000000000001"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "NaN"},
        {std::copysign(nan, -1.0f), "-NaN"},
    };
    for (const Case32& c : cases32) {
        SCOPED_TRACE(c.written);
        const std::string written = write({}, [&](Writer& w) { must(w.f32(c.value)); });
        EXPECT_EQ(written, c.written);
        Reader reader(written);
        auto back = reader.read_f32();
        ASSERT_TRUE(back.ok()) << back.error().to_string();
        // NaN equals nothing, itself included, so only its kind and its sign are checked.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(*back));
            EXPECT_EQ(std::signbit(*back), std::signbit(c.value));
        } else {
            // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(c.value));
        }
    }
    struct Case64 {
        double value;
        const char* written;
    };
    // Only the text is checked for these rows. 0.1 + 0.2 needs all 17 significant digits, because
    // the shorter 0.3 is a different double.
    const Case64 cases64[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1000000000000000000000.0"},
        {-1e-5, "-0.00001"},
        {0.1f, "0.10000000149011612"},  // an f32 widened keeps its binary value
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0), "-NaN"},
    };
    for (const Case64& c : cases64) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(write({}, [&](Writer& w) { must(w.f64(c.value)); }), c.written);
    }
}

// Every written number reads back as the same bits, is never in exponent
// form and always shows a point, over values spread across the whole range.
TEST(Writer, FloatsReadBackExactly) {
    std::string out;
    for (std::uint64_t i = 0; i < 200000; ++i) {
        // The steps spread 200000 samples over all bit patterns, so both signs, subnormals and
        // large numbers turn up. 200000 * 21475 is just above 2^32, and only the last sample wraps
        // in the cast; 200000 * 92233720368547 stays just below 2^64.
        const auto bits32 = static_cast<std::uint32_t>(i * 21475u);
        const float f = std::bit_cast<float>(bits32);
        const auto bits64 = i * 92233720368547ull;
        const double d = std::bit_cast<double>(bits64);
        // Some patterns are infinities or NaN. They are written as words without a point, so the
        // checks below do not apply to them.
        if (std::isfinite(f)) {
            // append_f32 adds to the end of the string, so the previous number has to go first.
            out.clear();
            append_f32(out, f);
            float back = 0;
            // With chars_format::fixed the parse stops in front of an exponent. Reaching the end
            // of the text therefore also shows that there is none.
            const auto r = std::from_chars(out.data(), out.data() + out.size(), back,
                                           std::chars_format::fixed);
            ASSERT_EQ(r.ptr, out.data() + out.size()) << out;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits32) << out;
            // The point matters to the generic reader, which takes `5` as an Integer and `5.0` as
            // a double.
            ASSERT_NE(out.find('.'), std::string::npos) << out;
        }
        if (std::isfinite(d)) {
            out.clear();
            append_f64(out, d);
            double back = 0;
            const auto r = std::from_chars(out.data(), out.data() + out.size(), back,
                                           std::chars_format::fixed);
            ASSERT_EQ(r.ptr, out.data() + out.size()) << out;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(back), bits64) << out;
            ASSERT_NE(out.find('.'), std::string::npos) << out;
        }
    }
}

// Lists nested 128 deep are accepted and one container more is refused. The two halves check the
// last depth that works and the first that does not.
TEST(Writer, DepthGuardStopsAtLevel129) {
    const std::string depth_error =
        "Exceeded recursion limit, try increasing `recursion_limit` and using `stack_guard` to "
        "protect against a stack overflow";
    const auto nest = [](std::size_t levels) {
        return [levels](Writer& w) {
            for (std::size_t i = 0; i < levels; ++i) {
                // Stops at the first refusal, so that the closing calls below do not run against a
                // failed writer and report errors of their own.
                if (!w.begin_list().ok()) {
                    return;
                }
            }
            for (std::size_t i = 0; i < levels; ++i) {
                must(w.end_list());
            }
        };
    };
    const std::string ok = write({}, nest(128));
    // write marks a failure with a leading "error: ", and rfind with position 0 looks only at the
    // start of the text.
    EXPECT_EQ(ok.rfind("error", 0), std::string::npos) << ok;

    Writer w({});
    for (int i = 0; i < 128; ++i) {
        must(w.begin_list());
    }
    // A record on top of 128 lists shows that the limit counts open containers together and not
    // each kind by itself.
    const Status deep = w.begin_record();
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), depth_error);
    // The failure sticks: nothing more is written and the text is never handed over.
    const std::size_t size = w.output().size();
    // The innermost open container is a list, so this call would match it; it can fail only
    // because of the earlier error.
    EXPECT_FALSE(w.end_list().ok());
    EXPECT_EQ(w.output().size(), size);
    auto text = w.finish();
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), depth_error);
}

TEST(Writer, MisuseFailsWithAClearText) {
    struct Case {
        const char* name;
        Steps steps;
        const char* error;
    };
    // The status of a misused call is discarded with a cast, since must() would fail the test on
    // it, and the message is taken from finish. The calls before it go through must(), which shows
    // that the set-up was accepted. The unclosed list and the empty steps contain no wrong call;
    // for them finish itself finds the fault.
    const Case cases[] = {
        {"value where a field name is due",
         [](Writer& w) {
             must(w.begin_record("Settings"));
             (void)w.text("x");
         },
         "a value where a field name is due in `Settings`"},
        {"two field names in a row",
         [](Writer& w) {
             must(w.begin_record());
             must(w.field("a"));
             (void)w.field("b");
         },
         "field `b` follows field `a`, which has no value"},
        {"field name outside a record",
         [](Writer& w) {
             must(w.begin_list());
             (void)w.field("a");
         },
         "field `a` outside a record"},
        {"record closed before its last field's value",
         [](Writer& w) {
             must(w.begin_record());
             must(w.field("a"));
             (void)w.end_record();
         },
         "the field `a` has no value"},
        {"value where a map key is due",
         [](Writer& w) {
             must(w.begin_map());
             (void)w.integer(1);
         },
         "a value where a map key is due"},
        {"map key outside a map",
         [](Writer& w) {
             must(w.begin_list());
             (void)w.key("a");
         },
         "a map key outside a map"},
        {"unbalanced end", [](Writer& w) { (void)w.end_record(); },
         "end_record while no container is open"},
        {"mismatched end",
         [](Writer& w) {
             // An end call has to match the innermost open container, and the message names both
             // the call and what is open.
             must(w.begin_list());
             (void)w.end_map();
         },
         "end_map while a list is open"},
        {"second root value",
         [](Writer& w) {
             must(w.integer(1));
             (void)w.integer(2);
         },
         "a second value after the root value"},
        {"two values in one Some",
         [](Writer& w) {
             must(w.begin_some());
             must(w.integer(1));
             (void)w.integer(2);
         },
         "a second value inside Some"},
        {"empty Some",
         [](Writer& w) {
             must(w.begin_some());
             (void)w.end_some();
         },
         "Some closed with no value"},
        {"unclosed container", [](Writer& w) { must(w.begin_list()); },
         "the value is not complete: a container is still open"},
        {"nothing written", [](Writer&) {}, "no value was written"},
        {"field name that no reader takes back",
         [](Writer& w) {
             // The raw form does not help here: `a.b-c` can be written behind `r#`, but a blank
             // would end the identifier.
             must(w.begin_record());
             (void)w.field("a b");
         },
         "not a valid field name: \"a b\""},
        {"empty variant name", [](Writer& w) { (void)w.word(""); },
         "not a valid variant name: \"\""},
        {"comment over two lines", [](Writer& w) { (void)w.comment("a\nb"); },
         "a comment must stay on one line"},
        {"comment inside a one-line tuple",
         [](Writer& w) {
             // On a shared line a `//` comment would swallow everything behind it, the closing
             // parenthesis included.
             must(w.begin_tuple());
             (void)w.comment("x");
         },
         "a comment can stand only between the items of a container laid out on lines"},
        {"undeclarable extension",
         [](Writer& w) {
             // The constructor's failure sticks until the text is asked for.
             (void)w.integer(1);
         },
         "not an extension of the notation: implicit_none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterConfig config;
        // This row is picked out by its name, so renaming it in the table means changing the
        // string here too. Otherwise the row runs with the default configuration and its single
        // integer is written without an error.
        if (std::string_view(c.name) == "undeclarable extension") {
            config.extensions = {"implicit_none"};
        }
        EXPECT_EQ(write(config, c.steps), std::string("error: ") + c.error);
    }
}

TEST(Writer, RawValuesGoOutUnchangedWhenTheyReadAsOneValue) {
    struct Case {
        const char* raw;
        const char* written;  // the text, or how the error begins and ends
        const char* error_end = "";
    };
    // raw checks its text by reading it as one complete value. Blanks or comments around the value
    // are refused although a reader would skip them, because the writer sets its own separators:
    // behind `1 // note` the comma of a list would become part of the comment.
    const Case cases[] = {
        {"0.50", "0.50"},
        {"1e3", "1e3"},
        {"-7", "-7"},
        {"(1, 0.5, -2)", "(1, 0.5, -2)"},
        // The reader's own message, with its position inside the raw text.
        {"", "error: raw value \"\": 1:1", "Unexpected end of RON"},
        {"1 2", "error: raw value \"1 2\": 1:", "Non-whitespace trailing characters"},
        {"[1,", "error: raw value \"[1,\": 1:", "Unexpected end of RON"},
        {" 1", "error: raw value \" 1\": blanks or a comment before the value"},
        {"1 ", "error: raw value \"1 \": blanks or a comment after the value"},
        {"1 // note", "error: raw value \"1 // note\": blanks or a comment after the value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::string text = write({}, [&](Writer& w) { (void)w.raw(c.raw); });
        EXPECT_THAT(text, testing::StartsWith(c.written));
        EXPECT_THAT(text, testing::EndsWith(c.error_end));
        // Rows without an ending give the complete text, so they are compared in full. The others
        // leave the middle of the message open and fix only how it begins and ends.
        if (*c.error_end == '\0') {
            EXPECT_EQ(text, c.written);
        }
    }
}

// After the first finish the writer is used up: a second finish gets its own error instead of an
// empty text, and further values are refused. The text ends right after the closing parenthesis,
// without a line break.
TEST(Writer, FinishHandsTheTextOverOnce) {
    Writer w(user_file_config());
    must(w.begin_record("Settings"));
    must(w.end_record());
    auto text = w.finish();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "#![enable(implicit_some)]\r\nSettings()");
    auto again = w.finish();
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "the text was already handed over");
    EXPECT_FALSE(w.integer(1).ok());
}

}  // namespace
}  // namespace kr::ron
