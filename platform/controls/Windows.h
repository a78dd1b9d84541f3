#pragma once

// The few Windows user and GDI services the program calls, on Qt.

#include "platform/graphics/Types.h"

#include <cstdint>

class QWidget;

using HWND = QWidget*;
using UINT = unsigned;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using BOOL = int;

// A region of pixels; the window that is given it owns it from then on.
struct RegionHandle;
using HRGN = RegionHandle*;

// A rectangle from (x1, y1) to (x2, y2), right and bottom edges excluded, with corner ellipses
// width x height.
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int width, int height);
// Makes the region the window's visible shape, which also bounds its mouse input. Takes ownership.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);

inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;

constexpr LPARAM MAKELONG(Word low, Word high) {
    return static_cast<LPARAM>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}

// Handles the messages above; others are ignored and answer 0.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
