/*
 * Picks the library reader for a picture's bytes and runs it for the step and sample form wanted.
 * The public functions look the reader up by signature, and decode_stored_picture alone falls back
 * on the extension; a lookup without a match gives a null pointer, which has to be tested before
 * the call. The picture_formats helpers serve the readers themselves, which take their size limit,
 * refusal text and buffers from here.
 */
#include "assets/picture_file.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "assets/picture_formats.h"
#include "platform/ascii.h"

namespace kr::assets {

namespace {

using picture_formats::ReadStep;

using picture_formats::SampleForm;

using PictureReader = Result<Picture> (*)(std::span<const std::uint8_t>, ReadStep, PictureHeader&,
                                          SampleForm);

// The reader of the format the bytes' signature names, as each library checks
// it first; none for any other bytes.
PictureReader reader_of(std::span<const std::uint8_t> bytes) {
    const auto starts_with = [&](std::initializer_list<std::uint8_t> signature) {
        // The length is tested first, so the loop below stays inside the bytes and an empty or
        // very short file matches nothing.
        if (bytes.size() < signature.size()) {
            return false;
        }
        std::size_t i = 0;
        for (const std::uint8_t b : signature) {
            if (bytes[i++] != b) {
                return false;
            }
        }
        return true;
    };
    if (starts_with({0xFF, 0xD8})) {
        return picture_formats::read_jpeg;
    }
    if (starts_with({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return picture_formats::read_png;
    }
    // Four letters are enough to cover both GIF87a and GIF89a.
    if (starts_with({'B', 'M'}) || starts_with({'G', 'I', 'F', '8'})) {
        return picture_formats::read_stb;
    }
    return nullptr;
}

// The reader the extension names, letter case ignored; none for any other.
PictureReader reader_of_extension(std::string_view extension) {
    // The dot is part of the comparison: ".PNG" matches, "png" does not.
    const std::string ext = to_ascii_lower(extension);
    if (ext == ".png") {
        return picture_formats::read_png;
    }
    if (ext == ".jpg" || ext == ".jpeg") {
        return picture_formats::read_jpeg;
    }
    if (ext == ".bmp" || ext == ".gif") {
        return picture_formats::read_stb;
    }
    return nullptr;
}

constexpr const char* kNotAPicture = "the file is no PNG, JPEG, GIF or BMP picture";

}  // namespace

namespace picture_formats {

std::optional<std::string> size_refusal(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) {
        return "the image has no pixels";
    }
    // The limit itself is allowed: a side of 16384 passes, 16385 is refused.
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        return "the picture claims " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, more than " + std::to_string(kMaxPictureSide) + " a side";
    }
    return std::nullopt;
}

std::string data_ends_early(std::uint32_t width, std::uint32_t height) {
    return "the file ends before the " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels its header claims";
}

PixelLayout layout_with_channels(int channels) {
    constexpr PixelLayout kLayouts[] = {PixelLayout::grey, PixelLayout::grey_alpha,
                                        PixelLayout::rgb, PixelLayout::rgba};
    // The clamp keeps the index inside the table: 0 is taken as grey, 5 as RGBA.
    return kLayouts[std::clamp(channels, 1, 4) - 1];
}

Picture rgba_picture(std::uint32_t width, std::uint32_t height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.layout = PixelLayout::rgba;
    // Widening to size_t comes before the multiplications. The size must have passed size_refusal
    // by now, as in the JPEG reader; at the limit this is 16384 × 16384 × 4 = 1073741824 bytes.
    picture.samples = std::vector<std::uint8_t>(std::size_t{width} * height * 4);
    return picture;
}

}  // namespace picture_formats

std::optional<PictureHeader> read_picture_header(std::span<const std::uint8_t> bytes) {
    const PictureReader reader = reader_of(bytes);
    PictureHeader header;
    // The reader's reason is dropped here. A JPEG's header step ends before the size check, so a
    // header returned may claim a side above kMaxPictureSide and the decode can still fail.
    if (reader == nullptr || !reader(bytes, ReadStep::header, header, SampleForm::rgba8)) {
        return std::nullopt;
    }
    return header;
}

Result<Picture> decode_picture(std::span<const std::uint8_t> bytes) {
    const PictureReader reader = reader_of(bytes);
    if (reader == nullptr) {
        return err(kNotAPicture);
    }
    // Readers need a header to fill; this one is discarded with the call.
    PictureHeader header;
    return reader(bytes, ReadStep::pixels, header, SampleForm::rgba8);
}

Result<Picture> decode_stored_picture(std::span<const std::uint8_t> bytes,
                                      std::string_view extension) {
    PictureReader reader = reader_of(bytes);
    // The signature wins over the name: JPEG bytes called ".png" go to read_jpeg. With no known
    // signature, the reader named by the extension gives the verdict.
    if (reader == nullptr) {
        reader = reader_of_extension(extension);
    }
    if (reader == nullptr) {
        return err(kNotAPicture);
    }
    PictureHeader header;
    return reader(bytes, ReadStep::pixels, header, SampleForm::as_stored);
}

}  // namespace kr::assets
