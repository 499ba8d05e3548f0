// BMP and GIF through stb_image, the formats libjpeg and libpng do not read.
// stb trusts what it allocates to be written before it is read, which a
// broken file can break: every block it gets is zeroed, so such a read sees
// zeros rather than another picture's pixels, and the header is checked
// before the pixels are allocated. stb also reads zeros past the end of its
// input without a word, so the bytes are handed over through a reader that
// notes it, and a file cut short is refused rather than decoded half black.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/bytes.h"
#include "assets/picture_formats.h"

namespace {

void* stb_zeroed_malloc(std::size_t size) {
    return std::calloc(1, size == 0 ? 1 : size);
}

void* stb_zeroed_realloc(void* block, std::size_t old_size, std::size_t new_size) {
    void* grown = std::realloc(block, new_size == 0 ? 1 : new_size);
    if (grown != nullptr && new_size > old_size) {
        std::memset(static_cast<char*>(grown) + old_size, 0, new_size - old_size);
    }
    return grown;
}

}  // namespace

// stb_image's functions stay private to this file, so no other library that
// carries its own copy can clash with ours.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MALLOC(size) stb_zeroed_malloc(size)
#define STBI_REALLOC_SIZED(block, old_size, new_size) stb_zeroed_realloc(block, old_size, new_size)
#define STBI_FREE(block) std::free(block)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kr::assets::picture_formats {

namespace {

// The file's bytes as stb reads them through its callbacks.
struct StbInput {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    // stb asked for a byte after the last one: the file is shorter than its
    // picture.
    bool past_end = false;
};

int stb_read(void* user, char* out, int size) {
    auto* input = static_cast<StbInput*>(user);
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(size, 0)), input->bytes.size() - input->at);
    if (n == 0 && size > 0) {
        input->past_end = true;
    }
    std::memcpy(out, input->bytes.data() + input->at, n);
    input->at += n;
    return static_cast<int>(n);
}

// stb skips only past what it has not buffered yet (the padding of a row, a
// GIF block it ignores); a skip past the end loses no pixel by itself, and
// the read after it notes the end.
void stb_skip(void* user, int n) {
    auto* input = static_cast<StbInput*>(user);
    if (n < 0) {
        input->at -= std::min(input->at, static_cast<std::size_t>(-static_cast<long long>(n)));
    } else {
        input->at += std::min(static_cast<std::size_t>(n), input->bytes.size() - input->at);
    }
}

int stb_at_end(void* user) {
    const auto* input = static_cast<const StbInput*>(user);
    return input->at >= input->bytes.size() ? 1 : 0;
}

constexpr stbi_io_callbacks kStbCallbacks = {stb_read, stb_skip, stb_at_end};

// Whether an uncompressed BMP's file holds every row its header claims, the
// last one perhaps without its padding, told from the header alone before
// anything is allocated for the pixels. The rows start at the header's
// offset, which stb holds the file to.
bool bmp_holds_its_rows(std::span<const std::uint8_t> bytes, std::uint32_t width,
                        std::uint32_t height) {
    if (bytes.size() < 30) {
        return false;
    }
    const std::uint64_t offset = load_le<std::uint32_t>(bytes.data() + 10);
    const std::uint32_t header_size = load_le<std::uint32_t>(bytes.data() + 14);
    const std::uint64_t bits = load_le<std::uint16_t>(bytes.data() + (header_size == 12 ? 24 : 28));
    const std::uint64_t row_bits = bits * width;
    const std::uint64_t stride = (row_bits + 31) / 32 * 4;
    const std::uint64_t needed = offset + stride * (height - 1) + (row_bits + 7) / 8;
    return needed <= bytes.size();
}

}  // namespace

Result<Picture> read_stb(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                         SampleForm form) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return err("image file too large");
    }
    // The decode reads the same header again: what this refuses, the decode
    // would refuse too, with the same reason.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels) == 0) {
        return err(std::string(stbi_failure_reason()));
    }
    // A BMP whose rows are stored top first gives its height negative.
    const bool bmp = bytes[0] == 'B';
    const std::uint64_t rows = bmp ? static_cast<std::uint64_t>(std::abs(std::int64_t{height}))
                                   : static_cast<std::uint64_t>(std::max(height, 0));
    header = {static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(rows),
              channels};
    if (step == ReadStep::header) {
        return Picture{};
    }
    if (auto refused = size_refusal(header.width, rows)) {
        return err(std::move(*refused));
    }
    if (bmp && !bmp_holds_its_rows(bytes, header.width, header.height)) {
        return err(data_ends_early(header.width, header.height));
    }
    StbInput input{bytes};
    stbi_uc* data = stbi_load_from_callbacks(&kStbCallbacks, &input, &width, &height, &channels,
                                             form == SampleForm::as_stored ? 0 : 4);
    if (input.past_end) {
        stbi_image_free(data);
        return err(data_ends_early(header.width, header.height));
    }
    if (data == nullptr) {
        return err(std::string(stbi_failure_reason()));
    }
    if (width <= 0 || height <= 0) {
        // A BMP header may claim no rows at all; that is no picture either.
        stbi_image_free(data);
        return err("the image has no pixels");
    }
    // As stored, the channels stb_image reports of the file (a GIF is always
    // RGBA, a BMP RGB or RGBA), each 8 bits.
    const int kept = form == SampleForm::as_stored ? std::clamp(channels, 1, 4) : 4;
    Picture picture;
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    picture.layout = layout_with_channels(kept);
    picture.samples = std::vector<std::uint8_t>(
        data, data + std::size_t{picture.width} * picture.height * static_cast<std::size_t>(kept));
    stbi_image_free(data);
    return picture;
}

}  // namespace kr::assets::picture_formats
