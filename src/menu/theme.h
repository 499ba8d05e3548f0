#pragma once

// The menu's colours: one list that every screen, widget and the HUD draw
// from, so that a shade changes in one place.

#include "menu/painter.h"

namespace kr::menu {

// Body text, values and titles.
inline constexpr Rgba kThemeText = opaque(0xE3D6B0);
// Labels, captions and second lines beside the body text.
inline constexpr Rgba kThemeTextSecondary = opaque(0xB4AA8A);
// Text under the focus or the pointer, and emphasis.
inline constexpr Rgba kThemeTextBright = opaque(0xF3EACD);
// Text of what cannot be chosen now, and hints.
inline constexpr Rgba kThemeTextDim = opaque(0x74705E);
// The gold of the selection, scores and headings.
inline constexpr Rgba kThemeGold = opaque(0xC9B648);
// Warnings and notes that ask for attention.
inline constexpr Rgba kThemeWarning = opaque(0xE28E52);
// Errors, and the red team.
inline constexpr Rgba kThemeError = opaque(0xF5806E);
// Separating lines and the scroll bars' thumbs.
inline constexpr Rgba kThemeSeparator = opaque(0x4C5247);
// The sunken well of text fields, boxes, bars and picture frames: its fill
// from the darker top to the bottom, and its border while not hovered.
inline constexpr Rgba kThemeWellTop = opaque(0x111311);
inline constexpr Rgba kThemeWellBottom = opaque(0x171916);
inline constexpr Rgba kThemeWellBorder = opaque(0x5E6359);

}  // namespace kr::menu
