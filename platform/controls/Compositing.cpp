/*
 * Paints a window's ground and its graphic children, and finds the graphic child under a point.
 * Both walk the same list in opposite directions, so the child painted last is the first one hit.
 */
#include "platform/controls/Controls.h"

#include "platform/graphics/Painting.h"

#include <QPainter>

void TWinControl::PaintWindow(QPainter& painter, const QRect& dirty) {
    FillSnapped(painter, dirty, ToQColor(Color()));
    const QPoint origin = ClientOrigin();
    for (TControl* control : controls) {
        if (control->IsWindowed() || !control->Visible()) {
            continue;
        }
        auto* graphic = static_cast<TGraphicControl*>(control);
        const QRect area = graphic->BoundsRect().translated(origin);
        if (!area.intersects(dirty) || area.isEmpty()) {
            continue;
        }
        painter.save();
        // Each child is limited to its own bounds and the dirty area; save and restore keep its
        // clip and offset from the next child.
        const QRect clip = area.intersected(dirty);
        if (painter.worldTransform().type() > QTransform::TxTranslate) {
            // Scaled, the clip is the control's own pixels, as its widget would be placed.
            const QRect pixels = SnappedOnWidget(painter, area).intersected(SnappedOnWidget(painter, clip));
            const WidgetPixels onWidget(painter);
            painter.setClipRect(pixels);
        } else {
            painter.setClipRect(clip);
        }
        painter.translate(area.topLeft());
        graphic->Paint(painter);
        painter.restore();
    }
}

TGraphicControl* TWinControl::GraphicControlAt(const QPoint& point) const {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        TControl* control = *it;
        // The point is in client coordinates, like the bounds, so ClientOrigin is not added here
        // as it is in painting.
        if (!control->IsWindowed() && control->Visible() && control->BoundsRect().contains(point)) {
            return static_cast<TGraphicControl*>(control);
        }
    }
    return nullptr;
}
