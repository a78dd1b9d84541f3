/*
 * Paints controls on a real form and checks the result pixel by pixel: stacking order, label size
 * and ground, font choice, pens, shapes and speed button states. A typical test builds a form with
 * ShownForm, puts controls on it, takes an image with Grab and reads colours out of it with
 * ColourAt, CountColour or BoxOfColour. Colours are therefore chosen so that each one points to a
 * single source in the picture. Mouse input goes to the form's widget in form coordinates, and an
 * image taken before an action says nothing about what follows, so the tests grab again after each
 * step.
 */
#include "tests/LayerTest.h"

#include "platform/controls/Buttons.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Graphics.h"
#include "tests/TestMain.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>

using namespace layertest;

namespace {

// Written as 0xRRGGBB, the layout of a QRgb without its alpha byte, so the same numbers serve both
// for setting a control's colour and for comparing pixels.
constexpr TColor red = 0xFF0000;
constexpr TColor green = 0x00FF00;
constexpr TColor blue = 0x0000FF;
// An empty set of styles, spelled out so that calls and data rows can name it.
constexpr TFontStyles plain{};
constexpr TFontStyles bold = fsBold;

// Pen and brush get the same colour, so the outline cannot be told from the inside and any pixel
// of the shape gives the one colour a test looks for. The tests never delete the result
// themselves.
TShape* NewSolidShape(TWinControl* parent, QRect bounds, TColor colour, TShapeType kind = stRectangle) {
    auto* shape = new TShape(parent);
    shape->SetParent(parent);
    shape->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    shape->Pen()->SetColor(colour);
    shape->Brush()->SetColor(colour);
    shape->SetShape(kind);
    return shape;
}

// Sets the position but no width or height: the label is expected to take its size from font and
// caption, and several tests measure exactly that.
TLabel* NewTextLabel(TWinControl* parent, int left, int top, const char* fontName, int height,
                     TFontStyles style, const String& caption) {
    auto* label = new TLabel(parent);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->Font()->SetName(fontName);
    label->Font()->SetHeight(height);
    label->Font()->SetStyle(style);
    label->SetCaption(caption);
    return label;
}

// A glyph of `images` 16 x 16 images side by side on the ground #FFFFCC (the lower-left pixel), each
// with an 8 x 8 block of its own colour in the middle: up, disabled, pressed.
constexpr TColor glyphGround = 0xFFFFCC;
// Indexed by image number, so a glyph of two images uses only the first two colours, and
// BlockGlyph must not be asked for more than three.
constexpr TColor glyphColours[] = {0x80FF80, 0x7F7F7F, 0xF76C6C};

// Image i has its block at x = 16 * i + 4 to 16 * i + 11; for i = 2 that is 36 to 43. The four
// pixels around each block stay ground, which keeps the lower-left pixel, the one naming the
// transparent colour, free of block colour.
QImage BlockGlyph(int images) {
    QImage glyph(16 * images, 16, QImage::Format_RGB32);
    glyph.fill(QColor::fromRgb(glyphGround));
    for (int i = 0; i < images; ++i) {
        for (int y = 4; y < 12; ++y) {
            for (int x = 4; x < 12; ++x) {
                // The top byte is the alpha of a QRgb, and Format_RGB32 wants it to be 0xFF.
                glyph.setPixel(16 * i + x, y, 0xFF000000u | glyphColours[i]);
            }
        }
    }
    return glyph;
}

// Grows a rectangle over each matching pixel, so one stray pixel far away enlarges the box;
// comparing its size with 8 x 8 thus also shows that the colour appears nowhere else. When the
// colour is missing the box stays null and its size is 0 x 0.
QRect BoxOfColour(const QImage& image, TColor colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ColourAt(image, x, y) == colour) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

} // namespace

// Lets QTest keep a TFontStyles in a data column, which goes through QVariant. It has to stand at
// global scope and ahead of the first addColumn or QFETCH of that type.
Q_DECLARE_METATYPE(TFontStyles)

class TestLayerPaint : public QObject {
    Q_OBJECT

private slots:
    // QTest runs each of these slots as a test, except that a slot named with _data fills the
    // table for the test of the same name. QFETCH looks a column up by name and type, so a change
    // to either must be made in both functions.
    void graphicControlsStackInCreationOrderUnderWindows();
    void labelIsOpaqueAndSizedToItsText_data();
    void labelIsOpaqueAndSizedToItsText();
    void labelFollowsItsTextAsAClockTicks_data();
    void labelFollowsItsTextAsAClockTicks();
    void fontHeight_data();
    void fontHeight();
    void fontNameMapsToInstalledStandIn_data();
    void fontNameMapsToInstalledStandIn();
    void designedTextFitsItsPlace_data();
    void designedTextFitsItsPlace();
    void givenObjectIsCopied_data();
    void givenObjectIsCopied();
    void dottedPenDrawsDottedLine();
    void roundRectTakesQuarterOfShorterSide();
    void drawnShapesKeepTheirOwnLook_data();
    void drawnShapesKeepTheirOwnLook();
    void speedButtonGlyphImages_data();
    void speedButtonGlyphImages();
    void speedButtonCaptionBesideGlyph();
    void flatSpeedButtonFramedOnlyUnderPointer();
    void raisedSpeedButtonSinksWhileHeldInside();
};

// The panel is a window control and the shapes are not, so it must cover both whatever the order
// of creation. It is made between the two shapes on purpose: were creation order all that counted,
// the second shape would cover it.
void TestLayerPaint::graphicControlsStackInCreationOrderUnderWindows() {
    auto form = ShownForm(120, 100, clWhite);
    TShape* first = NewSolidShape(form.get(), {10, 10, 40, 40}, red);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(30, 30, 40, 40);
    // Without a bevel the panel is one flat colour up to its edge, so its pixels can be compared
    // with blue.
    panel->SetBevelOuter(bvNone);
    panel->SetColor(blue);
    NewSolidShape(form.get(), {20, 20, 40, 40}, green);
    // Showing a control again does not move it up the stack.
    first->Hide();
    first->Show();

    // The first shape covers 10 to 49 both ways, the second 20 to 59 and the panel 30 to 69. So
    // (25, 25) lies in both shapes but not in the panel, (35, 35) lies in all three, and (65, 65)
    // in the panel alone.
    const QImage image = Grab(form.get());
    QCOMPARE(ColourAt(image, 15, 15), red);   // the first shape alone
    QCOMPARE(ColourAt(image, 25, 25), green); // the later shape over the earlier one
    QCOMPARE(ColourAt(image, 55, 25), green);
    QCOMPARE(ColourAt(image, 35, 35), blue); // the panel over both, though made before the second
    QCOMPARE(ColourAt(image, 65, 65), blue);
    QCOMPARE(ColourAt(image, 5, 5), clWhite);
}

void TestLayerPaint::labelIsOpaqueAndSizedToItsText_data() {
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<int>("height");
    QTest::addColumn<TFontStyles>("style");
    QTest::addColumn<QString>("caption");

    // Both signs of height occur, since a positive one gives the cell height and a negative one
    // the character height. The empty caption checks that a label without text is 0 wide yet still
    // one line high.
    QTest::newRow("card prompt") << "Lucida Console" << 18 << plain << "x = ";
    QTest::newRow("card equation") << "Lucida Console" << 18 << plain << "-12x + 7 - 3x = 15 + x - 100";
    QTest::newRow("header") << "Times New Roman" << -48 << bold << "Решение линейных уравнений";
    QTest::newRow("status") << "Lucida Console" << -19 << plain << "Правильных ответов: 20";
    QTest::newRow("empty") << "Lucida Console" << -19 << plain << "";
}

void TestLayerPaint::labelIsOpaqueAndSizedToItsText() {
    QFETCH(QString, fontName);
    QFETCH(int, height);
    QFETCH(TFontStyles, style);
    QFETCH(QString, caption);

    constexpr TColor ground = 0xDDDD80;
    auto form = ShownForm(760, 100, ground);
    NewSolidShape(form.get(), {0, 0, 760, 100}, red); // what an opaque label hides
    TLabel* label =
        NewTextLabel(form.get(), 17, 23, qPrintable(fontName), height, style, String::FromQString(caption));
    label->Font()->SetColor(0x003300);

    // Measured with the font the label itself reports, so the expected size follows whatever font
    // is in use and no pixel counts are written down here.
    const QFontMetrics metrics(label->Font()->ToQFont());
    QCOMPARE(label->Left(), 17);
    QCOMPARE(label->Top(), 23);
    QCOMPARE(label->Width(), metrics.horizontalAdvance(caption));
    QCOMPARE(label->Height(), metrics.ascent() + metrics.descent());

    // Kept from before the caption grows, to compare widths later. QRect::right() and bottom() are
    // the last column and row inside, hence the + 1 below for the first pixel outside.
    const QRect bounds = label->BoundsRect();
    QImage image = Grab(form.get());
    // An empty caption makes a rectangle 0 wide, with no pixels to count.
    if (!caption.isEmpty()) {
        // Its own ground, the parent's colour, hides the shape under it; beside it the shape shows.
        QCOMPARE(CountColour(image, bounds, red), 0);
        QVERIFY(CountColour(image, bounds, ground) > 0);
        QCOMPARE(ColourAt(image, bounds.left() - 1, bounds.center().y()), red);
        QCOMPARE(ColourAt(image, bounds.right() + 1, bounds.center().y()), red);
        QCOMPARE(ColourAt(image, bounds.center().x(), bounds.bottom() + 1), red);

        // A colour of its own takes the place of the one taken from the parent.
        label->SetColor(clWhite);
        image = Grab(form.get());
        QCOMPARE(CountColour(image, bounds, ground), 0);
        QVERIFY(CountColour(image, bounds, clWhite) > 0);
    }

    // New text and a new font resize it around the same top-left corner.
    label->SetCaption(String::FromQString(caption + QStringLiteral("12")));
    QVERIFY(label->Width() > bounds.width());
    // The height is changed through the font object with no call on the label, so the label has to
    // learn of it from its font and measure itself again.
    label->Font()->SetHeight(-30);
    QCOMPARE(label->Left(), 17);
    QCOMPARE(label->Top(), 23);
    const QFontMetrics larger(label->Font()->ToQFont());
    QCOMPARE(label->Height(), larger.ascent() + larger.descent());
    QCOMPARE(label->Width(), larger.horizontalAdvance(caption + QStringLiteral("12")));
}

void TestLayerPaint::labelFollowsItsTextAsAClockTicks_data() {
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // The first row changes all four digits while the width stays the same; the last goes from
    // five characters to seven, so the label must also paint ground it did not cover before.
    QTest::newRow("clock, fixed pitch, every digit") << "Lucida Console"
                                                     << "00:00"
                                                     << "12:34";
    QTest::newRow("clock, fixed pitch, a minute") << "Lucida Console"
                                                  << "09:59"
                                                  << "10:00";
    QTest::newRow("clock, proportional") << "Times New Roman"
                                         << "11:11"
                                         << "00:00";
    QTest::newRow("fixed pitch, longer") << "Lucida Console"
                                         << "59:59"
                                         << "1:00:00";
}

// Two labels in the same font end up with the same text: one reaches it by a change of caption,
// the other has had it from the start. Any remains of the old text, or any part of the new left
// unpainted, makes their pictures differ.
void TestLayerPaint::labelFollowsItsTextAsAClockTicks() {
    QFETCH(QString, fontName);
    QFETCH(QString, from);
    QFETCH(QString, to);

    auto form = ShownForm(400, 100, clWhite);
    TLabel* ticking =
        NewTextLabel(form.get(), 10, 10, qPrintable(fontName), -19, plain, String::FromQString(from));
    TLabel* fresh =
        NewTextLabel(form.get(), 10, 50, qPrintable(fontName), -19, plain, String::FromQString(to));
    QWidget* window = form->Widget();
    // Until the window is exposed nothing is painted to it, and the first painting would then
    // already have the new text.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(20); // painted once, as the clock was
    ticking->SetCaption(String::FromQString(to));
    const QFontMetrics metrics(ticking->Font()->ToQFont());
    QCOMPARE(ticking->Width(), metrics.horizontalAdvance(to));
    // Once the event loop has painted what the change asked for, the label looks as one painted anew.
    QTest::qWait(20);
    // grabWindow takes the pixels the window is showing and does not ask for a new painting, so an
    // area the caption change failed to repaint is still stale in the picture.
    const QImage shown =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // Images of different size are never equal, so this compares the sizes of the two labels too.
    QCOMPARE(shown.copy(ticking->BoundsRect()), shown.copy(fresh->BoundsRect()));

    // Given another width meanwhile, it takes its text's again.
    ticking->SetWidth(3);
    // In the fixed pitch rows of five characters the old and the new text are equally wide. A
    // label that skipped measuring because the text width had not changed would stay 3 wide here.
    ticking->SetCaption(String::FromQString(from));
    QCOMPARE(ticking->Width(), metrics.horizontalAdvance(from));
}

void TestLayerPaint::fontHeight_data() {
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<int>("height");

    // Each of the three names is tried with each of the ten heights, 30 rows in all; the height is
    // part of the row name to keep the names distinct.
    for (const QString& name : {QStringLiteral("Lucida Console"), QStringLiteral("Times New Roman"),
                                QStringLiteral("MS Sans Serif")}) {
        for (int height : {-11, -16, -19, -48, 8, 11, 13, 18, 20, 33}) {
            QTest::addRow("%s %d", qPrintable(name), height) << name << height;
        }
    }
}

void TestLayerPaint::fontHeight() {
    QFETCH(QString, fontName);
    QFETCH(int, height);

    TFont font;
    font.SetName(String::FromQString(fontName));
    font.SetHeight(height);
    const QFont qfont = font.ToQFont();
    // The sign selects the meaning: -19 must give a pixel size of exactly 19, while 18 goes on to
    // the checks of the cell below. The table has no height of 0.
    if (height < 0) {
        QCOMPARE(qfont.pixelSize(), -height); // the character height
        return;
    }
    // The cell height: the largest pixel size whose ascent and descent fit in it.
    const QFontMetrics metrics(qfont);
    QVERIFY2(metrics.ascent() + metrics.descent() <= height,
             qPrintable(QStringLiteral("cell %1 at size %2")
                            .arg(metrics.ascent() + metrics.descent())
                            .arg(qfont.pixelSize())));
    // The next size up must overflow the cell. Without this check a font far too small would pass,
    // as it fits as well; with it only one size is right.
    QFont larger = qfont;
    larger.setPixelSize(qfont.pixelSize() + 1);
    const QFontMetrics largerMetrics(larger);
    QVERIFY(largerMetrics.ascent() + largerMetrics.descent() > height);
}

void TestLayerPaint::fontNameMapsToInstalledStandIn_data() {
    QTest::addColumn<QString>("windowsName");
    QTest::addColumn<QString>("family");

    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                   << "Liberation Sans";
    QTest::newRow("Lucida Console") << "Lucida Console"
                                    << "DejaVu Sans Mono";
}

void TestLayerPaint::fontNameMapsToInstalledStandIn() {
    QFETCH(QString, windowsName);
    QFETCH(QString, family);

    QCOMPARE(MapFontFamily(String::FromQString(windowsName)), family);
    TFont font;
    font.SetName(String::FromQString(windowsName));
    font.SetCharset(RUSSIAN_CHARSET);
    // QFont::family() would only repeat the name asked for; QFontInfo tells which family was
    // really matched.
    QCOMPARE(QFontInfo(font.ToQFont()).family(), family); // installed, not a fallback
}

void TestLayerPaint::designedTextFitsItsPlace_data() {
    // The room is written as differences of positions so that the layout can be read from it: the
    // clock starts at 971 and the limit is 1077, which leaves 106, and 62 - 24 leaves 38 in
    // height.
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<int>("height");
    QTest::addColumn<TFontStyles>("style");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("room");     // up to the next control or the parent's edge
    QTest::addColumn<QSize>("designed"); // the size the layout was made with; empty when not given

    // The card: "x = " at 94 must end before the answer box at 144, within the 90-high card.
    QTest::newRow("card prompt") << "Lucida Console" << 18 << plain << "x = " << QSize(144 - 94, 90 - 61)
                                 << QSize();
    QTest::newRow("right badge") << "Lucida Console" << 18 << plain << "Верно" << QSize(150 - 36, 33 - 13)
                                 << QSize();
    QTest::newRow("header title") << "Times New Roman" << -48 << bold << "Решение линейных уравнений"
                                  << QSize(668, 55) << QSize(668, 55);
    // Dialog labels: room to the dialog's right edge and down to the edit below.
    QTest::newRow("tasks label") << "Times New Roman" << -16 << bold
                                 << "Количество примеров:" << QSize(259 - 24, 64 - 40) << QSize(166, 19);
    QTest::newRow("terms label") << "Times New Roman" << -16 << bold
                                 << "Количество слагаемых:" << QSize(259 - 24, 112 - 88) << QSize(175, 19);
    QTest::newRow("range label") << "Times New Roman" << -16 << bold
                                 << "Диапазон :" << QSize(259 - 24, 160 - 136) << QSize(77, 19);
    // The status bar, 62 high, labels at top 24: room to the next label on the right.
    QTest::newRow("right count") << "Lucida Console" << -19 << plain << "Правильных ответов: 20"
                                 << QSize(328 - 32, 62 - 24) << QSize(242, 19);
    QTest::newRow("wrong count") << "Lucida Console" << -19 << plain << "Ошибок: 20"
                                 << QSize(592 - 328, 62 - 24) << QSize(110, 19);
    QTest::newRow("mark") << "Lucida Console" << -19 << plain << "Оценка:" << QSize(931 - 592, 62 - 24)
                          << QSize(77, 19);
    QTest::newRow("final mark") << "Lucida Console" << -19 << plain << "Оценка: 5"
                                << QSize(931 - 592, 62 - 24) << QSize();
    QTest::newRow("clock") << "Lucida Console" << -19 << plain << "00:00" << QSize(1077 - 971, 62 - 24)
                           << QSize(55, 19);
}

void TestLayerPaint::designedTextFitsItsPlace() {
    QFETCH(QString, fontName);
    QFETCH(int, height);
    QFETCH(TFontStyles, style);
    QFETCH(QString, text);
    QFETCH(QSize, room);
    QFETCH(QSize, designed);

    // Only the measured size matters here, so a panel that is never shown will do as the parent.
    TPanel parent(nullptr);
    TLabel* label =
        NewTextLabel(&parent, 0, 0, qPrintable(fontName), height, style, String::FromQString(text));
    const QString size = QStringLiteral("%1 x %2").arg(label->Width()).arg(label->Height());
    QVERIFY2(label->Width() <= room.width() && label->Height() <= room.height(), qPrintable(size));
    // A default QSize is -1 x -1 and not valid, which marks the rows without a designed size. With
    // one, such as 77 x 19, widths from 73 to 81 and heights from 16 to 22 pass.
    if (designed.isValid()) {
        // The stand-in fonts only resemble the originals: near the designed size is enough.
        QVERIFY2(std::abs(label->Width() - designed.width()) <= 4, qPrintable(size));
        QVERIFY2(std::abs(label->Height() - designed.height()) <= 3, qPrintable(size));
    }
}

void TestLayerPaint::givenObjectIsCopied_data() {
    QTest::addColumn<QString>("given");
    QTest::newRow("font to label") << "font";
    QTest::newRow("font to edit") << "edit font";
    QTest::newRow("pen to shape") << "pen";
    QTest::newRow("brush to shape") << "brush";
    QTest::newRow("picture to image") << "picture";
}

// Each branch sets up a giver, a control and two actions: give hands the giver to the control,
// change alters the giver afterwards. The sequence at the end is the same for all rows. The last
// branch takes any name not matched before it, so a new row needs a branch of its own.
void TestLayerPaint::givenObjectIsCopied() {
    QFETCH(QString, given);

    auto form = ShownForm(160, 60, clWhite);
    // Holds whichever object the row needs through its base type. The lambdas keep plain pointers
    // to it, so neither may be called after giver.reset().
    std::unique_ptr<TObject> giver;
    std::function<void()> give;
    std::function<void()> change;

    if (given == u"font" || given == u"edit font") {
        auto* font = new TFont;
        giver.reset(font);
        font->SetName("Lucida Console");
        font->SetHeight(18);
        font->SetColor(0x587942);
        // The change must be one that shows in the picture, or the comparison after the second
        // give() would fail for a control that copies correctly.
        change = [font] {
            font->SetColor(0xD03333);
            font->SetHeight(-24);
        };
        if (given == u"font") {
            TLabel* label = NewTextLabel(form.get(), 10, 10, "Arial", -11, plain, "x = 42");
            give = [label, font] {
                label->SetFont(font);
            };
        } else {
            auto* edit = new TEdit(form.get());
            edit->SetParent(form.get());
            edit->SetBounds(10, 10, 100, 30);
            edit->SetText("42");
            give = [edit, font] {
                edit->SetFont(font);
            };
        }
    } else if (given == u"pen" || given == u"brush") {
        TShape* shape = NewSolidShape(form.get(), {10, 10, 60, 30}, blue);
        if (given == u"pen") {
            auto* pen = new TPen;
            giver.reset(pen);
            pen->SetColor(green);
            give = [shape, pen] {
                shape->SetPen(pen);
            };
            change = [pen] {
                pen->SetColor(red);
                pen->SetWidth(5);
            };
        } else {
            auto* brush = new TBrush;
            giver.reset(brush);
            brush->SetColor(green);
            give = [shape, brush] {
                shape->SetBrush(brush);
            };
            change = [brush] {
                brush->SetColor(red);
            };
        }
    } else {
        auto* picture = new TPicture;
        giver.reset(picture);
        QImage pixels(20, 20, QImage::Format_RGB32);
        pixels.fill(Qt::green);
        picture->SetImage(pixels);
        auto* image = new TImage(form.get());
        image->SetParent(form.get());
        image->SetBounds(10, 10, 20, 20);
        give = [image, picture] {
            image->SetPicture(picture);
        };
        change = [picture] {
            QImage other(20, 20, QImage::Format_RGB32);
            other.fill(Qt::red);
            picture->SetImage(other);
        };
    }

    // The order matters: the picture must stay the same after change(), differ after the second
    // give(), and stay the same again once the giver is gone. The second step guards against a
    // control that ignores what it is given, which would pass the other two.
    give();
    const QImage first = Grab(form.get());
    change();
    QVERIFY2(Grab(form.get()) == first, "a later change to the giver reached the control");
    give();
    const QImage second = Grab(form.get());
    QVERIFY2(second != first, "giving it again did not take the change");
    // The control is painted once more after this, so it must not reach for the deleted object.
    giver.reset();
    QVERIFY2(Grab(form.get()) == second, "releasing the giver changed the control");
}

void TestLayerPaint::dottedPenDrawsDottedLine() {
    // The separator between two cards: a rectangle one pixel high.
    constexpr TColor ink = 0x587942;
    constexpr TColor fill = 0x99DD66;
    auto form = ShownForm(620, 12, clWhite);
    auto* shape = new TShape(form.get());
    shape->SetParent(form.get());
    shape->SetBounds(10, 5, 587, 1);
    TPen pen;
    pen.SetColor(ink);
    pen.SetStyle(psDot);
    TBrush brush;
    brush.SetColor(fill);
    shape->SetPen(&pen);
    // The fill differs from both the pen's colour and the form's, so a gap between dots can be
    // told from a pixel left unpainted.
    shape->SetBrush(&brush);

    const QImage image = Grab(form.get());
    int inked = 0;
    int filled = 0;
    int runs = 0;
    int run = 0;
    int longestRun = 0;
    // White is neither ink nor fill, so the first pixel always opens a new run: ink, ink, fill
    // would give runs = 2 and longestRun = 2.
    TColor previous = clWhite;
    for (int x = 10; x < 10 + 587; ++x) {
        const TColor colour = ColourAt(image, x, 5);
        // The gaps must show the brush's colour; the form's white coming through would fail here.
        QVERIFY2(colour == ink || colour == fill, qPrintable(QString::number(colour, 16)));
        (colour == ink ? inked : filled) += 1;
        run = colour == previous ? run + 1 : 1;
        runs += colour == previous ? 0 : 1;
        longestRun = std::max(longestRun, run);
        previous = colour;
    }
    QVERIFY(inked > 0 && filled > 0);
    QVERIFY2(longestRun <= 3, "dashes, not dots");
    // Integer division makes this 97 runs, where each stretch of one colour counts as one, ink and
    // fill alike.
    QVERIFY(runs >= 587 / 6);
    // One row: the ground above, below and at both ends.
    QCOMPARE(CountColour(image, QRect(10, 4, 587, 1), clWhite), 587);
    QCOMPARE(CountColour(image, QRect(10, 6, 587, 1), clWhite), 587);
    QCOMPARE(ColourAt(image, 9, 5), clWhite);
    QCOMPARE(ColourAt(image, 597, 5), clWhite);
}

// A quarter of the shorter side is 90 / 4 = 22 in whole numbers, so each corner is rounded with a
// radius of 11. The sample points are chosen to fail if the corner were half or twice that size.
void TestLayerPaint::roundRectTakesQuarterOfShorterSide() {
    // The active card's frame: 709 x 90, so a corner ellipse of 22 x 22.
    constexpr TColor ground = 0xEEFFCC;
    constexpr TColor ink = 0x669944;
    auto form = ShownForm(729, 110, ground);
    auto* frame = new TShape(form.get());
    frame->SetParent(form.get());
    frame->SetBounds(10, 10, 709, 90);
    frame->Pen()->SetColor(ink);
    frame->Brush()->SetColor(clWhite);
    frame->SetShape(stRoundRect);

    const QImage image = Grab(form.get());
    // Takes coordinates relative to the frame, whose last column is 708 and last row 89.
    auto at = [&](int x, int y) {
        return ColourAt(image, 10 + x, 10 + y);
    };
    for (QPoint corner : {QPoint(0, 0), QPoint(708, 0), QPoint(0, 89), QPoint(708, 89)}) {
        QCOMPARE(at(corner.x(), corner.y()), ground);
    }
    // The middle of pixel (2, 2) is 8.5 from the arc's centre each way, about 12.0 in all and
    // beyond the radius of 11; with a radius of 5.5 it would be about 4.2 and inside. For (5, 5)
    // the distance is about 7.8, inside 11, but with a radius of 22 it would be about 23.3 and
    // outside.
    QCOMPARE(at(2, 2), ground);  // outside a corner of 22, inside one of 11
    QCOMPARE(at(5, 5), clWhite); // inside a corner of 22, outside one of 44
    QCOMPARE(at(354, 0), ink);
    QCOMPARE(at(354, 89), ink);
    QCOMPARE(at(0, 45), ink);
    QCOMPARE(at(708, 45), ink);
    QCOMPARE(at(354, 45), clWhite);
}

void TestLayerPaint::drawnShapesKeepTheirOwnLook_data() {
    QTest::addColumn<QSize>("size");
    // The enums travel as int, which QTest can store without a metatype declaration; the test
    // casts them back.
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("penStyle");

    // Shapes are drawn once and copied since: two of one size and kind in other colours must not
    // share a copy, nor may a shape too large to keep lose its paint.
    QTest::newRow("strip, solid outline") << QSize(34, 90) << int(stRectangle) << int(psSolid);
    QTest::newRow("separator, dotted") << QSize(587, 3) << int(stRectangle) << int(psDot);
    QTest::newRow("card frame") << QSize(709, 90) << int(stRoundRect) << int(psSolid);
    QTest::newRow("larger than is kept") << QSize(2600, 1700) << int(stRectangle) << int(psSolid);
}

void TestLayerPaint::drawnShapesKeepTheirOwnLook() {
    QFETCH(QSize, size);
    QFETCH(int, shape);
    QFETCH(int, penStyle);

    constexpr TColor ground = 0xEEFFCC;
    // Each pair is outline and fill. All four colours differ from one another and from the ground,
    // so a pixel taken from the wrong shape is noticed.
    const std::array<std::pair<TColor, TColor>, 2> looks{{{0x669944, 0xFFFFFF}, {0x2244AA, 0xDD3333}}};
    // Leaves 10 pixels on each side and 10 between the two shapes: at a width of 34 the form is 98
    // wide and the shapes start at 10 and 54.
    auto form = ShownForm(2 * size.width() + 30, size.height() + 20, ground);
    for (std::size_t k = 0; k < looks.size(); ++k) {
        auto* item = new TShape(form.get());
        item->SetParent(form.get());
        item->SetBounds(10 + static_cast<int>(k) * (size.width() + 10), 10, size.width(), size.height());
        item->Pen()->SetColor(looks[k].first);
        item->Pen()->SetStyle(static_cast<TPenStyle>(penStyle));
        item->Brush()->SetColor(looks[k].second);
        item->SetShape(static_cast<TShapeType>(shape));
    }
    for (int paint = 0; paint < 2; ++paint) { // drawn, then copied
        const QImage image = Grab(form.get());
        for (std::size_t k = 0; k < looks.size(); ++k) {
            const int left = 10 + static_cast<int>(k) * (size.width() + 10);
            const QRect topEdge(left, 10, size.width(), 1);
            // Only some outline colour is asked for, as a dotted pen leaves gaps in this row and a
            // rounded rectangle does not reach its corners.
            QVERIFY(CountColour(image, topEdge, looks[k].first) > 0);
            QCOMPARE(CountColour(image, topEdge, looks[1 - k].first), 0);
            // For the separator, 3 high, this is y = 11, the single row between the upper and
            // lower outline.
            QCOMPARE(ColourAt(image, left + size.width() / 2, 10 + size.height() / 2), looks[k].second);
            // The first row below the shape, where a picture copied too large would spill over.
            QCOMPARE(ColourAt(image, left + size.width() / 2, 10 + size.height()), ground);
        }
    }
}

void TestLayerPaint::speedButtonGlyphImages_data() {
    QTest::addColumn<int>("images");
    QTest::addColumn<bool>("fromFile");

    QTest::newRow("2 images, given") << 2 << false;
    QTest::newRow("3 images, given") << 3 << false;
    QTest::newRow("2 images, loaded") << 2 << true;
    QTest::newRow("3 images, loaded") << 3 << true;
}

// The button is not told how many images the glyph holds: it has to find 2 in a picture of 32 x 16
// and 3 in one of 48 x 16, both when given a picture and when loading a file.
void TestLayerPaint::speedButtonGlyphImages() {
    QFETCH(int, images);
    QFETCH(bool, fromFile);

    constexpr TColor ground = 0xDDDD80;
    auto form = ShownForm(60, 50, ground);
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 23, 22);
    button->SetFlat(true);
    if (fromFile) {
        // The folder and its file are gone at the end of this block, before the first Grab, so the
        // button must have read the pixels by then.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("glyph.bmp"));
        QVERIFY(BlockGlyph(images).save(path, "BMP"));
        button->LoadGlyph(String::FromQString(path));
    } else {
        TPicture glyph;
        glyph.SetImage(BlockGlyph(images));
        button->SetGlyph(&glyph);
    }
    QCOMPARE(button->NumGlyphs(), images);

    QImage image = Grab(form.get());
    // The up image only, centred, its ground transparent.
    const QRect block = BoxOfColour(image, glyphColours[0]);
    QCOMPARE(block.size(), QSize(8, 8));
    // A 16 wide image in a button 23 wide leaves 7 pixels, which cannot be halved evenly, hence
    // the tolerance of 1.
    QVERIFY(std::abs(block.center().x() - button->BoundsRect().center().x()) <= 1);
    QVERIFY(std::abs(block.center().y() - button->BoundsRect().center().y()) <= 1);
    QCOMPARE(CountColour(image, image.rect(), glyphGround), 0);
    QCOMPARE(CountColour(image, image.rect(), glyphColours[1]), 0);
    // Two pixels up and left of the block is still inside the 16 x 16 image, within its margin of
    // 4, so the form's colour there proves that the glyph's ground was left out.
    QCOMPARE(ColourAt(image, block.left() - 2, block.top() - 2), ground);

    // Held down: the pressed image where there is one, else the up image.
    QTest::mousePress(form->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    image = Grab(form.get());
    const TColor pressed = images >= 3 ? glyphColours[2] : glyphColours[0];
    QCOMPARE(BoxOfColour(image, pressed).size(), QSize(8, 8));
    // Let go before disabling, so that the next picture shows a button that is disabled and not
    // also held.
    QTest::mouseRelease(form->Widget(), Qt::LeftButton, {}, QPoint(20, 20));

    button->SetEnabled(false);
    image = Grab(form.get());
    QCOMPARE(BoxOfColour(image, glyphColours[1]).size(), QSize(8, 8));
    QCOMPARE(CountColour(image, image.rect(), glyphColours[0]), 0);
}

void TestLayerPaint::speedButtonCaptionBesideGlyph() {
    // The dialog's Save button: glyph left of the caption, 4 pixels apart, the pair centred.
    constexpr TColor ground = 0xDDDD80;
    auto form = ShownForm(259, 236, ground);
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(72, 200, 121, 22);
    button->SetFlat(true);
    button->SetCaption("Сохранить");
    QImage glyphImage(32, 16, QImage::Format_RGB32);
    glyphImage.fill(QColor::fromRgb(glyphGround));
    // Fills the first image over its full width, so the box found later is the image's own left
    // and right edge. The bottom row is left alone because its first pixel names the transparent
    // colour. The second image stays all ground.
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 16; ++x) {
            glyphImage.setPixel(x, y, 0xFF000000u | glyphColours[0]);
        }
    }
    TPicture glyph;
    glyph.SetImage(glyphImage);
    button->SetGlyph(&glyph);

    const QImage image = Grab(form.get());
    const QRect area = button->BoundsRect();
    const QRect glyphBox = BoxOfColour(image, glyphColours[0]);
    QCOMPARE(glyphBox.width(), 16);
    // Text ink: anything right of the glyph that is not the ground.
    const QRect textArea(glyphBox.right() + 1, area.top(), area.right() - glyphBox.right(), area.height());
    const int textLeft = FirstInkColumn(image, textArea, ground);
    const int textRight = LastInkColumn(image, textArea, ground);
    QVERIFY(textLeft > 0);

    const QFontMetrics metrics(button->Font()->ToQFont());
    const QString caption = QStringLiteral("Сохранить");
    // The ink of a letter need not start where its advance does; the bearing is the difference,
    // and without it the gap of 4 could not be checked to within a pixel.
    const int bearing = metrics.leftBearing(caption.front());
    QVERIFY2(
        std::abs(textLeft - (glyphBox.right() + 1 + 4 + bearing)) <= 1,
        qPrintable(QStringLiteral("text ink from %1, glyph ends at %2").arg(textLeft).arg(glyphBox.right())));
    // The first column after the pair: 16 for the glyph, 4 for the gap, then the caption's
    // advance. The right margin is therefore taken from area.right() + 1, and the two margins may
    // differ by 1 when the space left over is odd.
    const int pairRight = glyphBox.left() + 16 + 4 + metrics.horizontalAdvance(caption);
    QVERIFY(textRight < pairRight);
    QVERIFY2(std::abs((glyphBox.left() - area.left()) - (area.right() + 1 - pairRight)) <= 1, "not centred");
}

void TestLayerPaint::flatSpeedButtonFramedOnlyUnderPointer() {
    constexpr TColor ground = 0xDDDD80;
    auto form = ShownForm(100, 60, ground);
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 23, 22);
    button->SetFlat(true);
    const QRect area = button->BoundsRect();
    // Takes a new picture at each call and looks at two opposite corners; both must have changed
    // from the ground for the button to count as framed.
    auto framed = [&] {
        const QImage image = Grab(form.get());
        return ColourAt(image, area.left(), area.top()) != ground &&
               ColourAt(image, area.right(), area.bottom()) != ground;
    };

    QVERIFY(!framed());
    Hover(form->Widget(), area.center());
    QVERIFY(framed());
    // A point on the form but outside the button, which covers 10 to 32 across and 10 to 31 down.
    Hover(form->Widget(), QPoint(80, 50));
    QVERIFY(!framed());
    Hover(form->Widget(), area.center());
    QVERIFY(framed());
    // When the pointer leaves the window no further move is reported, so the frame has to go on
    // the Leave event alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->Widget(), &leave);
    QVERIFY(!framed());
}

// Compares the upper-left and lower-right corner pixels with each other across states instead of
// with fixed colours, so the test holds for any pair of light and shade.
void TestLayerPaint::raisedSpeedButtonSinksWhileHeldInside() {
    auto form = ShownForm(100, 100, 0xEEFFCC);
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 23, 59);
    const QRect area = button->BoundsRect();
    auto edges = [&] {
        const QImage image = Grab(form.get());
        return qMakePair(ColourAt(image, area.left(), area.top()),
                         ColourAt(image, area.right(), area.bottom()));
    };

    const auto raised = edges();
    QVERIFY(raised.first != raised.second); // lit on one side, shaded on the other
    QTest::mousePress(form->Widget(), Qt::LeftButton, {}, area.center());
    const auto sunken = edges();
    // Sunken is the raised look with its two edge colours swapped.
    QCOMPARE(sunken.first, raised.second);
    QCOMPARE(sunken.second, raised.first);
    // The button stays held, since no release is sent; (80, 80) is outside the button, which ends
    // at 32 across and 68 down.
    QTest::mouseMove(form->Widget(), QPoint(80, 80));
    QCOMPARE(edges(), raised); // held, but the pointer left it
    QTest::mouseMove(form->Widget(), area.center());
    QCOMPARE(edges(), sunken);
    QTest::mouseRelease(form->Widget(), Qt::LeftButton, {}, area.center());
    QCOMPARE(edges(), raised);
}

// The class with Q_OBJECT is defined in a .cpp file, so the .moc include that follows is needed
// for its meta-object code to be built.
TRAINER_TEST_MAIN(TestLayerPaint, testmain::Layer)
#include "tst_layer_paint.moc"
