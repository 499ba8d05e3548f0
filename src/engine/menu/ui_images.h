#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "assets/image_resample.h"
#include "engine/menu/menu_states.h"
#include "menu/menu_host.h"
#include "menu/painter.h"

// The menu's art from the asset folder (mission pictures, the tutorial's
// slides and their backdrop, the tally and life icons): each picture is
// loaded the first time a screen asks for it and kept for the run, and so
// is a picture that was not found, so that a missing file is looked for
// only once.
namespace kr::engine {

// A file's bytes by its path under the asset folder (resolved as every
// asset path is); none when there is no such file or it cannot be read.
using AssetBytesReader = std::function<std::optional<std::string>(std::string_view path)>;
// Whether a path under the asset folder names a file.
using AssetPresence = std::function<bool(std::string_view path)>;

// Slides are uploaded at most this large.
inline constexpr std::uint32_t kMaxSlideWidth = 1600;
inline constexpr std::uint32_t kMaxSlideHeight = 1200;
// The tutorial's slides are 1 to this.
inline constexpr std::uint32_t kTutorialSlideCount = 8;

// The key's picture under the asset folder, such as "ui/backgrounds/marquee3.png".
// None for a mission identifier holding "/", "\" or "..": the identifier
// goes into the path as it is, and must not lead out of the missions folder.
std::optional<std::string> ui_image_path(const menu::UiImageKey& key);

// "kr-art:" and the key's debug text: `Mission("id")`, `Slide(3)`,
// `SlideBackdrop`, `TallyIcon(Gold)`, `Life`.
std::string ui_image_texture_name(const menu::UiImageKey& key);

// The size a slide of that size is uploaded at: scaled down by
// min(1600 / width, 1200 / height) when larger, each side rounded to the
// nearest (halves away from zero); otherwise unchanged.
menu::PixelSize capped_slide_size(std::uint32_t width, std::uint32_t height);

// The key's picture as 8-bit RGBA, slides and the slide backdrop capped
// (a bilinear resample); none when the file is missing, unreadable or no
// picture.
std::optional<assets::RgbaImage> load_ui_picture(const AssetBytesReader& read,
                                                 const menu::UiImageKey& key);

// The cached texture of the key, loading and registering it with the
// painter on the first request; a picture that did not load is kept as a
// null handle and answers null from then on.
menu::TextureHandle ui_image(UiImageMap& images, menu::Painter& painter,
                             const AssetBytesReader& read, const menu::UiImageKey& key);

// Whether all eight tutorial slides are present (no decoding): false at the
// first missing one.
bool tutorial_slides_present(const AssetPresence& exists);

}  // namespace kr::engine
