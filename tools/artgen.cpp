// Draws the program's pictures and glyphs, each at 1x and 2x, into OUTDIR, and the application icon
// into OUTDIR/icons, laid out as the hicolor icon theme. Runs are reproducible: the same machine writes
// the same bytes every time. An optional contact sheet shows every picture as the program decodes it,
// on the ground it sits on, at 1x and enlarged.

#include "platform/graphics/Graphics.h"
#include "platform/jpeg/Jpeg.h"
#include "tools/Drawings.h"
#include "tools/Encoders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int JpegQuality = 100; // near-lossless: flat grounds must meet the colour around them
constexpr int Zoom = 4;
// The icon's name is the desktop entry's id, which the desktop file names in its Icon key.
constexpr char IconName[] = "io.github.equation_trainer";

QByteArray Encode(const Drawing& drawing, const QImage& image) {
    switch (drawing.kind) {
    case FileKind::Jpeg:
        return EncodeJpeg(image, JpegQuality);
    case FileKind::Bitmap24:
        return EncodeBmp24(image);
    case FileKind::Bitmap4:
        return EncodeBmp4(image);
    }
    return {};
}

QImage Decode(const Drawing& drawing, const QByteArray& bytes) {
    return drawing.kind == FileKind::Jpeg ? DecodeJpeg(bytes) : QImage::fromData(bytes, "BMP");
}

// Leaves an unchanged file alone, so that the build does not recompile resources for nothing.
bool WriteIfChanged(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
        return true;
    }
    existing.close();
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// As a button shows a glyph: the colour of the lower-left pixel is transparent.
QImage OnGround(const QImage& picture, FileKind kind, const QColor& ground) {
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(ground);
    QImage top = picture.convertToFormat(QImage::Format_ARGB32);
    if (kind != FileKind::Jpeg) {
        const QRgb key = top.pixel(0, top.height() - 1);
        for (int y = 0; y < top.height(); ++y) {
            for (int x = 0; x < top.width(); ++x) {
                if (top.pixel(x, y) == key) {
                    top.setPixel(x, y, 0);
                }
            }
        }
    }
    QPainter painter(&shown);
    painter.drawImage(0, 0, top);
    return shown;
}

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

bool WriteIcon(const QDir& out, const QString& size, const QString& suffix, const QByteArray& bytes) {
    const QString folder = QStringLiteral("icons/%1/apps").arg(size);
    const QString path = out.filePath(folder + u'/' + QLatin1String(IconName) + suffix);
    if (bytes.isEmpty() || !out.mkpath(folder) || !WriteIfChanged(path, bytes)) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WriteIcons(const QDir& out) {
    for (const int pixels : IconSizes) {
        if (!WriteIcon(out, QStringLiteral("%1x%1").arg(pixels), QStringLiteral(".png"),
                       EncodePng(DrawIcon(pixels)))) {
            return false;
        }
    }
    return WriteIcon(out, QStringLiteral("scalable"), QStringLiteral(".svg"), IconSvg());
}

struct SheetRow {
    QString name;
    QImage normal;  // 1x, on its ground
    QImage doubled; // 2x, on its ground
};

// The bands are the same in every column, so only their left end is enlarged.
QImage Enlarged(const QImage& image, int factor, int scale) {
    constexpr int WideFrom = 300;
    constexpr int WidePart = 120;
    const int width = image.width() >= WideFrom * scale ? WidePart * scale : image.width();
    const QImage part = image.copy(0, 0, width, image.height());
    return part.scaled(part.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage ContactSheet(const QList<SheetRow>& rows) {
    constexpr int Margin = 16;
    constexpr int LabelWidth = 150;
    QFont font(CommandFontFamily());
    font.setPixelSize(13);

    int width = 0;
    int height = Margin;
    for (const SheetRow& row : rows) {
        const QImage big = Enlarged(row.normal, Zoom, 1);
        width = std::max(width, LabelWidth + row.normal.width() + 2 * big.width() + 4 * Margin);
        height += std::max(big.height(), 20) + Margin;
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int y = Margin;
    for (const SheetRow& row : rows) {
        const QImage big = Enlarged(row.normal, Zoom, 1);
        const QImage bigFrom2x = Enlarged(row.doubled, Zoom / 2, 2);
        painter.drawText(QPoint(Margin, y + 14), row.name);
        int x = Margin + LabelWidth;
        painter.drawImage(x, y, row.normal);
        x += row.normal.width() + Margin;
        painter.drawImage(x, y, big);
        x += big.width() + Margin;
        painter.drawImage(x, y, bigFrom2x);
        y += std::max(big.height(), 20) + Margin;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs no screen; fonts still come from fontconfig.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: artgen OUTDIR [CONTACT_SHEET.png]\n");
        return 2;
    }
    if (CommandFontFamily().isEmpty()) {
        std::fprintf(stderr, "artgen: neither DejaVu Sans nor Liberation Sans is installed\n");
        return 1;
    }
    const QDir out(arguments[1]);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "artgen: cannot create %s\n", qPrintable(arguments[1]));
        return 1;
    }

    QList<SheetRow> rows;
    for (const Drawing& drawing : AllDrawings()) {
        SheetRow row{QString::fromLatin1(drawing.fileName), {}, {}};
        for (const int scale : {1, 2}) {
            const QString name = scale == 1 ? row.name : DoubledPicturePath(row.name);
            const QByteArray bytes = Encode(drawing, drawing.draw(scale));
            const QImage decoded = Decode(drawing, bytes);
            if (decoded.size() != drawing.size * scale) {
                std::fprintf(stderr, "artgen: %s does not come out at its size\n", qPrintable(name));
                return 1;
            }
            if (!WriteIfChanged(out.filePath(name), bytes)) {
                std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(out.filePath(name)));
                return 1;
            }
            (scale == 1 ? row.normal : row.doubled) = OnGround(decoded, drawing.kind, drawing.shownOn);
        }
        rows.append(row);
    }
    if (!WriteIcons(out)) {
        return 1;
    }
    if (arguments.size() == 3 && !ContactSheet(rows).save(arguments[2], "PNG")) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
