#pragma once

#include <cstdint>

#include "assets/image_resample.h"

// The recolouring of a converted picture: one hue for every pixel, a floor on
// its saturation and a factor on its brightness, and on request the picture
// flattened to its mean colour with its transparency spread so that thin
// lines read as bold ones. Pure pixel work: it cannot fail.
namespace kr::import {

struct RecolourParams {
    // Degrees, any value (taken modulo 360).
    float hue = 0.0f;
    // The lowest HSV saturation (0..1) a pixel keeps.
    float min_saturation = 0.0f;
    // Factor on each pixel's HSV value; the product is capped at 1.
    float value = 1.0f;
    // The side of the square transparency is spread over is thicken / 2 * 2 + 1
    // (7 and 6 both give 7); 0 leaves the picture unflattened.
    std::uint32_t thicken = 0;
    // The smallest width the spreading is worked at: a narrower mask is
    // resized up to it first and back afterwards; 0 leaves the picture
    // unflattened.
    std::uint32_t at_width = 0;
};

// The picture recoloured, 8-bit RGBA of the same size. Stage 1 (always) gives
// every pixel the hue, max(its saturation, min_saturation) and
// min(value × its value, 1), alpha kept; stage 2 (thicken and at_width both
// above 0) makes every pixel the alpha-weighted mean colour with the alpha
// channel's largest value over the square around it as its alpha.
assets::RgbaImage recolour_image(const assets::Picture& picture, const RecolourParams& params);

// Stage 1 alone, in place on 8-bit RGBA pixels: the hue, saturation floor and
// value factor of `params` (its thicken and at_width are not read).
void recolour_pixels(assets::RgbaImage& image, const RecolourParams& params);

}  // namespace kr::import
