// The program's logo: the word KORVEL in the display face, a light warm fill
// over a dark outline and a soft drop shadow, on a transparent 2124 × 525
// RGBA picture (art/logo.png). The menu carries it (src/menu/embed_logo.cmake)
// and shows it on dark steel, which the outline and the shadow set it off
// from.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "builtin_data.h"
#include "content_files.h"
#include "render/gui/ui_font.h"

// stb_truetype's code, private to this file.
#include "render/gui/stb_truetype_static.h"

namespace kr::assets::builtin {

namespace {

constexpr int kWidth = 2124;
constexpr int kHeight = 525;
constexpr std::string_view kWord = "KORVEL";
// The letters' cap height, unless the word would then not fit between the
// side margins.
constexpr double kCapHeight = 360.0;
constexpr double kSideMargin = 56.0;
// Extra room between letters, in ems.
constexpr double kTracking = 0.03;
// The outline's width around the letters, in pixels; at the banner's 68
// pixels high it is about 1.3 pixels.
constexpr double kOutline = 10.0;
// The shadow: how far it falls right and down, how wide its blur is (box
// radius, two passes) and how dark it is.
constexpr int kShadowX = 10;
constexpr int kShadowY = 14;
constexpr int kShadowBlur = 6;
constexpr double kShadowAlpha = 0.6;

struct Colour {
    double r, g, b;
};
// The fill runs from the top of the capitals to the baseline.
constexpr Colour kFillTop{0xF6 / 255.0, 0xEE / 255.0, 0xD4 / 255.0};
constexpr Colour kFillBottom{0xD8 / 255.0, 0xBE / 255.0, 0x84 / 255.0};
constexpr Colour kOutlineColour{0x14 / 255.0, 0x16 / 255.0, 0x11 / 255.0};

// A plane of coverage values 0..1 over the whole picture.
using Plane = std::vector<double>;

std::size_t at(int x, int y) {
    return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
}

struct Word {
    Plane coverage;
    // The capitals' top and the baseline, in picture rows.
    double cap_top = 0.0;
    double baseline = 0.0;
};

// The letters' anti-aliased coverage, the word centred on the picture.
Word rasterize_word() {
    const render::UiFontFace& face = render::display_font();
    stbtt_fontinfo info{};
    const int offset = stbtt_GetFontOffsetForIndex(face.bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, face.bytes.data(), offset)) {
        die("the display face does not parse");
    }
    std::vector<int> glyphs;
    for (const char c : kWord) {
        glyphs.push_back(stbtt_FindGlyphIndex(&info, c));
    }
    // The pen positions in font units, and the word's ink from the first
    // letter's left edge to the last one's right edge.
    const double tracking = kTracking * face.units_per_em;
    std::vector<double> pens;
    double pen = 0.0;
    double ink_left = 0.0;
    double ink_right = 0.0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphs[i], &advance, &bearing);
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBox(&info, glyphs[i], &x0, &y0, &x1, &y1);
        pens.push_back(pen);
        if (i == 0) {
            ink_left = pen + x0;
        }
        ink_right = pen + x1;
        pen += advance + tracking;
        if (i + 1 < glyphs.size()) {
            pen += stbtt_GetGlyphKernAdvance(&info, glyphs[i], glyphs[i + 1]);
        }
    }
    const double ink_width = ink_right - ink_left;
    const double scale =
        std::min(kCapHeight / face.cap_height, (kWidth - 2.0 * kSideMargin - kShadowX) / ink_width);
    const double cap = face.cap_height * scale;
    // The word and its shadow centred as one.
    const double left = std::round((kWidth - kShadowX - ink_width * scale) * 0.5);
    const double baseline = std::round((kHeight - kShadowY - cap) * 0.5 + cap);

    Word word;
    word.coverage.assign(static_cast<std::size_t>(kWidth) * kHeight, 0.0);
    word.cap_top = baseline - cap;
    word.baseline = baseline;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const double x = left + (pens[i] - ink_left) * scale;
        const double whole = std::floor(x);
        const auto shift = static_cast<float>(x - whole);
        const auto s = static_cast<float>(scale);
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info, glyphs[i], s, s, shift, 0.0f, &x0, &y0, &x1, &y1);
        const int w = x1 - x0;
        const int h = y1 - y0;
        if (w <= 0 || h <= 0) {
            continue;
        }
        std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * h, 0);
        stbtt_MakeGlyphBitmapSubpixel(&info, bitmap.data(), w, h, w, s, s, shift, 0.0f, glyphs[i]);
        for (int gy = 0; gy < h; ++gy) {
            for (int gx = 0; gx < w; ++gx) {
                const int px = static_cast<int>(whole) + x0 + gx;
                const int py = static_cast<int>(baseline) + y0 + gy;
                if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) {
                    die("the logo's letters do not fit the picture");
                }
                double& c = word.coverage[at(px, py)];
                c = std::min(1.0, c + bitmap[static_cast<std::size_t>(gy) * w + gx] / 255.0);
            }
        }
    }
    return word;
}

// The coverage grown by `radius`: each pixel takes the strongest coverage
// within the radius, weighed down over the last pixel so the grown edge
// stays anti-aliased.
Plane dilate(const Plane& coverage, double radius) {
    const int reach = static_cast<int>(std::ceil(radius + 0.5));
    struct Tap {
        int dx, dy;
        double weight;
    };
    std::vector<Tap> taps;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const double weight =
                std::clamp(radius + 0.5 - std::sqrt(double(dx * dx + dy * dy)), 0.0, 1.0);
            if (weight > 0.0) {
                taps.push_back({dx, dy, weight});
            }
        }
    }
    Plane out(coverage.size(), 0.0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double c = coverage[at(x, y)];
            if (c <= 0.0) {
                continue;
            }
            // Spread this pixel to its neighbours.
            for (const Tap& tap : taps) {
                const int px = x + tap.dx;
                const int py = y + tap.dy;
                if (px < 0 || px >= kWidth || py < 0 || py >= kHeight) {
                    continue;
                }
                double& o = out[at(px, py)];
                o = std::max(o, c * tap.weight);
            }
        }
    }
    return out;
}

// One pass of a box blur along rows (dx 1) or columns (dy 1); pixels past
// the edge count as 0.
Plane box_blur(const Plane& in, int radius, bool along_rows) {
    Plane out(in.size(), 0.0);
    const int lines = along_rows ? kHeight : kWidth;
    const int length = along_rows ? kWidth : kHeight;
    const double norm = 1.0 / (2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const auto index = [&](int i) { return along_rows ? at(i, line) : at(line, i); };
        for (int i = 0; i < length; ++i) {
            double sum = 0.0;
            for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k) {
                sum += in[index(k)];
            }
            out[index(i)] = sum * norm;
        }
    }
    return out;
}

Plane shadow_of(const Plane& outline) {
    Plane moved(outline.size(), 0.0);
    for (int y = kShadowY; y < kHeight; ++y) {
        for (int x = kShadowX; x < kWidth; ++x) {
            moved[at(x, y)] = outline[at(x - kShadowX, y - kShadowY)];
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        moved = box_blur(box_blur(moved, kShadowBlur, true), kShadowBlur, false);
    }
    for (double& v : moved) {
        v *= kShadowAlpha;
    }
    return moved;
}

std::uint8_t to_byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

void make_logo(const std::filesystem::path& dir) {
    const Word word = rasterize_word();
    const Plane outline = dilate(word.coverage, kOutline);
    const Plane shadow = shadow_of(outline);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    for (int y = 0; y < kHeight; ++y) {
        const double t =
            std::clamp((y + 0.5 - word.cap_top) / (word.baseline - word.cap_top), 0.0, 1.0);
        const Colour fill{kFillTop.r + (kFillBottom.r - kFillTop.r) * t,
                          kFillTop.g + (kFillBottom.g - kFillTop.g) * t,
                          kFillTop.b + (kFillBottom.b - kFillTop.b) * t};
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = at(x, y);
            // Premultiplied: the fill over the outline over the shadow.
            const double af = word.coverage[i];
            const double ao = outline[i];
            const double as = shadow[i];
            const double under = ao + (1.0 - ao) * as;
            const double alpha = af + (1.0 - af) * under;
            const std::uint8_t alpha_byte = to_byte(alpha);
            // Wholly clear pixels stay (0, 0, 0, 0).
            if (alpha_byte == 0) {
                continue;
            }
            const std::array<double, 3> fills{fill.r, fill.g, fill.b};
            const std::array<double, 3> outlines{kOutlineColour.r, kOutlineColour.g,
                                                 kOutlineColour.b};
            for (int c = 0; c < 3; ++c) {
                const double premultiplied = fills[c] * af + (1.0 - af) * outlines[c] * ao;
                pixels[i * 4 + c] = to_byte(premultiplied / alpha);
            }
            pixels[i * 4 + 3] = alpha_byte;
        }
    }
    content::write_png(dir / "art" / "logo.png", kWidth, kHeight, 4, pixels);
}

}  // namespace kr::assets::builtin
