/*
 * Draws the program's pictures and its icon in Qt, each picture by a function that takes a scale
 * and returns a finished QImage, and lists the pictures in a table that AllDrawings hands out. A
 * drawing function opens a Canvas enlarged by the scale and, where it paints, calls Prepare first,
 * so its coordinates stay in unscaled design pixels; it ends in Finished, or in KeyedGlyph where a
 * key colour has to mark the background. The command pictures share a leaf, a shadow and a line of
 * words through DrawCommandGlyph, which takes the picture itself as an outline and a callback. The
 * icon reuses that leaf: DrawIcon paints it and IconSvg writes it as text from the same paths,
 * gradients and constants, so a change to one of those helpers reaches both. Between calls the
 * code remembers nothing but the font family that CommandFontFamily has found.
 */
#include "tools/Drawings.h"

#include "platform/graphics/Graphics.h"
#include "sheet/Palette.h"
#include "tools/Encoders.h"

#include <QFont>
#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// ---- colours ----

// The grounds the pictures lie on are the program's own colours, from its palette; the rest are the
// pictures' own.

QColor Rgb(QRgb rgb) {
    // The result is opaque, so colours can be written as plain six-digit constants with no alpha
    // byte.
    return QColor::fromRgb(rgb | 0xFF000000u);
}

// Blends each channel, alpha included, in a straight line: t = 0 gives `from`, t = 1 gives `to`,
// and 100 to 200 at t = 0.25 gives 125. t is not clamped, so callers keep it between 0 and 1.
QColor Mix(const QColor& from, const QColor& to, double t) {
    auto channel = [t](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * t));
    };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()), channel(from.alpha(), to.alpha()));
}

// ---- canvas ----

QImage Canvas(QSize size, int scale, const QColor& ground) {
    // The image is sized in real pixels: a 29 by 32 picture at scale 2 is 58 by 64. The
    // premultiplied format is the one that DrawShadow and KeyedGlyph also work in.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    return image;
}

// Painting in design pixels: the same coordinates draw the 1x and the 2x picture.
void Prepare(QPainter& painter, int scale) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
}

// Converts to a format without alpha. DrawClose, DrawSave and DrawIcon do not end here, because
// they paint on a transparent canvas and still need the alpha when the painting is done.
QImage Finished(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// Row by row rather than with QLinearGradient, so that the first and last rows hold the end colours
// exactly and every column is the same.
void FillVerticalGradient(QImage& image, const QColor& top, const QColor& bottom) {
    // Dividing by the last row's index rather than the height makes t reach exactly 1: with 60
    // rows, row 59 gives 59 / 59. A picture one row high would divide by zero, so it takes the top
    // colour instead.
    const int last = image.height() - 1;
    for (int y = 0; y <= last; ++y) {
        const QRgb colour = Mix(top, bottom, last > 0 ? static_cast<double>(y) / last : 0.0).rgb();
        // Pixels are written directly as QRgb, so the image must have a 32-bit format. The colours
        // are opaque, which makes their plain and premultiplied forms the same.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + image.width(), colour);
    }
}

// Three box passes approximate a Gaussian; used for soft shadows.
void BlurAlpha(QImage& mask, int radius) {
    // Blurs in place and expects one byte per pixel, as in Format_Alpha8. A radius of zero or less
    // leaves the mask as it is.
    if (radius <= 0) {
        return;
    }
    const int width = mask.width();
    const int height = mask.height();
    // One line of scratch space, long enough for a row or a column, so that all the passes can
    // share it.
    std::vector<int> buffer(static_cast<size_t>(std::max(width, height)));
    // Averages one line with a sliding window. The line is copied to the buffer first because
    // results overwrite it, and later averages still need the old values. The stride is the
    // distance in bytes between neighbours: 1 along a row, a whole scan line down a column.
    auto pass = [&](int count, int stride, uchar* start) {
        int sum = 0;
        for (int i = 0; i < count; ++i) {
            buffer[static_cast<size_t>(i)] = start[i * stride];
        }
        // Positions beyond the ends count as empty, so a shadow that reaches the border of the
        // image fades there.
        auto at = [&](int i) {
            return i < 0 || i >= count ? 0 : buffer[static_cast<size_t>(i)];
        };
        // Fills the window for pixel 0, which spans -radius to +radius.
        for (int i = -radius; i <= radius; ++i) {
            sum += at(i);
        }
        for (int i = 0; i < count; ++i) {
            start[i * stride] = static_cast<uchar>(sum / (2 * radius + 1));
            // Moves the window one step by adding the value that enters and taking off the one
            // that leaves, so the cost per pixel does not grow with the radius. With radius 1, a
            // lone 255 becomes 85, 85, 85 after one pass.
            sum += at(i + radius + 1) - at(i - radius);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) {
            pass(width, 1, mask.scanLine(y));
        }
        for (int x = 0; x < width; ++x) {
            // Scan lines are padded to a multiple of four bytes, so the step down a column is
            // bytesPerLine and not the width.
            pass(height, static_cast<int>(mask.bytesPerLine()), mask.bits() + x);
        }
    }
}

// A soft shadow of a shape: blurred and offset, painted through the painter under what comes next.
void DrawShadow(QPainter& painter, int scale, const QPainterPath& shape, QPointF offset, double blur,
                const QColor& colour) {
    // The mask covers the whole device in real pixels, so it can be laid back over the picture at
    // 0, 0 without any scaling.
    const QSize size(painter.device()->width(), painter.device()->height());
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // Taking over the painter's transform puts the shape where the caller will paint it,
        // including a translation such as the one DrawCommandGlyph sets. The offset is therefore
        // in design pixels too.
        maskPainter.setTransform(painter.transform());
        maskPainter.setPen(Qt::NoPen);
        maskPainter.setBrush(Qt::black);
        maskPainter.drawPath(shape.translated(offset));
    }
    // The mask is already in real pixels, so the blur has to be scaled by hand: 1.2 gives a radius
    // of 1 at scale 1 and of 2 at scale 2. The mask's painter has ended by now, as its block
    // closed above.
    BlurAlpha(mask, static_cast<int>(std::lround(blur * scale)));
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(colour);
    {
        QPainter tintPainter(&tinted);
        // DestinationIn keeps the tint but multiplies its alpha by the mask's. What remains is the
        // shadow colour, as strong as the blurred shape at that point and gone outside it.
        tintPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tintPainter.drawImage(0, 0, mask);
    }
    painter.save();
    // The tinted image is in real pixels. With the painter's scale and translation still in force
    // it would be enlarged and moved a second time.
    painter.resetTransform();
    painter.drawImage(0, 0, tinted);
    painter.restore();
}

// A button drops the glyph's ground colour (its lower-left pixel) and shows what lies behind. Edges
// anti-aliased against that ground would leave a pale fringe on any other colour, so the drawing is
// made on a transparent canvas, its soft edges blend into the colour the glyph is really shown on, and
// only pixels the drawing leaves (all but) untouched take the ground colour.
QImage KeyedGlyph(const QImage& drawing, const QColor& ground, const QColor& shownOn) {
    constexpr int Untouched = 12; // alpha below this is left as ground
    QImage glyph(drawing.size(), QImage::Format_RGB32);
    // The blend below adds the drawing's channels without multiplying them by alpha, which is
    // right only for premultiplied pixels.
    const QImage source = drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = ground.rgb();
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(glyph.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            if (alpha < Untouched) {
                out[x] = key;
                continue;
            }
            // Source-over on one channel, rounded by the 127. With alpha 128, a premultiplied 64
            // over 200 gives 64 + (200 * 127 + 127) / 255 = 164. At alpha 255 the drawing's colour
            // comes through unchanged.
            auto over = [&](int colour, int behind) {
                return colour + (behind * (255 - alpha) + 127) / 255;
            };
            QRgb colour = qRgb(over(qRed(in[x]), shownOn.red()), over(qGreen(in[x]), shownOn.green()),
                               over(qBlue(in[x]), shownOn.blue()));
            if (colour == key) {
                // Flips the lowest bit of blue, a change too small to see but enough to differ
                // from the key.
                colour ^= 1; // a drawn pixel must never turn transparent
            }
            out[x] = colour;
        }
    }
    return glyph;
}

// ---- the answer marks ----

QImage DrawRightAnswer(int scale) {
    // The size given here is repeated in this picture's row of the Drawings table and has to agree
    // with it; the same holds for the other pictures.
    QImage image = Canvas({29, 32}, scale, ToQColor(Palette::workGreen));
    QPainter painter(&image);
    Prepare(painter, scale);

    // The highlight sits up and to the left of the disc's centre at (14, 18.5). The far rim is 5 +
    // 11.5 = 16.5 units from it, beyond the radius of 15, and there the end colour simply
    // continues.
    QRadialGradient face(QPointF(11.0, 14.5), 15.0);
    face.setColorAt(0.0, Rgb(0xFFFFFF));
    face.setColorAt(1.0, Rgb(0xE2F3C8));
    painter.setPen(QPen(Rgb(0x355A26), 1.0));
    painter.setBrush(face);
    painter.drawEllipse(QPointF(14.0, 18.5), 11.5, 11.5);

    QPainterPath tick;
    tick.moveTo(7.0, 17.0);
    tick.lineTo(12.5, 24.0);
    tick.quadTo(16.5, 12.5, 25.5, 4.5);
    painter.setBrush(Qt::NoBrush);
    // The tick is stroked twice along one path, wide and dark first, then narrow and bright. The
    // dark stroke shows as a rim of (5.2 - 3.0) / 2 = 1.1 on both sides.
    painter.setPen(QPen(Rgb(0x1B6A12), 5.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    painter.setPen(QPen(Rgb(0x2EDB24), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return Finished(image);
}

// Two discs, the paler one inside the darker, leave a ring, and a pair of parallel diagonal
// strokes crosses both.
QImage DrawWrongAnswer(int scale) {
    QImage image = Canvas({33, 30}, scale, ToQColor(Palette::workGreen));
    QPainter painter(&image);
    Prepare(painter, scale);

    const QPointF centre(16.5, 15.0);
    painter.setPen(QPen(Rgb(0x5E2020), 1.0));
    painter.setBrush(Rgb(0xF3907F));
    painter.drawEllipse(centre, 13.0, 13.0);
    QRadialGradient inner(centre - QPointF(2.0, 2.0), 10.0);
    inner.setColorAt(0.0, Rgb(0xFFF6F4));
    inner.setColorAt(1.0, Rgb(0xFDD9D4));
    painter.setPen(QPen(Rgb(0x8E3A30), 0.8));
    painter.setBrush(inner);
    painter.drawEllipse(centre, 8.6, 8.6);

    // Unit vectors at 45 degrees: `along` points to the lower right, `across` to the upper right.
    // The strokes lie 2.6 to either side of the centre and run 12 each way, so their ends are
    // about 12.3 from the centre, within the outer disc's radius of 13.
    const QPointF along(std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2);
    const QPointF across(along.y(), -along.x());
    painter.setPen(QPen(Rgb(0x3A1414), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (const double offset : {-2.6, 2.6}) {
        const QPointF middle = centre + across * offset;
        painter.drawLine(middle - along * 12.0, middle + along * 12.0);
    }
    return Finished(image);
}

// ---- bands and markers ----

QImage DrawBand(int scale, QRgb top, QRgb bottom) {
    // The ground given here never shows, since the gradient overwrites all the rows.
    QImage image = Canvas({700, 60}, scale, Rgb(top));
    FillVerticalGradient(image, Rgb(top), Rgb(bottom));
    return Finished(image);
}

QImage DrawBandBottom(int scale) {
    return DrawBand(scale, Palette::workGreen, 0xECFFC8);
}
QImage DrawBandTop(int scale) {
    return DrawBand(scale, 0xECFECC, 0x9ADD69);
}

// The side that the marker's tip is on, which is the opposite of the side named in the functions
// that use it.
enum class Pointing { Left, Right };

QImage DrawMarker(int scale, QSize size, Pointing pointing) {
    QImage image = Canvas(size, scale, Qt::white);
    QPainter painter(&image);
    Prepare(painter, scale);
    const double w = size.width();
    const double h = size.height();
    // The base fills one whole side of the picture and the tip touches the middle of the other, so
    // swapping the two x values mirrors the triangle.
    const double baseX = pointing == Pointing::Left ? w : 0.0;
    const double tipX = pointing == Pointing::Left ? 0.0 : w;
    const std::array<QPointF, 3> corners{QPointF(baseX, 0.0), QPointF(baseX, h), QPointF(tipX, h / 2)};
    painter.setPen(Qt::NoPen);
    painter.setBrush(Rgb(0xF0F054));
    painter.drawPolygon(corners.data(), static_cast<int>(corners.size()));
    return Finished(image);
}

// The right-hand marker points left and the left-hand one points right. They also differ in width,
// 15 against 17, so neither is an exact mirror of the other.
QImage DrawMarkerRight(int scale) {
    return DrawMarker(scale, {15, 36}, Pointing::Left);
}
QImage DrawMarkerLeft(int scale) {
    return DrawMarker(scale, {17, 36}, Pointing::Right);
}

// ---- hourglass ----

void DrawHourglassCap(QPainter& painter, double top) {
    // A disc seen slightly from above: a flat ellipse for the face and a wall 2.2 deep below it.
    // With the face 4.4 high, a cap takes up 6.6 units from `top` down, so the lower one, at 32.2,
    // ends at 38.8 inside the 40-unit picture.
    const QRectF face(1.5, top, 22.0, 4.4);
    QPainterPath body;
    body.moveTo(face.left(), face.center().y());
    body.lineTo(face.left(), face.center().y() + 2.2);
    // Qt measures arc angles anticlockwise, so starting at 180 and sweeping 180 follows the lower
    // half of the ellipse from its left end to its right end.
    body.arcTo(face.translated(0.0, 2.2), 180.0, 180.0);
    body.lineTo(face.right(), face.center().y());
    body.closeSubpath();
    painter.setPen(QPen(Rgb(0x3F4A10), 0.8));
    painter.setBrush(Rgb(0x6B7D1E));
    painter.drawPath(body);
    QLinearGradient shine(face.topLeft(), face.topRight());
    shine.setColorAt(0.0, Rgb(0x8FA236));
    shine.setColorAt(0.4, Rgb(0xC2D162));
    shine.setColorAt(1.0, Rgb(0x8A9C30));
    painter.setBrush(shine);
    // The face goes on last, because the body's straight top edge runs through the middle of the
    // ellipse and has to be covered.
    painter.drawEllipse(face);
}

QImage DrawHourglass(int scale) {
    QImage image = Canvas({25, 40}, scale, ToQColor(Palette::statusGround));
    QPainter painter(&image);
    Prepare(painter, scale);

    // The glass: two bulbs meeting at a narrow waist.
    QPainterPath glass;
    // The outline is symmetric about x = 12.5, and the waist between 11.6 and 13.4 is 1.8 wide. An
    // edit to one side needs its mirror on the other, where x becomes 25 - x.
    glass.moveTo(7.0, 6.0);
    glass.cubicTo(5.0, 12.0, 7.5, 16.5, 11.6, 20.0);
    glass.cubicTo(7.5, 23.5, 5.0, 28.0, 7.0, 34.0);
    glass.lineTo(18.0, 34.0);
    glass.cubicTo(20.0, 28.0, 17.5, 23.5, 13.4, 20.0);
    glass.cubicTo(17.5, 16.5, 20.0, 12.0, 18.0, 6.0);
    glass.closeSubpath();
    QLinearGradient glassShade(5.0, 0.0, 20.0, 0.0);
    glassShade.setColorAt(0.0, Rgb(0xF4F4D2));
    glassShade.setColorAt(0.35, Rgb(0xFFFFF0));
    glassShade.setColorAt(1.0, Rgb(0xE6E6B4));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glassShade);
    painter.drawPath(glass);

    // Sand: what is left above the waist, the thin stream and the heap below.
    painter.save();
    // The sand shapes are drawn larger than the glass and rely on this clip for their curved
    // sides. The surrounding save and restore end the clip before the outline and the pillars.
    painter.setClipPath(glass);
    const QColor sand = Rgb(0xC7A443);
    painter.setBrush(sand);
    painter.drawRect(QRectF(0.0, 14.5, 25.0, 6.0));
    painter.setPen(QPen(sand, 0.9));
    painter.drawLine(QPointF(12.5, 19.0), QPointF(12.5, 31.0));
    painter.setPen(Qt::NoPen);
    QPainterPath heap;
    heap.moveTo(4.0, 35.0);
    heap.lineTo(4.0, 31.5);
    heap.quadTo(12.5, 25.0, 21.0, 31.5);
    heap.lineTo(21.0, 35.0);
    heap.closeSubpath();
    painter.drawPath(heap);
    painter.restore();

    // The restore brought back the glass shading as the brush, so without this line the outline
    // pass would fill the glass again and hide the sand. The outline comes after the sand so that
    // the sand cannot cover its inner half.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Rgb(0x5C6A18), 0.9));
    painter.drawPath(glass);

    // Two pillars join the discs.
    for (const double left : {2.6, 19.9}) {
        QLinearGradient round(left, 0.0, left + 2.5, 0.0);
        round.setColorAt(0.0, Rgb(0x9AAE3A));
        round.setColorAt(1.0, Rgb(0x52601A));
        painter.setPen(QPen(Rgb(0x3F4A10), 0.6));
        painter.setBrush(round);
        painter.drawRect(QRectF(left, 5.0, 2.5, 30.0));
    }
    // The caps come last because they hide the ends of the pillars, at 5 and 35, and the top and
    // bottom of the glass.
    DrawHourglassCap(painter, 1.2);
    DrawHourglassCap(painter, 32.2);
    return Finished(image);
}

// ---- scroll arrows ----

enum class Direction { Up, Down };

QImage DrawArrow(int scale, Direction direction) {
    const bool up = direction == Direction::Up;
    QImage image = Canvas({24, 60}, scale, Qt::white);
    // This overwrites all the pixels, so it has to come before the shadow and the arrow head.
    FillVerticalGradient(image, Rgb(up ? 0xF2FFD5 : 0x8CBB65), Rgb(up ? 0x8DBC66 : 0xF1FED4));

    QPainterPath head;
    head.moveTo(12.0, 23.5);
    head.lineTo(19.5, 35.0);
    head.quadTo(12.0, 31.5, 4.5, 35.0);
    head.closeSubpath();
    if (!up) {
        // Mirrors the head in the picture's height, y to 60 - y, so the tip moves from 23.5 to
        // 36.5. The shadow is added afterwards and falls to the lower right for both directions.
        head = QTransform(1.0, 0.0, 0.0, -1.0, 0.0, 60.0).map(head);
    }
    QPainter painter(&image);
    Prepare(painter, scale);
    DrawShadow(painter, scale, head, QPointF(0.8, 1.4), 1.2, QColor(40, 60, 30, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(head);
    painter.end();
    return Finished(image);
}

QImage DrawArrowUp(int scale) {
    return DrawArrow(scale, Direction::Up);
}
QImage DrawArrowDown(int scale) {
    return DrawArrow(scale, Direction::Down);
}

// ---- close cross ----

QPainterPath CrossPath(QPointF centre) {
    QPainterPath bars;
    const double reach = 4.6;
    const double thickness = 3.0;
    QPainterPathStroker stroker;
    stroker.setWidth(thickness);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath lines;
    lines.moveTo(centre + QPointF(-reach, -reach));
    lines.lineTo(centre + QPointF(reach, reach));
    lines.moveTo(centre + QPointF(reach, -reach));
    lines.lineTo(centre + QPointF(-reach, reach));
    // Merges the two crossing bars into one outline with no edges left inside it.
    bars = stroker.createStroke(lines).simplified();
    return bars;
}

// Which side the light seems to come from: a raised cross is light at the upper left and dark at
// the lower right, a sunken one the reverse.
enum class Relief { Raised, Sunken };

void DrawCross(QPainter& painter, QPointF centre, const QColor& face, Relief relief) {
    const QColor light = Rgb(0xFFFFFF);
    const QColor dark = Rgb(0x585556);
    const QPainterPath cross = CrossPath(centre);
    const QPointF edge(0.8, 0.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(relief == Relief::Raised ? light : dark);
    painter.drawPath(cross.translated(-edge));
    painter.setBrush(relief == Relief::Raised ? dark : light);
    painter.drawPath(cross.translated(edge));
    // The face covers the middle of both shifted copies, leaving a thin strip of each as the lit
    // and the shaded edge.
    painter.setBrush(face);
    painter.drawPath(cross);
}

QImage DrawClose(int scale) {
    // Three cells of 16 by 16 side by side, centred at x = 8, 24 and 40. The canvas is transparent
    // because KeyedGlyph tells drawing from background by the alpha.
    QImage image = Canvas({48, 16}, scale, Qt::transparent);
    QPainter painter(&image);
    Prepare(painter, scale);
    DrawCross(painter, QPointF(8.0, 8.0), Rgb(0xA0A0A0), Relief::Raised);
    DrawCross(painter, QPointF(24.0, 8.0), Rgb(0xF76C6C), Relief::Raised);
    DrawCross(painter, QPointF(40.0, 8.0), Rgb(0xF76C6C), Relief::Sunken);
    painter.end();
    // Shown on the pale header and on the settings dialog: edges blend halfway between the two.
    return KeyedGlyph(image, ToQColor(Palette::paleGround),
                      Mix(ToQColor(Palette::paleGround), ToQColor(Palette::statusGround), 0.5));
}

// ---- save tick ----

QPainterPath TickPath(QPointF origin) {
    QPainterPath tick;
    tick.moveTo(origin + QPointF(3.5, 8.5));
    tick.lineTo(origin + QPointF(6.5, 11.5));
    tick.lineTo(origin + QPointF(12.5, 4.5));
    return tick;
}

QImage DrawSave(int scale) {
    QImage image = Canvas({32, 16}, scale, Qt::transparent);
    QPainter painter(&image);
    Prepare(painter, scale);
    const auto pen = [](QRgb colour, double width) {
        return QPen(Rgb(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    // Normal: light green with a dark edge.
    painter.setPen(pen(0x555555, 4.4));
    painter.drawPath(TickPath({0.0, 0.0}));
    painter.setPen(pen(0x80FF80, 2.4));
    painter.drawPath(TickPath({0.0, 0.0}));
    // Disabled: grey over a white copy one pixel lower right, the classic etched look.
    painter.setPen(pen(0xFFFFFF, 2.8));
    painter.drawPath(TickPath({17.0, 1.0}));
    painter.setPen(pen(0x7F7F7F, 2.8));
    painter.drawPath(TickPath({16.0, 0.0}));
    painter.end();

    // Shown only on the settings dialog, so its edges blend into the dialog's colour.
    const QColor ground = ToQColor(Palette::glyphKey);
    const QColor behind = ToQColor(Palette::statusGround);
    const QImage keyed = KeyedGlyph(image, ground, behind);

    // The ground first (only it is transparent), then the pure colours and the blends an anti-aliased
    // edge needs between the pairs that meet.
    const QColor green = Rgb(0x80FF80);
    const QColor edge = Rgb(0x555555);
    const QColor grey = Rgb(0x7F7F7F);
    const QColor white = Rgb(0xFFFFFF);
    // The list holds sixteen colours, as many as four-bit pixels can number, and save.bmp is
    // listed as Bitmap4 below. To add a blend, give up another.
    const QList<QRgb> palette{
        ground.rgb(),
        behind.rgb(),
        green.rgb(),
        edge.rgb(),
        grey.rgb(),
        white.rgb(),
        Mix(behind, edge, 0.25).rgb(),
        Mix(behind, edge, 0.5).rgb(),
        Mix(behind, edge, 0.75).rgb(),
        Mix(edge, green, 0.25).rgb(),
        Mix(edge, green, 0.5).rgb(),
        Mix(edge, green, 0.75).rgb(),
        Mix(behind, grey, 0.33).rgb(),
        Mix(behind, grey, 0.67).rgb(),
        Mix(grey, white, 0.5).rgb(),
        Mix(behind, white, 0.5).rgb(),
    };
    return QuantizeToPalette(keyed, palette);
}

// ---- command glyphs ----

// The pale green swell behind each command: narrow at the upper left, broad towards the lower right.
// The application icon draws it too, in its SVG as well, so its parts are kept apart here.
QPainterPath LeafPath() {
    // Coordinates are those of a 164 by 120 command glyph. LeafToIcon measures this path, so the
    // icon adapts to a new shape by itself, but the letter's centre in IconLetter is fixed and may
    // need moving.
    QPainterPath leaf;
    leaf.moveTo(4.0, 4.0);
    leaf.cubicTo(64.0, 4.0, 152.0, 22.0, 160.0, 74.0);
    leaf.cubicTo(164.0, 104.0, 148.0, 117.0, 116.0, 117.0);
    leaf.cubicTo(40.0, 118.0, 4.0, 84.0, 4.0, 4.0);
    leaf.closeSubpath();
    return leaf;
}

constexpr QRgb LeafEdge = 0xA2D27A;
constexpr double LeafEdgeWidth = 1.0;

QRadialGradient LeafSwell() {
    // The focal point is up and to the left of the centre, which puts the brightest spot there. It
    // has to stay within the radius of 95; now it is 20 away.
    QRadialGradient swell(QPointF(100.0, 70.0), 95.0, QPointF(88.0, 54.0));
    swell.setColorAt(0.0, Rgb(0xE4F7CC));
    swell.setColorAt(0.7, Rgb(0xCDEDA9));
    swell.setColorAt(1.0, Rgb(0xB2DE88));
    return swell;
}

// A light sheen across the swell, running with the leaf from upper left to lower right.
QLinearGradient LeafSheen() {
    // The gradient's axis runs across the leaf, so the band of white lies along it. Both ends have
    // zero alpha, so beyond them nothing is added and the band has no hard border.
    QLinearGradient sheen(QPointF(70.0, 20.0), QPointF(50.0, 52.0));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 140));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    return sheen;
}

void DrawLeaf(QPainter& painter) {
    const QPainterPath leaf = LeafPath();
    painter.setPen(QPen(Rgb(LeafEdge), LeafEdgeWidth));
    painter.setBrush(LeafSwell());
    painter.drawPath(leaf);

    painter.save();
    // The rectangle below covers the whole glyph, and the clip cuts the sheen to the leaf. The
    // restore then lifts the clip, so the picture and words that follow may reach past the leaf.
    painter.setClipPath(leaf);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LeafSheen());
    painter.drawRect(QRectF(0.0, 0.0, 164.0, 120.0));
    painter.restore();
}

void DrawCommandWords(QPainter& painter, const QString& words) {
    QFont font(CommandFontFamily());
    // The size is in design pixels and grows with the painter's scale. Hinting is off because it
    // would fit letters to the pixel grid differently at each scale and shift the widths.
    font.setPixelSize(15);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(Rgb(0x404040));
    painter.drawText(QRectF(0.0, 86.0, 164.0, 24.0), Qt::AlignHCenter | Qt::AlignVCenter, words);
}

// Where the command's picture goes: centred above the words.
constexpr QPointF CommandPictureCentre(82.0, 45.0);

// A command glyph: the leaf, the picture centred above the words with a soft shadow, and the words.
// drawPicture paints the picture's parts in the coordinates of the given outline.
QImage DrawCommandGlyph(int scale, const QPainterPath& outline, const QString& words,
                        const std::function<void(QPainter&)>& drawPicture) {
    QImage image = Canvas({164, 120}, scale, ToQColor(Palette::paleGround));
    QPainter painter(&image);
    Prepare(painter, scale);
    DrawLeaf(painter);
    painter.save();
    // Moves the middle of the outline's bounding box to the picture centre, so a picture can use
    // coordinates of its own; the gears, for instance, are laid out around (0, 0).
    painter.translate(CommandPictureCentre - outline.boundingRect().center());
    // The shadow is made from the whole outline before the picture is painted. Parts that overlap
    // or touch therefore cast one common shadow and none on each other.
    DrawShadow(painter, scale, outline, QPointF(1.5, 2.0), 1.5, QColor(60, 90, 40, 90));
    drawPicture(painter);
    painter.restore();
    // The words are placed in canvas coordinates, so they have to wait until the translation above
    // is undone.
    DrawCommandWords(painter, words);
    painter.end();
    return Finished(image);
}

// Each edge of a jigsaw piece has a knob out or a socket in. The template runs along x from 0 to 1 with
// the outside towards negative y; it is symmetric, so a knob fits the socket it meets.
enum class Edge { Knob, Socket };

// Continues a path that already stands at the template's starting corner. The points are written
// as a socket, with positive y going into the piece, and a knob flips the sign of y. The bulge is
// 0.32 of a side deep, about 9 units on a side of 28.
void AppendEdge(QPainterPath& path, const QTransform& toPiece, Edge edge) {
    const double out = edge == Edge::Knob ? -1.0 : 1.0;
    auto p = [&](double x, double y) {
        return toPiece.map(QPointF(x, y * out));
    };
    path.lineTo(p(0.36, 0.0));
    path.cubicTo(p(0.42, 0.0), p(0.44, 0.06), p(0.40, 0.12));
    path.cubicTo(p(0.33, 0.22), p(0.40, 0.32), p(0.50, 0.32));
    path.cubicTo(p(0.60, 0.32), p(0.67, 0.22), p(0.60, 0.12));
    path.cubicTo(p(0.56, 0.06), p(0.58, 0.0), p(0.64, 0.0));
    path.lineTo(p(1.0, 0.0));
}

QPainterPath JigsawPiece(const QTransform& place, double side, Edge top, Edge right, Edge bottom, Edge left) {
    // Every edge template maps onto one side of the unit square, walking clockwise.
    const std::array<QTransform, 4> sides{
        QTransform(1, 0, 0, 1, 0, 0),
        QTransform(0, 1, -1, 0, 1, 0),
        QTransform(-1, 0, 0, -1, 1, 1),
        QTransform(0, -1, 1, 0, 0, 1),
    };
    const std::array<Edge, 4> edges{top, right, bottom, left};
    // Qt applies the left factor of a product first: the unit square is scaled to the side length,
    // then placed. In the same way, `sides[i] * unit` takes the template to its side of the square
    // before scaling.
    const QTransform unit = QTransform::fromScale(side, side) * place;
    QPainterPath path;
    path.moveTo(unit.map(QPointF(0.0, 0.0)));
    for (size_t i = 0; i < 4; ++i) {
        // The order of `edges` must match that of `sides`. Each side starts at the corner where
        // the one before it ended, so the outline stays in one piece.
        AppendEdge(path, sides[i] * unit, edges[i]);
    }
    path.closeSubpath();
    return path;
}

void DrawPiece(QPainter& painter, const QPainterPath& piece, QRgb colour) {
    const QColor base = Rgb(colour);
    const QRectF box = piece.boundingRect();
    QLinearGradient shade(box.topLeft(), box.bottomRight());
    shade.setColorAt(0.0, base.lighter(125));
    shade.setColorAt(1.0, base.darker(112));
    painter.setPen(QPen(base.darker(170), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(shade);
    painter.drawPath(piece);
}

QImage DrawNewTask(int scale) {
    const double side = 28.0;
    QTransform place;
    place.rotate(-8.0);
    // The shift comes before the rotation, so the neighbours move along the tilted grid and their
    // edges still meet the first piece.
    const QTransform right = QTransform::fromTranslate(side, 0.0) * place;
    const QTransform below = QTransform::fromTranslate(0.0, side) * place;
    // Edges that touch have to be opposites: violet's right knob enters pink's left socket, and
    // green's top knob enters violet's bottom socket.
    const QPainterPath violet = JigsawPiece(place, side, Edge::Knob, Edge::Knob, Edge::Socket, Edge::Socket);
    const QPainterPath pink = JigsawPiece(right, side, Edge::Socket, Edge::Knob, Edge::Knob, Edge::Socket);
    const QPainterPath green = JigsawPiece(below, side, Edge::Knob, Edge::Socket, Edge::Knob, Edge::Socket);
    return DrawCommandGlyph(scale, violet.united(pink).united(green), QStringLiteral("Новая задача"),
                            [&](QPainter& painter) {
                                DrawPiece(painter, green, 0x58B83C);
                                DrawPiece(painter, pink, 0xF28AB8);
                                // Violet touches both of the others and is painted last, so its
                                // outline lies on top along the shared edges.
                                DrawPiece(painter, violet, 0x7C6FE0);
                            });
}

struct Gear {
    QPointF centre;
    int teeth;
    double phase; // radians: a tooth points this way
};

constexpr double GearModule = 3.9; // pitch diameter per tooth; gears that mesh share it

// Radius of the circle on which meshing gears touch: 12 teeth give 3.9 * 12 / 2 = 23.4, and 8
// teeth give 15.6.
double PitchRadius(int teeth) {
    return GearModule * teeth / 2.0;
}

QPainterPath GearPath(const Gear& gear) {
    const double pitch = PitchRadius(gear.teeth);
    const double outer = pitch + 0.9 * GearModule;
    const double root = pitch - 1.05 * GearModule;
    const double step = 2.0 * std::numbers::pi / gear.teeth;
    auto at = [&](double radius, double angle) {
        return gear.centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    };
    QPainterPath path;
    for (int k = 0; k < gear.teeth; ++k) {
        const double a = gear.phase + k * step;
        const QPointF start = at(root, a - 0.30 * step);
        if (k == 0) {
            path.moveTo(start);
        } else {
            path.lineTo(start);
        }
        path.lineTo(at(outer, a - 0.15 * step));
        path.lineTo(at(outer, a + 0.15 * step));
        path.lineTo(at(root, a + 0.30 * step));
        // Follows the root circle to the next tooth in four short lines. They end at 0.30 + 0.40 =
        // 0.70 of a step, which is where the next tooth begins, at 1 - 0.30.
        for (int i = 1; i <= 4; ++i) {
            path.lineTo(at(root, a + (0.30 + 0.4 * i / 4.0) * step));
        }
    }
    path.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(gear.centre, root * 0.32, root * 0.32);
    return path.subtracted(hole);
}

// A gear with `teeth` teeth beside `from`, in the given direction, turned so that the teeth of each enter
// the gaps of the other.
Gear MeshWith(const Gear& from, int teeth, double direction) {
    // The pitch circles touch, so the centres are the sum of the radii apart: 23.4 + 15.6 = 39 for
    // gears of 12 and 8 teeth.
    const double distance = PitchRadius(from.teeth) + PitchRadius(teeth);
    const QPointF centre =
        from.centre + QPointF(distance * std::cos(direction), distance * std::sin(direction));
    // How far the contact point lies from a tooth of `from`, measured so that one tooth step is a
    // full turn of 2 pi. Whole turns do not matter, because they move the new gear by whole teeth.
    const double fromAngle = from.teeth * (direction - from.phase);
    // The new gear faces back along `direction`, hence the added pi. If a tooth of `from` points
    // straight at it, fromAngle is 0 and its own teeth turn by pi / teeth, half a step, so that a
    // gap meets that tooth. Otherwise the offset carries over with a plus sign, since meshing
    // gears turn opposite ways.
    const double phase = direction + std::numbers::pi + (fromAngle + std::numbers::pi) / teeth;
    return {centre, teeth, phase};
}

void DrawGear(QPainter& painter, const Gear& gear, QRgb colour) {
    const QColor base = Rgb(colour);
    const double pitch = PitchRadius(gear.teeth);
    QRadialGradient shade(gear.centre - QPointF(pitch * 0.3, pitch * 0.3), pitch * 1.4);
    shade.setColorAt(0.0, base.lighter(112));
    shade.setColorAt(1.0, base.darker(118));
    painter.setPen(QPen(Rgb(0x5A5A50), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(shade);
    painter.drawPath(GearPath(gear));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(base.darker(150), 0.8));
    // The ring's radius is 0.62 of the root radius, between the hole at 0.32 and the foot of the
    // teeth. It repeats the root formula from GearPath, so the two must change together.
    const double hub = (pitch - 1.05 * GearModule) * 0.62;
    painter.drawEllipse(gear.centre, hub, hub);
}

QImage DrawSettings(int scale) {
    const Gear large{{0.0, 0.0}, 12, 0.1};
    // Each gear is derived from the one before, so changing the large gear's phase or teeth
    // carries through to the others and they stay in mesh.
    const Gear medium = MeshWith(large, 8, -0.62);
    const Gear small = MeshWith(medium, 7, 0.95);
    const QPainterPath all = GearPath(large).united(GearPath(medium)).united(GearPath(small));
    return DrawCommandGlyph(scale, all, QStringLiteral("Настройка"), [&](QPainter& painter) {
        DrawGear(painter, large, 0xF6EC9A);
        DrawGear(painter, medium, 0xBCCAD8);
        DrawGear(painter, small, 0xC4E8A8);
    });
}

QImage DrawExit(int scale) {
    QPainterPath spine;
    spine.moveTo(50.0, 80.0);
    spine.cubicTo(46.0, 52.0, 66.0, 32.0, 98.0, 32.0);
    QPainterPathStroker stroker;
    stroker.setWidth(13.0);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath head;
    head.moveTo(124.0, 30.0);
    head.lineTo(96.0, 12.0);
    head.lineTo(96.0, 52.0);
    head.closeSubpath();
    // The shaft ends at x = 98, two units inside the head, whose base is at 96. That overlap lets
    // the union close into one outline without a seam.
    const QPainterPath arrow = stroker.createStroke(spine).united(head).simplified();
    return DrawCommandGlyph(scale, arrow, QStringLiteral("Выход"), [&](QPainter& painter) {
        QLinearGradient shade(QPointF(50.0, 80.0), QPointF(120.0, 20.0));
        shade.setColorAt(0.0, Rgb(0xF06A98));
        shade.setColorAt(1.0, Rgb(0xF8A6C4));
        painter.setPen(QPen(Rgb(0xB83C68), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(shade);
        painter.drawPath(arrow);
    });
}

// ---- application icon ----

// The icon is the command glyphs' leaf with an x on it, drawn in the glyphs' own coordinates and
// placed on a square of IconSide units, which the PNGs scale to their sizes and the SVG keeps.
constexpr double IconSide = 256.0;

QTransform LeafToIcon() {
    const QRectF leaf =
        LeafPath().boundingRect().adjusted(-LeafEdgeWidth, -LeafEdgeWidth, LeafEdgeWidth, LeafEdgeWidth);
    constexpr double Margin = 6.0;
    // A little taller than in the glyphs, so the leaf fills more of the square.
    constexpr double Stretch = 1.2;
    // Only the width is fitted to the square, at 256 - 2 * 6 = 244 units. The height follows from
    // it and from Stretch and is then centred, so a much taller leaf would run past the top and
    // bottom.
    const double scale = (IconSide - 2 * Margin) / leaf.width();
    const double height = leaf.height() * scale * Stretch;
    QTransform place;
    // QTransform applies the call made last first: the leaf's corner moves to the origin, is
    // scaled there, and then goes to its place in the square.
    place.translate(Margin, (IconSide - height) / 2);
    place.scale(scale, scale * Stretch);
    place.translate(-leaf.left(), -leaf.top());
    return place;
}

// An italic x in the leaf's broad part, two strokes that lean like handwriting.
QPainterPath IconLetter() {
    const QPointF centre(94.0, 66.0);
    constexpr double HalfWidth = 20.0;
    constexpr double HalfHeight = 25.0;
    constexpr double Lean = 6.0;
    QPainterPath letter;
    // Lean moves the tops 6 to the right and the bottoms 6 to the left. One stroke therefore runs
    // steeply from (-14, -25) to (14, 25) about the centre, and the other more flatly from (-26,
    // 25) to (26, -25).
    letter.moveTo(centre + QPointF(-HalfWidth + Lean, -HalfHeight));
    letter.lineTo(centre + QPointF(HalfWidth - Lean, HalfHeight));
    letter.moveTo(centre + QPointF(-HalfWidth - Lean, HalfHeight));
    letter.lineTo(centre + QPointF(HalfWidth + Lean, -HalfHeight));
    return letter;
}

constexpr double IconLetterWidth = 10.0;

} // namespace

// Paints the icon on a transparent square and keeps the alpha in the result, in the
// unpremultiplied form.
QImage DrawIcon(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / IconSide, pixels / IconSide);
    // The `true` combines this with the scale already set instead of replacing it, so leaf
    // coordinates go to the 256-unit square and from there to pixels. For 64 pixels, that second
    // step is a factor of 0.25.
    painter.setTransform(LeafToIcon(), true);
    DrawLeaf(painter);
    painter.setPen(
        QPen(ToQColor(Palette::activeInk), IconLetterWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(IconLetter());
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Writes the icon as SVG in the order DrawIcon paints it: leaf with edge, sheen, letter. The order
// matters, as later elements cover earlier ones.
QByteArray IconSvg() {
    const QTransform place = LeafToIcon();
    const QRadialGradient swell = LeafSwell();
    const QLinearGradient sheen = LeafSheen();
    const QString leaf = SvgPathData(LeafPath());
    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg += QStringLiteral("<!-- Drawn by tools/artgen; edit the drawing there, not this file. -->\n");
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\">\n")
               .arg(SvgNumber(IconSide));
    svg += QStringLiteral("  <defs>\n");
    // With userSpaceOnUse, the gradient points are read in the coordinates of the leaf path, as
    // QPainter reads them, and the group's matrix then carries both to the icon.
    svg += QStringLiteral(
               "    <radialGradient id=\"swell\" gradientUnits=\"userSpaceOnUse\" cx=\"%1\" cy=\"%2\" "
               "r=\"%3\" fx=\"%4\" fy=\"%5\">\n")
               .arg(SvgNumber(swell.center().x()), SvgNumber(swell.center().y()), SvgNumber(swell.radius()),
                    SvgNumber(swell.focalPoint().x()), SvgNumber(swell.focalPoint().y()));
    svg += SvgGradientStops(swell);
    svg += QStringLiteral("    </radialGradient>\n");
    svg += QStringLiteral(
               "    <linearGradient id=\"sheen\" gradientUnits=\"userSpaceOnUse\" x1=\"%1\" y1=\"%2\" "
               "x2=\"%3\" y2=\"%4\">\n")
               .arg(SvgNumber(sheen.start().x()), SvgNumber(sheen.start().y()),
                    SvgNumber(sheen.finalStop().x()), SvgNumber(sheen.finalStop().y()));
    svg += SvgGradientStops(sheen);
    svg += QStringLiteral("    </linearGradient>\n");
    svg += QStringLiteral("  </defs>\n");
    // The two zeros are right only while LeafToIcon just moves and scales. A rotation or shear
    // added there would also need m12 and m21 here.
    svg += QStringLiteral("  <g transform=\"matrix(%1 0 0 %2 %3 %4)\">\n")
               .arg(SvgNumber(place.m11()), SvgNumber(place.m22()), SvgNumber(place.dx()),
                    SvgNumber(place.dy()));
    svg += QStringLiteral("    <path d=\"%1\" fill=\"url(#swell)\" stroke=\"%2\" stroke-width=\"%3\"/>\n")
               .arg(leaf, Rgb(LeafEdge).name(), SvgNumber(LeafEdgeWidth));
    // The sheen lies within the leaf, over the inner half of its edge, as the glyphs clip it.
    svg += QStringLiteral("    <path d=\"%1\" fill=\"url(#sheen)\"/>\n").arg(leaf);
    svg +=
        QStringLiteral("    <path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                       "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n")
            .arg(SvgPathData(IconLetter()), ToQColor(Palette::activeInk).name(), SvgNumber(IconLetterWidth));
    svg += QStringLiteral("  </g>\n");
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

namespace {

// The table AllDrawings returns. Sizes are design pixels at scale 1 and have to agree with the
// canvas each function opens. The array's length is fixed at 14, so adding a picture means raising
// that number as well.
const std::array<Drawing, 14> Drawings{{
    {"right-answer.jpg", {29, 32}, FileKind::Jpeg, ToQColor(Palette::workGreen), DrawRightAnswer},
    {"wrong-answer.jpg", {33, 30}, FileKind::Jpeg, ToQColor(Palette::workGreen), DrawWrongAnswer},
    {"band-bottom.jpg", {700, 60}, FileKind::Jpeg, ToQColor(Palette::paleGround), DrawBandBottom},
    {"band-top.jpg", {700, 60}, FileKind::Jpeg, ToQColor(Palette::paleGround), DrawBandTop},
    {"marker-right.jpg", {15, 36}, FileKind::Jpeg, ToQColor(Palette::workGreen), DrawMarkerRight},
    {"marker-left.jpg", {17, 36}, FileKind::Jpeg, ToQColor(Palette::workGreen), DrawMarkerLeft},
    {"hourglass.jpg", {25, 40}, FileKind::Jpeg, ToQColor(Palette::statusGround), DrawHourglass},
    {"arrow-up.bmp", {24, 60}, FileKind::Bitmap24, ToQColor(clBtnFace), DrawArrowUp},
    {"arrow-down.bmp", {24, 60}, FileKind::Bitmap24, ToQColor(clBtnFace), DrawArrowDown},
    {"close.bmp", {48, 16}, FileKind::Bitmap24, ToQColor(Palette::statusGround), DrawClose},
    {"new-task.bmp", {164, 120}, FileKind::Bitmap24, ToQColor(Palette::paleGround), DrawNewTask},
    {"settings.bmp", {164, 120}, FileKind::Bitmap24, ToQColor(Palette::paleGround), DrawSettings},
    {"exit.bmp", {164, 120}, FileKind::Bitmap24, ToQColor(Palette::paleGround), DrawExit},
    {"save.bmp", {32, 16}, FileKind::Bitmap4, ToQColor(Palette::statusGround), DrawSave},
}};

} // namespace

// The span looks into the constant table, so it stays valid for the rest of the run and the caller
// has nothing to free.
std::span<const Drawing> AllDrawings() {
    return Drawings;
}

// Returns the first candidate that is installed, or an empty string if neither is. A hit is
// remembered; a miss is not, so the next call looks again.
QString CommandFontFamily() {
    static QString family;
    if (family.isEmpty()) {
        for (const char* candidate : {"DejaVu Sans", "Liberation Sans"}) {
            QFont font(QString::fromLatin1(candidate));
            font.setBold(true);
            // Qt silently substitutes another font when a family is missing. QFontInfo reports the
            // font really chosen, so the names agree only if the candidate itself is present. Bold
            // is set first because that is the weight the command words use.
            if (QFontInfo(font).family() == font.family()) {
                family = font.family();
                break;
            }
        }
    }
    return family;
}
