/*
 * Calls for both pictures early and drops the results, which stay kept.
 */
#include "menu/menu_art.h"

#include "menu/logo.h"
#include "menu/steel_texture.h"

namespace kr::menu {

void prepare_menu_art(float pixels_per_point) {
    (void)steel_pixels();
    (void)logo_pixels(logo_pixel_height(pixels_per_point));
}

}  // namespace kr::menu
