#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace kr::assets {

// How the samples of one pixel are laid out, in this order.
enum class PixelLayout : std::uint8_t {
    grey,
    grey_alpha,
    rgb,
    rgba,
};

// The number of samples one pixel of the layout has (1 to 4).
int channel_count(PixelLayout layout);

// A decoded picture as the texture decoders hand it over. Rows run top to
// bottom, pixels left to right, the samples of a pixel interleaved in the
// order of `layout`. The sample type is the one the variant holds: 8-bit
// (0..255), 16-bit (0..65535) or float (0..1; values outside are clamped).
// `samples` holds exactly width × height × channel_count(layout) values.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::rgb;
    std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>, std::vector<float>> samples;
};

// An 8-bit RGB picture: width × height × 3 bytes, rows top to bottom, R, G, B.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// An 8-bit RGBA picture: width × height × 4 bytes, rows top to bottom, R, G,
// B, A.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// The kernel a resample weighs its source pixels with.
enum class ResampleFilter : std::uint8_t {
    // sinc(x) × sinc(x / 3) for |x| < 3: sharp, for colour pictures.
    lanczos3,
    // 1 − |x| for |x| < 1: linear, without ringing, for pictures of
    // directions such as normal maps.
    triangle,
};

// Resamples the picture to exactly width × height pixels (the aspect ratio is
// not kept) and converts it to 8-bit RGB.
//
// The choices, so that a result can be checked by hand:
// - Conversion comes first, into float values on the 0..255 scale: grey is
//   copied to R, G and B; alpha is dropped, not composited; a 16-bit sample
//   v becomes v × 255 / 65535 and a float sample v becomes v × 255 after it
//   is clamped to 0..1 (not-a-number counts as 0). Deep samples thus keep
//   their precision through the filter.
// - The filter is Lanczos-3, sinc(x) × sinc(x / 3) for |x| < 3 and 0 beyond,
//   applied separably: every row first, to the new width, then every column
//   of that result, to the new height. Integer x other than 0 weighs exactly
//   0, so resampling to the same size gives the picture back unchanged.
// - Output pixel i of n covers the source interval around the centre
//   c = (i + 0.5) × scale, scale = source size / n; source pixel j sits at
//   j + 0.5 and weighs kernel((j + 0.5 − c) / f) with f = max(scale, 1):
//   when shrinking, the kernel is stretched by the scale factor so that it
//   spans 3 × scale source pixels each side and filters out what the
//   smaller picture cannot hold.
// - Source pixels outside the picture are left out and the weights of every
//   output pixel are divided by their sum, so edges are neither darkened nor
//   brightened.
// - Each weight is rounded to a whole multiple of 2^-24 and the largest one
//   takes up the remainder, so that the weights of an output pixel add up to
//   exactly 1; the sums run in doubles, where a constant row then sums to
//   exactly its value: a flat picture stays flat to the bit, never wavering
//   between two bytes at a half step. The row results are kept as floats.
// - Every channel of the result is rounded to the nearest integer (halves
//   away from zero) and clamped to 0..255.
// The picture must be at least 1 × 1 and hold as many samples as it claims;
// anything else is a broken invariant and panics.
RgbImage resample_to_rgb8(const Picture& picture, std::uint32_t width, std::uint32_t height);

// The same resample into 8-bit RGBA, with the filter chosen. Alpha is
// filtered like any other channel (straight, not premultiplied); a layout
// without alpha gets 255. With the Lanczos filter the colour channels are
// exactly those of `resample_to_rgb8`.
RgbaImage resample_to_rgba8(const Picture& picture, std::uint32_t width, std::uint32_t height,
                            ResampleFilter filter = ResampleFilter::lanczos3);

}  // namespace kr::assets
