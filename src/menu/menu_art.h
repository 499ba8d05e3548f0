#pragma once

// The menu's pictures that take long to make (the steel's values, the
// banner's logo at its height), made ahead on a thread of the start while
// the window and its graphics open, so that the first menu frame only
// uploads them. A frame asking before they are done waits for them.

namespace kr::menu {

// Makes the steel values and the logo for a window of this many pixels per
// point; each is kept for the process and what a frame asks for later.
void prepare_menu_art(float pixels_per_point);

}  // namespace kr::menu
