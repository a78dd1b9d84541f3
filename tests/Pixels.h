#pragma once

// Reading what a test grabbed or shot: colours compared channel by channel, counted over an area,
// and named in failure messages. Plain QImage work, so the offscreen tests and the tests that shoot a
// real screen share it.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace pixels {

// The largest difference of one channel: what a JPEG block or a glyph's rim moves a colour by.
inline int Distance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

inline bool Near(QRgb a, QRgb b, int tolerance) {
    return Distance(a, b) <= tolerance;
}

inline QString Hex(QRgb colour) {
    return QString("#%1").arg(colour & 0xFFFFFF, 6, 16, QChar('0')).toUpper();
}

// The colour at a point without its alpha; 0 outside the image, so that a probe of a smaller
// picture than expected fails on its colour instead of reading past the edge.
inline QRgb PixelAt(const QImage& image, QPoint at) {
    return image.valid(at) ? image.pixel(at) & 0xFFFFFFu : 0;
}

inline QRgb ColourAt(const QImage& image, int x, int y) {
    return PixelAt(image, QPoint(x, y));
}

// How many pixels of the area, where it lies in the image, are within tolerance of the colour.
inline int CountNear(const QImage& image, const QRect& area, QRgb colour, int tolerance) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += Near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

inline int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    return CountNear(image, area, colour, 0);
}

// The first and the last column of an area that hold a colour other than the ground; -1 if none.
inline int FirstInkColumn(const QImage& image, const QRect& area, QRgb ground) {
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (ColourAt(image, x, y) != ground) {
                return x;
            }
        }
    }
    return -1;
}

inline int LastInkColumn(const QImage& image, const QRect& area, QRgb ground) {
    for (int x = area.right(); x >= area.left(); --x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (ColourAt(image, x, y) != ground) {
                return x;
            }
        }
    }
    return -1;
}

} // namespace pixels
