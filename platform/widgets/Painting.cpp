/*
 * Translates the layer's colours, cursors and shift states to or from Qt's types for its controls.
 * The functions keep no state, so each result depends on the arguments alone.
 */
#include "platform/widgets/Painting.h"

#include "platform/components/Graphics.h"

#include <QColor>
#include <QPainter>

void DrawEdge(QPainter& painter, const QRect& area, TColor topLeft, TColor bottomRight) {
    const QColor light = ToQColor(topLeft);
    const QColor dark = ToQColor(bottomRight);
    painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), light);
    painter.fillRect(QRect(area.left(), area.top(), 1, area.height()), light);
    // QRect's bottom() and right() are the last pixels inside: left 10 and width 5 put the right
    // line at x = 14. Painted last, this colour takes the top-right and bottom-left corners.
    painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), dark);
    painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), dark);
}

Qt::CursorShape CursorShapeOf(TCursor cursor) {
    switch (cursor) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    // A cursor without a case of its own shows the arrow.
    default:
        return Qt::ArrowCursor;
    }
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier) {
        shift |= ssShift;
    }
    if (modifiers & Qt::ControlModifier) {
        shift |= ssCtrl;
    }
    if (modifiers & Qt::AltModifier) {
        shift |= ssAlt;
    }
    if (buttons & Qt::LeftButton) {
        shift |= ssLeft;
    }
    if (buttons & Qt::RightButton) {
        shift |= ssRight;
    }
    if (buttons & Qt::MiddleButton) {
        shift |= ssMiddle;
    }
    return shift;
}
