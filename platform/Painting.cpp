/*
 * Offers two helpers without state: one draws a two-coloured edge, the other turns Qt's modifier
 * and button flags into a TShiftState.
 */
#include "Painting.h"

#include "Graphics.h"

#include <QColor>
#include <QPainter>

void DrawEdge(QPainter& painter, const QRect& area, TColor topLeft, TColor bottomRight) {
    // The last column inside the area: left 10 and width 5 give 14.
    const int right = area.left() + area.width() - 1;
    const int bottom = area.top() + area.height() - 1;
    painter.setPen(ToQColor(topLeft));
    painter.drawLine(area.left(), area.top(), right, area.top());
    painter.drawLine(area.left(), area.top(), area.left(), bottom);
    // Drawn second, so this colour takes the top right and bottom left corners.
    painter.setPen(ToQColor(bottomRight));
    painter.drawLine(area.left(), bottom, right, bottom);
    painter.drawLine(right, area.top(), right, bottom);
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    // Flags add up: Shift with the left button gives 1 | 8 = 9.
    TShiftState shift = 0;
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
