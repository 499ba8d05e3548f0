/*
 * Evens out the colours of five sky pictures where they meet. The bytes are copied into float
 * buffers, four passes over the seam table pull each pair of edges toward each other, and the
 * result is rounded to bytes once at the end, so no rounding error builds up between steps. A seam
 * works on what the seams before it left, so the table's order affects the result.
 */
#include "render/scene/sky_seams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/byte_round.h"
#include "platform/step_math.h"

namespace kr::render::scene {

namespace {

enum Edge { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

// Texel i along `edge_a` of face `a` meets texel i along `edge_b` of face `b`, or texel n - 1 - i
// when `reversed` is set.
struct Seam {
    int a;
    Edge edge_a;
    int b;
    Edge edge_b;
    bool reversed;
};

// Walls 0 to 3 form a closed ring, right edge to left edge, and the top edge of each wall meets a
// different edge of face 4. The last two run against face 4's texel order.
constexpr std::array<Seam, 8> kSeams = {{
    {0, kRight, 1, kLeft, false},
    {1, kRight, 2, kLeft, false},
    {2, kRight, 3, kLeft, false},
    {3, kRight, 0, kLeft, false},
    {0, kTop, 4, kTop, false},
    {1, kTop, 4, kRight, false},
    {2, kTop, 4, kBottom, true},
    {3, kTop, 4, kLeft, true},
}};

struct FloatFace {
    std::vector<float> v;
};

// Index of the texel at position i along `edge`, depth j in from it.
std::size_t texel(Edge edge, std::size_t n, std::size_t i, std::size_t j) {
    std::size_t x = 0, y = 0;
    switch (edge) {
        case kLeft:
            x = j;
            y = i;
            break;
        case kRight:
            x = n - 1 - j;
            y = i;
            break;
        case kTop:
            x = i;
            y = j;
            break;
        case kBottom:
            x = i;
            y = n - 1 - j;
            break;
    }
    // The byte offset of the texel's first channel: n = 8, kRight, i = 2, j = 1 gives x = 6, y = 2
    // and (2 * 8 + 6) * 4 = 88.
    return (y * n + x) * 4;
}

}  // namespace

void smooth_sky_seams(std::vector<std::vector<std::uint8_t>>& faces, std::size_t count,
                      std::size_t n) {
    if (count < 5 || faces.size() < 5 || n < 8) {
        return;
    }
    // The sizes are checked before anything is written, so a rejected set stays untouched and
    // every offset from `texel` lies inside its face.
    for (std::size_t f = 0; f < 5; ++f) {
        if (faces[f].size() != n * n * 4) {
            return;
        }
    }
    std::array<FloatFace, 5> work;
    for (std::size_t f = 0; f < 5; ++f) {
        work[f].v.assign(faces[f].begin(), faces[f].end());
    }
    // For n = 512 the wide band is 32 texels, the narrow one 4 and the smoothing radius 16.
    const std::size_t d = n < 48 ? 2 : n / 16;
    const std::size_t e = n < 384 ? 2 : n / 128;
    const std::size_t r = d / 2;
    std::vector<float> delta(n);
    std::vector<double> prefix(n + 1);
    std::vector<float> sigma(n);
    std::vector<float> weight(d);
    // The weight is 1 on the edge and falls toward 0 inward: d = 4 gives 1, 0.854, 0.5, 0.146.
    for (std::size_t j = 0; j < d; ++j) {
        weight[j] = static_cast<float>(
            (platform::cos(static_cast<double>(j) * std::numbers::pi / static_cast<double>(d)) +
             1.0) *
            0.5);
    }
    // Bands of neighbouring seams overlap near the corners, so evening out one seam disturbs
    // another; each further pass works on the differences left.
    for (int pass = 0; pass < 4; ++pass) {
        for (const Seam& seam : kSeams) {
            std::vector<float>& a = work[static_cast<std::size_t>(seam.a)].v;
            std::vector<float>& b = work[static_cast<std::size_t>(seam.b)].v;
            const auto other = [&](std::size_t i) { return seam.reversed ? n - 1 - i : i; };
            for (std::size_t c = 0; c < 3; ++c) {
                for (std::size_t i = 0; i < n; ++i) {
                    delta[i] = (b[texel(seam.edge_b, n, other(i), 0) + c] -
                                a[texel(seam.edge_a, n, i, 0) + c]) *
                               0.5f;
                }
                // Running sums make each window average a single subtraction, whatever the radius.
                prefix[0] = 0.0;
                for (std::size_t k = 0; k < n; ++k) {
                    prefix[k + 1] = prefix[k] + delta[k];
                }
                for (std::size_t i = 0; i < n; ++i) {
                    // The window is cut off at the ends of the edge, so the divisor is the real
                    // number of entries: r = 16 and i = 0 average 17.
                    const std::size_t lo = i >= r ? i - r : 0;
                    const std::size_t hi = std::min(n, i + r + 1);
                    sigma[i] = static_cast<float>((prefix[hi] - prefix[lo]) /
                                                  static_cast<double>(hi - lo));
                }
                for (std::size_t i = 0; i < n; ++i) {
                    for (std::size_t j = 0; j < d; ++j) {
                        const float w = sigma[i] * weight[j];
                        a[texel(seam.edge_a, n, i, j) + c] += w;
                        b[texel(seam.edge_b, n, other(i), j) + c] -= w;
                    }
                }
                // Smoothing leaves a remainder at single texels. Half of it goes to each side: 100
                // and 110 both become 105, and with e = 4 the shares inward are 5, 3.75, 2.5 and
                // 1.25. Both edge values are read first because j = 0 overwrites them.
                for (std::size_t i = 0; i < n; ++i) {
                    const float a0 = a[texel(seam.edge_a, n, i, 0) + c];
                    const float b0 = b[texel(seam.edge_b, n, other(i), 0) + c];
                    for (std::size_t j = 0; j < e; ++j) {
                        const float t = (1.0f - static_cast<float>(j) / static_cast<float>(e)) *
                                        (b0 - a0) * 0.5f;
                        a[texel(seam.edge_a, n, i, j) + c] += t;
                        b[texel(seam.edge_b, n, other(i), j) + c] -= t;
                    }
                }
            }
        }
    }
    for (std::size_t f = 0; f < 5; ++f) {
        for (std::size_t i = 0; i < faces[f].size(); ++i) {
            if (i % 4 == 3) {
                continue;
            }
            faces[f][i] = platform::rounded_byte(work[f].v[i]);
        }
    }
}

}  // namespace kr::render::scene
