#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/dts.h"
#include "platform/result.h"

namespace kr::assets {

// The fixed part of a .dts file before its stream area.
struct DtsHeader {
    std::uint16_t version = 0;
    std::uint16_t exporter_version = 0;
    std::uint32_t size = 0;     // stream area length in 32-bit words
    std::uint32_t start16 = 0;  // 16-bit stream start, in words
    std::uint32_t start8 = 0;   // 8-bit stream start, in words
};

// One of the three typed streams: read only forward, in its own unit.
struct DtsStream {
    std::span<const std::uint8_t> bytes;
    std::uint64_t pos = 0;

    std::uint64_t size() const { return bytes.size(); }
    std::uint64_t remaining() const { return bytes.size() - pos; }
};

// The reading state of one parse. A value belongs to the stream of its width,
// so a section may take words from one stream and values from another at the
// same time; each stream keeps its own position. The checkpoints between the
// sections prove that no section read too little or too much of any stream.
struct ShapeStreams {
    DtsStream s32;
    DtsStream s16;
    DtsStream s8;
    std::uint32_t checkpoint = 0;

    Result<std::uint32_t> read_u32_32();
    Result<std::uint16_t> read_u16_16();
    Result<std::uint8_t> read_u8_8();
    Result<std::int32_t> read_i32_32();
    Result<float> read_f32_32();
    Result<Point3> read_point3();
    Result<Box3> read_box3();
    Status skip_32(std::uint64_t words);
    Status skip_16(std::uint64_t values);

    // A signed count, refused when negative or larger than all three streams
    // together: it only guards against absurd allocations.
    Result<std::uint32_t> read_count(std::string_view kind);
    Status check_dts_checkpoint(std::string_view section);

    // The array readers: n elements or the error of the first that does not
    // fit; nothing partial is returned.
    Result<std::vector<std::uint32_t>> read_u32_array_32(std::uint64_t n);
    Result<std::vector<float>> read_f32_array_32(std::uint64_t n);
    Result<std::vector<Point2>> read_point2_array(std::uint64_t n);
    Result<std::vector<Point3>> read_point3_array(std::uint64_t n);
    Result<std::vector<Matrix44>> read_matrix44_array(std::uint64_t n);
    Result<std::vector<Quat>> read_quat16_array(std::uint64_t n);
    // (start, count) pairs.
    Result<std::vector<std::array<std::uint16_t, 2>>> read_u16_pair_array(std::uint64_t n);
    Result<std::vector<std::uint32_t>> read_u16_array_widened(std::uint64_t n);
    Result<std::vector<std::uint8_t>> read_u8_array_8(std::uint64_t n);

    std::uint64_t total_bytes() const { return s32.size() + s16.size() + s8.size(); }
};

struct DtsContainer {
    DtsHeader header;
    ShapeStreams streams;
};

// Reads the header and cuts the stream area out of the file, leaving the
// reader on the word after it.
Result<DtsContainer> open_dts_streams(ByteReader& reader);

// After the shape part: the 32-bit stream used up, at most the word padding
// left in the other two.
Status check_streams_consumed(const ShapeStreams& streams);

// n little-endian words read with the plain reader.
Result<std::vector<std::uint32_t>> read_u32_array(ByteReader& reader, std::uint64_t n);

// Checks after a whole parse that every index between the records is in range.
Status validate_dts_shape(const Shape& shape);

}  // namespace kr::assets
