// Paints the pictures of the props and projectile shapes and the sprites of
// their effects: procedural wood, metal, rock and glow, each seeded, so a
// rerun writes the same bytes. The regions of the shared pictures (halves and
// quarters) are the ones the texture coordinates of shapes_models.cpp use.
//
// Usage: shapes_textures <builtin folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content_files.h"

namespace {

using kr::content::Rng;

// Short of full float precision, but the patterns only need it to pixel accuracy.
constexpr float kPi = 3.14159265358979f;

// Channels are nominally 0..1, yet the painting steps may push them past 1; nothing is limited
// until Picture::write clamps. Alpha defaults to opaque.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// The clamp on t is relied on by callers that pass raw noise expressions: a weight of 1.15 gives
// exactly y and -0.1 gives exactly x. Alpha is blended along with the colour.
Rgba mix(const Rgba& x, const Rgba& y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}
// k above 1 brightens. Alpha is left alone, so shading a sprite does not change its coverage.
Rgba shade(const Rgba& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
// Eased step from 0 at e0 to 1 at e1, flat at both ends. The two edges must differ, since their
// difference is the divisor. For example, smooth(0.6, 0.8, 0.7) is 0.5.
float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// Uses floor rather than truncation so that negative input wraps upward: -0.25 gives 0.75.
float fract(float x) {
    return x - std::floor(x);
}

// Value noise on a square lattice that wraps, so a picture made from it
// tiles; octaves double the lattice each time.
class Noise {
public:
    // All lattices come from one generator, coarse to fine, so the order of the draws is part of
    // the picture. Another octave appends values after the existing ones, while a different base
    // or seed changes every layer. With base 4 and 5 octaves the lattices are 4, 8, 16, 32 and 64
    // cells wide.
    Noise(std::uint64_t seed, int base, int octaves) : base_(base), octaves_(octaves) {
        Rng rng(seed);
        for (int o = 0; o < octaves; ++o) {
            const int n = base << o;
            std::vector<float> v(static_cast<std::size_t>(n * n));
            for (auto& x : v) {
                x = static_cast<float>(rng.unit());
            }
            layers_.push_back(std::move(v));
        }
    }
    // 0..1 (roughly), for u, v in the unit square.
    float operator()(float u, float v) const {
        // Each octave counts half as much as the one before. Dividing by the summed weights (1.875
        // for four octaves) keeps the result within the range of the lattice values. At least one
        // octave is needed, or this divides zero by zero.
        float sum = 0, weight = 0, amp = 1;
        for (int o = 0; o < octaves_; ++o) {
            sum += amp * layer(o, u, v);
            weight += amp;
            amp *= 0.5f;
        }
        return sum / weight;
    }
    // One octave: finds the lattice cell under the point and blends its four corners.
    float layer(int o, float u, float v) const {
        const int n = base_ << o;
        const float x = fract(u) * static_cast<float>(n), y = fract(v) * static_cast<float>(n);
        // The remainder covers the case where fract rounds a tiny negative input up to 1, which
        // would otherwise index one past the last column or row.
        const int x0 = static_cast<int>(x) % n, y0 = static_cast<int>(y) % n;
        // The last column and row take their neighbours from the first, which is what makes the
        // noise wrap.
        const int x1 = (x0 + 1) % n, y1 = (y0 + 1) % n;
        // Easing the position within the cell flattens the slope at the lattice points; a plain
        // linear blend would show the lattice as creases.
        const float fx = smooth(0, 1, x - std::floor(x)), fy = smooth(0, 1, y - std::floor(y));
        const auto& l = layers_[static_cast<std::size_t>(o)];
        const auto at = [&](int i, int j) { return l[static_cast<std::size_t>(j * n + i)]; };
        const float a = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float b = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        return a + (b - a) * fy;
    }

private:
    int base_;
    int octaves_;
    // One n by n lattice per octave, stored row by row, with n = base_ << octave.
    std::vector<std::vector<float>> layers_;
};

// A square picture stored row by row from t = 0. Pixels hold four floats whatever `channels` says;
// that count only decides how many of them write puts out, so alpha is dropped from 3-channel
// pictures. Pixels that no fill reaches stay opaque black.
struct Picture {
    int size;
    int channels;
    std::vector<Rgba> px;
    Picture(int s, int ch) : size(s), channels(ch), px(static_cast<std::size_t>(s * s)) {}

    // Paints every pixel of a region (in 0..1 picture units) with f(s, t),
    // s and t running 0..1 across the region.
    void fill(float u0, float v0, float u1, float v1, const std::function<Rgba(float, float)>& f) {
        // Bounds are half open, so regions sharing an edge neither overlap nor leave a gap: at
        // size 256, 0..0.75 covers columns 0 to 191 and 0.75..1 covers 192 to 255.
        const int x0 = static_cast<int>(u0 * static_cast<float>(size));
        const int x1 = static_cast<int>(u1 * static_cast<float>(size));
        const int y0 = static_cast<int>(v0 * static_cast<float>(size));
        const int y1 = static_cast<int>(v1 * static_cast<float>(size));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Samples are taken at pixel centres, so s and t never reach 0 or 1: a region 64
                // wide runs from 1/128 to 127/128. The checker and band arithmetic in paint_all
                // can therefore count on values below 1.
                const float s = (static_cast<float>(x - x0) + 0.5f) / static_cast<float>(x1 - x0);
                const float t = (static_cast<float>(y - y0) + 0.5f) / static_cast<float>(y1 - y0);
                px[static_cast<std::size_t>(y * size + x)] = f(s, t);
            }
        }
    }
    void fill(const std::function<Rgba(float, float)>& f) { fill(0, 0, 1, 1, f); }

    void write(const std::filesystem::path& path) const {
        std::vector<std::uint8_t> bytes;
        for (const auto& c : px) {
            const float ch[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < channels; ++i) {
                // The clamp must come before the conversion, because shading can leave values
                // above 1 that do not fit a byte. Rounding goes to the nearest step: 0.5 becomes
                // 128.
                bytes.push_back(
                    static_cast<std::uint8_t>(std::lround(std::clamp(ch[i], 0.0f, 1.0f) * 255.0f)));
            }
        }
        kr::content::write_png(path, size, size, channels, bytes);
    }
};

// Lines of a grid of `nx` by `ny` cells: 1 on a seam `w` wide (in cell
// units), 0 inside.
float seam(float s, float t, float nx, float ny, float w) {
    const float fx = fract(s * nx), fy = fract(t * ny);
    // Distance to the nearest cell border, at most 0.5. The outer edges of the region are borders
    // too. Passing t = 0.5 with ny = 1 holds the second distance at 0.5, which leaves only the
    // lines across s.
    const float d = std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy));
    // Solid up to w/2 on either side of the border, then fading out by w. With w = 0.04, a
    // distance of 0.03 gives 0.5. w must be above zero.
    return 1.0f - smooth(w * 0.5f, w, d);
}

// A round glow fading to transparent: core colour, rim colour; `stretch`
// widens it along s.
Picture glow(int size, Rgba core, Rgba rim, float stretch = 1.0f, float tight = 1.0f) {
    Picture p(size, 4);
    p.fill([&](float s, float t) {
        // Dividing by `stretch` moves the point where the glow ends: at 0.6 it runs out 0.3 from
        // the centre in s, while at 1.6 it is still above zero at the left and right sides.
        const float dx = (s - 0.5f) * 2.0f / stretch, dy = (t - 0.5f) * 2.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The clamp keeps pow from getting a negative base in the corners, where d exceeds 1. A
        // larger `tight` draws the light inward: halfway out the result is about 0.35 at 1.0 and
        // about 0.19 at 1.6.
        const float fall = std::pow(std::clamp(1.0f - d, 0.0f, 1.0f), 1.5f * tight);
        // The exponent below 1 makes colour fall off more slowly than alpha, so the core colour
        // reaches well into the faded part: a fall of 0.2 still takes about 38% core.
        Rgba c = mix(rim, core, std::pow(fall, 0.6f));
        c.a = fall;
        return c;
    });
    return p;
}

// Grey rock: layered noise with darker pits and a few light grains.
Rgba rock_at(const Noise& n, const Noise& fine, float s, float t, Rgba light, Rgba dark) {
    const float big = n(s, t);
    const float grit = fine(s, t);
    // Stretches the contrast: noise below 0.08 is fully dark and above 0.88 fully light, with mix
    // clamping the rest.
    Rgba c = mix(dark, light, big * 1.25f - 0.1f);
    c = shade(c, 0.8f + 0.4f * grit);
    // The blend starts from zero at the threshold, so grains have no hard outline, and reaches at
    // most one half when grit is 1.
    if (grit > 0.8f) {
        c = mix(c, Rgba{0.85f, 0.85f, 0.83f, 1}, (grit - 0.8f) * 2.5f);
    }
    // The factor meets 1 exactly at the 0.3 threshold, so pits darken gradually: 0.1 gives 0.8.
    if (big < 0.3f) {
        c = shade(c, 0.7f + big);
    }
    return c;
}

// Burnt, dented plating with rust and soot.
Rgba scorched_at(const Noise& n, const Noise& soot, float s, float t, Rgba paint) {
    Rgba c = shade(paint, 0.85f + 0.3f * n(s * 2.0f, t * 2.0f));
    // The offset reads the same noise at another place, so the rust patches do not line up with
    // the paint's shading. Wrapping makes any offset valid.
    c = mix(c, Rgba{0.45f, 0.22f, 0.1f, 1}, smooth(0.55f, 0.75f, n(s + 0.37f, t + 0.11f)));
    // Soot goes on after the rust and covers it; the plate seams come last so that they still show
    // through both.
    c = mix(c, Rgba{0.05f, 0.045f, 0.04f, 1}, smooth(0.45f, 0.7f, soot(s, t)));
    c = shade(c, 1.0f - 0.6f * seam(s, t, 4, 4, 0.03f));
    return c;
}

// Each picture is built in its own scope with its own seeded noise, so changing one leaves the
// others' bytes alone. Within a picture, moving a region's bounds also needs the matching texture
// coordinates moved.
void paint_all(const std::filesystem::path& out) {
    const auto save = [&](const Picture& p, const char* name) { p.write(out / name); };

    // --- projectiles and sprites -----------------------------------------
    {
        Picture p(128, 3);
        Noise n(0x700, 4, 4);
        p.fill(0, 0, 0.5f, 1, [&](float s, float t) {
            Rgba c = shade({0.33f, 0.36f, 0.22f, 1}, 0.85f + 0.3f * n(s, t));
            // The band replaces the noisy paint outright, and the seams are applied after it, so
            // they run across the band as well.
            if (t > 0.28f && t < 0.36f) {
                c = {0.85f, 0.72f, 0.15f, 1};
            }
            return shade(c, 1.0f - 0.5f * seam(s, t, 4, 1, 0.04f));
        });
        p.fill(0.5f, 0, 1, 0.5f, [&](float s, float t) {
            // Uneven scales stretch the noise into streaks along s: barely one coarse cell across,
            // but four full repeats down.
            return shade({0.3f, 0.31f, 0.33f, 1}, 0.8f + 0.4f * n(s * 0.2f, t * 4.0f));
        });
        p.fill(0.5f, 0.5f, 1, 1, [&](float s, float t) {
            return shade({0.62f, 0.12f, 0.08f, 1}, 0.8f + 0.35f * n(s, t));
        });
        save(p, "models/projectiles/mortarrocket.png");
    }
    save(glow(32, {1.0f, 0.97f, 0.85f, 1}, {1.0f, 0.45f, 0.08f, 1}),
         "models/projectiles/mortarrockethot.png");
    save(glow(32, {1.0f, 0.95f, 0.6f, 1}, {1.0f, 0.55f, 0.1f, 1}, 1.6f, 1.3f),
         "models/projectiles/scatterprojectile.png");
    save(glow(16, {1.0f, 0.8f, 0.4f, 1}, {0.9f, 0.25f, 0.05f, 1}, 1.0f, 1.6f),
         "models/effects/ember.png");
    {
        // Two corner brackets, ice-cyan with a dark edge so they read on snow.
        Picture p(64, 4);
        p.fill([&](float s, float t) {
            // Folding both axes about the centre mirrors the drawing, so one quadrant describes
            // both brackets. x and y are 0 at the centre and 1 at the border.
            const float x = std::fabs(s - 0.5f) * 2.0f, y = std::fabs(t - 0.5f) * 2.0f;
            const auto bar = [](float d, float w) { return 1.0f - smooth(w, w + 0.04f, d); };
            // An upright at x = 0.82 reaching to y = 0.62, joined there by a short arm from about
            // x = 0.45 to 0.85.
            const float arm =
                std::max(bar(std::fabs(x - 0.82f), 0.07f) * bar(y, 0.62f),
                         bar(std::fabs(y - 0.62f), 0.07f) * bar(std::fabs(x - 0.65f), 0.2f));
            // The same two bars, each 0.06 larger every way; the part that sticks out is the dark
            // edge. A change to the bars above has to be repeated here.
            const float edge =
                std::max(bar(std::fabs(x - 0.82f), 0.13f) * bar(y, 0.68f),
                         bar(std::fabs(y - 0.62f), 0.13f) * bar(std::fabs(x - 0.65f), 0.26f));
            Rgba c = mix({0.02f, 0.1f, 0.14f, 1}, {0.62f, 0.95f, 1.0f, 1}, arm);
            // Where only the edge covers a pixel, it is dark at 0.6 alpha; under the bracket
            // itself, alpha rises to 1.
            c.a = std::max(arm, edge * 0.6f);
            return c;
        });
        save(p, "models/reticles/scatterreticle.png");
    }

    // --- dev --------------------------------------------------------------
    {
        Picture p(256, 3);
        p.fill([&](float s, float t) {
            // Four squares a side, coloured by the parity of column plus row: s = 0.3, t = 0.1
            // gives 1 + 0, which is odd and so grey.
            const bool check = (static_cast<int>(s * 4) + static_cast<int>(t * 4)) % 2 == 0;
            Rgba c = check ? Rgba{0.93f, 0.52f, 0.12f, 1} : Rgba{0.72f, 0.72f, 0.7f, 1};
            // Fine lines split each checker square into four by four; the heavier 4 by 4 grid
            // below falls on the square borders and darkens them again.
            c = shade(c, 1.0f - 0.25f * seam(s, t, 16, 16, 0.06f));
            return shade(c, 1.0f - 0.6f * seam(s, t, 4, 4, 0.04f));
        });
        save(p, "models/props/dev/devbox.png");
    }

    // --- green ------------------------------------------------------------
    {
        Picture p(256, 3);
        Noise n(0xd71f, 4, 5);
        const Rgba bleached{0.66f, 0.6f, 0.52f, 1}, dark{0.36f, 0.31f, 0.26f, 1};
        p.fill(0, 0, 0.75f, 1, [&](float s, float t) {
            // The sine makes 20 waves across the region, and a warp of up to 6 shifts them by up
            // to three waves, which bends the grain along the log.
            const float warp = n(s * 0.3f, t) * 6.0f;
            const float grain = 0.5f + 0.5f * std::sin((s * 40.0f + warp) * kPi);
            return shade(
                mix(dark, bleached, 0.35f + 0.5f * grain * n(s, t * 0.25f) + 0.3f * n(t, s)),
                0.9f + 0.1f * n(s * 4.0f, t * 4.0f));
        });
        p.fill(0.75f, 0, 1, 0.25f, [&](float s, float t) {
            const float dx = s - 0.5f, dy = t - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
            // r is 1 at the middle of each side of the region, so about 11 rings fit. The noise
            // bends them by up to one and a half rings, and everything beyond 0.92 becomes the
            // dark outer layer.
            const float ring = 0.5f + 0.5f * std::sin((r * 11.0f + n(s, t) * 1.5f) * 2.0f * kPi);
            Rgba c = mix({0.55f, 0.43f, 0.3f, 1}, {0.75f, 0.64f, 0.48f, 1}, ring);
            return r > 0.92f ? dark : c;
        });
        p.fill(0.75f, 0.25f, 1, 1, [&](float s, float t) {
            // The absolute value folds the sine into nine rounded ridges with sharp grooves where
            // it crosses zero.
            const float ridge = std::fabs(std::sin((s * 9.0f + n(s, t * 0.3f) * 3.0f) * kPi));
            return shade(dark, 0.55f + 0.5f * ridge * n(s * 3.0f, t * 3.0f));
        });
        save(p, "models/props/green/driftlog.png");
    }
    {
        Picture p(256, 3);
        Noise n(0xb0a7, 4, 5);
        const Rgba wood{0.58f, 0.42f, 0.26f, 1};
        // Bare boards, used both for the lower half and for the wood showing through the chipped
        // paint above, so a change here alters both.
        const auto planks = [&](float s, float t) {
            const float grain = 0.5f + 0.5f * std::sin((s * 60.0f + n(s, t) * 8.0f) * kPi);
            Rgba c = shade(wood, 0.8f + 0.25f * grain);
            return shade(c, 1.0f - 0.55f * seam(s, 0.5f, 8, 1, 0.05f));
        };
        p.fill(0, 0, 1, 0.5f, [&](float s, float t) {
            Rgba paint =
                s < 0.07f || s > 0.93f ? Rgba{0.9f, 0.9f, 0.86f, 1} : Rgba{0.16f, 0.42f, 0.5f, 1};
            paint = shade(paint, 0.85f + 0.2f * n(s * 2.0f, t * 2.0f));
            // Paint is whole below noise 0.62 and gone from 0.7 on; the narrow range gives the
            // chips crisp edges.
            const float chipped = smooth(0.62f, 0.7f, n(s + 0.5f, t * 2.0f + 0.3f));
            Rgba c = mix(paint, planks(s, t), chipped);
            // The seams are drawn over paint and chips alike, with the same spacing as in planks,
            // so the board lines carry on through both.
            return shade(c, 1.0f - 0.5f * seam(s, 0.5f, 8, 1, 0.05f));
        });
        p.fill(0, 0.5f, 1, 1, planks);
        save(p, "models/props/green/rowboat.png");
    }

    // --- halloween ----------------------------------------------------------
    {
        Picture p(256, 3);
        Noise n(0x4a11, 4, 5);
        p.fill(0, 0, 0.5f, 0.5f, [&](float s, float t) {
            // A whole number of cosine waves, eight, puts a rib crest at both s = 0 and s = 1, so
            // the ribs join up around a closed shape.
            const float rib = 0.5f + 0.5f * std::cos(s * 8.0f * 2.0f * kPi);
            Rgba c = mix({0.72f, 0.28f, 0.03f, 1}, {0.98f, 0.55f, 0.1f, 1}, 0.3f + 0.6f * rib);
            return shade(c, 0.85f + 0.25f * n(s, t));
        });
        p.fill(0.5f, 0, 1, 0.5f, [&](float s, float t) {
            Rgba c = shade({0.11f, 0.12f, 0.11f, 1}, 0.8f + 0.5f * n(s, t));
            return mix(c, Rgba{0.38f, 0.18f, 0.08f, 1}, smooth(0.6f, 0.8f, n(s + 0.3f, t + 0.6f)));
        });
        p.fill(0, 0.5f, 0.5f, 1, [&](float s, float t) {
            const float grain = 0.5f + 0.5f * std::sin((s * 30.0f + n(s, t) * 6.0f) * kPi);
            return shade({0.3f, 0.19f, 0.1f, 1}, 0.75f + 0.35f * grain);
        });
        p.fill(0.5f, 0.5f, 1, 1, [&](float s, float t) {
            const float fibre = 0.5f + 0.5f * std::sin((s * 24.0f + n(s, t) * 3.0f) * kPi);
            // The weight can exceed 1 where fibre and noise are both high; mix clamps it to the
            // lighter colour.
            return mix({0.26f, 0.3f, 0.12f, 1}, {0.48f, 0.44f, 0.22f, 1},
                       fibre * n(s * 2, t * 2) * 1.5f);
        });
        save(p, "models/props/halloween/halloween.png");
    }
    {
        // One picture saved under two names, so both lanterns change together.
        const Picture lamp = glow(16, {1.0f, 0.95f, 0.7f, 1}, {1.0f, 0.6f, 0.15f, 1}, 1.0f, 0.6f);
        save(lamp, "models/props/halloween/lantern_glow.png");
        save(lamp, "models/props/halloween/lantern_tall_glow.png");
        save(glow(16, {1.0f, 0.85f, 0.35f, 1}, {0.95f, 0.35f, 0.02f, 1}, 1.0f, 0.5f),
             "models/props/halloween/pumpkin_carved_glow.png");
    }

    // --- moon ---------------------------------------------------------------
    {
        Picture p(256, 3);
        Noise n(0xba5e, 4, 5);
        p.fill(0, 0, 1, 0.5f, [&](float s, float t) {
            Rgba c = shade({0.86f, 0.86f, 0.83f, 1}, 0.88f + 0.15f * n(s, t));
            if (t > 0.42f && t < 0.5f) {
                c = {0.85f, 0.42f, 0.1f, 1};
            }
            // 48 dots across the width make eight per panel. They show only where the wider seam
            // is above one half, within 0.09 of a cell from a panel border, which lines them up
            // along the joints.
            const float rivets =
                fract(s * 48.0f) < 0.3f && seam(s, t, 6, 2, 0.12f) > 0.5f ? 0.8f : 1.0f;
            return shade(shade(c, 1.0f - 0.45f * seam(s, t, 6, 2, 0.03f)), rivets);
        });
        p.fill(0, 0.5f, 1, 1, [&](float s, float t) {
            return shade({0.38f, 0.39f, 0.42f, 1},
                         (0.8f + 0.3f * n(s, t)) * (1.0f - 0.4f * seam(s, t, 8, 2, 0.04f)));
        });
        save(p, "models/props/moon/basemodule.png");
    }
    // `strata` is the number of light and dark bands down the picture, and 0 leaves them out. A
    // whole number keeps the bands matching at top and bottom.
    const auto rock_picture = [&](std::uint64_t seed, Rgba light, Rgba dark, float strata,
                                  const char* name) {
        Picture p(256, 3);
        Noise n(seed, 4, 6);
        // The shifted seed gives the grit its own values instead of repeating the coarse lattice's
        // draws.
        Noise fine(seed + 7, 32, 2);
        p.fill([&](float s, float t) {
            Rgba c = rock_at(n, fine, s, t, light, dark);
            if (strata > 0) {
                const float band =
                    0.5f + 0.5f * std::sin((t * strata + n(s, t) * 2.0f) * 2.0f * kPi);
                c = shade(c, 0.8f + 0.3f * band);
            }
            return c;
        });
        save(p, name);
    };
    rock_picture(0x70c1, {0.62f, 0.61f, 0.59f, 1}, {0.3f, 0.3f, 0.3f, 1}, 0,
                 "models/props/moon/boulder.png");
    rock_picture(0x70c2, {0.58f, 0.55f, 0.5f, 1}, {0.27f, 0.25f, 0.23f, 1}, 0,
                 "models/props/moon/boulder2.png");
    rock_picture(0x70c3, {0.55f, 0.55f, 0.57f, 1}, {0.24f, 0.24f, 0.26f, 1}, 0,
                 "models/props/moon/rockslab.png");
    rock_picture(0x70c4, {0.6f, 0.57f, 0.53f, 1}, {0.28f, 0.26f, 0.25f, 1}, 6,
                 "models/props/moon/rockspire.png");
    rock_picture(0x70c5, {0.52f, 0.52f, 0.52f, 1}, {0.22f, 0.22f, 0.22f, 1}, 0,
                 "models/props/moon/rubble.png");
    {
        Picture p(256, 3);
        Noise n(0x1a4d, 8, 5);
        p.fill(0, 0, 1, 0.5f, [&](float s, float t) {
            // Zero where the noise passes 0.5, so the bright colour follows thin winding creases.
            // Noise of 0.6 gives 0.2 here and a weight of 0.72 towards the bright gold.
            const float crinkle = std::fabs(n(s, t) - 0.5f) * 2.0f;
            Rgba c = mix({0.55f, 0.38f, 0.08f, 1}, {0.98f, 0.82f, 0.35f, 1}, 1.0f - crinkle * 1.4f);
            return shade(c, 0.8f + 0.3f * n(s * 2.0f + 0.5f, t * 2.0f));
        });
        p.fill(0, 0.5f, 1, 1, [&](float s, float t) {
            return shade({0.6f, 0.6f, 0.62f, 1},
                         (0.85f + 0.2f * n(s, t)) * (1.0f - 0.4f * seam(s, t, 4, 2, 0.04f)));
        });
        save(p, "models/props/moon/lander.png");
    }
    {
        Picture p(256, 3);
        Noise n(0x9ad0, 8, 5);
        p.fill([&](float s, float t) {
            Rgba c = shade({0.5f, 0.5f, 0.49f, 1}, 0.85f + 0.25f * n(s, t));
            c = shade(c, 1.0f - 0.3f * seam(s, t, 6, 6, 0.02f));
            const float dx = s - 0.5f, dy = t - 0.5f, r = std::sqrt(dx * dx + dy * dy);
            const Rgba white{0.9f, 0.9f, 0.88f, 1}, yellow{0.92f, 0.75f, 0.12f, 1};
            // A ring from radius 0.34 to 0.38, where 0.5 is the middle of a side. The cross below
            // ends at 0.22, so the two do not touch.
            if (std::fabs(r - 0.36f) < 0.02f) {
                c = white;
            }
            if ((std::fabs(dx) < 0.018f || std::fabs(dy) < 0.018f) && r < 0.22f) {
                c = yellow;
            }
            // Hazard stripes in the corners, outside the pad's octagon (the
            // rim takes them).
            if (std::fabs(dx) + std::fabs(dy) > 0.62f) {
                c = fract((s + t) * 12.0f) < 0.5f ? yellow : Rgba{0.08f, 0.08f, 0.08f, 1};
            }
            // Wear comes last so that it covers the markings as well as the concrete.
            return shade(c, 0.9f + 0.1f * n(s * 4.0f, t * 4.0f));
        });
        save(p, "models/props/moon/landingpad.png");
    }
    {
        Picture p(256, 3);
        Noise n(0x4ad1, 4, 5);
        p.fill(0, 0, 1, 0.5f, [&](float s, float t) {
            return shade({0.88f, 0.88f, 0.86f, 1},
                         (0.9f + 0.12f * n(s, t)) * (1.0f - 0.35f * seam(s, t, 12, 5, 0.04f)));
        });
        p.fill(0, 0.5f, 1, 1, [&](float s, float t) {
            return shade({0.22f, 0.23f, 0.25f, 1}, 0.8f + 0.4f * n(s, t));
        });
        save(p, "models/props/moon/radardish.png");
    }
    {
        Picture p(256, 3);
        Noise n(0x501a, 4, 4);
        p.fill(0, 0, 1, 0.5f, [&](float s, float t) {
            Rgba c = mix({0.05f, 0.09f, 0.24f, 1}, {0.14f, 0.24f, 0.5f, 1},
                         0.3f + 0.5f * t + 0.3f * n(s, t));
            // The seam value serves directly as the blend weight, so grid lines take on a metal
            // colour instead of only darkening the cells.
            c = mix(c, Rgba{0.75f, 0.77f, 0.8f, 1}, seam(s, t, 8, 4, 0.05f));
            // A one by one grid is just an outline. The remap starts the distances at 0.01 and
            // 0.02 instead of 0, which thins the frame.
            return mix(c, Rgba{0.55f, 0.56f, 0.58f, 1},
                       seam(s * 0.98f + 0.01f, t * 0.96f + 0.02f, 1, 1, 0.03f));
        });
        p.fill(0, 0.5f, 1, 1, [&](float s, float t) {
            return shade({0.62f, 0.63f, 0.65f, 1}, 0.85f + 0.2f * n(s * 0.1f, t * 3.0f));
        });
        save(p, "models/props/moon/solarpanel.png");
    }
    // The wrecks share one recipe and differ only in seed and paint; soot uses a shifted seed so
    // that its patches do not follow the rust.
    const auto wreck_picture = [&](std::uint64_t seed, Rgba paint, const char* name) {
        Picture p(256, 3);
        Noise n(seed, 4, 5);
        Noise soot(seed + 3, 4, 5);
        p.fill([&](float s, float t) { return scorched_at(n, soot, s, t, paint); });
        save(p, name);
    };
    wreck_picture(0xe1, {0.5f, 0.42f, 0.3f, 1}, "models/props/moon/wreck_engine.png");
    wreck_picture(0xe2, {0.82f, 0.82f, 0.8f, 1}, "models/props/moon/wreck_nose.png");
    wreck_picture(0xe3, {0.42f, 0.4f, 0.38f, 1}, "models/props/moon/wreck_pipe.png");
    wreck_picture(0xe4, {0.6f, 0.61f, 0.63f, 1}, "models/props/moon/wreck_sphere.png");
    wreck_picture(0xe5, {0.78f, 0.5f, 0.25f, 1}, "models/props/moon/wreck_tank.png");

    // --- red --------------------------------------------------------------
    {
        Picture p(256, 3);
        Noise n(0xda4c, 4, 5);
        p.fill([&](float s, float t) {
            const float row = std::floor(t * 8.0f);
            // Odd rows move by 0.125, half of a brick that is 0.25 wide. The even count of rows
            // keeps the alternation intact when the picture repeats vertically.
            const float off = std::fmod(row, 2.0f) * 0.125f;
            const float mortar = seam(s + off, t, 4, 8, 0.08f);
            Rgba c = shade({0.17f, 0.12f, 0.12f, 1}, 0.75f + 0.45f * n(s, t));
            // The glow colour is capped at 60%, and the mortar is applied afterwards so the joints
            // stay dark across it.
            c = mix(c, Rgba{0.45f, 0.08f, 0.03f, 1},
                    smooth(0.7f, 0.85f, n(s + 0.21f, t + 0.4f)) * 0.6f);
            return shade(c, 1.0f - 0.7f * mortar);
        });
        save(p, "models/props/red/darktower.png");
    }
    save(glow(32, {1.0f, 0.55f, 0.25f, 1}, {0.7f, 0.05f, 0.02f, 1}, 0.6f, 0.7f),
         "models/props/red/darktowerglow.png");
    {
        Picture p(256, 3);
        Noise n(0xf16, 4, 5);
        Noise soot(0xf17, 4, 5);
        p.fill(0, 0, 1, 0.5f, [&](float s, float t) {
            Rgba c = scorched_at(n, soot, s, t, {0.3f, 0.32f, 0.35f, 1});
            if (std::fabs(s - 0.5f) < 0.05f) {
                // The stripe is painted after the scorching, so its strength is lowered by the
                // soot to look burnt too: soot of 0.5 leaves half the red.
                c = mix(c, Rgba{0.6f, 0.08f, 0.06f, 1}, 0.8f - 0.6f * soot(s, t));
            }
            return c;
        });
        p.fill(0, 0.5f, 1, 1, [&](float s, float t) {
            Rgba c = scorched_at(n, soot, s, t, {0.42f, 0.43f, 0.45f, 1});
            // Adding t to s slants the stripes, two across the width; the second condition keeps
            // them in the lower half of this region.
            if (std::fabs(fract(s * 2.0f + t) - 0.5f) < 0.06f && t > 0.5f) {
                c = mix(c, Rgba{0.6f, 0.08f, 0.06f, 1}, 0.7f);
            }
            return c;
        });
        save(p, "models/props/red/wreck_fighter.png");
    }
    save(glow(16, {1.0f, 0.9f, 0.6f, 1}, {1.0f, 0.3f, 0.05f, 1}, 1.0f, 0.8f),
         "models/props/red/wreck_fighter_glow.png");
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 for a failure while painting or writing, 0 for
// success. Pictures are saved one by one, so those finished before a failure remain on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shapes_textures <builtin folder>\n");
        return 2;
    }
    try {
        paint_all(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shapes_textures: %s\n", e.what());
        return 1;
    }
    return 0;
}
