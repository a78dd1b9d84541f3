#pragma once

// Small pieces the layer's controls share. Only the layer includes this header.

#include "platform/components/Types.h"

#include <QRect>
#include <Qt>

class QPainter;

// A one-pixel edge around the rectangle's outermost pixels: light or dark at the top and left, the
// other colour at the bottom and right, as raised and sunken edges are drawn.
void DrawEdge(QPainter& painter, const QRect& area, TColor topLeft, TColor bottomRight);

// The pointer shape Qt shows for a cursor.
Qt::CursorShape CursorShapeOf(TCursor cursor);

// The shift state of a key or mouse event.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
