#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Picture files written byte by byte, for the decoder's tests: whatever a
// library's own writer never makes (16-bit samples, palettes with a
// transparency chunk, a header claiming a size its data does not hold, a JPEG
// leaving out the tables its scan uses).
namespace kr::test {

namespace picture_bytes {

inline void put_u16_be(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
inline void put_u32_be(std::string& out, std::uint32_t v) {
    put_u16_be(out, v >> 16);
    put_u16_be(out, v & 0xFFFF);
}
inline void put_u16_le(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put_u32_le(std::string& out, std::uint32_t v) {
    put_u16_le(out, v & 0xFFFF);
    put_u16_le(out, v >> 16);
}

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void put_png_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32_be(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    put_u32_be(out, crc32(typed));
}

// A zlib stream of stored (uncompressed) blocks.
inline std::string zlib_stored(const std::string& data) {
    std::string out = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        out += static_cast<char>(at + n == data.size() ? 1 : 0);
        put_u16_le(out, static_cast<std::uint32_t>(n));
        put_u16_le(out, static_cast<std::uint32_t>(~n & 0xFFFF));
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : data) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    put_u32_be(out, (b << 16) | a);
    return out;
}

}  // namespace picture_bytes

// A PNG as its chunks say: IHDR of the size, bit depth and colour type
// (0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA), PLTE and tRNS when
// given, and the rows (each `row_bytes` long, packed as the format packs
// them, without the filter byte) stored uncompressed.
struct PngLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bit_depth = 8;
    std::uint8_t colour_type = 2;
    std::vector<std::uint8_t> pixels;  // every row, one after the other
    std::string palette;               // RGB triples
    std::string transparency;          // the tRNS chunk's data
};

inline std::string png_file(const PngLayout& layout) {
    using namespace picture_bytes;
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    put_u32_be(ihdr, layout.width);
    put_u32_be(ihdr, layout.height);
    ihdr += static_cast<char>(layout.bit_depth);
    ihdr += static_cast<char>(layout.colour_type);
    ihdr += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    put_png_chunk(out, "IHDR", ihdr);
    if (!layout.palette.empty()) {
        put_png_chunk(out, "PLTE", layout.palette);
    }
    if (!layout.transparency.empty()) {
        put_png_chunk(out, "tRNS", layout.transparency);
    }
    std::string raw;
    const std::size_t row_bytes = layout.height == 0 ? 0 : layout.pixels.size() / layout.height;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(layout.pixels.data()) + y * row_bytes, row_bytes);
    }
    put_png_chunk(out, "IDAT", zlib_stored(raw));
    put_png_chunk(out, "IEND", "");
    return out;
}

// An 8-bit RGBA PNG claiming width × height, with the data of one pixel.
inline std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string ihdr;
    picture_bytes::put_u32_be(ihdr, width);
    picture_bytes::put_u32_be(ihdr, height);
    ihdr += "\x08\x06" + std::string(3, '\0');
    std::string out = "\x89PNG\r\n\x1A\n";
    picture_bytes::put_png_chunk(out, "IHDR", ihdr);
    picture_bytes::put_png_chunk(out, "IDAT", picture_bytes::zlib_stored(std::string(5, '\0')));
    picture_bytes::put_png_chunk(out, "IEND", "");
    return out;
}

// A BMP of a BITMAPINFOHEADER, the palette (BGRX quads) when given and the
// rows as given, each padded to four bytes here: 24 bits a pixel (B, G, R)
// or 8 into the palette. The rows are in the file's order, the bottom one
// first unless `top_down`, which writes the height negative.
struct BmpLayout {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool top_down = false;
    std::uint16_t bits = 24;
    std::string palette;
    std::vector<std::uint8_t> pixels;  // every row, one after the other
};

inline std::string bmp_file(const BmpLayout& layout) {
    using namespace picture_bytes;
    const std::size_t row_bytes = layout.height == 0 ? 0 : layout.pixels.size() / layout.height;
    const std::size_t padded = (row_bytes + 3) / 4 * 4;
    const auto offset = static_cast<std::uint32_t>(54 + layout.palette.size());
    std::string out = "BM";
    put_u32_le(out, static_cast<std::uint32_t>(offset + padded * layout.height));
    put_u32_le(out, 0);
    put_u32_le(out, offset);  // the pixels start right after the palette
    put_u32_le(out, 40);      // BITMAPINFOHEADER
    put_u32_le(out, layout.width);
    put_u32_le(out, layout.top_down ? 0u - layout.height : layout.height);
    put_u16_le(out, 1);  // planes
    put_u16_le(out, layout.bits);
    put_u32_le(out, 0);  // no compression
    put_u32_le(out, 0);
    put_u32_le(out, 0);
    put_u32_le(out, 0);
    put_u32_le(out, static_cast<std::uint32_t>(layout.palette.size() / 4));
    put_u32_le(out, 0);
    out += layout.palette;
    for (std::uint32_t y = 0; y < layout.height; ++y) {
        out.append(reinterpret_cast<const char*>(layout.pixels.data()) + y * row_bytes, row_bytes);
        out.append(padded - row_bytes, '\0');
    }
    return out;
}

// A 24-bit BMP header claiming width × height, with no pixel data.
inline std::string bmp_claiming(std::uint32_t width, std::uint32_t height) {
    return bmp_file({width, height, false, 24, {}, {}});
}

// A GIF89a of one picture the size of its screen, each pixel an index into a
// global palette of four colours (RGB triples, black where not given). Its LZW data holds literal
// codes of three bits, a clear code before every pair so that the codes
// never widen, in data blocks, then the block terminator and the trailer.
struct GifLayout {
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::string palette;
    std::vector<std::uint8_t> pixels;
};

inline std::string gif_file(const GifLayout& layout) {
    using namespace picture_bytes;
    std::string out = "GIF89a";
    put_u16_le(out, layout.width);
    put_u16_le(out, layout.height);
    out += std::string("\x81\x00\x00", 3);  // a global palette of 2^(1 + 1) colours
    std::string palette = layout.palette;
    palette.resize(12, '\0');
    out += palette;
    out += ',';
    put_u16_le(out, 0);
    put_u16_le(out, 0);
    put_u16_le(out, layout.width);
    put_u16_le(out, layout.height);
    out += '\0';
    out += '\x02';  // minimum code size: codes start three bits wide
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    constexpr std::uint32_t kClear = 4;
    constexpr std::uint32_t kEnd = 5;
    for (std::size_t i = 0; i < layout.pixels.size(); ++i) {
        if (i % 2 == 0) {
            put(kClear);
        }
        put(layout.pixels[i] & 3u);
    }
    put(kEnd);
    if (count > 0) {
        data += static_cast<char>(bits & 0xFF);
    }
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 255);
        out += static_cast<char>(n);
        out.append(data, at, n);
    }
    out += '\0';
    out += ';';
    return out;
}

// A GIF89a header claiming a logical screen of width × height, nothing more.
inline std::string gif_claiming(std::uint16_t width, std::uint16_t height) {
    std::string out = "GIF89a";
    picture_bytes::put_u16_le(out, width);
    picture_bytes::put_u16_le(out, height);
    out += std::string("\x00\x00\x00", 3);
    return out;
}

// A baseline greyscale JPEG written segment by segment: a quantisation table
// of ones, one DC and one AC Huffman table of a single one-bit code each
// (category 0 and end of block), and a scan of all-zero codes, so that every
// pixel is mid grey (128). Either table kind can be left out, and the scan
// can name another AC table than the one defined.
struct JpegLayout {
    std::uint16_t width = 8;
    std::uint16_t height = 8;
    bool quantisation_table = true;
    bool huffman_tables = true;
    std::uint8_t scan_ac_table = 0;
};

inline std::string jpeg_file(const JpegLayout& layout) {
    using namespace picture_bytes;
    std::string out = "\xFF\xD8";
    if (layout.quantisation_table) {
        out += "\xFF\xDB";
        put_u16_be(out, 2 + 1 + 64);
        out += '\0';
        out += std::string(64, '\x01');
    }
    out += "\xFF\xC0";
    put_u16_be(out, 8 + 3);
    out += '\x08';
    put_u16_be(out, layout.height);
    put_u16_be(out, layout.width);
    out += std::string("\x01\x01\x11\x00", 4);  // one component, 1 × 1, table 0
    if (layout.huffman_tables) {
        for (const char table_class : {'\x00', '\x10'}) {  // DC 0, then AC 0
            out += "\xFF\xC4";
            put_u16_be(out, 2 + 1 + 16 + 1);
            out += table_class;
            out += '\x01';  // one code of one bit
            out += std::string(15, '\0');
            out += '\0';  // its symbol: category 0 (DC), end of block (AC)
        }
    }
    out += "\xFF\xDA";
    put_u16_be(out, 6 + 2);
    out += std::string("\x01\x01", 2);
    out += static_cast<char>(layout.scan_ac_table & 0x0F);  // DC table 0, the AC table
    out += std::string("\x00\x3F\x00", 3);
    // Two zero bits a block (DC 0, end of block), the last byte padded with
    // ones.
    const std::size_t blocks = ((layout.width + 7u) / 8u) * ((layout.height + 7u) / 8u);
    const std::size_t bits = blocks * 2;
    out += std::string(bits / 8, '\0');
    if (bits % 8 != 0) {
        out += static_cast<char>(0xFF >> (bits % 8));
    }
    out += "\xFF\xD9";
    return out;
}

}  // namespace kr::test
