// The steel texture's registration in a toolkit context and the steel
// surfaces built on it: the full plate, its vignette and the header plate.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "menu/panels.h"
#include "menu/steel_texture.h"

namespace kr::menu {

namespace {

// The per-id memory entry of the texture handle. Widget ids are never 0,
// so no widget key can land on it.
constexpr WidgetId kSteelTextureId = 0;

// The grain's mean brightness (the generator rescales to it).
constexpr float kSteelMean = 0.88f;
constexpr float kSteelTexels = static_cast<float>(kSteelSize);

// The plate: nine rows shaded from the base, lighter at the top.
constexpr int kPlateSteps = 8;
constexpr Rgba kPlateBase = opaque(0x23262A);
constexpr float kPlateTopShade = 0.05f;
constexpr float kPlateShadeRange = 0.12f;

// The vignette: a grid of 25 x 15 vertices, clear around (0.5, 0.45) of
// the rect and up to alpha 150 at the corners.
constexpr int kVignetteColumns = 25;
constexpr int kVignetteRows = 15;
constexpr float kVignetteCentreY = 0.45f;
constexpr float kVignetteClear = 0.45f;
constexpr float kVignetteFade = 0.65f;
constexpr float kVignetteAlpha = 150.0f;

// The header plate and its 14 px drop shadow.
constexpr Rgba kHeaderTop = opaque(0x36393D);
constexpr Rgba kHeaderBottom = opaque(0x2C2F33);
constexpr int kShadowSteps = 4;
constexpr float kShadowDepth = 14.0f;
constexpr float kShadowAlpha = 120.0f;
constexpr Rgba kHeaderLight = opaque(0x515457);
constexpr Rgba kHeaderEdge = opaque(0x0C0D0C);

// Each channel moved towards white (w >= 0) or black (w < 0) by |w|.
Rgba shaded(Rgba base, float w) {
    Rgba out = base;
    for (std::size_t i = 0; i < 3; ++i) {
        const float c = base[i];
        out[i] = colour_channel(w >= 0.0f ? c + w * (255.0f - c) : c * (1.0f + w));
    }
    return out;
}

Rgba black(float alpha) {
    // Truncated, as the alphas are worked out.
    return {0, 0, 0, static_cast<std::uint8_t>(alpha)};
}

// Two triangles between each pair of consecutive rows of two vertices.
std::vector<std::uint32_t> strip_indices(std::uint32_t quads) {
    std::vector<std::uint32_t> indices;
    indices.reserve(6 * quads);
    for (std::uint32_t q = 0; q < quads; ++q) {
        indices.insert(indices.end(),
                       {2 * q, 2 * q + 1, 2 * q + 2, 2 * q + 1, 2 * q + 3, 2 * q + 2});
    }
    return indices;
}

}  // namespace

Rgba on_steel(Rgba nominal) {
    for (std::size_t i = 0; i < 3; ++i) {
        nominal[i] = colour_channel(static_cast<float>(nominal[i]) / kSteelMean);
    }
    return nominal;
}

const PainterTexture& steel_texture(MenuCanvas& canvas) {
    if (const TextureHandle* kept = canvas.ui.recall<TextureHandle>(kSteelTextureId);
        kept != nullptr && *kept != nullptr) {
        return **kept;
    }
    const std::vector<float>& values = steel_pixels();
    std::vector<std::uint8_t> image;
    image.reserve(4 * values.size());
    for (float v : values) {
        const std::uint8_t g = colour_channel(255.0f * v);
        image.insert(image.end(), {g, g, g, 255});
    }
    TextureOptions options;
    options.nearest = false;
    options.repeat = true;
    TextureHandle handle =
        canvas.painter.new_texture("kr-steel", kSteelSize, kSteelSize, image, options);
    canvas.ui.remember(kSteelTextureId, handle);
    return *handle;
}

void steel_texture_panel(MenuCanvas& canvas, const Rect& rect) {
    const PainterTexture& texture = steel_texture(canvas);
    const float ppp = canvas.painter.pixels_per_point();
    std::vector<MeshVertex> vertices;
    vertices.reserve(2 * (kPlateSteps + 1));
    for (int k = 0; k <= kPlateSteps; ++k) {
        const float step = static_cast<float>(k) / kPlateSteps;
        const float y = rect.y0 + rect.height() * step;
        const Rgba colour = on_steel(shaded(kPlateBase, kPlateTopShade - kPlateShadeRange * step));
        for (const float x : {rect.x0, rect.x1}) {
            vertices.push_back({{x, y}, {x * ppp / kSteelTexels, y * ppp / kSteelTexels}, colour});
        }
    }
    canvas.painter.mesh(vertices, strip_indices(kPlateSteps), &texture);
}

void steel_vignette(MenuCanvas& canvas, const Rect& rect) {
    // An empty rect has nothing to darken, and no aspect to shape by.
    if (!(rect.width() > 0.0f && rect.height() > 0.0f)) {
        return;
    }
    const float aspect = rect.width() / rect.height();
    const float root_aspect = std::sqrt(aspect);
    std::vector<MeshVertex> vertices;
    vertices.reserve(kVignetteColumns * kVignetteRows);
    for (int j = 0; j < kVignetteRows; ++j) {
        const float down = static_cast<float>(j) / (kVignetteRows - 1);
        const float vy = (down - kVignetteCentreY) * 2.0f;
        for (int k = 0; k < kVignetteColumns; ++k) {
            const float across = static_cast<float>(k) / (kVignetteColumns - 1);
            const float vx = (across - 0.5f) * 2.0f * root_aspect;
            const float reach = std::sqrt((vx * vx + vy * vy) / (aspect + 1.0f));
            const float d = std::clamp((reach - kVignetteClear) / kVignetteFade, 0.0f, 1.0f);
            MeshVertex v;
            v.pos = {rect.x0 + rect.width() * across, rect.y0 + rect.height() * down};
            v.colour = black(kVignetteAlpha * d * d * (3.0f - 2.0f * d));
            vertices.push_back(v);
        }
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(6 * (kVignetteRows - 1) * (kVignetteColumns - 1));
    for (std::uint32_t j = 0; j + 1 < kVignetteRows; ++j) {
        for (std::uint32_t k = 0; k + 1 < kVignetteColumns; ++k) {
            const std::uint32_t v = kVignetteColumns * j + k;
            indices.insert(indices.end(), {v, v + 1, v + kVignetteColumns, v + 1,
                                           v + kVignetteColumns + 1, v + kVignetteColumns});
        }
    }
    canvas.painter.mesh(vertices, indices, nullptr);
}

void steel_backdrop(MenuCanvas& canvas, const Rect& rect) {
    const std::array<Point, 4> corners{
        {{rect.x0, rect.y0}, {rect.x1, rect.y0}, {rect.x1, rect.y1}, {rect.x0, rect.y1}}};
    gradient_polygon(canvas, corners, rect.y0, rect.y1, kHeaderTop, kHeaderBottom, true);

    std::vector<MeshVertex> shadow;
    shadow.reserve(2 * (kShadowSteps + 1));
    for (int k = 0; k <= kShadowSteps; ++k) {
        const float step = static_cast<float>(k) / kShadowSteps;
        const float y = rect.y1 + kShadowDepth * step;
        const Rgba colour = black(kShadowAlpha * (1.0f - step) * (1.0f - step));
        for (const float x : {rect.x0, rect.x1}) {
            shadow.push_back({{x, y}, {}, colour});
        }
    }
    canvas.painter.mesh(shadow, strip_indices(kShadowSteps), nullptr);

    canvas.painter.line({rect.x0, rect.y1 - 1.5f}, {rect.x1, rect.y1 - 1.5f}, 1.0f, kHeaderLight);
    canvas.painter.line({rect.x0, rect.y1}, {rect.x1, rect.y1}, 1.5f, kHeaderEdge);
}

}  // namespace kr::menu
