/*
 * Checks the pictures compiled in as resources, then feeds damaged data to the JPEG decoder. The
 * data functions supply resource paths with the expected values, or raw byte arrays. For the
 * picture tests, Load() reads the resource and picks a decoder by file suffix, and the test then
 * measures pixels of the resulting QImage. The depth test looks at the file's own header bytes,
 * and the decoder tests pass bytes straight to DecodeJpeg(). The class holds no fields, so every
 * test reads its resources afresh and does not depend on another having run.
 */
#include "platform/graphics/Graphics.h"
#include "platform/jpeg/Jpeg.h"
#include "tests/Pixels.h"

#include <QFile>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace {

struct Sample {
    QPoint at; // in 1x pixels
    // Plain 0xRRGGBB with the alpha byte left at zero, whereas QImage::pixel() returns 0xFF there
    // for an opaque pixel. A direct == between the two would therefore fail.
    QRgb colour;
};

using Samples = QList<Sample>;
using Key = std::optional<QRgb>;

// The pictures are saved near-lossless, so their flat grounds match the colours around them closely.
constexpr int JpegTolerance = 3;

// The match is case-sensitive and decides both the decoder in Load() and the colour tolerance in
// picture().
bool IsJpeg(const QString& path) {
    return path.endsWith(u".jpg");
}

QByteArray ReadResource(const QString& path) {
    // A file that can't be opened yields an empty array, not an error, so callers have to check
    // for emptiness or for a null image.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decoded as the program decodes it: JPEG with our libjpeg decoder, bitmaps with Qt's BMP reader.
QImage Load(const QString& path) {
    const QByteArray data = ReadResource(path);
    return IsJpeg(path) ? DecodeJpeg(data) : QImage::fromData(data, "BMP");
}

// A 1x pixel's counterpart in the 2x picture: corners stay corners.
QPoint AtScale(QPoint at, QSize size, int scale) {
    if (scale == 1) {
        return at;
    }
    // Each 1x pixel covers a 2 x 2 block, and the sample takes the block's pixel nearest the outer
    // edge. In a 29 x 32 picture (28, 31) becomes (57, 63), the last pixel of the 58 x 64 twin,
    // while x = 14 gives 28 because 28 < 29.
    return {at.x() * 2 + (2 * at.x() >= size.width() ? 1 : 0),
            at.y() * 2 + (2 * at.y() >= size.height() ? 1 : 0)};
}

std::array<int, 3> Channels(QRgb colour) {
    return {qRed(colour), qGreen(colour), qBlue(colour)};
}

QByteArray SmallJpeg() {
    return ReadResource(QStringLiteral(":/art/right-answer.jpg"));
}

} // namespace

// Lets the test table carry these types through addColumn() and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(Key)

class TestArt : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data runs before its
    // namesake and fills its rows. Renaming one of a pair without the other separates the test
    // from its data.
    void picture_data();
    void picture();
    void bitmapDepth_data();
    void bitmapDepth();
    void bandIsSmoothVerticalGradient_data();
    void bandIsSmoothVerticalGradient();
    void arrowGroundStaysOpaque_data();
    void arrowGroundStaysOpaque();
    void decodeRejectsBrokenData_data();
    void decodeRejectsBrokenData();
    void decodeRejectsEveryTruncation();
};

void TestArt::picture_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Samples>("samples");
    QTest::addColumn<Key>("transparent");

    const QRgb workGreen = 0x99DD66;
    const QRgb pale = 0xEEFFCC;
    const QRgb yellow = 0xF0F054;
    const QRgb white = 0xFFFFFF;

    // Only the 1x path is stored, since picture() derives the twin's name and scales the size and
    // sample points itself. An empty key means that no transparent colour is checked.
    const auto row = [](const char* name, QSize size, Samples samples, Key key) {
        const QString path = QStringLiteral(":/art/") + QLatin1String(name);
        QTest::newRow(name) << path << size << samples << key;
    };
    row("right-answer.jpg", {29, 32}, {{{0, 0}, workGreen}, {{28, 31}, workGreen}, {{0, 31}, workGreen}}, {});
    row("wrong-answer.jpg", {33, 30},
        {{{0, 0}, workGreen}, {{32, 0}, workGreen}, {{0, 29}, workGreen}, {{32, 29}, workGreen}}, {});
    row("band-bottom.jpg", {700, 60},
        {{{0, 0}, 0x99DD66}, {{699, 0}, 0x99DD66}, {{0, 59}, 0xECFFC8}, {{699, 59}, 0xECFFC8}}, {});
    row("band-top.jpg", {700, 60},
        {{{0, 0}, 0xECFECC}, {{699, 0}, 0xECFECC}, {{0, 59}, 0x9ADD69}, {{699, 59}, 0x9ADD69}}, {});
    row("marker-right.jpg", {15, 36}, {{{0, 0}, white}, {{0, 35}, white}, {{12, 18}, yellow}}, {});
    row("marker-left.jpg", {17, 36}, {{{16, 0}, white}, {{16, 35}, white}, {{4, 18}, yellow}}, {});
    row("hourglass.jpg", {25, 40}, {{{0, 0}, 0xDDDD80}, {{24, 39}, 0xDDDD80}}, {});
    // The lower-right sample equals the key, which picture() looks for at the lower left, so both
    // ends of the bottom row are pinned to the same colour.
    row("arrow-up.bmp", {24, 60}, {{{0, 0}, 0xF2FFD5}, {{23, 0}, 0xF2FFD5}, {{23, 59}, 0x8DBC66}}, 0x8DBC66);
    row("arrow-down.bmp", {24, 60}, {{{0, 0}, 0x8CBB65}, {{23, 0}, 0x8CBB65}, {{23, 59}, 0xF1FED4}},
        0xF1FED4);
    row("close.bmp", {48, 16},
        {{{0, 0}, pale}, {{47, 0}, pale}, {{8, 8}, 0xA0A0A0}, {{24, 8}, 0xF76C6C}, {{40, 8}, 0xF76C6C}},
        pale);
    row("new-task.bmp", {164, 120}, {{{163, 0}, pale}, {{0, 60}, pale}}, pale);
    row("settings.bmp", {164, 120}, {{{163, 0}, pale}, {{0, 60}, pale}}, pale);
    row("exit.bmp", {164, 120}, {{{163, 0}, pale}, {{0, 60}, pale}}, pale);
    row("save.bmp", {32, 16}, {{{31, 0}, 0xFFFFCC}, {{6, 11}, 0x80FF80}, {{22, 11}, 0x7F7F7F}}, 0xFFFFCC);
}

// Every picture is compiled in at its designed size, with its designed colours where they are given,
// and its double-resolution twin is exactly twice as large and agrees with it.
void TestArt::picture() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(Samples, samples);
    QFETCH(Key, transparent);

    // Bitmaps are stored without loss, so their samples have to match exactly.
    const int tolerance = IsJpeg(path) ? JpegTolerance : 0;
    for (const int scale : {1, 2}) {
        const QString name = scale == 1 ? path : DoubledPicturePath(path);
        const QImage image = Load(name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), size * scale);
        if (IsJpeg(path)) {
            QCOMPARE(image.format(), QImage::Format_RGB32);
        }
        for (const Sample& sample : samples) {
            const QPoint at = AtScale(sample.at, size, scale);
            const QRgb found = image.pixel(at);
            QVERIFY2(pixels::Distance(found, sample.colour) <= tolerance,
                     qPrintable(QStringLiteral("%1 at (%2, %3): %4, expected %5")
                                    .arg(name)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(found & 0xFFFFFF, 6, 16, QChar(u'0'))
                                    .arg(sample.colour, 6, 16, QChar(u'0'))));
        }
        if (transparent) {
            // The transparent colour is read from the lower-left pixel. The mask removes alpha,
            // which the key doesn't carry.
            QCOMPARE(image.pixel(0, image.height() - 1) & 0xFFFFFF, *transparent);
        }
    }
}

void TestArt::bitmapDepth_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bitsPerPixel");
    for (const char* name :
         {"arrow-up.bmp", "arrow-down.bmp", "close.bmp", "new-task.bmp", "settings.bmp", "exit.bmp"}) {
        const QString path = QStringLiteral(":/art/") + QLatin1String(name);
        QTest::newRow(name) << path << 24;
        QTest::newRow(qPrintable(DoubledPicturePath(path))) << DoubledPicturePath(path) << 24;
    }
    QTest::newRow("save.bmp") << QStringLiteral(":/art/save.bmp") << 4;
    QTest::newRow("save@2x.bmp") << QStringLiteral(":/art/save@2x.bmp") << 4;
}

// The glyphs are the bitmap kinds the windows are designed with: 24-bit, the save glyph 16 colours.
void TestArt::bitmapDepth() {
    QFETCH(QString, path);
    QFETCH(int, bitsPerPixel);
    const QByteArray data = ReadResource(path);
    // The BMP file header takes 14 bytes and the usual info header 40, so this also keeps the read
    // of byte 28 within the data.
    QVERIFY(data.size() > 54);
    QCOMPARE(data.left(2), QByteArray("BM"));
    // Bits per pixel is a little-endian 16-bit field at offset 28, and its low byte is enough for
    // depths such as 4 and 24.
    QCOMPARE(static_cast<int>(static_cast<uchar>(data[28])), bitsPerPixel);
    if (bitsPerPixel == 4) {
        QVERIFY(Load(path).colorCount() <= 16);
    }
}

void TestArt::bandIsSmoothVerticalGradient_data() {
    QTest::addColumn<QString>("path");
    for (const char* name : {"band-bottom.jpg", "band-top.jpg"}) {
        const QString path = QStringLiteral(":/art/") + QLatin1String(name);
        QTest::newRow(name) << path;
        QTest::newRow(qPrintable(DoubledPicturePath(path))) << DoubledPicturePath(path);
    }
}

// The same colour across each row, and from row to row only small steps in one direction: no banding.
void TestArt::bandIsSmoothVerticalGradient() {
    QFETCH(QString, path);
    const QImage band = Load(path);
    QVERIFY(!band.isNull());
    const QRgb top = band.pixel(0, 0);
    const QRgb bottom = band.pixel(0, band.height() - 1);
    int evenStep = 0;
    for (size_t c = 0; c < 3; ++c) {
        const int range = std::abs(Channels(top)[c] - Channels(bottom)[c]);
        // Rounds the average change per row up, and keeps the largest of the three channels. From
        // 0x99DD66 to 0xECFFC8 blue changes most, by 98: over 60 rows that is (98 + 58) / 59 = 2,
        // over 120 rows (98 + 118) / 119 = 1. The division needs at least two rows.
        evenStep = std::max(evenStep, (range + band.height() - 2) / (band.height() - 1));
    }
    for (int y = 0; y < band.height(); ++y) {
        const QRgb first = band.pixel(0, y);
        for (int x = 1; x < band.width(); ++x) {
            QVERIFY2(pixels::Distance(band.pixel(x, y), first) <= 1,
                     qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
        if (y > 0) {
            // The two extra levels leave room for rounding and JPEG loss, so a 60-row band with an
            // even step of 2 may change by up to 4 between neighbouring rows.
            QVERIFY2(pixels::Distance(first, band.pixel(0, y - 1)) <= evenStep + 2,
                     qPrintable(QStringLiteral("row %1").arg(y)));
            // Each channel stays between the end colours, so the ramp neither overshoots nor turns back.
            for (size_t c = 0; c < 3; ++c) {
                // One level of slack on either side allows for rounding at the ends of the ramp.
                const int low = std::min(Channels(top)[c], Channels(bottom)[c]) - 1;
                const int high = std::max(Channels(top)[c], Channels(bottom)[c]) + 1;
                QVERIFY(Channels(first)[c] >= low && Channels(first)[c] <= high);
            }
        }
    }
}

void TestArt::arrowGroundStaysOpaque_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("arrow-up.bmp") << QStringLiteral(":/art/arrow-up.bmp");
    QTest::newRow("arrow-up@2x.bmp") << QStringLiteral(":/art/arrow-up@2x.bmp");
    QTest::newRow("arrow-down.bmp") << QStringLiteral(":/art/arrow-down.bmp");
    QTest::newRow("arrow-down@2x.bmp") << QStringLiteral(":/art/arrow-down@2x.bmp");
}

// A button drops every pixel of the lower-left colour. On a gradient that colour must stay in the bottom
// row, or holes would open in the arrow's ground.
void TestArt::arrowGroundStaysOpaque() {
    QFETCH(QString, path);
    const QImage glyph = Load(path);
    QVERIFY(!glyph.isNull());
    const QRgb key = glyph.pixel(0, glyph.height() - 1);
    // The bottom row is left out because the key colour is taken from it and belongs there.
    for (int y = 0; y < glyph.height() - 1; ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            QVERIFY2(glyph.pixel(x, y) != key, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
    }
}

void TestArt::decodeRejectsBrokenData_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray jpeg = SmallJpeg();
    // A resource that can't be read would leave nothing to damage, and the searches below would
    // find no markers.
    QVERIFY(!jpeg.isEmpty());

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("start marker only") << QByteArray("\xFF\xD8", 2);
    QTest::newRow("text") << QByteArray("not a picture at all");
    QByteArray noise(4096, '\0');
    // A fixed seed produces the same noise on every run, so a failure can be repeated. Unsigned
    // overflow wraps by definition, and the top byte is used because the low bits of such a
    // generator repeat after short periods.
    unsigned state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    QTest::newRow("noise") << noise;
    QTest::newRow("noise after the start marker") << QByteArray("\xFF\xD8", 2) + noise;
    QTest::newRow("bitmap") << ReadResource(QStringLiteral(":/art/save.bmp"));

    // The frame header gives height and width after its length and precision.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf() returns -1 when the marker is absent. FF C0 marks a baseline frame, so a
    // progressive right-answer.jpg would stop here.
    QVERIFY(frame > 0);
    QByteArray huge = jpeg;
    // Two marker bytes, two of length and one of precision put the height at frame + 5 and the
    // width at frame + 7. 0x4000 is 16384, which at four bytes a pixel would need 1 GiB. The
    // explicit length 4 is needed because the literal contains zero bytes.
    huge.replace(frame + 5, 4, QByteArray("\x40\x00\x40\x00", 4));
    QTest::newRow("16384 x 16384 frame") << huge;
    QByteArray empty = jpeg;
    empty.replace(frame + 5, 2, QByteArray("\x00\x00", 2));
    QTest::newRow("zero height") << empty;
    QByteArray scrambled = jpeg;
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(scan > 0);
    // The length field counts its own two bytes, so a value of 1 is below even the smallest
    // possible segment.
    scrambled.replace(scan + 2, 2, QByteArray("\x00\x01", 2)); // a scan header too short for its fields
    QTest::newRow("broken scan header") << scrambled;
}

void TestArt::decodeRejectsBrokenData() {
    QFETCH(QByteArray, data);
    QVERIFY(DecodeJpeg(data).isNull());
}

// However short the data is cut, the decoder gives no picture rather than a half-grey one.
void TestArt::decodeRejectsEveryTruncation() {
    const QByteArray jpeg = SmallJpeg();
    // The whole file has to decode first, otherwise a decoder that refused everything would pass
    // the loop below.
    QVERIFY(!DecodeJpeg(jpeg).isNull());
    // Runs from no bytes at all to all but the last one. That means one decode per byte of the
    // file, which is why a small picture is used.
    for (qsizetype length = 0; length < jpeg.size(); ++length) {
        QVERIFY2(DecodeJpeg(jpeg.left(length)).isNull(), qPrintable(QStringLiteral("%1 bytes").arg(length)));
    }
}

// Starts a QCoreApplication without a GUI, which is enough for QImage but not for QPixmap. The
// .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestArt)
#include "tst_art.moc"
