/*
 * Turns an image key into a texture in three steps: a path under the asset folder, a decoded and
 * checked RGBA picture, and a handle kept in a map. ui_image drives the chain, and load_ui_picture
 * does the work up to the painter. A failed step comes back as an empty optional and ends as a
 * stored null handle, so a caller sees no error. The map belongs to the caller and is the one
 * thing that lasts between calls. The tutorial's presence check builds the same paths but reads no
 * bytes.
 */
#include "engine/menu/ui_images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/picture_file.h"

namespace kr::engine {

namespace {

namespace key = menu::image_key;

std::string_view tally_kind_name(menu::TallyKind kind) {
    switch (kind) {
        case menu::TallyKind::Bronze:
            return "Bronze";
        case menu::TallyKind::Silver:
            return "Silver";
        case menu::TallyKind::Gold:
            return "Gold";
        case menu::TallyKind::Brain:
            return "Brain";
    }
    // A kind without a case falls back to bronze, here and in tally_icon_path alike, so that the
    // name and the picture still agree.
    return "Bronze";
}

std::string_view tally_icon_path(menu::TallyKind kind) {
    switch (kind) {
        case menu::TallyKind::Bronze:
            return "ui/icons/bronzebothead.png";
        case menu::TallyKind::Silver:
            return "ui/icons/silverbothead.png";
        case menu::TallyKind::Gold:
            return "ui/icons/goldbothead.png";
        case menu::TallyKind::Brain:
            return "ui/icons/brainicon.png";
    }
    return "ui/icons/bronzebothead.png";
}

// The backdrop counts as a slide, which puts it under the same size cap in load_ui_picture.
bool is_slide(const menu::UiImageKey& k) {
    return std::holds_alternative<key::Slide>(k) || std::holds_alternative<key::SlideBackdrop>(k);
}

std::uint32_t rounded_side(double side) {
    const double rounded = std::round(side);
    if (!(rounded > 0.0)) {
        return 0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(rounded);
}

}  // namespace

std::optional<std::string> ui_image_path(const menu::UiImageKey& k) {
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using Key = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<Key, key::Mission>) {
                // This is a plain substring test, so an identifier such as "a..b" is refused too.
                if (v.id.find_first_of("/\\") != std::string::npos ||
                    v.id.find("..") != std::string::npos) {
                    return std::nullopt;
                }
                return "missions/" + v.id + ".png";
            } else if constexpr (std::is_same_v<Key, key::Slide>) {
                return "ui/backgrounds/marquee" + std::to_string(v.n) + ".png";
            } else if constexpr (std::is_same_v<Key, key::SlideBackdrop>) {
                return std::string("ui/backgrounds/marqueebackground.png");
            } else if constexpr (std::is_same_v<Key, key::TallyIcon>) {
                return std::string(tally_icon_path(v.kind));
            } else {
                // The branch takes whatever key type has no case above. A type added to the
                // variant needs its own case here and in ui_image_texture_name, or it gets the
                // life icon without a compile error.
                return std::string("ui/icons/lives.png");
            }
        },
        k);
}

std::string ui_image_texture_name(const menu::UiImageKey& k) {
    const std::string debug = std::visit(
        [](const auto& v) -> std::string {
            using Key = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<Key, key::Mission>) {
                return "Mission(\"" + v.id + "\")";
            } else if constexpr (std::is_same_v<Key, key::Slide>) {
                return "Slide(" + std::to_string(v.n) + ")";
            } else if constexpr (std::is_same_v<Key, key::SlideBackdrop>) {
                return "SlideBackdrop";
            } else if constexpr (std::is_same_v<Key, key::TallyIcon>) {
                return "TallyIcon(" + std::string(tally_kind_name(v.kind)) + ")";
            } else {
                return "Life";
            }
        },
        k);
    return "kr-art:" + debug;
}

menu::PixelSize capped_slide_size(std::uint32_t width, std::uint32_t height) {
    if (width <= kMaxSlideWidth && height <= kMaxSlideHeight) {
        return {width, height};
    }
    // The smaller ratio keeps both sides within their limits and the proportions intact: 3200 by
    // 1800 gives min(0.5, 0.667), so 1600 by 900.
    const double scale = std::min(static_cast<double>(kMaxSlideWidth) / width,
                                  static_cast<double>(kMaxSlideHeight) / height);
    return {rounded_side(width * scale), rounded_side(height * scale)};
}

std::optional<assets::RgbaImage> load_ui_picture(const AssetBytesReader& read,
                                                 const menu::UiImageKey& k) {
    const std::optional<std::string> path = ui_image_path(k);
    if (!path) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = read(*path);
    if (!bytes) {
        return std::nullopt;
    }
    // A view into `bytes`, not a copy, so the string has to outlive the decoding.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    Result<assets::Picture> picture = assets::decode_picture({data, bytes->size()});
    if (!picture) {
        return std::nullopt;
    }
    // The decoder can deliver other layouts and sample types; only 8-bit RGBA goes on to the
    // painter.
    auto* samples = std::get_if<std::vector<std::uint8_t>>(&picture->samples);
    if (picture->layout != assets::PixelLayout::rgba || samples == nullptr || picture->width == 0 ||
        picture->height == 0) {
        return std::nullopt;
    }
    if (is_slide(k)) {
        const menu::PixelSize size = capped_slide_size(picture->width, picture->height);
        if (size.width != picture->width || size.height != picture->height) {
            // A very thin slide can lose a side in the rounding: 10000 by 2 is scaled by 0.16, and
            // the height of 0.32 becomes 0.
            if (size.width == 0 || size.height == 0) {
                return std::nullopt;
            }
            return assets::resample_to_rgba8(*picture, size.width, size.height,
                                             assets::ResampleFilter::triangle);
        }
    }
    // Takes over the decoder's buffer instead of copying it; the picture's samples are not read
    // after this.
    return assets::RgbaImage{picture->width, picture->height, std::move(*samples)};
}

menu::TextureHandle ui_image(UiImageMap& images, menu::Painter& painter,
                             const AssetBytesReader& read, const menu::UiImageKey& k) {
    if (const auto found = images.find(k); found != images.end()) {
        return found->second;
    }
    menu::TextureHandle handle;
    if (const std::optional<assets::RgbaImage> image = load_ui_picture(read, k)) {
        handle = painter.new_texture(ui_image_texture_name(k), image->width, image->height,
                                     image->pixels, {.nearest = false, .repeat = false});
    }
    // Stands outside the branch above so that a failed load is stored as well; otherwise a broken
    // file would be read and decoded at every request.
    images.emplace(k, handle);
    return handle;
}

bool tutorial_slides_present(const AssetPresence& exists) {
    for (std::uint32_t n = 1; n <= kTutorialSlideCount; ++n) {
        // The path needs no check because only a mission key can come back without one.
        if (!exists(*ui_image_path(key::Slide{n}))) {
            return false;
        }
    }
    return true;
}

}  // namespace kr::engine
