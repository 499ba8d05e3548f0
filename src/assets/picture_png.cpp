// PNG through libpng. Its errors end in a longjmp back to the one frame that
// set it, so the frames between hold nothing with a destructor: the pixels
// live in the caller's Picture, the message in a plain array.
#include <csetjmp>
#include <cstring>
#include <string>

#include <png.h>

#include "assets/picture_formats.h"

namespace kr::assets::picture_formats {

namespace {

struct PngInput {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    char message[256] = {};
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > input->bytes.size() - input->at) {
        png_error(png, "the file ends inside a chunk");
    }
    std::memcpy(out, input->bytes.data() + input->at, length);
    input->at += length;
}

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::strncpy(input->message, message, sizeof input->message - 1);
    png_longjmp(png, 1);
}

// Warnings (an odd colour profile, an unknown chunk) leave the pixels as
// they are.
void png_warned(png_structp, png_const_charp) {}

// Reads the header (and with `pixels` decodes into `out`) of a PNG; false
// with `why` set when libpng or the size check refuses it. The transforms
// give what the game's pictures always were: palette, low bit depths and a
// transparency chunk expanded, 16-bit samples cut to their high byte, grey
// copied to R, G and B, alpha 255 where the file has none, no gamma applied.
// As stored, only palettes, transparency chunks and bit depths below 8 are
// expanded, and 16-bit samples come in the machine's byte order.
bool run_png(std::span<const std::uint8_t> bytes, ReadStep step, SampleForm form,
             PictureHeader& header, Picture& out, std::string& why) {
    PngInput input{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, png_failed, png_warned);
    if (png == nullptr) {
        why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = input.message;
        return false;
    }
    png_set_read_fn(png, &input, png_read_bytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    header.width = width;
    header.height = height;
    header.channels =
        colour == PNG_COLOR_TYPE_PALETTE ? (transparency ? 4 : 3) : png_get_channels(png, info);
    if (step == ReadStep::header) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    if (auto refused = size_refusal(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = std::move(*refused);
        return false;
    }
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (transparency) {
        png_set_tRNS_to_alpha(png);
    }
    const bool stored = form == SampleForm::as_stored;
    if (!stored) {
        png_set_strip_16(png);
        if ((colour & PNG_COLOR_MASK_COLOR) == 0) {
            png_set_gray_to_rgb(png);
        }
        if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
    } else if (png_get_bit_depth(png, info) == 16) {
        const std::uint16_t probe = 1;
        if (*reinterpret_cast<const std::uint8_t*>(&probe) == 1) {
            png_set_swap(png);
        }
    }
    // Interlaced pictures come in several passes over every row.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    const std::size_t row_bytes = std::size_t{width} * static_cast<std::size_t>(channels) *
                                  static_cast<std::size_t>(depth / 8);
    if ((!stored && channels != 4) || channels < 1 || channels > 4 || (depth != 8 && depth != 16) ||
        png_get_rowbytes(png, info) != row_bytes) {
        png_error(png, "the pixels do not convert to 8-bit RGBA");
    }
    out.width = width;
    out.height = height;
    out.layout = layout_with_channels(channels);
    const std::size_t count = std::size_t{width} * height * static_cast<std::size_t>(channels);
    std::uint8_t* data = nullptr;
    if (depth == 16) {
        out.samples = std::vector<std::uint16_t>(count);
        data = reinterpret_cast<std::uint8_t*>(
            std::get<std::vector<std::uint16_t>>(out.samples).data());
    } else {
        out.samples = std::vector<std::uint8_t>(count);
        data = std::get<std::vector<std::uint8_t>>(out.samples).data();
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, data + row_bytes * y, nullptr);
        }
    }
    // What follows the pixels (text, times, a broken last chunk) is not read.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

Result<Picture> read_png(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                         SampleForm form) {
    Picture picture;
    std::string why;
    if (!run_png(bytes, step, form, header, picture, why)) {
        return err(std::move(why));
    }
    return picture;
}

}  // namespace kr::assets::picture_formats
