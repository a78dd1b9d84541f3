// The design shown smaller than drawn: a maximised form of 1077 x 759 design pixels, at least 998 x 585,
// on the offscreen platform's own screen of 800 x 800, which the layer scales by 800 / 1077 (about
// 0.743), so that design edges fall at every fraction of a pixel.
#include "tests/LayerTest.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/StdCtrls.h"
#include "tests/TestMain.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScreen>

#include <cmath>
#include <vector>

using namespace layertest;

namespace {

constexpr TColor ground = 0xFFFFFF;
constexpr TColor ink = 0x000000;

class ScaledForm {
public:
    ScaledForm() {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 1077, 759);
        form->SetColor(ground);
        form->SetSmallestClient(998, 585);
        form->SetWindowState(wsMaximized);
    }
    void Show() {
        form->Show();
        TWinControl::ShowPlacedControls();
        QTest::qWait(20);
    }
    TForm* operator->() const { return form.get(); }
    TForm* get() const { return form.get(); }

private:
    std::unique_ptr<TForm> form;
};

TShape* NewLine(TWinControl* parent, QRect bounds, TPenStyle style) {
    auto* shape = new TShape(parent);
    shape->SetParent(parent);
    shape->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    shape->Pen()->SetColor(ink);
    shape->Pen()->SetStyle(style);
    shape->Brush()->SetStyle(bsClear);
    return shape;
}

} // namespace

class LayerScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void designFillsTheScreenAtTheScale();
    void oneDesignPixelLineIsOneCrispPixel_data();
    void oneDesignPixelLineIsOneCrispPixel();
    void panelEdgesLieOnItsOutermostPixels();
    void clickHitsTheControlDrawnThere_data();
    void clickHitsTheControlDrawnThere();
    void editTakesTheScale_data();
    void editTakesTheScale();
    void graphicControlIsReadWhereDrawn();
};

void LayerScaleTest::initTestCase() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
}

void LayerScaleTest::designFillsTheScreenAtTheScale() {
    ScaledForm form;
    form.Show();
    const double s = 800.0 / 1077;
    QVERIFY2(std::abs(LayerScale() - s) < 1e-9, qPrintable(QString::number(LayerScale())));
    // The client area in design pixels covers the screen, the window is the screen.
    QCOMPARE(form->ClientWidth(), 1077);
    QCOMPARE(form->ClientHeight(), int(std::ceil(800 / s - 1e-6)));
    QCOMPARE(form->Widget()->geometry(), QRect(0, 0, 800, 800));
    // A child aligned to the whole client area fills the window to its last pixel.
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetAlign(alClient);
    TWinControl::ShowPlacedControls();
    QCOMPARE(panel->Widget()->geometry(), QRect(0, 0, 800, 800));
}

void LayerScaleTest::oneDesignPixelLineIsOneCrispPixel_data() {
    QTest::addColumn<QRect>("bounds"); // in design pixels
    QTest::addColumn<int>("style");

    // Design rows 100 to 103 fall at .28, .03, .77 and .51 of a pixel: two of them share a pixel row
    // with the row before, where a line scaled as it is drawn would be lost or blended.
    for (int top = 100; top <= 103; ++top) {
        QTest::addRow("across, at %d", top) << QRect(100, top, 300, 1) << int(psSolid);
        QTest::addRow("down, at %d", top) << QRect(top, 100, 1, 300) << int(psSolid);
    }
    QTest::addRow("dotted across, at 101") << QRect(100, 101, 300, 1) << int(psDot);
    QTest::addRow("dotted across, at 103") << QRect(100, 103, 300, 1) << int(psDot);
}

// A separator one design pixel thin shows as exactly one pixel row (or column) of its ink, with the
// ground on either side and nothing blended in between.
void LayerScaleTest::oneDesignPixelLineIsOneCrispPixel() {
    QFETCH(QRect, bounds);
    QFETCH(int, style);
    ScaledForm form;
    NewLine(form.get(), bounds, TPenStyle(style));
    form.Show();
    const double s = LayerScale();
    const QImage shot = Grab(form.get());
    const bool across = bounds.height() == 1;
    // Across the line, over a band a few pixels wider than it.
    const int from = int(std::floor((across ? bounds.top() : bounds.left()) * s)) - 3;
    const int middle = int(((across ? bounds.left() : bounds.top()) + 150) * s);
    std::vector<int> inked;
    for (int along = middle - 8; along < middle + 8; ++along) { // a few dots of a dotted line
        for (int at = from; at < from + 7; ++at) {
            const QRgb colour = across ? ColourAt(shot, along, at) : ColourAt(shot, at, along);
            QVERIFY2(colour == ink || colour == ground,
                     qPrintable(QString("blended %1 at %2").arg(Hex(colour)).arg(at)));
            if (colour == ink && std::find(inked.begin(), inked.end(), at) == inked.end()) {
                inked.push_back(at);
            }
        }
    }
    QCOMPARE(inked.size(), std::size_t(1));
    // On the pixel the design line covers more of.
    const double start = (across ? bounds.top() : bounds.left()) * s;
    QVERIFY2(std::abs(inked.front() + 0.5 - (start + s / 2)) <= 0.5 + 1e-9,
             qPrintable(QString("at %1 for %2").arg(inked.front()).arg(start)));
}

// The raised edge of a panel whose bounds fall between pixels: one pixel of light on its widget's
// top and left, one of shadow on its bottom and right, and its face inside.
void LayerScaleTest::panelEdgesLieOnItsOutermostPixels() {
    ScaledForm form;
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(101, 103, 201, 41);
    panel->SetBevelOuter(bvRaised);
    form.Show();
    const QImage shot = Grab(panel);
    const QRgb light = ToQColor(clBtnHighlight).rgb() & 0xFFFFFF;
    const QRgb shadow = ToQColor(clBtnShadow).rgb() & 0xFFFFFF;
    const QRgb face = ToQColor(panel->Color()).rgb() & 0xFFFFFF;
    const int w = shot.width();
    const int h = shot.height();
    QCOMPARE(Hex(ColourAt(shot, w / 2, 0)), Hex(light));
    QCOMPARE(Hex(ColourAt(shot, 0, h / 2)), Hex(light));
    QCOMPARE(Hex(ColourAt(shot, w / 2, h - 1)), Hex(shadow));
    QCOMPARE(Hex(ColourAt(shot, w - 1, h / 2)), Hex(shadow));
    QCOMPARE(Hex(ColourAt(shot, w / 2, 1)), Hex(face));
    QCOMPARE(Hex(ColourAt(shot, w / 2, h - 2)), Hex(face));
    QCOMPARE(Hex(ColourAt(shot, 1, h / 2)), Hex(face));
    QCOMPARE(Hex(ColourAt(shot, w - 2, h / 2)), Hex(face));
}

void LayerScaleTest::clickHitsTheControlDrawnThere_data() {
    QTest::addColumn<int>("target");
    for (int i = 0; i < 6; ++i) {
        QTest::addRow("square %d", i) << i;
    }
}

// Squares of 5 design pixels side by side, each about 3.7 pixels wide on screen: a click on the middle
// of the pixels one is drawn on reaches that one, at a point inside it in its own design pixels.
void LayerScaleTest::clickHitsTheControlDrawnThere() {
    QFETCH(int, target);
    ScaledForm form;
    int hit = -1;
    QPoint where;
    for (int i = 0; i < 6; ++i) {
        auto* square = new TShape(form.get());
        square->SetParent(form.get());
        square->SetBounds(201 + 5 * i, 301, 5, 5);
        const TColor colour = 0x100000u * TColor(i + 1) | 0x40;
        square->Pen()->SetColor(colour);
        square->Brush()->SetColor(colour);
        square->OnMouseDown = [&hit, &where, i](TObject*, TMouseButton, TShiftState, int x, int y) {
            hit = i;
            where = QPoint(x, y);
        };
    }
    form.Show();
    const QImage shot = Grab(form.get());
    const QRgb colour = (0x100000u * QRgb(target + 1) | 0x40);
    // The middle of the pixels the square is drawn on.
    std::vector<QPoint> drawn;
    for (int y = 215; y < 240; ++y) {
        for (int x = 140; x < 190; ++x) {
            if (ColourAt(shot, x, y) == colour) {
                drawn.push_back({x, y});
            }
        }
    }
    QVERIFY2(!drawn.empty(), "the square is drawn nowhere");
    const QPoint middle = drawn[drawn.size() / 2];
    QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, {}, middle);
    QCOMPARE(hit, target);
    QVERIFY2(QRect(0, 0, 5, 5).contains(where), qPrintable(QString("%1, %2").arg(where.x()).arg(where.y())));
}

void LayerScaleTest::editTakesTheScale_data() {
    QTest::addColumn<int>("height"); // the font's, a character height
    QTest::newRow("small") << -11;
    QTest::newRow("a card's") << -16;
    QTest::newRow("large") << -31;
}

// Qt draws an edit itself, in the widget's pixels: it gets the font at the scale, and a place that
// is its bounds at the scale.
void LayerScaleTest::editTakesTheScale() {
    QFETCH(int, height);
    ScaledForm form;
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBorderStyle(bsNone);
    edit->SetBounds(150, 150, 200, 40);
    edit->Font()->SetHeight(height);
    edit->SetMargins(8, 8);
    form.Show();
    const double s = LayerScale();
    auto* widget = static_cast<QLineEdit*>(edit->Widget());
    QCOMPARE(widget->font().pixelSize(), int(std::lround(-height * s)));
    QCOMPARE(edit->Font()->ToQFont().pixelSize(), -height); // the design's font is kept
    QCOMPARE(widget->geometry(), form->ClientToWidget(edit->BoundsRect()));
    QCOMPARE(widget->textMargins().left(), int(std::lround(8 * s)) - 2); // beside Qt's own 2 pixels
}

// Assistive technology is told the extent a label has on screen, not its design bounds.
void LayerScaleTest::graphicControlIsReadWhereDrawn() {
    ScaledForm form;
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetLeft(301);
    label->SetTop(203);
    label->SetCaption("Оценка");
    form.Show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form->Widget());
    QVERIFY(window);
    QAccessibleInterface* read = nullptr;
    for (int i = 0; i < window->childCount(); ++i) {
        if (window->child(i)->text(QAccessible::Name) == QStringLiteral("Оценка")) {
            read = window->child(i);
        }
    }
    QVERIFY2(read, "the label is not presented");
    const QRect drawn = form->ClientToWidget(label->BoundsRect());
    QVERIFY(drawn.width() < label->Width()); // scaled down, so the two differ
    QCOMPARE(read->rect(), QRect(form->Widget()->mapToGlobal(drawn.topLeft()), drawn.size()));
}

TRAINER_TEST_MAIN(LayerScaleTest, testmain::Layer, testmain::accessible)
#include "tst_layer_scale.moc"
