#pragma once

// Small pieces the layer's controls share. Only the layer includes this header.

#include "platform/graphics/Types.h"

#include <QRect>
#include <QTransform>
#include <Qt>

class QColor;
class QFont;
class QPainter;
class QRegion;

// The design scaled: each edge of a rectangle goes to the nearest pixel, a half going down and right
// as Qt rounds a widget's place onto the device's pixels, so neighbours abut with no gap or overlap; a
// rectangle at least one design pixel wide or high keeps at least one pixel, that which it covers more of, so
// a one-pixel line never vanishes or doubles.
int NearestPixel(qreal edge);
// A length of design pixels on Qt's pixels at the scale, rounded; and a length of Qt's pixels in design
// pixels, rounded up, so that the design covers those pixels whole. Both the same length at 1.
int PixelLength(int design, qreal scale);
int DesignLength(int pixels, qreal scale);
QRect SnapRect(const QRectF& mapped, bool keepWidth, bool keepHeight);
// A rectangle in the painter's coordinates on the widget's pixels the rule above gives it: Qt's pixels,
// as the widgets are placed, which Qt puts on the device's at its own ratio as it puts the widgets.
QRect SnappedOnWidget(const QPainter& painter, const QRect& rect);
// Fills the rectangle on the pixels SnappedOnWidget gives it, or as given where nothing is scaled.
void FillSnapped(QPainter& painter, const QRect& rect, const QColor& colour);

// While it lives, the painter paints in the widget's pixels.
class WidgetPixels {
public:
    explicit WidgetPixels(QPainter& painter);
    WidgetPixels(const WidgetPixels&) = delete;
    WidgetPixels& operator=(const WidgetPixels&) = delete;
    ~WidgetPixels();

private:
    QPainter& painter;
    QTransform design;
};
// A region in design pixels on widget pixels at the scale, rectangle by rectangle.
QRegion ScaledRegion(const QRegion& design, qreal scale);
// The widget property that keeps a window's shape in design pixels, cut again at each scale.
inline constexpr char designMaskProperty[] = "trainerDesignMask";

// The font at the scale: its pixel size times the scale, rounded, at least 1.
QFont ScaledFont(const QFont& font, qreal scale);

// A one-pixel edge around the rectangle's outermost pixels: light or dark at the top and left, the
// other colour at the bottom and right, as raised and sunken edges are drawn.
void DrawEdge(QPainter& painter, const QRect& area, TColor topLeft, TColor bottomRight);

// The pointer shape Qt shows for a cursor.
Qt::CursorShape CursorShapeOf(TCursor cursor);

// The shift state of a key or mouse event.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
