/*
 * Draws the banner at the canvas's top left: the logo, and below it a riveted bar with a title and
 * an optional subtitle. header_banner turns the canvas's scale into a pixel height and asks
 * logo_texture for a texture of it, which resizes the picture decoded once for the process and
 * keeps the result in the context's memory, so that later frames at that height skip the work. The
 * bar's largest width comes from the drawn logo, so the logo is placed before the texts are
 * fitted.
 */
#include "menu/logo.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/image_resample.h"
#include "assets/picture_file.h"
#include "game/saturating.h"
#include "menu/buttons.h"
#include "menu/display_text.h"
#include "menu/hud.h"
#include "menu/theme.h"
#include "platform/panic.h"
#include "platform/utf8.h"

// The logo's bytes, embedded at build time (src/menu/embed_logo.cmake).
extern "C" {
extern const std::uint8_t kr_logo_png[];
// One past the last byte; logo_png takes the length from the two addresses.
extern const std::uint8_t kr_logo_png_end[];
}

namespace kr::menu {

namespace {

// The picture the banner's layout is made for.
constexpr std::uint32_t kLogoWidth = 2124;
constexpr std::uint32_t kLogoHeight = 525;

// The banner, from the canvas's top-left corner.
constexpr float kLogoHeightPoints = 68.0f;
constexpr float kLogoLeft = 40.0f;
constexpr float kLogoTop = 6.0f;
constexpr float kBarTop = 84.0f;
constexpr float kBarHeight = 32.0f;
constexpr float kBarInset = 2.0f;
constexpr float kBarMinWidth = 240.0f;
constexpr float kBarPadding = 44.0f;
constexpr float kTextLeft = 22.0f;
constexpr float kTextSize = 21.0f;
constexpr float kSubtitleShare = 0.55f;
// Equals kSeparatorGap plus kSubtitleAfterSeparator (12 + 13), so the room reserved is the room
// drawn; change the three together.
constexpr float kSubtitleGap = 25.0f;
constexpr float kTitleMinRoom = 24.0f;
constexpr float kSeparatorGap = 12.0f;
constexpr float kSubtitleAfterSeparator = 13.0f;
constexpr float kRivetInset = 10.0f;
constexpr float kRivetRadius = 2.8f;
constexpr float kBarCut = 6.0f;

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRivetHead = opaque(0x2D322B);

constexpr std::string_view kEllipsis = "...";

// What the context keeps of its logo texture: the pixel height asked for
// (not the one made) and the texture.
struct LogoMemory {
    // A request of 600 makes a texture 525 high; comparing with the height made would miss and
    // rebuild it on every call.
    std::uint32_t requested = 0;
    TextureHandle texture;
};

WidgetId logo_memory_id() {
    static const WidgetId id = widget_id("kr-logo", "texture");
    return id;
}

LogoImage decode_logo(std::span<const std::uint8_t> png) {
    Result<assets::Picture> picture = assets::decode_picture(png);
    if (!picture) {
        platform::panic("art/logo.png: " + picture.error());
    }
    // Null when the samples are held in another type than bytes, which the next check turns into a
    // panic.
    auto* samples = std::get_if<std::vector<std::uint8_t>>(&picture->samples);
    if (picture->layout != assets::PixelLayout::rgba || samples == nullptr) {
        platform::panic("art/logo.png: not 8-bit RGBA");
    }
    return {picture->width, picture->height, std::move(*samples)};
}

}  // namespace

std::span<const std::uint8_t> logo_png() {
    return {kr_logo_png, kr_logo_png_end};
}

const LogoImage& logo_image() {
    // Made once, by whichever caller comes first; the others wait for it.
    static const LogoImage image = decode_logo(logo_png());
    return image;
}

const PainterTexture& logo_texture(MenuCanvas& canvas, std::uint32_t h) {
    const WidgetId id = logo_memory_id();
    if (const LogoMemory* kept = canvas.ui.recall<LogoMemory>(id);
        kept != nullptr && kept->requested == h && kept->texture) {
        return *kept->texture;
    }
    const LogoImage& image = logo_image();
    // Never enlarges the logo, and a request of 0 still makes one row.
    const std::uint32_t e = std::clamp<std::uint32_t>(h, 1, kLogoHeight);
    // The width follows the layout's proportions: 68 high gives 68 * 2124 / 525 = 275.1, so 275.
    const float width = std::round(static_cast<float>(e) * static_cast<float>(kLogoWidth) /
                                   static_cast<float>(kLogoHeight));
    const std::uint32_t w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(width));
    assets::Picture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.layout = assets::PixelLayout::rgba;
    // A copy, since the decoded image is shared and serves later heights too.
    picture.samples = image.rgba;
    std::vector<std::uint8_t> pixels =
        assets::resample_to_rgba8(picture, w, e, assets::ResampleFilter::lanczos3).pixels;
    premultiply_pixels(pixels);
    TextureHandle texture =
        canvas.painter.new_texture("kr-logo", w, e, pixels, {.nearest = true, .repeat = false});
    // The previous texture goes with the pair it replaces.
    canvas.ui.remember(id, LogoMemory{h, texture});
    // Read back from the memory, which keeps the texture after the local handle is gone.
    return *canvas.ui.recall<LogoMemory>(id)->texture;
}

std::string elide_text(MenuCanvas& canvas, std::string_view text, float s, float max_width) {
    std::string whole = to_valid_utf8(text);
    if (measure_text(canvas, whole, s) <= max_width) {
        return whole;
    }
    // Starts with the whole text, because trimming alone can make room: a name with many trailing
    // spaces may fit as the name and "...".
    for (std::string_view prefix = whole; !prefix.empty(); prefix = drop_last_character(prefix)) {
        std::string candidate = std::string(trim_end(prefix)) + std::string(kEllipsis);
        if (measure_text(canvas, candidate, s) <= max_width) {
            return candidate;
        }
    }
    // Returned even where it is wider than max_width, so a caller measures what it gets.
    return std::string(kEllipsis);
}

Rect header_banner(MenuCanvas& canvas, std::string_view title,
                   std::optional<std::string_view> subtitle) {
    const float ppp = canvas.painter.pixels_per_point();
    const float cx0 = canvas.canvas.x0;
    const float cy0 = canvas.canvas.y0;

    const std::uint32_t h = game::saturating_trunc_u32(std::round(kLogoHeightPoints * ppp));
    const PainterTexture& texture = logo_texture(canvas, h);
    // Each texel on one physical pixel.
    const Point at = snap_to_pixels(canvas.painter, {cx0 + kLogoLeft, cy0 + kLogoTop});
    // Sized from the texture made, not from 68 points: at 1.1 pixels per point, 74.8 rounds to 75
    // pixels, which is 68.18 points.
    const Rect logo{at.x, at.y, at.x + static_cast<float>(texture.width) / ppp,
                    at.y + static_cast<float>(texture.height) / ppp};
    canvas.painter.image(texture, logo, {0.0f, 0.0f}, {1.0f, 1.0f}, kWhite);

    // At one pixel per point the logo is 275 wide, so the bar may be 271 wide and its texts share
    // 227.
    const float a = std::max(logo.width() - 4.0f, kBarMinWidth);
    const float avail = a - kBarPadding;

    const bool has_subtitle = subtitle.has_value() && !subtitle->empty();
    std::string sub;
    float fs = 0.0f;
    if (has_subtitle) {
        // The subtitle is cut first, to 55% of the room (124.85 of 227), and the title gets what
        // it leaves.
        sub = elide_text(canvas, *subtitle, kTextSize, kSubtitleShare * avail);
        fs = measure_text(canvas, sub, kTextSize) + kSubtitleGap;
    }
    const std::string shown =
        elide_text(canvas, title, kTextSize, std::max(avail - fs, kTitleMinRoom));
    const float wt = measure_text(canvas, shown, kTextSize);

    const float xb = logo.x0 + kBarInset;
    const float yb = cy0 + kBarTop;
    // Shrinks to its texts, with 22 at either side, and stops at the largest width.
    const Rect bar{xb, yb, xb + std::min(fs + wt + kBarPadding, a), yb + kBarHeight};
    const Rect face = button_face(canvas, bar, ButtonKind::Normal, false, false, false, kBarCut);
    const float yc = (face.y0 + face.y1) / 2.0f;
    rivet(canvas, {face.x0 + kRivetInset, yc}, kRivetRadius, kRivetHead);
    rivet(canvas, {face.x1 - kRivetInset, yc}, kRivetRadius, kRivetHead);

    field_label(canvas, xb + kTextLeft, yc, shown, kTextSize, kThemeText, kLeftCentre);
    if (has_subtitle) {
        const float xs = xb + kTextLeft + wt + kSeparatorGap;
        canvas.painter.line({xs, yb + 5.0f}, {xs, yb + 27.0f}, 1.0f, kThemeSeparator);
        field_label(canvas, xs + kSubtitleAfterSeparator, yc, sub, kTextSize, kThemeTextSecondary,
                    kLeftCentre);
    }
    return logo;
}

}  // namespace kr::menu
