#pragma once

#include "platform/graphics/Types.h"

// The trainer's colours, named for what they paint; the sheet and the windows share them.
namespace Palette {

inline constexpr TColor workGreen = 0x99DD66;  // the work region, cards and badges
inline constexpr TColor paleGround = 0xEEFFCC; // the window, the card strip, the active answer box
inline constexpr TColor oliveInk = 0x587942;   // answered cards and the dotted separators
inline constexpr TColor frameGreen = 0x669944; // the active card's frame, the bar between the scroll buttons
inline constexpr TColor activeInk = 0x003300;
inline constexpr TColor activeGround = 0xFFFFFF;
inline constexpr TColor rightInk = 0x008000;
inline constexpr TColor wrongInk = 0xD03333;
inline constexpr TColor statusGround = 0xDDDD80; // the status bar and the settings dialog
inline constexpr TColor titleInk = 0xCCCC70;
inline constexpr TColor statusInk = 0x909020;
inline constexpr TColor statusRule = 0xCCCCA0;
// The ground of the save button's glyph: the colour the button leaves transparent.
inline constexpr TColor glyphKey = 0xFFFFCC;

} // namespace Palette
