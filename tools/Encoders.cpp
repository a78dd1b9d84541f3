/*
 * Turns images into the bytes of JPEG and BMP files, and painter paths and gradients into SVG
 * text. For JPEG, EncodeJpeg owns the libjpeg state and the output buffer and lends them to
 * Compress, which may be left by a jump. The two BMP encoders take their row length from RowBytes
 * and pass it to BmpHeaders, so the sizes in the header match the rows appended after it.
 * EncodeBmp4 needs an 8-bit indexed image, the form QuantizeToPalette returns. SVG coordinates,
 * stop offsets and opacities go through SvgNumber, and nothing is kept between calls.
 */
#include "tools/Encoders.h"

#include <QGradient>
#include <QImage>
#include <QPainterPath>
#include <QStringList>

#include "platform/jpeg/JpegErrorTrap.h"

#include <cstdlib>
#include <limits>

namespace {

// Returns false when a libjpeg error jumps back through the trap. It frees nothing on either path:
// info and *out stay the caller's to release.
bool Compress(jpeg_compress_struct* info, JpegErrorTrap* trap, const unsigned char* rgb, int width,
              int height, long long bytesPerLine, int quality, unsigned char** out, unsigned long* outSize) {
    // Must come before the first libjpeg call, and this frame must stay alive while libjpeg runs,
    // because the jump lands here.
    if (setjmp(trap->jump) != 0) {
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, out, outSize);
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first; the settings below override these defaults and
    // would be lost if made earlier.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    // The defaults sample luma 2x2 against chroma, which would store one colour value for four
    // pixels. Equal factors keep one for each pixel.
    for (int c = 0; c < info->num_components; ++c) {
        info->comp_info[c].h_samp_factor = 1;
        info->comp_info[c].v_samp_factor = 1;
    }
    // Huffman tables are fitted to this image in an extra pass: a smaller file with the same
    // pixels.
    info->optimize_coding = TRUE;
    info->dct_method = JDCT_ISLOW;
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        // Steps by the image's stride, not 3 * width, since QImage pads its lines: 5 pixels take
        // 15 bytes but the next line starts at 16. The cast is only for libjpeg's non-const row
        // type; the pixels are read, not written.
        auto row = const_cast<JSAMPROW>(rgb + info->next_scanline * bytesPerLine);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// Low byte first, as BMP requires, whatever the host's byte order: 3780 (0x0EC4) becomes C4 0E.
void Put16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(QByteArray& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER for an uncompressed bottom-up bitmap.
QByteArray BmpHeaders(int width, int height, int bitsPerPixel, int paletteSize, int bytesPerRow) {
    constexpr unsigned FileHeaderSize = 14;
    constexpr unsigned InfoHeaderSize = 40;
    constexpr unsigned PixelsPerMetre = 3780; // 96 dots per inch
    // 54 for a 24-bit image without a palette, 118 with 16 palette entries of 4 bytes. The caller
    // must append exactly that palette and then height rows of bytesPerRow.
    const unsigned pixelOffset = FileHeaderSize + InfoHeaderSize + 4u * static_cast<unsigned>(paletteSize);
    const unsigned pixelBytes = static_cast<unsigned>(bytesPerRow) * static_cast<unsigned>(height);
    QByteArray out;
    out.append("BM");
    Put32(out, pixelOffset + pixelBytes);
    Put32(out, 0); // two reserved words
    Put32(out, pixelOffset);
    Put32(out, InfoHeaderSize);
    Put32(out, static_cast<unsigned>(width));
    Put32(out, static_cast<unsigned>(height)); // positive: the bottom row comes first
    Put16(out, 1);                             // planes
    Put16(out, static_cast<unsigned>(bitsPerPixel));
    Put32(out, 0); // BI_RGB, uncompressed
    Put32(out, pixelBytes);
    Put32(out, PixelsPerMetre);
    Put32(out, PixelsPerMetre);
    Put32(out, static_cast<unsigned>(paletteSize)); // colours used
    Put32(out, static_cast<unsigned>(paletteSize)); // colours important
    return out;
}

// BMP rows are padded to a multiple of 4 bytes. Five pixels at 24 bits are 120 bits: 151 / 32 = 4
// words, so 16 bytes.
int RowBytes(int width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

QString SvgPoint(double x, double y) {
    return SvgNumber(x) + u' ' + SvgNumber(y);
}

} // namespace

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) {
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    JpegErrorTrap trap{};
    info.err = trap.Install();
    // Null with size 0 makes jpeg_mem_dest allocate the buffer itself with malloc, hence std::free
    // below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = Compress(&info, &trap, rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(),
                               quality, &buffer, &size);
    // Needed after success and failure alike. It releases libjpeg's working memory but not the
    // output buffer, which is copied before it is freed.
    jpeg_destroy_compress(&info);
    QByteArray out;
    if (done && size <= static_cast<unsigned long>(std::numeric_limits<int>::max())) {
        out = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    }
    std::free(buffer);
    return out;
}

QByteArray EncodeBmp24(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = RowBytes(rgb.width(), 24);
    QByteArray out = BmpHeaders(rgb.width(), rgb.height(), 24, 0, rowBytes);
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Zero-filled, so the padding after the last pixel is already in place.
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < rgb.width(); ++x) {
            row[3 * x] = static_cast<char>(qBlue(line[x]));
            row[3 * x + 1] = static_cast<char>(qGreen(line[x]));
            row[3 * x + 2] = static_cast<char>(qRed(line[x]));
        }
        out.append(row);
    }
    return out;
}

QByteArray EncodeBmp4(const QImage& indexed) {
    // A null image has an invalid format, so it is turned away here too.
    if (indexed.format() != QImage::Format_Indexed8 || indexed.colorCount() > 16) {
        return {};
    }
    const int rowBytes = RowBytes(indexed.width(), 4);
    QByteArray out = BmpHeaders(indexed.width(), indexed.height(), 4, 16, rowBytes);
    const QList<QRgb> colours = indexed.colorTable();
    // The header announces 16 entries whatever the image has, so missing ones are written as black
    // to keep the pixel offset true.
    for (int i = 0; i < 16; ++i) {
        const QRgb colour = i < colours.size() ? colours[i] : 0;
        out.append(static_cast<char>(qBlue(colour)));
        out.append(static_cast<char>(qGreen(colour)));
        out.append(static_cast<char>(qRed(colour)));
        out.append('\0');
    }
    for (int y = indexed.height() - 1; y >= 0; --y) {
        const uchar* line = indexed.constScanLine(y);
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < indexed.width(); ++x) {
            const int shift = x % 2 == 0 ? 4 : 0; // the left pixel of a pair is the high nibble
            // Two pixels share a byte: indices 3 and 10 give 0x3A.
            row[x / 2] = static_cast<char>(static_cast<uchar>(row[x / 2]) | ((line[x] & 0x0F) << shift));
        }
        out.append(row);
    }
    return out;
}

QImage QuantizeToPalette(const QImage& image, const QList<QRgb>& palette) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Alpha is forced on both sides so that only red, green and blue decide the match.
            if ((in[x] | 0xFF000000u) == (palette.value(0) | 0xFF000000u)) {
                out[x] = 0;
                continue;
            }
            // The search starts at 1, so a pixel one step off the ground colour stays opaque. On
            // equal distances the lower index wins.
            int best = 1;
            int bestDistance = std::numeric_limits<int>::max();
            for (int i = 1; i < palette.size(); ++i) {
                const int dr = qRed(in[x]) - qRed(palette[i]);
                const int dg = qGreen(in[x]) - qGreen(palette[i]);
                const int db = qBlue(in[x]) - qBlue(palette[i]);
                const int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            out[x] = static_cast<uchar>(best);
        }
    }
    return indexed;
}

// ---- SVG ----

QString SvgNumber(double value) {
    // Three decimals guarantee a point, where the trimming of zeros stops: 10.000 becomes 10, not
    // 1. A value such as -0.0001 ends as -0 and is returned as 0.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString SvgPathData(const QPainterPath& path) {
    QStringList parts;
    QPointF subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            subpathStart = element;
            parts << u'M' + SvgPoint(element.x, element.y);
            break;
        case QPainterPath::LineToElement:
            parts << u'L' + SvgPoint(element.x, element.y);
            break;
        // Qt stores a cubic as three elements: this one holds the first control point, the next
        // two the second control point and the end.
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element second = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            parts << u'C' + SvgPoint(element.x, element.y) + u' ' + SvgPoint(second.x, second.y) + u' ' +
                         SvgPoint(end.x, end.y);
            // Leaves i on the end point, which the closing test below compares with the start.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
        // A subpath that comes back to its start is closed, as Qt strokes it.
        const bool lastOfSubpath =
            i + 1 >= path.elementCount() || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        // The i > 0 test keeps a path's opening move, which equals its own start, from being
        // closed.
        if (lastOfSubpath && i > 0 && QPointF(path.elementAt(i)) == subpathStart) {
            parts << QStringLiteral("Z");
        }
    }
    return parts.join(u' ');
}

QString SvgGradientStops(const QGradient& gradient) {
    QString stops;
    for (const auto& [offset, colour] : gradient.stops()) {
        stops += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\"")
                     .arg(SvgNumber(offset), colour.name());
        // name() gives #rrggbb without alpha, so translucency needs its own attribute: alpha 128
        // is written as 0.502.
        if (colour.alpha() != 255) {
            stops += QStringLiteral(" stop-opacity=\"%1\"").arg(SvgNumber(colour.alphaF()));
        }
        stops += QStringLiteral("/>\n");
    }
    return stops;
}
