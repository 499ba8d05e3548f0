/*
 * Exercises the reader of dts shape files and the helpers that turn its output into matrices,
 * triangles and file names. On the main path a Shape goes through test::write_dts into bytes and
 * back through read_dts, and both shapes must compare equal; the damage tests edit a named place
 * in such a file first and expect an error text. Hand-assembled bytes feed the readers as well,
 * which makes those tests independent of the writer. A file holds a 16-byte header, a 32-bit, a
 * 16-bit and an 8-bit stream, then the sequences and the material list.
 */
#include "assets/dts.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/bytes.h"
#include "assets/dts_mesh.h"
#include "assets/dts_sequence.h"
#include "support/dts_writer.h"

namespace kr::assets {
namespace {

test::DtsWriteOptions version_options(std::uint16_t version) {
    test::DtsWriteOptions o;
    o.version = version;
    return o;
}

// What a file of that version can hold of the shape.
Shape as_read_by(Shape shape, std::uint16_t version) {
    // Version 23 has no place for ground translations, so the expected shape must lose them before
    // it is compared.
    if (version == 23) {
        shape.ground_translations.clear();
    }
    return shape;
}

std::string hex(std::uint64_t v) {
    // Borrows the reader's own number format: the text "unexpected end of file at " is 26
    // characters long, so what remains is the offset, such as "0x10".
    return end_of_data_message(v).substr(26);
}

// A little-endian byte list assembled by hand.
struct Bytes {
    std::string data;
    // The cast keeps the low 8 bits, so the wider writers can pass their value unmasked:
    // u16(0x1234) appends 34 and then 12.
    Bytes& u8(std::uint32_t v) {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
    Bytes& words(int n, std::uint32_t v) {
        for (int i = 0; i < n; ++i) {
            u32(v);
        }
        return *this;
    }
};

TEST(DtsFile, ShapesOfEveryVersionParseIntoTheShapeWritten) {
    for (std::uint16_t version : {23, 24, 25}) {
        SCOPED_TRACE(version);
        const Shape want = as_read_by(test::sample_shape(), version);
        auto got = read_dts(test::write_dts(want, version_options(version)).bytes);
        ASSERT_TRUE(got.ok()) << got.error();
        // A failure here prints no more than false; the checks below help to find the part that
        // differs.
        EXPECT_TRUE(*got == want);
        // Spot checks, in case the writer and the reader agree on a mistake.
        EXPECT_EQ(got->nodes[2].parent, 1u);
        EXPECT_EQ(got->objects[1].name, "caf\xc3\xa9");
        EXPECT_EQ(got->objects[0].visibility, 0.75f);
        EXPECT_EQ(got->meshes[1].vertices.size(), 3u);
        EXPECT_EQ(got->meshes[2].vertices[0].z, 2.0f);
        EXPECT_EQ(got->meshes[0].primitives[2].material, std::nullopt);
        EXPECT_EQ(got->sequences[0].spare_sets[1], (std::vector<std::uint32_t>{33, 64}));
        // Just 0xffffffff stands for a missing index; the value one below it is an ordinary index
        // and must come back unchanged.
        EXPECT_EQ(got->materials[0].extra_indices[2], 0xfffffffeu);
        EXPECT_EQ(got->materials[2].name, "gr\xc3\xbcn.png");
    }
}

TEST(DtsFile, KeepsTheSmallestVisibleSizeAndDetailAfterTheCounts) {
    test::DtsWriteOptions o;
    o.smallest_visible = std::pair{12.5f, -3};
    auto got = read_dts(test::write_dts(test::sample_shape(), o).bytes);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->smallest_visible_size, 12.5f);
    EXPECT_EQ(got->smallest_visible_detail, -3);
    // The words sit just before the counts' checkpoint word.
    const auto file = test::write_dts(test::sample_shape(), o);
    // Two 4-byte words, the size and the detail, lie directly before the checkpoint.
    const std::size_t at = file.at("checkpoint counts") - 8;
    // 12.5f has the bits 0x41480000, stored as 00 00 48 41, and -3 is stored as fd ff ff ff. The
    // explicit length is needed because the literal starts with zero bytes, where a plain
    // conversion would stop.
    EXPECT_EQ(file.bytes.substr(at, 8), std::string("\0\0\x48\x41\xfd\xff\xff\xff", 8));
}

// The options add data that has no place in a Shape. The reader must step over exactly its length,
// or what follows would be read from the wrong position; the result must equal the shape written
// without a trace of the extras.
TEST(DtsFile, SkipsWhatItDoesNotKeep) {
    test::DtsWriteOptions o;
    o.decals = 2;
    o.decal_states = 3;
    o.triggers = 2;
    o.merge_indices = 3;
    o.decal_mesh_sizes = {2, 3, 1};
    o.sort_sizes = {1, 2, 3, 4, 5};
    o.dropped_set = {3, 40};
    for (std::uint16_t version : {23, 24, 25}) {
        for (auto placement :
             {test::SkinVertices::Initial, test::SkinVertices::Common, test::SkinVertices::Both}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << " skin placement "
                                              << static_cast<int>(placement));
            o.version = version;
            o.skin_vertices = placement;
            const Shape want = as_read_by(test::sample_shape(), version);
            auto got = read_dts(test::write_dts(want, o).bytes);
            ASSERT_TRUE(got.ok()) << got.error();
            EXPECT_TRUE(*got == want);
        }
    }
}

TEST(DtsFile, ReadsAHandAssembledEmptyShape) {
    // Version 23: sixteen counts, two spare words and the sixteen checkpoints.
    Bytes s32;
    // The final zero is checkpoint number 0, which closes the counts and the two spare words. The
    // next line holds both radii, the centre and the two corners of the bounds.
    s32.words(16, 0).u32(0xaaaa).u32(0xbbbb).u32(0);
    s32.f32(2.0f).f32(3.0f).f32(1).f32(2).f32(3).f32(-1).f32(-2).f32(-3).f32(4).f32(5).f32(6);
    Bytes s16;
    Bytes s8;
    s16.u16(0);
    s8.u8(0);
    // Each checkpoint puts its number into all three streams. With no elements between them, the
    // remaining fifteen follow one another directly.
    for (std::uint32_t cp = 1; cp < 16; ++cp) {
        s32.u32(cp);
        s16.u16(cp);
        s8.u8(cp);
    }
    ASSERT_EQ(s32.data.size(), 45u * 4);
    Bytes file;
    // After version and exporter come the total size and the starts of the 16-bit and 8-bit
    // streams, counted in 32-bit words from the end of the header. Sixteen 16-bit checkpoints fill
    // 8 words and sixteen 8-bit ones fill 4, hence 45, 53 and 57.
    file.u16(23).u16(9).u32(45 + 8 + 4).u32(45).u32(53);
    file.data += s32.data + s16.data + s8.data;
    // No sequences, then the material list with version 1 and no materials.
    file.u32(0).u8(1).u32(0);

    auto got = read_dts(file.data);
    ASSERT_TRUE(got.ok()) << got.error();
    Shape want;
    want.radius = 2.0f;
    want.second_radius = 3.0f;
    want.center = {1, 2, 3};
    want.bounds = {{-1, -2, -3}, {4, 5, 6}};
    want.smallest_visible_size = std::bit_cast<float>(0xaaaau);
    want.smallest_visible_detail = 0xbbbb;
    EXPECT_TRUE(*got == want);
}

// The damage function edits a private copy of the good file; error is the complete text expected
// from read_dts.
struct ErrorCase {
    const char* what;
    std::function<void(test::DtsFile&)> damage;
    std::string error;
};

// One damaged copy of the sample for every error text of the reader.
std::vector<ErrorCase> error_cases(const test::DtsFile& f) {
    // Upper bound for a count: the bytes of the three streams together. The damage functions
    // capture it by value, because they run after this function has returned.
    const std::uint64_t total = f.stream_sizes[0] + f.stream_sizes[1] + f.stream_sizes[2];
    // Turns a byte offset in the file into the word number used in checkpoint errors: subtract the
    // 16-byte header, then divide by 4. This fits the 32-bit stream because it comes first.
    const auto word = [&](const std::string& place) { return (f.at(place) - 16) / 4; };
    const std::string mesh0_start = std::to_string(f.u32("mesh 0 checkpoint mesh start"));
    // Expected numbers are taken from the undamaged file, so they follow a change of the sample.
    // Offsets name the start of the value that could not be read: in a 3-byte file the version
    // fits, and the exporter at 0x2 does not. Likewise, losing the last byte is reported at the
    // final 4-byte word, four bytes before the old end.
    return {
        {"version below", [](auto& d) { d.set_u16("version", 22), d.set_u16("exporter", 7); },
         "unsupported dts version 22 (exporter 7)"},
        {"version above", [](auto& d) { d.set_u16("version", 26); },
         "unsupported dts version 26 (exporter 0)"},
        {"3-byte file", [](auto& d) { d.bytes.resize(3); }, "unexpected end of file at 0x2"},
        {"16-bit start past 8-bit start",
         [](auto& d) {
             // The file is also too short for 10 words of streams, yet the offsets are reported:
             // they are judged before the length.
             d.set_u32("start16", 5), d.set_u32("start8", 4), d.set_u32("size", 10);
             d.bytes.resize(20);
         },
         "bad stream offsets 5/4/10"},
        {"8-bit start past size", [](auto& d) { d.set_u32("start8", d.u32("size") + 1); },
         "bad stream offsets " + std::to_string(f.u32("start16")) + "/" +
             std::to_string(f.u32("size") + 1) + "/" + std::to_string(f.u32("size"))},
        {"stream area past the end", [](auto& d) { d.bytes.resize(100); },
         "unexpected end of file at 0x10"},
        {"empty 32-bit stream", [](auto& d) { d.set_u32("start16", 0); },
         "32-bit stream: unexpected end of file at 0x0"},
        {"empty 16-bit stream", [](auto& d) { d.set_u32("start8", d.u32("start16")); },
         "16-bit stream: unexpected end of file at 0x0"},
        {"empty 8-bit stream", [](auto& d) { d.set_u32("start8", d.u32("size")); },
         "8-bit stream: unexpected end of file at 0x0"},
        {"negative count", [](auto& d) { d.set_i32("count node", -1); },
         "implausible node count -1"},
        {"count above the stream bytes",
         [total](auto& d) {
             // One above the bound; the next case uses the bound itself, which passes the check
             // and fails later, when the states are read.
             d.set_u32("count decal state", static_cast<std::uint32_t>(total + 1));
         },
         "implausible decal state count " + std::to_string(total + 1)},
        {"count of all the stream bytes passes the bound",
         [total](auto& d) { d.set_u32("count decal state", static_cast<std::uint32_t>(total)); },
         "32-bit stream: unexpected end of file at " +
             hex(f.at("checkpoint object states") - 16 + 4)},
        {"checkpoint with a wrong 8-bit guard", [](auto& d) { d.set_u8("checkpoint nodes/8", 3); },
         "checkpoint 2 (nodes) mismatch: got 2/2/3 at 32-bit word " +
             std::to_string(word("checkpoint nodes"))},
        {"name table running out",
         [](auto& d) { d.set_u32("count name", d.u32("count name") + 4); },
         "8-bit stream: unexpected end of file at " + hex(f.stream_sizes[2])},
        {"negative first mesh", [](auto& d) { d.set_i32("object 1 first mesh", -1); },
         "object 1 has negative mesh range"},
        {"negative mesh count", [](auto& d) { d.set_i32("object 0 mesh count", -2); },
         "object 0 has negative mesh range"},
        {"unknown mesh kind", [](auto& d) { d.set_u32("mesh 5 kind", 7); },
         "mesh 5: unknown mesh type 0x7"},
        {"mesh kind far above", [](auto& d) { d.set_u32("mesh 5 kind", 0xdeadbeef); },
         "mesh 5: unknown mesh type 0xdeadbeef"},
        {"mesh that is its own parent", [](auto& d) { d.set_i32("mesh 1 parent", 1); },
         "mesh 1: parent mesh 1 not yet read"},
        {"more shared vertices than the parent has",
         [](auto& d) { d.set_u32("mesh 1 count vertex", 6); },
         "mesh 1: shared data larger than parent's (6)"},
        {"more shared tverts than the parent has",
         [](auto& d) { d.set_u32("mesh 1 count tvert", 6); },
         "mesh 1: shared data larger than parent's (6)"},
        {"count inside a mesh", [](auto& d) { d.set_i32("mesh 4 count index", -5); },
         "mesh 4: implausible index count -5"},
        {"mesh checkpoint", [](auto& d) { d.set_u32("mesh 0 checkpoint mesh start", 999); },
         "mesh 0: checkpoint " + mesh0_start + " (mesh start) mismatch: got 999/" + mesh0_start +
             "/" + mesh0_start + " at 32-bit word " +
             std::to_string(word("mesh 0 checkpoint mesh start"))},
        {"unread 32-bit word",
         [](auto& d) {
             // One more word inside the 32-bit stream, the others moved up.
             d.bytes.insert(16 + 4 * std::size_t{d.u32("start16")}, 4, '\0');
             // The insertion must come first, since it finds the end of the 32-bit stream through
             // the old start16. Then the three header values grow by the added word.
             d.set_u32("size", d.u32("size") + 1);
             d.set_u32("start16", d.u32("start16") + 1);
             d.set_u32("start8", d.u32("start8") + 1);
         },
         "unconsumed stream data (32/16/8-bit bytes): (4, " + std::to_string(f.slack[1]) + ", " +
             std::to_string(f.slack[2]) + ")"},
        {"skin sharing with a standard mesh",
         [](auto& d) {
             // With a count of 0 there are no transforms to exceed the parent's, so the parent's
             // kind is what causes the error.
             d.set_i32("mesh 6 parent", 0), d.set_u32("mesh 6 count initial transform", 0);
         },
         "mesh 6: skin shares transforms with a non-skin parent"},
        {"more shared transforms than the parent skin has",
         [](auto& d) { d.set_u32("mesh 6 count initial transform", 3); },
         "mesh 6: skin shares transforms with a non-skin parent"},
        {"more shared weights than the parent skin has",
         [](auto& d) { d.set_u32("mesh 6 count skin weight", 5); },
         "mesh 6: skin shares weights with a non-skin parent"},
        {"more shared skin nodes than the parent skin has",
         [](auto& d) { d.set_u32("mesh 6 count skin node", 3); },
         "mesh 6: skin shares nodes with a non-skin parent"},
        {"more shared initial vertices than the parent has",
         [](auto& d) { d.set_u32("mesh 6 count skin vertex", 4); },
         "mesh 6: shared data larger than parent's (4)"},
        {"node parent past the nodes", [](auto& d) { d.set_i32("node 1 parent", 3); },
         "node 1 has bad parent"},
        {"mesh range past the meshes", [](auto& d) { d.set_u32("object 1 mesh count", 6); },
         "object 1 mesh range out of bounds"},
        {"object node past the nodes", [](auto& d) { d.set_i32("object 0 node", 3); },
         "object 0 node out of range"},
        {"both object faults: the mesh range first",
         [](auto& d) { d.set_i32("object 0 node", 3), d.set_u32("object 0 mesh count", 9); },
         "object 0 mesh range out of bounds"},
        {"sequence count above the file length",
         [](auto& d) {
             // One above the bound, which for sequences is the length of the whole file.
             d.set_u32("sequence count", static_cast<std::uint32_t>(d.bytes.size() + 1));
         },
         "implausible sequence count " + std::to_string(f.bytes.size() + 1)},
        {"integer set too large", [](auto& d) { d.set_u32("sequence 1 set 4 size", 65537); },
         "implausible integer set size 65537"},
        {"material list version", [](auto& d) { d.set_u8("material version", 2); },
         "unsupported material list version 2"},
        {"material count above the file length",
         [](auto& d) {
             d.set_u32("material count", static_cast<std::uint32_t>(d.bytes.size() + 1));
         },
         "implausible material count " + std::to_string(f.bytes.size() + 1)},
        {"file cut in the material list", [](auto& d) { d.bytes.pop_back(); },
         "unexpected end of file at " + hex(f.bytes.size() - 4)},
        {"one byte too many", [](auto& d) { d.bytes.push_back('\0'); }, "1 trailing bytes"},
        {"trailing bytes", [](auto& d) { d.bytes.append(5, 'x'); }, "5 trailing bytes"},
    };
}

TEST(DtsFile, EachDamageYieldsItsErrorText) {
    const test::DtsFile pristine = test::write_dts(test::sample_shape());
    // If the sample itself were refused, the damaged copies would fail for reasons of their own.
    ASSERT_TRUE(read_dts(pristine.bytes).ok());
    for (const auto& c : error_cases(pristine)) {
        SCOPED_TRACE(c.what);
        test::DtsFile damaged = pristine;
        c.damage(damaged);
        auto got = read_dts(damaged.bytes);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), c.error);
    }
}

TEST(DtsFile, TheVersionDecidesTheLayout) {
    // The two words after the counts land where the other version expects a
    // checkpoint or the name count: values that can be neither.
    Shape shape = test::sample_shape();
    // As an integer, -8.0f is 0xc1000000 and thus negative, which no count may be. A version 23
    // file read as 24 takes it for the name count. The other way round, the 7 lands where
    // checkpoint 0 is expected.
    shape.smallest_visible_size = -8.0f;
    shape.smallest_visible_detail = 7;
    const struct {
        std::uint16_t written;
        std::uint16_t claimed;
        std::string error;
    } cases[] = {
        // No dropped list before the factors in version 24: three words left.
        {25, 24, "12 trailing bytes"},
        {24, 25,
         "unexpected end of file at " +
             hex(test::write_dts(shape, version_options(24)).bytes.size())},
        // Version 23 has no ground frame count, so every later count shifts.
        {24, 23, "checkpoint 0 (counts) mismatch"},
        {23, 24, "implausible name count -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.written << " read as " << c.claimed);
        test::DtsFile file =
            test::write_dts(as_read_by(shape, c.written), version_options(c.written));
        file.set_u16("version", c.claimed);
        auto got = read_dts(file.bytes);
        ASSERT_FALSE(got.ok());
        // Compares the start of the text, since some cases leave out the numbers that follow.
        EXPECT_EQ(got.error().substr(0, c.error.size()), c.error);
    }
    // The material list of a version 25 shape is a word per material longer.
    EXPECT_EQ(
        test::write_dts(shape, version_options(25)).bytes.size(),
        test::write_dts(shape, version_options(24)).bytes.size() + 4 * shape.materials.size());
}

// Streams are filled up to whole words, so up to 3 leftover bytes can be padding, and in the
// 16-bit stream at most 2. Four leftover bytes are a whole unread word and must be refused.
TEST(DtsFile, StreamsMayEndInWordPadding) {
    const struct {
        std::array<std::uint32_t, 3> slack;
        const char* error;  // none: accepted
    } cases[] = {
        {{0, 0, 0}, nullptr},
        {{0, 2, 3}, nullptr},
        {{4, 0, 0}, "unconsumed stream data (32/16/8-bit bytes): (4, 0, 0)"},
        {{0, 4, 0}, "unconsumed stream data (32/16/8-bit bytes): (0, 4, 0)"},
        {{0, 0, 4}, "unconsumed stream data (32/16/8-bit bytes): (0, 0, 4)"},
    };
    const test::DtsFile natural = test::write_dts(test::sample_shape());
    const std::uint64_t data16 = natural.stream_sizes[1] - natural.slack[1];
    const std::uint64_t data8 = natural.stream_sizes[2] - natural.slack[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.slack[0] << "/" << c.slack[1] << "/" << c.slack[2]);
        // Lengthen the data so that exactly the wanted slack fills the last
        // word: an unused index adds 2 bytes to the 16-bit stream, a name of
        // k letters k + 1 bytes to the 8-bit stream.
        Shape shape = test::sample_shape();
        std::uint64_t added16 = 0;
        // Both terms are even, so the sum is off by 2 or not at all, and one 16-bit index is
        // enough.
        if ((data16 + c.slack[1]) % 4 != 0) {
            shape.meshes[0].indices.push_back(0);
            added16 = 2;
        }
        std::size_t k = 0;
        // Ends with k at 3 or less. With 2 as the remainder of data8 and a wanted slack of 3, k
        // becomes 2: 2 + 2 + 1 + 3 = 8.
        while ((data8 + k + 1 + c.slack[2]) % 4 != 0) {
            ++k;
        }
        shape.names.push_back(std::string(k, 'x'));
        test::DtsWriteOptions o;
        o.min_slack = c.slack;
        const test::DtsFile file = test::write_dts(shape, o);
        // Checks the construction first, so that a wrong file is not mistaken for a fault of the
        // reader.
        ASSERT_EQ(file.stream_sizes[1] - file.slack[1], data16 + added16);
        ASSERT_EQ(file.slack, (std::array<std::uint64_t, 3>{c.slack[0], c.slack[1], c.slack[2]}));
        auto got = read_dts(file.bytes);
        if (c.error == nullptr) {
            EXPECT_TRUE(got.ok()) << got.error();
        } else {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error(), c.error);
        }
    }
}

// A checkpoint number is cut to the width of each stream. Number 256 still fits into 16 bits but
// leaves 0 in the 8-bit stream, and the reader must accept that.
TEST(DtsFile, CheckpointsPast255UseTheLowBitsOfTheirNumber) {
    Shape shape;
    ShapeMesh decal;
    decal.kind = MeshKind::Decal;
    shape.meshes.assign(300, decal);
    test::DtsFile file = test::write_dts(shape);
    auto got = read_dts(file.bytes);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->meshes.size(), 300u);

    // The decal mesh whose checkpoint is number 256 reads 256/256/0.
    std::string place;
    // Searched for instead of computed, because the number of a mesh's checkpoint depends on how
    // many come before it.
    for (int i = 0; i < 300 && place.empty(); ++i) {
        const std::string p = "mesh " + std::to_string(i) + " checkpoint decal mesh";
        if (file.u32(p) == 256) {
            place = p;
        }
    }
    ASSERT_FALSE(place.empty());
    EXPECT_EQ(static_cast<std::uint8_t>(file.bytes[file.at(place + "/8")]), 0);
    file.set_u16(place + "/16", 0);
    auto damaged = read_dts(file.bytes);
    ASSERT_FALSE(damaged.ok());
    EXPECT_NE(damaged.error().find("checkpoint 256 (decal mesh) mismatch: got 256/0/0"),
              std::string::npos)
        << damaged.error();
}

TEST(DtsFile, AssemblyResolvesNamesAndClampsValues) {
    test::DtsFile file = test::write_dts(test::sample_shape());
    // A name index outside the table, negative or too large, gives an empty name and no error.
    // Parents are treated differently: a negative one means a root, while one past the nodes is
    // refused.
    file.set_i32("node 0 name", -1);
    file.set_i32("node 1 name", 10);  // one past the last name
    file.set_i32("ifl 0 material slot", -7);
    file.set_i32("node 0 parent", -5);
    // One mesh more is the damage case that gives "object 1 mesh range out of bounds".
    file.set_u32("object 1 mesh count", 5);  // ends exactly at the last mesh
    file.set_u32("object 0 mesh count", 0);
    file.set_u32("object 0 first mesh", 0);
    auto got = read_dts(file.bytes);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->nodes[0].name, "");
    EXPECT_EQ(got->nodes[1].name, "");
    EXPECT_EQ(got->nodes[2].name, "gun");
    EXPECT_EQ(got->nodes[0].parent, std::nullopt);
    EXPECT_EQ(got->ifl_materials[0].material_slot, 0u);
    EXPECT_EQ(got->objects[1].mesh_count, 5u);
    EXPECT_EQ(got->objects[0].mesh_count, 0u);
    EXPECT_EQ(got->sequences[1].name, "");
}

// Object i takes state i, so with three states the last two objects fall back to full visibility.
// The first state is 0, which keeps a stored zero apart from a missing state.
TEST(DtsFile, ObjectsWithoutAStateAreVisible) {
    Shape shape;
    shape.objects.resize(5);
    shape.object_state_visibility = {0.0f, 0.5f, 0.25f};
    shape.object_state_frames = {0, 1, 2};
    shape.object_state_material_frames = {0, 0, 0};
    auto got = read_dts(test::write_dts(shape).bytes);
    ASSERT_TRUE(got.ok()) << got.error();
    const float want[] = {0.0f, 0.5f, 0.25f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got->objects[static_cast<std::size_t>(i)].visibility, want[i]) << i;
    }
}

TEST(DtsFile, LargestIntegerSetIsAccepted) {
    Shape shape;
    shape.sequences.resize(1);
    // The second member is bit 31 of word 65535. A set is stored as a bit mask up to its highest
    // member, so this one needs 65536 words, the largest size accepted; 65537 is a damage case.
    shape.sequences[0].rotation_set = {0, 65536 * 32 - 1};
    test::DtsFile file = test::write_dts(shape);
    ASSERT_EQ(file.u32("sequence 0 set 0 size"), 65536u);
    auto got = read_dts(file.bytes);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->sequences[0].rotation_set, shape.sequences[0].rotation_set);

    // A count equal to the file length passes its bound and fails on the data.
    file.set_u32("sequence count", static_cast<std::uint32_t>(file.bytes.size()));
    auto many = read_dts(file.bytes);
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error().rfind("unexpected end of file at 0x", 0), 0u) << many.error();
}

TEST(DtsSequence, ReadsAHandAssembledRecord) {
    Bytes b;
    // The name index is -1, so the sequence stays unnamed although a name table is passed in.
    b.u32(0xffffffff).u32(0x11).u32(4).f32(2.5f).u32(1).u32(2).u32(3);
    b.u32(10).u32(20).u32(static_cast<std::uint32_t>(-1)).u32(40);
    b.u32(4).u32(5).u32(6).f32(0.5f);
    // Bit b of word w stands for member 32 * w + b: {0x0, 0x0, 0x100} is 64 + 8 = 72. The fourth
    // set, 0xffffffff, has no counterpart in the result; it must be read to keep the position, and
    // its members are dropped.
    const std::vector<std::vector<std::uint32_t>> words = {
        {0x5}, {0x0, 0x1}, {}, {0xffffffff}, {0x80000000}, {0x3}, {}, {0x0, 0x0, 0x100}};
    for (const auto& set : words) {
        // The word before the size does not appear in the result, so an arbitrary value must do no
        // harm.
        b.u32(0x1234).u32(static_cast<std::uint32_t>(set.size()));
        for (std::uint32_t w : set) {
            b.u32(w);
        }
    }
    ByteReader r(b.data);
    const std::vector<std::string> names = {"only"};
    auto got = read_sequence(r, names);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(got->name, "");
    EXPECT_EQ(got->flags, 0x11u);
    EXPECT_EQ(got->keyframe_count, 4);
    EXPECT_EQ(got->duration, 2.5f);
    EXPECT_EQ(got->base_rotation, 10);
    EXPECT_EQ(got->base_translation, 20);
    EXPECT_EQ(got->base_scale, -1);
    EXPECT_EQ(got->base_object_state, 40);
    // The last spare value keeps the raw bits of 0.5f, 0x3f000000, because the array holds
    // integers.
    EXPECT_EQ(got->spare_values, (std::array<std::uint32_t, 7>{1, 2, 3, 4, 5, 6, 0x3f000000u}));
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(got->rotation_set, (V{0, 2}));
    EXPECT_EQ(got->translation_set, (V{32}));
    EXPECT_EQ(got->scale_set, V{});
    EXPECT_EQ(got->spare_sets[0], (V{31}));
    EXPECT_EQ(got->visibility_set, (V{0, 1}));
    EXPECT_EQ(got->spare_sets[1], V{});
    EXPECT_EQ(got->spare_sets[2], (V{72}));
}

TEST(DtsMaterials, ReadsAHandAssembledList) {
    Bytes empty;
    empty.u8(1).u32(0);
    ByteReader r0(empty.data);
    auto none = read_dts_materials(r0, 25);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(r0.remaining(), 0u);

    Bytes b;
    // List version 1 and two materials, then each name behind its length byte; the second name has
    // length 0.
    b.u8(1).u32(2).u8(5).u8('a').u8('/').u8('b').u8(0xe9).u8('\\').u8(0);
    b.u32(7).u32(8);                                                         // flags
    // Values are stored list by list, not material by material: the first list is 0xffffffff and
    // 0xfffffffe, one for each material. The same holds for the factors below, so material 0 gets
    // 1.5 and -1.
    b.u32(0xffffffff).u32(0xfffffffe).u32(1).u32(2).u32(0).u32(0xffffffff);  // index lists
    b.f32(1.5f).f32(2.5f).f32(-1).f32(0.25f);                                // factor lists
    ByteReader r(b.data);
    auto got = read_dts_materials(r, 24);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(r.remaining(), 0u);
    ASSERT_EQ(got->size(), 2u);
    // The single byte 0xe9 comes back as the two UTF-8 bytes of é.
    EXPECT_EQ((*got)[0].name, "a/b\xc3\xa9\\");
    EXPECT_EQ((*got)[1].name, "");
    EXPECT_EQ((*got)[0].flags, 7u);
    EXPECT_EQ((*got)[0].extra_indices[0], std::nullopt);
    EXPECT_EQ((*got)[1].extra_indices[0], 0xfffffffeu);
    EXPECT_EQ((*got)[0].extra_indices[1], 1u);
    EXPECT_EQ((*got)[1].extra_indices[2], std::nullopt);
    EXPECT_EQ((*got)[0].extra_factors, (std::array<float, 2>{1.5f, -1.0f}));
    EXPECT_EQ((*got)[1].extra_factors, (std::array<float, 2>{2.5f, 0.25f}));
}

// The file name starts after the last slash of either kind, so a name ending in one gives an empty
// result. An image list needs the ending ".ifl" in any letter case; without the dot, "ifl" is not
// one.
TEST(DtsMaterials, NamesTheFileAndTheImageLists) {
    const struct {
        const char* name;
        const char* file;
        bool ifl;
    } cases[] = {
        {"textures\\tank\\hull.png", "hull.png", false},
        {"a/b\\c.png", "c.png", false},
        {"a\\b/c.png", "c.png", false},
        {"hull.png", "hull.png", false},
        {"textures/", "", false},
        {"Flag.IFL", "Flag.IFL", true},
        {"anim/flag.ifl", "flag.ifl", true},
        {"ifl", "ifl", false},
        {".ifl", ".ifl", true},
        {"flag.ifl.png", "flag.ifl.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(material_file_name(c.name), c.file);
        EXPECT_EQ(is_ifl_material(c.name), c.ifl);
    }
}

constexpr float kTolerance = 1e-5f;

void expect_near_rows(const NodeTransform& m, const NodeTransform& want) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m[r][c], want[r][c], kTolerance) << "row " << r << " column " << c;
        }
    }
}

// A quarter turn about z has 0, 1, 0 as its first row here, where the usual matrix has 0, -1, 0.
// The doubled q shows the scaling: |q|^2 is 4, so the first element is 1 - 2/4 * 4 = -1.
TEST(QuatToMatrix, BuildsTheTransposedRotationWithTheTranslation) {
    const struct {
        Quat q;
        NodeTransform want;
    } cases[] = {
        {{0, 0, 0, 1}, {{{1, 0, 0, 4}, {0, 1, 0, 5}, {0, 0, 1, 6}}}},
        {{0, 0, 0, -1}, {{{1, 0, 0, 4}, {0, 1, 0, 5}, {0, 0, 1, 6}}}},
        // No axis part: the identity, whatever w holds.
        {{1e-11f, 0, 0, 0}, {{{1, 0, 0, 4}, {0, 1, 0, 5}, {0, 0, 1, 6}}}},
        {{0, 0, 0.7071068f, 0.7071068f}, {{{0, 1, 0, 4}, {-1, 0, 0, 5}, {0, 0, 1, 6}}}},
        {{1, 0, 0, 0}, {{{1, 0, 0, 4}, {0, -1, 0, 5}, {0, 0, -1, 6}}}},
        // Not normalised beyond the 2 / |q|^2 factor: a doubled q rotates alike.
        {{0, 0, 2, 0}, {{{-1, 0, 0, 4}, {0, -1, 0, 5}, {0, 0, 1, 6}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w);
        expect_near_rows(quat_to_matrix(c.q, {4, 5, 6}), c.want);
    }
    // Three rotations meet two translations: the pairing goes by index and stops at the shorter
    // list.
    const Quat rotations[] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    const Point3 translations[] = {{1, 2, 3}, {4, 5, 6}};
    const auto pairs = quat_to_matrices(rotations, translations);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1], quat_to_matrix(rotations[1], translations[1]));
}

// Row r of P x L, both taken as 4 x 4 with a last row of (0, 0, 0, 1).
NodeTransform compose(const NodeTransform& p, const NodeTransform& l) {
    NodeTransform w{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            w[r][c] = p[r][0] * l[0][c] + p[r][1] * l[1][c] + p[r][2] * l[2][c];
        }
        // The implied last row of l adds p's translation to the last column and nothing to the
        // others.
        w[r][3] += p[r][3];
    }
    return w;
}

// The child sits at (1, 0, 0), so its world position is the first column of the root's matrix. For
// the quarter turn that is (0, -1, 0), which shows that the transposed form must also be used when
// composing parents with children.
TEST(QuatToMatrix, ChildOfARotatedRootLandsRotated) {
    const struct {
        Quat root;
        Point3 want;
    } cases[] = {
        {test::quat16(0, 0, 23170, 23170), {0, -1, 0}},
        {test::quat16(0, 0, 32767, 0), {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.z);
        Shape shape;
        shape.nodes = {{"", std::nullopt, c.root, {}}, {"", 0u, {}, {1, 0, 0}}};
        auto got = read_dts(test::write_dts(shape).bytes);
        ASSERT_TRUE(got.ok()) << got.error();
        const auto& root = got->nodes[0];
        const auto& child = got->nodes[1];
        ASSERT_EQ(child.parent, 0u);
        const NodeTransform world = compose(quat_to_matrix(root.rotation, root.translation),
                                            quat_to_matrix(child.rotation, child.translation));
        EXPECT_NEAR(world[0][3], c.want.x, 1e-4f);
        EXPECT_NEAR(world[1][3], c.want.y, 1e-4f);
        EXPECT_NEAR(world[2][3], c.want.z, 1e-4f);
    }
}

TEST(DtsMesh, PrimitivesGiveTheirTriangles) {
    using T = std::vector<Triangle>;
    // The top two bits of the word choose the kind. In a strip each second triangle swaps its
    // first two corners to keep the facing, counted by position: in {0, 0, 1, 2} the flat first
    // triangle is dropped, and the next is still swapped to {1, 0, 2}. A list ignores indices left
    // over after whole triples. A range that runs past the indices gives nothing, not a shortened
    // result.
    const struct {
        const char* what;
        std::uint32_t word;
        std::vector<std::uint32_t> indices;
        std::uint32_t start;
        std::uint32_t count;
        T want;
    } cases[] = {
        {"strip", 0x40000000, {0, 1, 2, 3}, 0, 4, T{{0, 1, 2}, {2, 1, 3}}},
        {"strip with a repeated corner", 0x40000000, {0, 0, 1, 2}, 0, 4, T{{1, 0, 2}}},
        {"kind 3 is a strip", 0xc0000000, {0, 1, 2, 3}, 0, 4, T{{0, 1, 2}, {2, 1, 3}}},
        {"fan", 0x80000001, {5, 6, 7, 8}, 0, 4, T{{5, 6, 7}, {5, 7, 8}}},
        {"fan with a repeated corner", 0x80000000, {5, 5, 7, 8}, 0, 4, T{{5, 7, 8}}},
        {"list of 7", 0x00000000, {0, 1, 2, 3, 4, 5, 6}, 0, 7, T{{0, 1, 2}, {3, 4, 5}}},
        {"list keeps repeated corners", 0x10000000, {1, 1, 1}, 0, 3, T{{1, 1, 1}}},
        {"from an offset", 0x00000000, {9, 9, 1, 2, 3}, 2, 3, T{{1, 2, 3}}},
        {"one past the indices", 0x00000000, {0, 1, 2, 3}, 2, 3, T{}},
        {"short strip", 0x40000000, {0, 1}, 0, 2, T{}},
        {"short fan", 0x80000000, {0, 1}, 0, 2, T{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        T got;
        primitive_triangles(test::make_primitive(c.start, c.count, c.word), c.indices, got);
        EXPECT_EQ(got, c.want);
    }

    ShapeMesh mesh;
    mesh.indices = {0, 1, 2, 3};
    mesh.primitives = {test::make_primitive(0, 3, 0), test::make_primitive(0, 4, 0x80000000)};
    // The two primitives share indices and both yield {0, 1, 2}; triangles from several primitives
    // are joined in order, without removing duplicates.
    EXPECT_EQ(collect_collision_triangles(mesh), (T{{0, 1, 2}, {0, 1, 2}, {0, 2, 3}}));
}

// The low 28 bits hold the material unless bit 28 is set, which means none; bits 30 and 31 give
// the kind. In 0x2fffffff bit 29 is set and affects neither, so the material is 0x0fffffff.
TEST(DtsMesh, PrimitiveWordsSplitIntoMaterialAndKind) {
    const struct {
        std::uint32_t word;
        std::optional<std::uint32_t> material;
        PrimitiveKind kind;
    } cases[] = {
        {0x40000003, 3u, PrimitiveKind::Strip},
        {0x10000000, std::nullopt, PrimitiveKind::Triangles},
        {0x80000001, 1u, PrimitiveKind::Fan},
        {0xc0000000, 0u, PrimitiveKind::Strip},
        {0x2fffffff, 0x0fffffffu, PrimitiveKind::Triangles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Shape shape;
        ShapeMesh mesh;
        mesh.indices = {0, 1, 2};
        mesh.primitives = {test::make_primitive(0, 3, c.word)};
        shape.meshes = {mesh};
        auto got = read_dts(test::write_dts(shape).bytes);
        ASSERT_TRUE(got.ok()) << got.error();
        const MeshPrimitive& p = got->meshes[0].primitives[0];
        EXPECT_EQ(p.material, c.material);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.material_word, c.word);
    }
}

TEST(DtsMesh, NullAndDecalMeshesAreEmpty) {
    Shape shape;
    ShapeMesh null_mesh;
    null_mesh.kind = MeshKind::Null;
    ShapeMesh decal;
    decal.kind = MeshKind::Decal;
    shape.meshes = {null_mesh, decal};
    test::DtsWriteOptions o;
    o.decal_mesh_sizes = {3, 2, 2};
    auto got = read_dts(test::write_dts(shape, o).bytes);
    ASSERT_TRUE(got.ok()) << got.error();
    for (const ShapeMesh& m : got->meshes) {
        EXPECT_TRUE(m.vertices.empty() && m.primitives.empty() && !m.skin && !m.parent);
        // Empty bounds are inverted, with min at +infinity and max at -infinity, so that growing
        // them by a first point gives exactly that point.
        EXPECT_EQ(m.bounds.min.x, INFINITY);
        EXPECT_EQ(m.bounds.max.z, -INFINITY);
        EXPECT_EQ(m.radius, 0.0f);
    }
    EXPECT_EQ(got->meshes[0].kind, MeshKind::Null);
    EXPECT_EQ(got->meshes[1].kind, MeshKind::Decal);
}

TEST(DtsMesh, FrameVertexCount) {
    ShapeMesh mesh;
    mesh.vertices.resize(12);
    const struct {
        std::int32_t verts_per_frame;
        // A frame size from 1 to the 12 stored vertices is used as it is; zero, negative or larger
        // values fall back to all 12.
        std::size_t want;
    } cases[] = {{0, 12}, {4, 4}, {12, 12}, {20, 12}, {-1, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verts_per_frame);
        mesh.verts_per_frame = c.verts_per_frame;
        EXPECT_EQ(frame_vertex_count(mesh), c.want);
    }
}

TEST(DtsMesh, SkinBoneMatricesPoseEachBoneByItsNode) {
    MeshSkin skin;
    // Bone 0 moves 2 down the z axis; bone 1 has no node; bone 2's node is
    // past the node matrices.
    skin.transforms = {Matrix44{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1}, Matrix44{},
                       Matrix44{}};
    // Item i is the node of bone i: bone 0 follows node 1, the rotated one, and 5 lies past the
    // two node matrices below. There is no third item.
    skin.nodes = {1, 5};
    const NodeTransform identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    const std::vector<NodeTransform> nodes = {
        identity, quat_to_matrix({0, 0, 0.7071068f, 0.7071068f}, {10, 20, 30})};
    const auto bones = skin_bone_matrices(skin, nodes);
    ASSERT_EQ(bones.size(), 3u);
    ASSERT_TRUE(bones[0].has_value());
    // The node's matrix times the bone's transform: the rotation is about z, so the bone's -2
    // stays on that axis and 30 becomes 28.
    expect_near_rows(*bones[0], {{{0, 1, 0, 10}, {-1, 0, 0, 20}, {0, 0, 1, 28}}});
    EXPECT_FALSE(bones[1].has_value());
    EXPECT_FALSE(bones[2].has_value());
}

}  // namespace
}  // namespace kr::assets
