/*
 * Puts rectangles, lengths, regions and fonts given in design units onto whole widget pixels, and
 * translates cursors and input states between Qt and the program's types. Drawing under a scale
 * follows one order: map and snap the rectangle with the painter's transform, clear that transform
 * through WidgetPixels, then paint in plain pixels. A painter that is only translated skips this
 * and paints directly.
 */
#include "platform/graphics/Painting.h"

#include "platform/graphics/Graphics.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

// 10.5 gives 11 and -0.5 gives 0: floor sends halves the same way on both sides of zero, where
// lround would send -0.5 to -1.
int NearestPixel(qreal edge) {
    // A little slack, so that an edge the scale puts on a half lands the same way however the
    // transform that took it there was composed.
    return static_cast<int>(std::floor(edge + 0.5 + 1e-9));
}

int PixelLength(int design, qreal scale) {
    return qFuzzyCompare(scale, 1.0) ? design : static_cast<int>(std::lround(design * scale));
}

// At 1.5, 5 pixels need 4 units (3.33 rounded up) and 6 need exactly 4. The small subtraction
// keeps a quotient a hair above 4 from becoming 5.
int DesignLength(int pixels, qreal scale) {
    return qFuzzyCompare(scale, 1.0) ? pixels : static_cast<int>(std::ceil(pixels / scale - 1e-6));
}

namespace {

bool Unscaled(const QPainter& painter) {
    return painter.worldTransform().type() <= QTransform::TxTranslate;
}

} // namespace

WidgetPixels::WidgetPixels(QPainter& painter)
    : painter(painter)
    , design(painter.worldTransform()) {
    // The identity drops the translation along with the scale, so coordinates must be mapped
    // before this object is made. The painter must outlive it, as the destructor writes the
    // transform back.
    painter.setWorldTransform(QTransform());
}

WidgetPixels::~WidgetPixels() {
    painter.setWorldTransform(design);
}

namespace {

// A span narrower than a pixel whose edges round to one place keeps the pixel it covers more of.
void KeepOnePixel(qreal near, qreal far, int& from, int& to) {
    if (to > from) {
        return;
    }
    // For 10.6 to 10.9 both edges round to 11; 0.4 lies before 11 and nothing after, so pixel 10
    // is kept. A tie goes to the lower pixel.
    if (from - near >= far - from) {
        to = from;
        from -= 1;
    } else {
        to = from + 1;
    }
}

} // namespace

QRect SnapRect(const QRectF& mapped, bool keepWidth, bool keepHeight) {
    int left = NearestPixel(mapped.left());
    int top = NearestPixel(mapped.top());
    int right = NearestPixel(mapped.right());
    int bottom = NearestPixel(mapped.bottom());
    if (keepWidth) {
        KeepOnePixel(mapped.left(), mapped.right(), left, right);
    }
    if (keepHeight) {
        KeepOnePixel(mapped.top(), mapped.bottom(), top, bottom);
    }
    return QRect(left, top, right - left, bottom - top);
}

QRect SnappedOnWidget(const QPainter& painter, const QRect& rect) {
    // The keep flags come from the design rectangle, so one that is empty there is not widened to
    // a pixel.
    return SnapRect(painter.worldTransform().mapRect(QRectF(rect)), rect.width() > 0, rect.height() > 0);
}

void FillSnapped(QPainter& painter, const QRect& rect, const QColor& colour) {
    if (Unscaled(painter)) {
        painter.fillRect(rect, colour);
        return;
    }
    const QRect pixels = SnappedOnWidget(painter, rect);
    const WidgetPixels onWidget(painter);
    painter.fillRect(pixels, colour);
}

QRegion ScaledRegion(const QRegion& design, qreal scale) {
    if (qFuzzyCompare(scale, 1.0)) {
        return design;
    }
    const QTransform transform = QTransform::fromScale(scale, scale);
    QRegion scaled;
    // Parts that share an edge round it to the same pixel, so snapping them one by one opens no
    // gap between them.
    for (const QRect& part : design) {
        scaled += SnapRect(transform.mapRect(QRectF(part)), true, true);
    }
    return scaled;
}

QFont ScaledFont(const QFont& font, qreal scale) {
    // Qt reports a pixel size of -1 for a font set in points; such a font is returned unscaled.
    if (qFuzzyCompare(scale, 1.0) || font.pixelSize() <= 0) {
        return font;
    }
    QFont scaled = font;
    scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    return scaled;
}

void DrawEdge(QPainter& painter, const QRect& area, TColor topLeft, TColor bottomRight) {
    const QColor light = ToQColor(topLeft);
    const QColor dark = ToQColor(bottomRight);
    // The dark sides are painted last and so own the top-right and bottom-left corners. QRect's
    // right() and bottom() are the last pixels inside, which keeps the edge within the area.
    const auto draw = [&](const QRect& edges) {
        painter.fillRect(QRect(edges.left(), edges.top(), edges.width(), 1), light);
        painter.fillRect(QRect(edges.left(), edges.top(), 1, edges.height()), light);
        painter.fillRect(QRect(edges.left(), edges.bottom(), edges.width(), 1), dark);
        painter.fillRect(QRect(edges.right(), edges.top(), 1, edges.height()), dark);
    };
    if (Unscaled(painter)) {
        draw(area);
        return;
    }
    // Scaled, on the outermost pixels of the rectangle as it is snapped, one pixel thick.
    const QRect edges = SnappedOnWidget(painter, area);
    const WidgetPixels onWidget(painter);
    draw(edges);
}

Qt::CursorShape CursorShapeOf(TCursor cursor) {
    switch (cursor) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// ssDouble cannot be told from these arguments and is not set here.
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
