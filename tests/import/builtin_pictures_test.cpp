// The built-in sky and terrain pictures, the sky material lists, the default
// key bindings and the credits text, as committed under builtin/.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_read.h"
#include "platform/utf8.h"
#include "ron/reader.h"
#include "ron/value.h"
#include "support/builtin_files.h"
#include "support/png_decode.h"

namespace {

using kr::assets::read_builtin;

using Rgba = kr::test::DecodedPicture;

// An empty picture when the file does not decode.
Rgba decode(std::string_view relative) {
    // The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value. The caller therefore goes on with an empty picture, and it has to check the size
    // before it reads texels.
    std::string why;
    auto picture = kr::test::decode_png(read_builtin(relative), &why);
    EXPECT_TRUE(picture.has_value()) << relative << ": " << why;
    return picture ? std::move(*picture) : Rgba{};
}

// One row of the picture table. The one size stands for both width and height, so a listed picture
// must be square.
struct Picture {
    const char* name;
    int size;
    // A sky sprite: painted over the sky through its alpha, so it must be
    // transparent at its border and solid somewhere inside.
    bool sprite;
};

// A picture is checked for size and alpha only if it has a row here. A terrain picture also needs
// an entry in kTerrainTextures to have its edges compared.
const Picture kPictures[] = {
    {"sky/darkcortex01.png", 512, false},
    {"sky/darkcortex02.png", 512, false},
    {"sky/darkcortex03.png", 512, false},
    {"sky/darkcortex04.png", 512, false},
    {"sky/darkcortex05.png", 512, false},
    {"sky/moon01.png", 512, false},
    {"sky/moon02.png", 512, false},
    {"sky/moon03.png", 512, false},
    {"sky/moon04.png", 512, false},
    {"sky/moon05.png", 512, false},
    {"sky/eclipse.png", 512, true},
    {"sky/halloween_cloud.png", 512, true},
    {"sky/halloween_moon.png", 512, true},
    {"sky/moon_earth.png", 512, true},
    {"sky/moon_sun.png", 512, true},
    {"terrain/detail/moon_detail.png", 512, false},
    {"terrain/dev/devgrid.png", 512, false},
    {"terrain/green/stream.png", 512, false},
    {"terrain/moon/moon_highland_dust.png", 512, false},
    {"terrain/moon/moon_ice.png", 512, false},
    {"terrain/moon/moon_mare_basalt.png", 512, false},
    {"terrain/moon/moon_mare_dark.png", 512, false},
    {"terrain/moon/moon_mare_regolith.png", 512, false},
    {"terrain/moon/moon_rim_rubble.png", 512, false},
};

// The terrain rows of kPictures again, without the sky pictures: these repeat over the ground, so
// their opposite edges have to match.
const char* const kTerrainTextures[] = {
    "terrain/detail/moon_detail.png",   "terrain/dev/devgrid.png",
    "terrain/green/stream.png",         "terrain/moon/moon_highland_dust.png",
    "terrain/moon/moon_ice.png",        "terrain/moon/moon_mare_basalt.png",
    "terrain/moon/moon_mare_dark.png",  "terrain/moon/moon_mare_regolith.png",
    "terrain/moon/moon_rim_rubble.png",
};

// One pass over the texels gathers three alpha figures, and the sprite flag then decides which of
// them are judged. The size checks are fatal for the whole test, so a picture of the wrong size
// also ends the run for the rows after it.
TEST(BuiltinPictures, EveryPictureDecodesAtItsSize) {
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        const Rgba img = decode(p.name);
        ASSERT_EQ(img.width, p.size);
        ASSERT_EQ(img.height, p.size);
        // The minimum starts at the top of the range and the maxima at the bottom, so the first
        // texel read can replace them.
        int min_alpha = 255, max_alpha = 0, border_alpha = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const int a = img.at(x, y)[3];
                min_alpha = std::min(min_alpha, a);
                max_alpha = std::max(max_alpha, a);
                // The border is one texel wide. Its highest alpha is kept, so a single visible
                // border texel is enough to fail a sprite.
                if (x == 0 || y == 0 || x == img.width - 1 || y == img.height - 1) {
                    border_alpha = std::max(border_alpha, a);
                }
            }
        }
        // A sprite needs a border of alpha 0 and at least one texel above 200, while soft alpha in
        // between is allowed. For the other pictures a lowest alpha of 255 proves that each texel
        // is opaque.
        if (p.sprite) {
            EXPECT_EQ(border_alpha, 0) << "a sprite's square edge would show on the sky";
            EXPECT_GT(max_alpha, 200);
        } else {
            EXPECT_EQ(min_alpha, 255) << "sky faces and terrain textures are opaque";
        }
    }
}

// Mean absolute difference of the colour channels of two rows or columns.
double line_difference(const Rgba& a, bool a_column, int a_index, const Rgba& b, bool b_column,
                       int b_index, bool reversed) {
    // One length serves rows and columns of both pictures, so they must be square, equal in size
    // and not empty. A width of 0 would end in a division of zero by zero.
    const int n = a.width;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // Reversed walks the second line backwards: with n = 512, texel 0 of the first line is
        // compared with texel 511 of the second.
        const int j = reversed ? n - 1 - i : i;
        // at() takes x first, so a column holds x fixed and runs over y, and a row does the
        // opposite.
        const std::uint8_t* pa = a_column ? a.at(a_index, i) : a.at(i, a_index);
        const std::uint8_t* pb = b_column ? b.at(b_index, j) : b.at(j, b_index);
        // Alpha is left out; only the three colour channels count towards the difference.
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(int(pa[c]) - int(pb[c]));
        }
    }
    // The result is in steps of a channel from 0 to 255. If each channel differs by 2 over 512
    // texels, the sum is 3072 and the result 3072 / 1536 = 2.
    return sum / (3.0 * n);
}

// How much neighbouring columns differ inside the picture: the yardstick for
// what an edge may differ by without showing as a seam.
double inner_step(const Rgba& img) {
    // Neighbouring rows are measured as well as columns, so a pattern that runs in one direction
    // does not distort the yardstick.
    double sum = 0;
    int count = 0;
    // Each seventh line is enough for an average. At width 512 x runs 1, 8, up to 505, which gives
    // 73 column pairs and 73 row pairs, and the outermost lines, which the seam checks compare,
    // stay out of the yardstick. Below width 3 no pair is taken and count stays 0.
    for (int x = 1; x + 1 < img.width; x += 7) {
        sum += line_difference(img, true, x, img, true, x + 1, false);
        sum += line_difference(img, false, x, img, false, x + 1, false);
        count += 2;
    }
    return sum / count;
}

// When a texture repeats, its last column lies beside its own column 0 and its last row beside row
// 0. Those two pairs are compared as if they were neighbours inside the picture.
TEST(BuiltinPictures, TerrainTexturesTileWithoutASeam) {
    for (const char* name : kTerrainTextures) {
        SCOPED_TRACE(name);
        const Rgba img = decode(name);
        // line_difference and inner_step use the width for rows too, so a picture that is not
        // square must stop here.
        ASSERT_EQ(img.width, img.height);
        const int last = img.width - 1;
        const double step = inner_step(img);
        // The limit grows with the roughness of the picture: an inner step of 4 allows 4 * 1.5 + 1
        // = 7. The added 1 leaves a nearly flat picture some room, as its inner step is close to
        // 0.
        EXPECT_LE(line_difference(img, true, last, img, true, 0, false), step * 1.5 + 1.0);
        EXPECT_LE(line_difference(img, false, last, img, false, 0, false), step * 1.5 + 1.0);
    }
}

TEST(BuiltinPictures, SkyBoxFacesMeetAtTheirEdges) {
    // The renderer's seams: face A's edge meets face B's edge, B's texels
    // running the other way where reversed.
    enum Edge { left, right, top, bottom };
    // The edge of face a is read in its natural direction, left to right or top to bottom. The
    // reversed flag turns only the edge of face b.
    struct Seam {
        int a;
        Edge a_edge;
        int b;
        Edge b_edge;
        bool reversed;
    };
    // Faces count from 0 here, so face 0 is the picture numbered 01. Faces 0 to 3 form a ring
    // joined right to left, and face 4 closes the top, with each of its four edges used once. The
    // bottom edges of the ring have no partner and are not compared.
    const Seam kSeams[] = {
        {0, right, 1, left, false}, {1, right, 2, left, false}, {2, right, 3, left, false},
        {3, right, 0, left, false}, {0, top, 4, top, false},    {1, top, 4, right, false},
        {2, top, 4, bottom, true},  {3, top, 4, left, true},
    };
    for (const char* sky : {"moon", "darkcortex"}) {
        SCOPED_TRACE(sky);
        std::vector<Rgba> faces;
        for (int f = 1; f <= 5; ++f) {
            // For f = 1 and moon this decodes sky/moon01.png, which becomes faces[0].
            faces.push_back(decode("sky/" + std::string(sky) + "0" + std::to_string(f) + ".png"));
            // The seams below index texel 511, so a face that did not decode or has another width
            // must end the test first.
            ASSERT_EQ(faces.back().width, 512);
        }
        const int last = 511;
        const auto index = [&](Edge e) { return e == left || e == top ? 0 : last; };
        const auto column = [](Edge e) { return e == left || e == right; };
        for (const Seam& s : kSeams) {
            SCOPED_TRACE(::testing::Message() << "faces " << s.a << " and " << s.b);
            // The two faces may differ in roughness, so the yardstick is the mean of their inner
            // steps.
            const double step = (inner_step(faces[s.a]) + inner_step(faces[s.b])) / 2;
            const double seam =
                line_difference(faces[s.a], column(s.a_edge), index(s.a_edge), faces[s.b],
                                column(s.b_edge), index(s.b_edge), s.reversed);
            // Faces get a wider limit than tiling textures: with a mean step of 3 a seam may
            // differ by 3 * 2 + 1 = 7.
            EXPECT_LE(seam, step * 2.0 + 1.0);
        }
    }
}

TEST(BuiltinPictures, DetailTextureAveragesMidGrey) {
    // The terrain shader multiplies the ground by twice the detail colour.
    const Rgba img = decode("terrain/detail/moon_detail.png");
    // A mean of 128 leaves the ground about as bright as it was, since 2 * 128 / 255 is roughly
    // 1.004. A darker or lighter mean would tint all ground that is drawn with the detail.
    double sum = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.at(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    }
    // The three channels are averaged together, so this accepts a mean from 126 to 130 but does
    // not notice a colour cast.
    EXPECT_NEAR(sum / (double(img.width) * img.height), 128.0, 2.0);
}

// The lines of a text, each ended by CR LF except perhaps the last.
std::vector<std::string> split_crlf_lines(const std::string& text) {
    // A final CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b". An empty line in the
    // middle is kept as an empty string, and a lone CR or LF stays inside its line, where the
    // callers can find it.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // Text after the last CR LF still counts as a line, so a caller that cares about the
            // final line end has to check it separately.
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over both characters of the line end. After a final CR LF start equals the size
        // and the loop ends.
        start = end + 2;
    }
    return lines;
}

// The expected sizes follow from the names: "moon01.png" is 10 characters and CR LF adds 2, so
// five lines take 60 bytes, and "darkcortex01.png" gives 5 * 18 = 90. A stray blank or byte order
// mark would change the total.
TEST(SkyMaterialLists, NameTheirFivePicturesOneALineWithCrLf) {
    struct Case {
        const char* list;
        const char* stem;
        std::size_t bytes;
    };
    const Case kCases[] = {{"sky/moon.dml", "moon", 60}, {"sky/darkcortex.dml", "darkcortex", 90}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.list);
        const std::string text = read_builtin(c.list);
        EXPECT_EQ(text.size(), c.bytes);
        EXPECT_TRUE(text.ends_with("\r\n")) << "the last line ends in CR LF too";
        const auto lines = split_crlf_lines(text);
        ASSERT_EQ(lines.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const std::string expected = std::string(c.stem) + "0" + std::to_string(i + 1) + ".png";
            EXPECT_EQ(lines[std::size_t(i)], expected);
            // Only the presence of the picture on disk is checked here, so a list cannot name a
            // file that is not there.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(KR_BUILTIN_DIR) /
                                                         "sky" / expected))
                << expected;
        }
    }
}

// Checks the text itself, line by line, where the tests below check its parsed content. Adding or
// removing a binding moves the fixed line numbers here and also changes the counts and the key
// table in those tests.
TEST(DefaultBindings, FileHasTheDocumentedLayout) {
    const std::string text = read_builtin("data/binds.ron");
    // Guards the substr below, whose start would wrap around for a text shorter than two
    // characters.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line ends in CR LF too";
    const auto lines = split_crlf_lines(text);
    ASSERT_EQ(lines.size(), 73u);
    for (const std::string& line : lines) {
        // The splitter has removed each CR LF pair, so a CR or LF that is left stood alone.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line end: " << line;
    }
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(lines[i].rfind("//", 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines[0], "// The default key bindings, in binding order.");
    EXPECT_EQ(lines[11], "(");
    EXPECT_EQ(lines[12], "    maps: [");
    EXPECT_EQ(lines[13], "        (");
    EXPECT_EQ(lines[14], "            name: \"MoveMap\",");
    EXPECT_EQ(lines[15], "            binds: [");
    EXPECT_EQ(lines[16],
              "                (device: Keyboard, key: \"escape\", action: EscapeFromGame),");
    // An example of a binding that carries a condition, which is written as the last field of the
    // record.
    EXPECT_EQ(lines[33],
              "                (device: Keyboard, key: \"z\", action: ToggleFreeLook, "
              "when: Debug),");
    EXPECT_EQ(lines[51], "            ],");
    EXPECT_EQ(lines[52], "        ),");
    EXPECT_EQ(lines[70], "        ),");
    EXPECT_EQ(lines[71], "    ],");
    EXPECT_EQ(lines[72], ")");
}

// The record shape of the bindings file, checked on the notation's own
// value tree: Binds(maps: [BindMap(name, binds: [Binding(...)])]).
struct ReadBinding {
    // A binding that leaves out its condition keeps the default Always, so the tests see one form
    // for both spellings.
    std::string device, key, action, when = "Always";
};
// Bindings stay in file order, which the key table below depends on.
struct ReadMap {
    std::string name;
    std::vector<ReadBinding> binds;
};

// Gives null for a value of another kind, so callers can report it and carry on. The pointer is
// into the value passed in and lives no longer than that value.
const kr::ron::Struct* as_record(const kr::ron::Value& v) {
    return std::get_if<kr::ron::Struct>(&v.data);
}
std::string word_of(const kr::ron::Value& v) {
    // Bare words such as Keyboard or Debug are read as structs without fields. Anything else, a
    // quoted string for example, becomes an empty word, which matches none of the expected ones.
    const auto* w = std::get_if<kr::ron::UnitStruct>(&v.data);
    return w != nullptr ? w->name.str() : std::string();
}

// Reads in the order the reader needs: leading attributes, one value, then the end of the text.
// Shape errors are reported without stopping, so one run can show several, and the result holds
// whatever could be read.
std::vector<ReadMap> read_binds(const std::string& text) {
    kr::ron::Reader reader(text);
    auto attributes = reader.read_attributes();
    EXPECT_TRUE(attributes.ok());
    auto value = kr::ron::read_value(reader);
    EXPECT_TRUE(value.ok()) << (value.ok() ? "" : value.error().to_string());
    // There is no value tree to walk after a failed read, and the failure is already reported.
    if (!value.ok()) {
        return {};
    }
    // Refuses content after the closing bracket, which read_value alone would not look at.
    auto end = reader.expect_end();
    EXPECT_TRUE(end.ok()) << (end.ok() ? "" : end.error().to_string());
    std::vector<ReadMap> maps;
    const auto* binds = as_record(*value);
    EXPECT_TRUE(binds != nullptr && binds->fields.size() == 1 && binds->fields[0].name == "maps");
    // Only a result without a first field stops here. A first field with a wrong name has been
    // reported above and is still read.
    if (binds == nullptr || binds->fields.empty()) {
        return {};
    }
    const auto* list = std::get_if<kr::ron::List>(&binds->fields[0].value.data);
    EXPECT_NE(list, nullptr);
    // If the value is not a list, an empty vector takes its place and the loop does nothing. The
    // conditional yields a temporary, which the range-for keeps alive until the loop ends.
    for (const auto& m : list != nullptr ? list->elements : std::vector<kr::ron::Value>{}) {
        const auto* map = as_record(m);
        ReadMap out;
        EXPECT_TRUE(map != nullptr && map->fields.size() == 2);
        for (const auto& f : map != nullptr ? map->fields : std::vector<kr::ron::Field>{}) {
            if (f.name == "name") {
                // std::get throws if the name is not a string, and the test framework reports that
                // exception as a failure of the running test.
                out.name = std::get<std::string>(f.value.data);
            } else if (f.name == "binds") {
                for (const auto& b : std::get<kr::ron::List>(f.value.data).elements) {
                    const auto* rec = as_record(b);
                    EXPECT_NE(rec, nullptr);
                    ReadBinding rb;
                    for (const auto& bf :
                         rec != nullptr ? rec->fields : std::vector<kr::ron::Field>{}) {
                        if (bf.name == "device") {
                            rb.device = word_of(bf.value);
                        } else if (bf.name == "key") {
                            rb.key = std::get<std::string>(bf.value.data);
                        } else if (bf.name == "action") {
                            rb.action = word_of(bf.value);
                        } else if (bf.name == "when") {
                            rb.when = word_of(bf.value);
                        } else {
                            // Catches a misspelt field, which would otherwise leave its member at
                            // the default without notice.
                            ADD_FAILURE() << "no default binding has the field " << bf.name;
                        }
                    }
                    // The record is added even when it was not a struct, so the counts still match
                    // the length of the list.
                    out.binds.push_back(rb);
                }
            } else {
                ADD_FAILURE() << "a map has no field " << f.name;
            }
        }
        maps.push_back(out);
    }
    return maps;
}

TEST(DefaultBindings, ReadBackAsTheBindingsRecords) {
    const auto maps = read_binds(read_builtin("data/binds.ron"));
    // Fatal, because both maps are indexed below.
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].name, "MoveMap");
    EXPECT_EQ(maps[0].binds.size(), 35u);
    EXPECT_EQ(maps[1].name, "GlobalActionMap");
    EXPECT_EQ(maps[1].binds.size(), 13u);
    for (const ReadMap& map : maps) {
        for (const ReadBinding& b : map.binds) {
            SCOPED_TRACE(b.key);
            // An empty word, the sign of a value that was not a bare word, fails here as well as
            // in the check of the condition.
            EXPECT_TRUE(b.device == "Keyboard" || b.device == "Mouse");
            EXPECT_FALSE(b.key.empty());
            EXPECT_TRUE(b.when == "Always" || b.when == "Debug" || b.when == "DebugOrDemo" ||
                        b.when == "Mac" || b.when == "NotMac");
        }
    }
    // Mouse inputs may stand only in the first map.
    for (const ReadBinding& b : maps[1].binds) {
        EXPECT_EQ(b.device, "Keyboard") << b.key;
    }
}

TEST(DefaultBindings, BindEveryActionToTheKeysOfTheBindingModel) {
    // Per action, every key that binds it in binding order, "mouse" marking
    // a mouse input and the condition in brackets when it is not Always.
    const std::map<std::string, std::string> kExpected = {
        {"EscapeFromGame", "escape"},
        {"MoveLeft", "a numpad4 left"},
        {"MoveRight", "d numpad6 right"},
        {"MoveForward", "w numpad8 up"},
        {"MoveBackward", "s numpad5 numpad2 down"},
        {"Yaw", "mouse:xaxis"},
        {"Pitch", "mouse:yaxis"},
        {"Fire", "mouse:button0"},
        {"ToggleFreeLook", "z[Debug]"},
        {"ToggleFirstPerson", "tab[Debug]"},
        {"ToggleCamera", "alt c[Debug]"},
        {"Chat", "u backslash slash return"},
        {"TeamChat", "y"},
        {"PageMessagesUp", "pageUp"},
        {"PageMessagesDown", "pageDown"},
        {"StartDemoRecording", "F3"},
        {"StopDemoRecording", "F4"},
        {"DropCameraAtPlayer", "F8[Debug]"},
        {"DropPlayerAtCamera", "F7[Debug]"},
        {"Spawn", "space"},
        {"CycleDebugRenderMode", "F9[Debug]"},
        {"ToggleConsole", "tilde"},
        {"ToggleFullScreen", "alt enter"},
        {"ToggleHelp", "F1"},
        {"ToggleLogMode", "ctrl F1"},
        {"ToggleScriptTrace", "ctrl F2"},
        {"DoProfile", "ctrl F3[Debug]"},
        {"CycleRenderMode", "ctrl F4[Debug]"},
        {"CycleTank", "ctrl F5[Debug]"},
        {"TogglePlayerAi", "ctrl F6[DebugOrDemo]"},
        {"Quit", "alt q[Mac] ctrl q[NotMac]"},
        {"Screenshot", "ctrl p"},
        {"VoteYes", "F12"},
        {"VoteNo", "F11"},
        {"VoteMenu", "F10"},
    };
    // Keys are gathered across both maps, so an action bound in each would have them joined in one
    // entry, those of the first map first.
    std::map<std::string, std::string> found;
    for (const ReadMap& map : read_binds(read_builtin("data/binds.ron"))) {
        for (const ReadBinding& b : map.binds) {
            // The first binding of an action creates an empty entry, so an empty text means that
            // no separator is needed yet.
            std::string& keys = found[b.action];
            if (!keys.empty()) {
                keys += ' ';
            }
            // Quit is built in two steps: "alt q[Mac]", then a blank and "ctrl q[NotMac]". A
            // modifier is part of the key text, so "alt enter" is one key although it holds a
            // blank.
            keys += (b.device == "Mouse" ? "mouse:" : "") + b.key +
                    (b.when == "Always" ? "" : "[" + b.when + "]");
        }
    }
    // Whole maps are compared, so an action that is absent, one that is extra and a changed key
    // order all fail.
    EXPECT_EQ(found, kExpected);
}

TEST(Credits, AreUtf8TextWithATitleLine) {
    // The first two checks test the validator itself, since one that accepted everything would
    // make the check of the credits worthless.
    EXPECT_FALSE(kr::is_valid_utf8("\xC0\xAF")) << "the check refuses an overlong form";
    EXPECT_FALSE(kr::is_valid_utf8("\xED\xA0\x80")) << "the check refuses a surrogate";
    const std::string text = read_builtin("ui/credits.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(kr::is_valid_utf8(text));
    const auto lines = split_crlf_lines(text);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_FALSE(lines[0].empty()) << "the first line is the gold title";
    for (const std::string& line : lines) {
        // The cast matters where char is signed: the bytes of a non-ASCII character would be
        // negative there and fail the comparison with 0x20. A lone CR or LF left by the splitter
        // is below 0x20 and fails too.
        for (const char c : line) {
            // The screen strips control characters and markup tags; the
            // file uses " TAB " for a tab.
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && c != '<') << line;
        }
    }
}

#ifdef KR_KORVEL_LINKS
// The README's "Libraries" section up to the next heading, its line breaks
// and runs of blanks read as one blank.
std::string readme_libraries() {
    const auto readme = kr::platform::read_whole_file(KR_README);
    EXPECT_TRUE(readme.ok()) << KR_README;
    const std::string text = readme.ok() ? *readme : std::string();
    // The line breaks in the pattern tie the match to a whole heading line, so the same words
    // within a paragraph do not count.
    const std::size_t from = text.find("\n## Libraries\n");
    EXPECT_NE(from, std::string::npos) << "the README has no Libraries section";
    // The search for the next heading starts one character on, so it does not find this heading
    // again. If no heading follows, npos minus from is still larger than the rest of the text, and
    // substr stops at the end.
    const std::string section = from == std::string::npos
                                    ? std::string()
                                    : text.substr(from, text.find("\n## ", from + 1) - from);
    std::string flat;
    for (const char c : section) {
        const bool blank = c == ' ' || c == '\n' || c == '\r';
        // A blank is added only after a non-blank, so leading blanks vanish and "Dear", a line
        // break and "ImGui" become "Dear ImGui". A name wrapped over two lines can then be found
        // by a plain search.
        if (!blank || (!flat.empty() && flat.back() != ' ')) {
            flat += blank ? ' ' : c;
        }
    }
    return flat;
}

TEST(Credits, NameEveryLibraryKorvelLinks) {
    // Each outside library korvel links, by the name its build finds it by
    // (a pkg-config module or a CMake package), and the names the credits
    // and the README give it.
    struct Credit {
        // Compared exactly, case included, with an item of the comma-separated list in
        // KR_KORVEL_LINKS. One link may stand for several credited names, as vorbisfile does.
        std::string_view link;
        std::vector<std::string_view> names;
    };
    const Credit kCredits[] = {
        {"sdl2", {"SDL2"}},
        {"imgui", {"Dear ImGui"}},
        {"epoxy", {"libepoxy"}},
        {"x11", {"libX11"}},
        {"vorbisfile", {"libvorbis", "libogg"}},
        {"sndfile", {"libsndfile"}},
        {"PNG", {"libpng"}},
        {"JPEG", {"libjpeg-turbo"}},
        {"ZLIB", {"zlib"}},
    };
    const std::string credits = read_builtin("ui/credits.txt");
    const std::string readme = readme_libraries();
    const std::string_view links = KR_KORVEL_LINKS;
    ASSERT_FALSE(links.empty());
    // The bound includes the size so that the last item is handled: for "a,b" from goes 0, 2, 4
    // and the loop ends after "b". A comma at the end would give an empty item, which no credit
    // matches.
    for (std::size_t from = 0; from <= links.size();) {
        // Without a further comma find gives npos, which min turns into the end of the list.
        const std::size_t comma = std::min(links.find(',', from), links.size());
        const std::string_view link = links.substr(from, comma - from);
        from = comma + 1;
        SCOPED_TRACE(link);
        const auto credit = std::find_if(std::begin(kCredits), std::end(kCredits),
                                         [&](const Credit& c) { return c.link == link; });
        // Must be fatal, as the loop below reads through the iterator.
        ASSERT_NE(credit, std::end(kCredits))
            << "korvel links a library the credits do not know: name it in ui/credits.txt "
               "(tools/content/pictures_text.cpp), in the README's Libraries and here";
        for (const std::string_view name : credit->names) {
            EXPECT_NE(credits.find(name), std::string::npos) << name << " is not in the credits";
            EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
        }
    }
}
#endif

}  // namespace
