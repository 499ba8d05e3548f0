/*
 * Each converter decodes or builds one picture, brings it to 8-bit RGB or RGBA and ends in the
 * same save step. Install files come through the lookup, while recolouring and the terrain
 * placeholder read the run's own output directory, so the entries that write those assets must be
 * handled first. Warnings and missing files gather in the run without failing the entry.
 */
#include "import/image_entries.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "assets/image_file.h"
#include "assets/picture_convert.h"
#include "import/entry_convert.h"
#include "import/install_lookup.h"
#include "import/picture_mask.h"
#include "import/recolour.h"
#include "import/terrain_placeholder.h"

namespace kr::import {

namespace {

std::filesystem::path output_path(const ImportRun& run, std::string_view asset) {
    return run.options.assets / std::filesystem::path(std::string(asset));
}

Status save_asset(ImportRun& run, std::string_view asset, const assets::Rgb8OrRgba8& image) {
    // Saving comes before counting: a failed write returns here, so the asset is never noted as
    // written.
    KR_CHECK(assets::save_png(image, output_path(run, asset)));
    note_written(run, asset);
    return {};
}

void warn(ImportRun& run, std::string_view asset, const std::string& text) {
    run.warnings.push_back(std::string(asset) + ": " + text);
}

}  // namespace

Status convert_image_entry(ImportRun& run, std::string_view asset, const how::Image& image) {
    KR_TRY(found, find_game_file(run.options, image.from));
    KR_TRY(picture, assets::decode_image(*found));
    if (image.alpha) {
        if (const auto mask_file = read_game_file(run.options.install, *image.alpha)) {
            KR_TRY(mask, assets::decode_image(*mask_file));
            MaskedPicture masked = merge_alpha(*picture, *mask);
            // A warning does not end the entry: the picture that came back from the merge is still
            // saved.
            if (masked.warning) {
                warn(run, asset, *masked.warning);
            }
            return save_asset(run, asset, std::move(masked.image));
        }
        // Reached only when the mask could not be read from the install; one that is read but does
        // not decode fails the entry above.
        note_missing(run, *image.alpha);
        if (!assets::has_alpha(picture->layout)) {
            warn(run, asset,
                 "imported without transparency (" + *image.alpha + " is not in the install)");
        }
    }
    return save_asset(run, asset, assets::to_rgb8_or_rgba8(*picture));
}

Status convert_picture_entry(ImportRun& run, std::string_view asset, const how::Picture& picture) {
    if (picture.game_file) {
        // The placeholder stands in only for an absent file: a game picture that is found but does
        // not decode fails the entry.
        if (const auto found = read_game_file(run.options.install, *picture.game_file)) {
            KR_TRY(decoded, assets::decode_image(*found));
            return save_asset(run, asset, assets::to_rgb8_or_rgba8(*decoded));
        }
        note_missing(run, *picture.game_file);
    }
    KR_TRY(placeholder, mission_placeholder(run.options.assets, picture.mission));
    KR_CHECK(save_asset(run, asset, std::move(placeholder).value()));
    // When a rendering failed, the driver has already added its own warning before falling back to
    // this conversion.
    if (!run.options.render_picture) {
        warn(run, asset, "placeholder picture (the shaded terrain); the game's import renders it");
    }
    return {};
}

Status convert_recolour_entry(ImportRun& run, std::string_view asset,
                              const how::Recolour& recolour) {
    KR_TRY(source, assets::decode_image(output_path(run, recolour.from)));
    const RecolourParams params{recolour.hue, recolour.min_saturation, recolour.value,
                                recolour.thicken, recolour.at_width};
    return save_asset(run, asset, recolour_image(*source, params));
}

}  // namespace kr::import
