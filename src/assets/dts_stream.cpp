/*
 * Splits the stream area of a shape file into 32-bit, 16-bit and 8-bit streams and decodes
 * little-endian values from them. open_dts_streams builds the ShapeStreams state, and its readers
 * then advance whichever stream holds the value's width. Every read goes through take, which
 * checks the length before it moves a position, so a failed read leaves its stream where it was.
 * Section readers must call check_dts_checkpoint in file order, because the expected number rises
 * by one with each success. check_streams_consumed and validate_dts_shape are the closing tests on
 * the streams and on the finished shape.
 */
#include "assets/dts_stream.h"

#include <bit>
#include <string>

namespace kr::assets {
namespace {

constexpr char kName32[] = "32-bit stream: ";
constexpr char kName16[] = "16-bit stream: ";
constexpr char kName8[] = "8-bit stream: ";

float le_f32(const std::uint8_t* p) {
    return std::bit_cast<float>(load_le<std::uint32_t>(p));
}

// Maps a signed 16-bit value to about -1 to 1, with 32767 giving exactly 1. The cast to int16
// restores the sign: 0xC000 is -16384 and gives about -0.5, where the unsigned 49152 would give
// about 1.5.
float quat_component(const std::uint8_t* p) {
    return static_cast<float>(static_cast<std::int16_t>(load_le<std::uint16_t>(p))) / 32767.0f;
}

std::string stream_error(const char* name, std::uint64_t pos) {
    return name + end_of_data_message(pos);
}

// Takes n values of `unit` bytes each. When they do not all fit, the error
// names the first value that does not, as reading them one by one would.
Result<const std::uint8_t*> take(DtsStream& s, const char* name, std::uint64_t n,
                                 std::uint64_t unit) {
    // Dividing the remaining bytes avoids the product n * unit, which could overflow for a huge n.
    // With 10 bytes left at position 0, three 4-byte values fail: two fit, so the error names
    // offset 8.
    const std::uint64_t fitting = s.remaining() / unit;
    if (n > fitting) {
        return err(stream_error(name, s.pos + fitting * unit));
    }
    const std::uint8_t* p = s.bytes.data() + s.pos;
    s.pos += n * unit;
    return p;
}

// A skip checks the whole run before moving.
Status skip(DtsStream& s, const char* name, std::uint64_t n, std::uint64_t unit) {
    if (n > s.remaining() / unit) {
        return err(stream_error(name, s.pos));
    }
    s.pos += n * unit;
    return {};
}

// Unit is the size of one element in the file, which need not equal sizeof(T). The take comes
// before the allocation, so the vector is never sized for more elements than the stream still
// holds.
template <typename T, std::uint64_t Unit, typename Decode>
Result<std::vector<T>> read_array(DtsStream& s, const char* name, std::uint64_t n, Decode decode) {
    KR_TRY(p, take(s, name, n, Unit));
    std::vector<T> out(static_cast<std::size_t>(n));
    const std::uint8_t* at = *p;
    for (auto& value : out) {
        value = decode(at);
        at += Unit;
    }
    return out;
}

Point3 decode_point3(const std::uint8_t* p) {
    return {le_f32(p), le_f32(p + 4), le_f32(p + 8)};
}

Quat decode_quat(const std::uint8_t* p) {
    return {quat_component(p), quat_component(p + 2), quat_component(p + 4), quat_component(p + 6)};
}

std::string decimal(std::uint64_t v) {
    return std::to_string(v);
}

}  // namespace

Result<std::uint32_t> ShapeStreams::read_u32_32() {
    KR_TRY(p, take(s32, kName32, 1, 4));
    return load_le<std::uint32_t>(*p);
}

Result<std::uint16_t> ShapeStreams::read_u16_16() {
    KR_TRY(p, take(s16, kName16, 1, 2));
    return load_le<std::uint16_t>(*p);
}

Result<std::uint8_t> ShapeStreams::read_u8_8() {
    KR_TRY(p, take(s8, kName8, 1, 1));
    return **p;
}

Result<std::int32_t> ShapeStreams::read_i32_32() {
    KR_TRY(v, read_u32_32());
    return static_cast<std::int32_t>(*v);
}

Result<float> ShapeStreams::read_f32_32() {
    KR_TRY(v, read_u32_32());
    return std::bit_cast<float>(*v);
}

// The twelve bytes are taken as one unit, so a point cut short by the end of the stream consumes
// none of its coordinates.
Result<Point3> ShapeStreams::read_point3() {
    KR_TRY(p, take(s32, kName32, 1, 12));
    return decode_point3(*p);
}

Result<Box3> ShapeStreams::read_box3() {
    KR_TRY(p, take(s32, kName32, 1, 24));
    return Box3{decode_point3(*p), decode_point3(*p + 12)};
}

Status ShapeStreams::skip_32(std::uint64_t words) {
    return skip(s32, kName32, words, 4);
}

Status ShapeStreams::skip_16(std::uint64_t values) {
    return skip(s16, kName16, values, 2);
}

// Passing this test does not mean that the elements fit: the limit is in bytes over all three
// streams, whatever the element size. The array readers still make the exact check.
Result<std::uint32_t> ShapeStreams::read_count(std::string_view kind) {
    KR_TRY(v, read_i32_32());
    if (*v < 0 || static_cast<std::uint64_t>(*v) > total_bytes()) {
        return err("implausible " + std::string(kind) + " count " + std::to_string(*v));
    }
    return static_cast<std::uint32_t>(*v);
}

Status ShapeStreams::check_dts_checkpoint(std::string_view section) {
    KR_TRY(w, read_u32_32());
    KR_TRY(h, read_u16_16());
    KR_TRY(b, read_u8_8());
    // The file repeats the number in each stream, cut to that stream's width. Checkpoint 300 is
    // stored as 300, 300 and 44, since 300 & 0xff is 44.
    if (*w != checkpoint || *h != (checkpoint & 0xffff) || *b != (checkpoint & 0xff)) {
        // The word has already been read, so one is subtracted to name its own place: a checkpoint
        // word at byte 40 leaves the position at 44 and is reported as word 10.
        return err("checkpoint " + decimal(checkpoint) + " (" + std::string(section) +
                   ") mismatch: got " + decimal(*w) + "/" + decimal(*h) + "/" + decimal(*b) +
                   " at 32-bit word " + decimal(s32.pos / 4 - 1));
    }
    ++checkpoint;
    return {};
}

Result<std::vector<std::uint32_t>> ShapeStreams::read_u32_array_32(std::uint64_t n) {
    return read_array<std::uint32_t, 4>(s32, kName32, n, load_le<std::uint32_t>);
}

Result<std::vector<float>> ShapeStreams::read_f32_array_32(std::uint64_t n) {
    return read_array<float, 4>(s32, kName32, n, le_f32);
}

Result<std::vector<Point2>> ShapeStreams::read_point2_array(std::uint64_t n) {
    return read_array<Point2, 8>(s32, kName32, n, [](const std::uint8_t* p) {
        return Point2{le_f32(p), le_f32(p + 4)};
    });
}

Result<std::vector<Point3>> ShapeStreams::read_point3_array(std::uint64_t n) {
    return read_array<Point3, 12>(s32, kName32, n, decode_point3);
}

Result<std::vector<Matrix44>> ShapeStreams::read_matrix44_array(std::uint64_t n) {
    // One matrix is sixteen floats, 64 bytes, and its elements keep the order of the file; nothing
    // is transposed here.
    return read_array<Matrix44, 64>(s32, kName32, n, [](const std::uint8_t* p) {
        Matrix44 m;
        for (std::size_t i = 0; i < m.size(); ++i) {
            m[i] = le_f32(p + 4 * i);
        }
        return m;
    });
}

Result<std::vector<Quat>> ShapeStreams::read_quat16_array(std::uint64_t n) {
    return read_array<Quat, 8>(s16, kName16, n, decode_quat);
}

Result<std::vector<std::array<std::uint16_t, 2>>> ShapeStreams::read_u16_pair_array(
    std::uint64_t n) {
    return read_array<std::array<std::uint16_t, 2>, 4>(s16, kName16, n, [](const std::uint8_t* p) {
        return std::array<std::uint16_t, 2>{load_le<std::uint16_t>(p),
                                            load_le<std::uint16_t>(p + 2)};
    });
}

// Returns the same element type as read_u32_array_32, so callers can treat both widths alike. The
// values are zero-extended: 0xffff becomes 65535, not 0xffffffff.
Result<std::vector<std::uint32_t>> ShapeStreams::read_u16_array_widened(std::uint64_t n) {
    return read_array<std::uint32_t, 2>(s16, kName16, n, [](const std::uint8_t* p) {
        return std::uint32_t{load_le<std::uint16_t>(p)};
    });
}

Result<std::vector<std::uint8_t>> ShapeStreams::read_u8_array_8(std::uint64_t n) {
    KR_TRY(p, take(s8, kName8, n, 1));
    return std::vector<std::uint8_t>(*p, *p + n);
}

Result<DtsContainer> open_dts_streams(ByteReader& reader) {
    DtsHeader h;
    KR_TRY(version, reader.read_u16());
    KR_TRY(exporter, reader.read_u16());
    h.version = *version;
    h.exporter_version = *exporter;
    if (h.version < 23 || h.version > 25) {
        return err("unsupported dts version " + decimal(h.version) + " (exporter " +
                   decimal(h.exporter_version) + ")");
    }
    std::uint32_t* words[] = {&h.size, &h.start16, &h.start8};
    for (std::uint32_t* w : words) {
        KR_TRY(v, reader.read_u32());
        *w = *v;
    }
    // Tested before the area is taken, so that a short file with bad offsets
    // reports the offsets.
    if (!(h.start16 <= h.start8 && h.start8 <= h.size)) {
        return err("bad stream offsets " + decimal(h.start16) + "/" + decimal(h.start8) + "/" +
                   decimal(h.size));
    }
    KR_TRY(area, reader.take_bytes(std::uint64_t{4} * h.size));
    // The header counts in words and the spans in bytes. Offsets 10 and 14 with size 20 give bytes
    // 0 to 40, 40 to 56 and 56 to 80. The ordering test above keeps at8 - at16 from wrapping and
    // both cuts inside the area.
    const std::size_t at16 = std::size_t{4} * h.start16;
    const std::size_t at8 = std::size_t{4} * h.start8;
    DtsContainer out{h, {}};
    // The streams are views into the bytes taken from the reader, not copies, so the file's data
    // must outlive the container.
    out.streams.s32.bytes = area->subspan(0, at16);
    out.streams.s16.bytes = area->subspan(at16, at8 - at16);
    out.streams.s8.bytes = area->subspan(at8);
    out.streams.checkpoint = 0;
    return out;
}

// Five 16-bit values fill 10 of 12 bytes and leave 2; five 8-bit values fill 5 of 8 and leave 3.
// The 32-bit stream has no such padding and must end exactly.
Status check_streams_consumed(const ShapeStreams& streams) {
    const std::uint64_t r32 = streams.s32.remaining();
    const std::uint64_t r16 = streams.s16.remaining();
    const std::uint64_t r8 = streams.s8.remaining();
    // Up to the padding that fills the area to whole words may stay unread.
    if (r32 != 0 || r16 > 2 || r8 > 3) {
        return err("unconsumed stream data (32/16/8-bit bytes): (" + decimal(r32) + ", " +
                   decimal(r16) + ", " + decimal(r8) + ")");
    }
    return {};
}

Result<std::vector<std::uint32_t>> read_u32_array(ByteReader& reader, std::uint64_t n) {
    // Whole words only: the first that does not fit names its own offset.
    const std::uint64_t fitting = reader.remaining() / 4;
    if (n > fitting) {
        return err(end_of_data_message(reader.pos() + fitting * 4));
    }
    // The test above also keeps n * 4 from overflowing, since n is now at most a quarter of the
    // remaining bytes.
    KR_TRY(bytes, reader.take_bytes(n * 4));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = load_le<std::uint32_t>(bytes->data() + 4 * i);
    }
    return out;
}

// Stops at the first bad record and names its number. An absent parent or node is valid and
// passes.
Status validate_dts_shape(const Shape& shape) {
    for (std::size_t i = 0; i < shape.nodes.size(); ++i) {
        const auto& parent = shape.nodes[i].parent;
        if (parent && *parent >= shape.nodes.size()) {
            return err("node " + decimal(i) + " has bad parent");
        }
    }
    for (std::size_t i = 0; i < shape.objects.size(); ++i) {
        const auto& o = shape.objects[i];
        // The sum is formed in 64 bits so that a large first mesh cannot wrap to a small number.
        // Equality is allowed: meshes 3 and 4 of five give 3 + 2 = 5.
        if (std::uint64_t{o.first_mesh} + o.mesh_count > shape.meshes.size()) {
            return err("object " + decimal(i) + " mesh range out of bounds");
        }
        if (o.node && *o.node >= shape.nodes.size()) {
            return err("object " + decimal(i) + " node out of range");
        }
    }
    return {};
}

}  // namespace kr::assets
