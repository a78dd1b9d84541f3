#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

class QGradient;
class QImage;
class QPainterPath;

// Baseline JPEG through libjpeg, full-resolution chroma (4:4:4) so thin coloured edges stay clean.
// Empty on failure.
QByteArray EncodeJpeg(const QImage& image, int quality);

// Windows bitmap, 24 bits a pixel, bottom-up rows.
QByteArray EncodeBmp24(const QImage& image);

// Windows bitmap with a 16-colour palette, 4 bits a pixel. The image must be Format_Indexed8 with at
// most 16 colours; empty otherwise.
QByteArray EncodeBmp4(const QImage& indexed);

// Maps every pixel to the nearest palette colour (at most 256 colours). The first colour is a glyph's
// transparent ground: only pixels of exactly that colour take it.
QImage QuantizeToPalette(const QImage& image, const QList<QRgb>& palette);

// SVG pieces: a number with at most three decimals and no trailing zeros, a path's "d" attribute, and
// the <stop> elements of a gradient.
QString SvgNumber(double value);
QString SvgPathData(const QPainterPath& path);
QString SvgGradientStops(const QGradient& gradient);
