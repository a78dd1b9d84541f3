/*
 * Gives a few Windows-style window calls a Qt footing: rounded window shapes and the text margins
 * of an edit. A shape is built in design pixels, then scaled into a widget mask by the call that
 * also frees its handle.
 */
#include "platform/controls/Windows.h"

#include "platform/controls/EditWidget.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Painting.h"

#include <QRegion>
#include <QVariant>
#include <QWidget>

#include <cmath>

struct RegionHandle {
    QRegion region;
};

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int width, int height) {
    // Built row by row, like a GDI region: whole pixels, no blending at the corners.
    auto* handle = new RegionHandle;
    const int w = x2 - x1;
    const int h = y2 - y1;
    const double rx = std::min(width, w) / 2.0;
    const double ry = std::min(height, h) / 2.0;
    for (int row = 0; row < h; ++row) {
        const double centre = row + 0.5;
        double dy = 0;
        if (centre < ry) {
            dy = ry - centre;
        } else if (centre > h - ry) {
            dy = centre - (h - ry);
        }
        // How far the corner ellipse cuts into this row, measured at the row's centre. With both
        // radii 4, row 0 has dy = 3.5 and an inset of about 2.06, so 2 pixels go at each end.
        const double inset = ry > 0 ? rx - rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (ry * ry))) : 0;
        const int left = static_cast<int>(std::lround(inset));
        const int right = w - left;
        if (right > left) {
            handle->region += QRect(x1 + left, y1 + row, right - left, 1);
        }
    }
    return handle;
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
    // The region is freed here too, so the caller must not use the handle after any call.
    if (!window) {
        delete region;
        return 0;
    }
    if (region) {
        // The unscaled shape is kept beside the mask, which holds it only at the current scale.
        window->setProperty(designMaskProperty, region->region);
        window->setMask(ScaledRegion(region->region, LayerScale()));
        delete region; // the window owns the shape now
    } else {
        window->setProperty(designMaskProperty, QVariant());
        window->clearMask();
    }
    if (redraw) {
        window->update();
    }
    return 1;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = qobject_cast<EditWidget*>(window);
    if (message == EM_SETMARGINS && edit && edit->Owner()) {
        TEdit* owner = edit->Owner();
        // The low word is the left margin, the high word the right: 0x00050003 means 3 and 5. A
        // side whose flag is missing keeps its present margin.
        const int left = (wParam & EC_LEFTMARGIN) ? static_cast<int>(lParam & 0xFFFF) : owner->LeftMargin();
        const int right =
            (wParam & EC_RIGHTMARGIN) ? static_cast<int>((lParam >> 16) & 0xFFFF) : owner->RightMargin();
        owner->SetMargins(left, right);
    }
    return 0;
}
