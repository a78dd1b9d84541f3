/*
 * Checks the controls and drawing objects that the factory functions build: the settings they
 * start with, what they paint, and who owns and destroys what. Qt Test runs a test once per row of
 * its _data function, with init putting up a fresh form before each run and cleanup destroying it
 * after. The large settings test builds one Made per row and lets that row's probe reduce one fact
 * to a number, which is compared with the expected one. The remaining tests call the factory
 * directly, to see that given fonts, pens and brushes are copied, that sizes hold for various
 * fonts and texts, and that a deleted panel takes its children along.
 */
#include "platform/Platform.h"
#include "sheet/ControlFactory.h"
#include "tests/LayerTest.h"
#include "tests/TestMain.h"

#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// One of each thing the factory makes, on one parent. Controls go with the parent; the rest here.
struct Made {
    // Members are initialised in the order they are declared, so font, pen and brush must stay
    // declared before the label, shape and edit that are built from them. The order of the
    // controls counts too: the shape comes after the label and is painted over it.
    Made(TWinControl* parent, const TImage* pictured, const TImage* empty)
        : font(NewFont("Lucida Console", 18, 0x112233))
        , pen(NewPen(0x445566))
        , brush(NewBrush(0x778899))
        , panel(NewPanel(parent, 0x123456, 11, 12, 130, 40))
        , image(NewImage(parent, 5, 6, pictured))
        , blank(NewImage(parent, 7, 8, empty))
        , label(NewLabel(parent, font, 9, 10, "Верно"))
        , shape(NewShape(parent, pen, brush, stRoundRect, 13, 14, 70, 50))
        , edit(NewAnswerEdit(parent, font, 0xEEFFCC, 144, 61, 50, 20)) {}
    // The controls are still alive on the form at this point. That works because they hold copies
    // of the font, pen and brush, which givenObjectsAreCopied checks.
    ~Made() {
        delete font;
        delete pen;
        delete brush;
    }
    // A copy would hold the same three pointers and delete them a second time.
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;

    TFont* font;
    TPen* pen;
    TBrush* brush;
    TPanel* panel;
    TImage* image;
    TImage* blank;
    TLabel* label;
    TShape* shape;
    TEdit* edit;
};

using Probe = std::function<qint64(const Made&)>;

// Destroyed exactly when the component that owns it is: a witness of that component's end.
class Witness : public TComponent {
public:
    // In the initialiser the inner name is the parameter, so the member is bound to the caller's
    // flag. Handing the owner to TComponent is what ties the witness's life to it, so nobody
    // deletes a witness directly.
    Witness(TComponent* owner, bool& gone)
        : TComponent(owner)
        , gone(gone) {}
    ~Witness() override { gone = true; }

private:
    // A reference, so that the result can be read after the witness itself is gone. The flag has
    // to exist still when the owner is destroyed.
    bool& gone;
};

// RGB32 has no transparency, and pixel() reports its top byte as 0xFF. Comparisons with a plain
// 0xRRGGBB value therefore mask with 0xFFFFFF first.
QImage Filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

using layertest::Grab;
using namespace pixels;

// The coordinates count from the control's own corner, not the form's: (25, 10) is the middle of
// the 50 x 20 edit wherever it stands.
QRgb PixelAt(const TWinControl* control, int x, int y) {
    return ColourAt(Grab(control), x, y);
}

// The parent as it shows its graphic controls: without the panel, which, being windowed, lies above
// them all.
QImage Uncovered(const Made& m) {
    // Allowed on a const Made because only the pointers are const, not what they point to. The
    // panel stays hidden afterwards, which disturbs no other row since each builds its own Made.
    // Left visible, it would cover x 11 to 140 and y 12 to 51, and with that the shape's centre at
    // (48, 39).
    m.panel->SetVisible(false);
    return Grab(m.panel->Parent());
}

} // namespace

// Lets a test data column store a Probe and QFETCH read it back. It has to stand outside the
// unnamed namespace and before the first use as a column type.
Q_DECLARE_METATYPE(Probe)

class TestFactory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settings_data();
    void settings();
    void labelKeepsItsCorner_data();
    void labelKeepsItsCorner();
    void givenObjectsAreCopied();
    void releasingGiversLeavesControls();
    void panelTakesItsChildren();
    void answerEditHeightAndMargins_data();
    void answerEditHeightAndMargins();

private:
    // Owns the form, and through it the controls that a test puts there and does not delete
    // itself.
    std::unique_ptr<TForm> host;
};

void TestFactory::init() {
    host = std::make_unique<TForm>(nullptr);
    host->SetBounds(0, 0, 400, 300);
    host->SetColor(0xF0F0F0); // far from every colour the controls are given
}

void TestFactory::cleanup() {
    // Runs after a failed comparison too, so no form is carried over into the next row.
    host.reset();
}

void TestFactory::settings_data() {
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<qint64>("expected");
    // Probes return bool, int, enum or colour values, all widened to qint64 so that one column
    // type serves for them. A yes-or-no probe expects 1 or 0.
    auto row = [](const char* name, Probe probe, qint64 expected) {
        QTest::newRow(name) << std::move(probe) << expected;
    };
    row(
        "panel owner is parent", [](const Made& m) { return m.panel->Owner() == m.panel->Parent(); }, 1);
    row(
        "panel left", [](const Made& m) { return m.panel->Left(); }, 11);
    row(
        "panel top", [](const Made& m) { return m.panel->Top(); }, 12);
    row(
        "panel width", [](const Made& m) { return m.panel->Width(); }, 130);
    row(
        "panel height", [](const Made& m) { return m.panel->Height(); }, 40);
    row(
        "panel outer bevel", [](const Made& m) { return m.panel->BevelOuter(); }, bvNone);
    row(
        "panel inner bevel", [](const Made& m) { return m.panel->BevelInner(); }, bvNone);
    row(
        "panel colour", [](const Made& m) { return m.panel->Color(); }, 0x123456);
    row(
        "panel ground drawn", [](const Made& m) { return qint64(PixelAt(m.panel, 0, 0)); }, 0x123456);
    row(
        "panel placed", [](const Made& m) { return m.panel->Widget()->geometry() == QRect(11, 12, 130, 40); },
        1);
    // isVisibleTo asks whether the panel would show if its parent did, so the form need not be on
    // the screen for this.
    row(
        "panel visible",
        [](const Made& m) { return m.panel->Widget()->isVisibleTo(m.panel->Parent()->Widget()); }, 1);
    row(
        "image owner is parent", [](const Made& m) { return m.image->Owner() == m.image->Parent(); }, 1);
    row(
        "image left", [](const Made& m) { return m.image->Left(); }, 5);
    row(
        "image top", [](const Made& m) { return m.image->Top(); }, 6);
    // The template control is 50 x 50 but its picture 29 x 32, so 29 can only have come from the
    // picture.
    row(
        "image width is the picture's", [](const Made& m) { return m.image->Width(); }, 29);
    row(
        "image height is the picture's", [](const Made& m) { return m.image->Height(); }, 32);
    row(
        "image picture copied",
        [](const Made& m) { return qint64(m.image->Picture()->Image().pixel(3, 3) & 0xFFFFFF); }, 0xABCDEF);
    // This is the picture's pixel (1, 1). The label starts at (9, 10) and the shape at (13, 14),
    // so neither lies over it.
    row(
        "image picture drawn", [](const Made& m) { return qint64(ColourAt(Uncovered(m), 6, 7)); }, 0xABCDEF);
    // The picture fills columns 5 to 33, so 34 is the first one beyond it. Row 7 is above the
    // label and the shape, which leaves the form's ground to be seen.
    row(
        "image drawn no wider than the picture",
        [](const Made& m) { return qint64(ColourAt(Uncovered(m), 5 + 29, 7)); }, 0xF0F0F0);
    row(
        "image without picture width", [](const Made& m) { return m.blank->Width(); }, 0);
    row(
        "image without picture height", [](const Made& m) { return m.blank->Height(); }, 0);
    row(
        "label owner is parent", [](const Made& m) { return m.label->Owner() == m.label->Parent(); }, 1);
    row(
        "label left", [](const Made& m) { return m.label->Left(); }, 9);
    row(
        "label top", [](const Made& m) { return m.label->Top(); }, 10);
    row(
        "label auto size", [](const Made& m) { return m.label->AutoSize(); }, 1);
    row(
        "label caption", [](const Made& m) { return m.label->Caption() == String("Верно"); }, 1);
    row(
        "label font name", [](const Made& m) { return m.label->Font()->Name() == String("Lucida Console"); },
        1);
    row(
        "label font height", [](const Made& m) { return m.label->Font()->Height(); }, 18);
    row(
        "label font colour", [](const Made& m) { return m.label->Font()->Color(); }, 0x112233);
    // The expected value is fixed before any label exists, and the text's width depends on the
    // font the machine finds. So the probe returns the difference between the two widths, which
    // must be 0.
    row(
        "label width fits text",
        [](const Made& m) {
            return m.label->Width() -
                   QFontMetrics(m.label->Font()->ToQFont()).horizontalAdvance(QString::fromUtf8("Верно"));
        },
        0);
    // Soft glyph edges blend ink with ground, so the probe counts pixels close to the ink colour
    // and asks for more than ten, not for an exact match at one point.
    row(
        "label text drawn in its font colour",
        [](const Made& m) {
            m.shape->SetVisible(false); // made after the label, it covers most of it
            return CountNear(Uncovered(m), m.label->BoundsRect(), 0x112233, 40) > 10;
        },
        1);
    row(
        "font name", [](const Made& m) { return m.font->Name() == String("Lucida Console"); }, 1);
    row(
        "font height", [](const Made& m) { return m.font->Height(); }, 18);
    row(
        "font colour", [](const Made& m) { return m.font->Color(); }, 0x112233);
    row(
        "font style", [](const Made& m) { return m.font->Style().IsEmpty(); }, 1);
    row(
        "font charset", [](const Made& m) { return m.font->Charset(); }, DEFAULT_CHARSET);
    row(
        "font pitch", [](const Made& m) { return m.font->Pitch(); }, fpDefault);
    row(
        "pen colour", [](const Made& m) { return m.pen->Color(); }, 0x445566);
    row(
        "pen width", [](const Made& m) { return m.pen->Width(); }, 1);
    row(
        "pen style", [](const Made& m) { return m.pen->Style(); }, psSolid);
    row(
        "brush colour", [](const Made& m) { return m.brush->Color(); }, 0x778899);
    row(
        "brush style", [](const Made& m) { return m.brush->Style(); }, bsSolid);
    row(
        "shape owner is parent", [](const Made& m) { return m.shape->Owner() == m.shape->Parent(); }, 1);
    row(
        "shape left", [](const Made& m) { return m.shape->Left(); }, 13);
    row(
        "shape top", [](const Made& m) { return m.shape->Top(); }, 14);
    row(
        "shape width", [](const Made& m) { return m.shape->Width(); }, 70);
    row(
        "shape height", [](const Made& m) { return m.shape->Height(); }, 50);
    row(
        "shape pen", [](const Made& m) { return m.shape->Pen()->Color(); }, 0x445566);
    row(
        "shape brush", [](const Made& m) { return m.shape->Brush()->Color(); }, 0x778899);
    row(
        "shape kind", [](const Made& m) { return m.shape->Shape(); }, stRoundRect);
    // Half of 70 x 50 from the corner (13, 14) is the shape's centre, (48, 39), well inside the
    // outline.
    row(
        "shape brush drawn", [](const Made& m) { return qint64(ColourAt(Uncovered(m), 13 + 35, 14 + 25)); },
        0x778899);
    // A height of 50 from row 14 ends at row 63, so the outline has to lie inside the bounds.
    // Column 48 is the middle of the edge, away from the rounded corners.
    row(
        "shape pen drawn on its bottom row",
        [](const Made& m) { return qint64(ColourAt(Uncovered(m), 13 + 35, 14 + 49)); }, 0x445566);
    // Row 64 is the first below the shape; the form's ground there shows that nothing is painted
    // past the height.
    row(
        "shape ends at its height",
        [](const Made& m) { return qint64(ColourAt(Uncovered(m), 13 + 35, 14 + 50)); }, 0xF0F0F0);
    row(
        "edit owner is parent", [](const Made& m) { return m.edit->Owner() == m.edit->Parent(); }, 1);
    row(
        "edit left", [](const Made& m) { return m.edit->Left(); }, 144);
    row(
        "edit top", [](const Made& m) { return m.edit->Top(); }, 61);
    row(
        "edit width", [](const Made& m) { return m.edit->Width(); }, 50);
    row(
        "edit height", [](const Made& m) { return m.edit->Height(); }, 20);
    row(
        "edit widget height", [](const Made& m) { return m.edit->Widget()->height(); }, 20);
    row(
        "edit placed", [](const Made& m) { return m.edit->Widget()->geometry() == QRect(144, 61, 50, 20); },
        1);
    // The middle of the empty box, clear of the bevel along its edges.
    row(
        "edit ground drawn", [](const Made& m) { return qint64(PixelAt(m.edit, 25, 10)); }, 0xEEFFCC);
    // The probe types into the box itself. The "edit empty" row still holds, as it gets a new box.
    row(
        "edit text drawn in its font colour",
        [](const Made& m) {
            m.edit->SetText("77");
            return CountNear(Grab(m.edit), QRect(0, 0, 50, 20), 0x112233, 40) > 10;
        },
        1);
    row(
        "edit empty", [](const Made& m) { return m.edit->Text().IsEmpty(); }, 1);
    row(
        "edit own font", [](const Made& m) { return m.edit->ParentFont(); }, 0);
    row(
        "edit font colour", [](const Made& m) { return m.edit->Font()->Color(); }, 0x112233);
    row(
        "edit colour", [](const Made& m) { return m.edit->Color(); }, 0xEEFFCC);
    row(
        "edit border", [](const Made& m) { return m.edit->BorderStyle(); }, bsNone);
    row(
        "edit inner bevel", [](const Made& m) { return m.edit->BevelInner(); }, bvLowered);
    row(
        "edit outer bevel", [](const Made& m) { return m.edit->BevelOuter(); }, bvNone);
    row(
        "edit bevel kind", [](const Made& m) { return m.edit->BevelKind(); }, bkTile);
    row(
        "edit bevel width", [](const Made& m) { return m.edit->BevelWidth(); }, 1);
    row(
        "edit left margin", [](const Made& m) { return m.edit->LeftMargin(); }, 3);
    row(
        "edit right margin", [](const Made& m) { return m.edit->RightMargin(); }, 3);
}

void TestFactory::settings() {
    QFETCH(Probe, probe);
    QFETCH(qint64, expected);
    auto* pictured = new TImage(host.get());
    pictured->SetBounds(0, 0, 50, 50); // the template control's own size does not count
    pictured->Picture()->SetImage(Filled(29, 32, 0xABCDEF));
    // The template sits on the same form at (0, 0). Visible, it would paint its picture under the
    // sampled point (6, 7), and the row for the drawn picture could pass even if the factory's
    // image painted nothing.
    pictured->SetVisible(false);
    auto* empty = new TImage(host.get());
    // Declared last, so it frees its font, pen and brush while the form and the controls still
    // exist; cleanup then destroys those.
    const Made made(host.get(), pictured, empty);
    TWinControl::ShowPlacedControls(); // as once the handler that made them returns
    QCOMPARE(probe(made), expected);
}

void TestFactory::labelKeepsItsCorner_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("height");
    QTest::newRow("prompt") << QString("x = ") << 18;
    QTest::newRow("long equation") << QString("-15x + 14 - 3x = 12x - 7 + 100 - 99x + 13 - 86x") << 18;
    // A negative height gives the height of the characters, a positive one that of the whole text
    // cell, so both ways of sizing a font are covered.
    QTest::newRow("cyrillic, character height") << QString("Верно") << -48;
    // With no text the width is 0, but the label must still be one line high.
    QTest::newRow("empty") << QString() << 18;
}

void TestFactory::labelKeepsItsCorner() {
    QFETCH(QString, text);
    QFETCH(int, height);
    const std::unique_ptr<TFont> font(NewFont("Lucida Console", height, 0x003300));
    TLabel* label = NewLabel(host.get(), font.get(), 59, 15, String::FromQString(text));
    // Measured with the given font rather than the label's, so the label's copy must also lead to
    // the same metrics.
    const QFontMetrics metrics(font->ToQFont());
    QCOMPARE(label->BoundsRect(),
             QRect(59, 15, metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent()));
}

void TestFactory::givenObjectsAreCopied() {
    const std::unique_ptr<TFont> font(NewFont("Lucida Console", 18, 0x587942));
    const std::unique_ptr<TPen> pen(NewPen(0x669944));
    const std::unique_ptr<TBrush> brush(NewBrush(0xFFFFFF));
    TLabel* first = NewLabel(host.get(), font.get(), 0, 0, "a");
    TLabel* second = NewLabel(host.get(), font.get(), 0, 40, "b");
    TEdit* edit = NewAnswerEdit(host.get(), font.get(), 0x99DD66, 0, 80, 50, 20);
    TShape* shape = NewShape(host.get(), pen.get(), brush.get(), stRectangle, 100, 0, 40, 40);
    // Two labels made from one font must not share a font object either, or recolouring one would
    // change the other.
    QVERIFY(first->Font() != second->Font());

    // The givers change only after the controls are made. A control that had kept a pointer would
    // now show the new colour.
    font->SetColor(0x003300);
    pen->SetColor(0x123456);
    brush->SetColor(0x654321);
    // The casts give the list a single element type; a label and an edit would not deduce to one.
    for (const TControl* control : {static_cast<const TControl*>(first), static_cast<const TControl*>(second),
                                    static_cast<const TControl*>(edit)}) {
        QCOMPARE(control->Font()->Color(), TColor(0x587942));
    }
    QCOMPARE(shape->Pen()->Color(), TColor(0x669944));
    QCOMPARE(shape->Brush()->Color(), TColor(0xFFFFFF));

    // Given again, the new colour reaches that one control only.
    first->SetFont(font.get());
    QCOMPARE(first->Font()->Color(), TColor(0x003300));
    QCOMPARE(second->Font()->Color(), TColor(0x587942));
    QCOMPARE(edit->Font()->Color(), TColor(0x587942));
}

void TestFactory::releasingGiversLeavesControls() {
    auto* font = NewFont("Lucida Console", 18, 0x003300);
    auto* pen = NewPen(0xFF0000);
    auto* brush = NewBrush(0x00FF00);
    TShape* shape = NewShape(host.get(), pen, brush, stRectangle, 10, 10, 40, 30);
    TLabel* label = NewLabel(host.get(), font, 100, 10, "x = ");
    TEdit* edit = NewAnswerEdit(host.get(), font, 0xEEFFCC, 100, 60, 50, 20);
    // Plain pointers are used above so that the givers can be destroyed here, in mid-test, before
    // the controls are read and painted.
    delete pen;
    delete brush;
    delete font;

    QCOMPARE(shape->Pen()->Color(), TColor(0xFF0000));
    QCOMPARE(shape->Brush()->Color(), TColor(0x00FF00));
    QCOMPARE(label->Font()->Height(), 18);
    QCOMPARE(edit->Font()->Color(), TColor(0x003300));
    // Painting reads only the controls' own copies.
    const QImage shown = host->Widget()->grab().toImage();
    // (10, 10) is the rectangle's corner and so belongs to the pen's outline, while (30, 25) is
    // the centre of its 40 x 30 area and shows the brush.
    QCOMPARE(shown.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
    QCOMPARE(shown.pixel(30, 25) & 0xFFFFFF, 0x00FF00u);
    QCOMPARE(edit->Height(), 20);
}

void TestFactory::panelTakesItsChildren() {
    const int before = host->ControlCount();
    const std::unique_ptr<TFont> font(NewFont("Lucida Console", 18, 0x003300));
    const std::unique_ptr<TPen> pen(NewPen(0x669944));
    const std::unique_ptr<TBrush> brush(NewBrush(0xFFFFFF));
    // Has no owner and lives on the stack; it serves only as a picture source without a picture.
    TImage empty(nullptr);

    TPanel* panel = NewPanel(host.get(), 0x99DD66, 0, 0, 300, 200);
    // A panel inside the panel, so that destruction is followed through two levels: the label
    // placed on it must go as well.
    TPanel* inner = NewPanel(panel, 0x99DD66, 150, 100, 100, 50);
    bool gone[5] = {};
    // Nothing keeps the witness's pointer: the control it is given as owner deletes it.
    new Witness(NewLabel(panel, font.get(), 0, 0, "x = "), gone[0]);
    new Witness(NewImage(panel, 0, 30, &empty), gone[1]);
    new Witness(NewShape(panel, pen.get(), brush.get(), stRectangle, 0, 60, 10, 10), gone[2]);
    new Witness(NewLabel(inner, font.get(), 0, 0, "Верно"), gone[3]);
    new Witness(inner, gone[4]);
    // The edit is watched through its widget instead: a QPointer turns null by itself when the
    // QWidget is destroyed.
    const QPointer<QWidget> editWidget = NewAnswerEdit(panel, font.get(), 0xEEFFCC, 0, 90, 50, 20)->Widget();
    // The label, image, shape, inner panel and edit. The label on the inner panel counts there,
    // and witnesses are not controls.
    QCOMPARE(panel->ControlCount(), 5);

    delete panel;
    for (bool each : gone) {
        QVERIFY(each);
    }
    QVERIFY(editWidget.isNull());
    // The deleted panel must also have left the form's list, or the form would still refer to it
    // when cleanup destroys the form.
    QCOMPARE(host->ControlCount(), before);
}

// The heights run from well below the box's 20 pixels to twice that, since the box must keep its
// size whatever font it is given.
void TestFactory::answerEditHeightAndMargins_data() {
    QTest::addColumn<int>("fontHeight");
    QTest::newRow("small cell") << 8;
    QTest::newRow("card font") << 18;
    QTest::newRow("tall cell") << 40;
    QTest::newRow("character height") << -30;
}

void TestFactory::answerEditHeightAndMargins() {
    QFETCH(int, fontHeight);
    const std::unique_ptr<TFont> font(NewFont("Lucida Console", fontHeight, 0x587942));
    TEdit* edit = NewAnswerEdit(host.get(), font.get(), 0x99DD66, 144, 61, 50, 20);
    QVERIFY(edit->Text().IsEmpty());
    QCOMPARE(edit->Height(), 20);
    // The control's height and the widget's are checked separately, because one could change
    // without the other.
    QCOMPARE(edit->Widget()->height(), 20);
    QCOMPARE(edit->LeftMargin(), 3);
    QCOMPARE(edit->RightMargin(), 3);

    // A look gives the box the recoloured font again.
    font->SetColor(0x003300);
    // Recolouring the giver does not reach the box's copy, so the font has to be set again. Doing
    // so must neither fit the box to the font nor drop the margins, hence the same checks once
    // more.
    edit->SetFont(font.get());
    QCOMPARE(edit->Font()->Color(), TColor(0x003300));
    QCOMPARE(edit->Height(), 20);
    QCOMPARE(edit->Widget()->height(), 20);
    QCOMPARE(edit->LeftMargin(), 3);
    QCOMPARE(edit->RightMargin(), 3);
}

TRAINER_TEST_MAIN(TestFactory, testmain::Layer)

#include "tst_factory.moc"
