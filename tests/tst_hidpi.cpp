// The main window on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2 on an offscreen screen whose
// logical size is the window's design size, 1077 x 759): the layout stays in design pixels, so every
// design pixel becomes a 2 x 2 block of device pixels at its place; text and lines are drawn at the
// device's resolution and pictures come from their double-size files.
#include "tests/TrainerRun.h"

#include "platform/accessibility/Accessibility.h"
#include "sheet/TaskResult.h"
#include "tests/LayerTest.h"
#include "tests/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr QSize DesignSize(1077, 759);
constexpr int Ratio = 2;

// The window as the screen shows it, in device pixels: Grab(frmMain).
using layertest::Grab;
using namespace pixels;

// The window painted into a plain image, one pixel per design pixel: its text is drawn as a plain
// screen draws it (pictures and shapes ask the widget, so they still take their HiDPI variants).
QImage RenderAtOneToOne() {
    QImage image(DesignSize, QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    frmMain->Widget()->render(&image);
    return image;
}

// A control's rectangle in the main window, in design pixels.
QRect InWindow(const TControl* control) {
    if (control->IsWindowed()) {
        QWidget* widget = static_cast<const TWinControl*>(control)->Widget();
        return {widget->mapTo(frmMain->Widget(), QPoint(0, 0)), widget->size()};
    }
    const QPoint at = control->Parent()->Widget()->mapTo(frmMain->Widget(), control->BoundsRect().topLeft());
    return {at, control->BoundsRect().size()};
}

QRect Doubled(const QRect& design) {
    return {design.topLeft() * Ratio, design.size() * Ratio};
}

// The interface named name below root, depth first.
QAccessibleInterface* Named(QAccessibleInterface* root, const QString& name) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child && child->text(QAccessible::Name) == name) {
            return child;
        }
        if (QAccessibleInterface* found = child ? Named(child, name) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

// The largest channel difference between a part of the shot and a picture of the same size.
int LargestDifference(const QImage& shot, QPoint at, const QImage& picture) {
    int largest = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            largest = std::max(largest, Distance(shot.pixel(at + QPoint(x, y)), picture.pixel(x, y)));
        }
    }
    return largest;
}

// 2 x 2 blocks, on even coordinates, whose pixels are not all alike: none in a picture merely enlarged.
int UnevenBlocks(const QImage& image) {
    int uneven = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb first = image.pixel(x, y);
            if (Distance(first, image.pixel(x + 1, y)) > 2 || Distance(first, image.pixel(x, y + 1)) > 2 ||
                Distance(first, image.pixel(x + 1, y + 1)) > 2) {
                ++uneven;
            }
        }
    }
    return uneven;
}

struct TextPixels {
    int solid = 0;  // the ink itself
    int fringe = 0; // between ink and ground: the soft edge of a glyph
};

TextPixels CountText(const QImage& image, const QRect& area, QRgb ink, QRgb ground) {
    constexpr int Near = 12;
    TextPixels count;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (Distance(pixel, ink) <= Near) {
                ++count.solid;
            } else if (Distance(pixel, ground) > Near) {
                ++count.fringe;
            }
        }
    }
    return count;
}

using ControlOf = std::function<const TControl*()>;

enum class Before { Nothing, RightAnswer };

} // namespace

Q_DECLARE_METATYPE(ControlOf)
Q_DECLARE_METATYPE(Before)

class TestHiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layoutStaysInDesignPixels_data();
    void layoutStaysInDesignPixels();
    void picturesComeFromDoubleFiles_data();
    void picturesComeFromDoubleFiles();
    void textIsDrawnAtDeviceResolution_data();
    void textIsDrawnAtDeviceResolution();
    void accessibleGeometryIsInDevicePixels();
    void scrollBarGeometryIsInDevicePixels();
    void errorBoxGeometryIsInDevicePixels();

private:
    std::unique_ptr<TrainerRun> run;
};

void TestHiDpi::initTestCase() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY2(screen->devicePixelRatio() == Ratio,
             "run with QT_SCALE_FACTOR=2 (as tests/CMakeLists.txt does)");
    QCOMPARE(screen->geometry().size(), DesignSize);
}

void TestHiDpi::init() {
    run = std::make_unique<TrainerRun>();
    QVERIFY(run->Show());
    QCOMPARE(frmMain->BoundsRect().size(), DesignSize);
}

void TestHiDpi::cleanup() {
    if (run) {
        QVERIFY(run->errors.isEmpty());
    }
    run.reset();
}

void TestHiDpi::layoutStaysInDesignPixels_data() {
    QTest::addColumn<QPoint>("design");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("tolerance"); // the bands are JPEG pictures
    QTest::addColumn<Before>("before");
    auto row = [](const char* name, QPoint design, uint colour, int tolerance,
                  Before before = Before::Nothing) {
        QTest::newRow(name) << design << colour << tolerance << before;
    };

    row("header", QPoint(20, 30), 0xEEFFCCu, 0);
    row("work region", QPoint(400, 500), 0x99DD66u, 0);
    row("pale strip of the work region", QPoint(90, 500), 0xEEFFCCu, 0);
    row("last column before Panel2", QPoint(781, 400), 0x99DD66u, 0);
    row("Panel2, first column", QPoint(782, 400), 0x669944u, 0);
    row("Panel2, last column", QPoint(804, 400), 0x669944u, 0);
    row("ground right of Panel2", QPoint(805, 400), 0xEEFFCCu, 0);
    row("ground above the rule", QPoint(20, 695), 0xEEFFCCu, 0);
    row("rule above the status bar", QPoint(20, 696), 0xCCCCA0u, 0);
    row("status bar, top row", QPoint(10, 697), 0xDDDD80u, 0);
    row("status bar, bottom row", QPoint(10, 758), 0xDDDD80u, 0);
    row("top band, top row", QPoint(120, 80), 0xECFECCu, 3);
    row("top band, bottom row", QPoint(120, 139), 0x9ADD69u, 3);
    row("active card, frame's top", QPoint(400, 140), 0x669944u, 0);
    row("active card, inside the frame", QPoint(400, 141), 0xFFFFFFu, 0);
    row("active card, ground", QPoint(472, 215), 0xFFFFFFu, 0);
    row("active card, frame's bottom", QPoint(400, 229), 0x669944u, 0);
    row("work region below the card", QPoint(400, 230), 0x99DD66u, 0);
    row("answer box, top edge", QPoint(230, 201), 0xB4B4B4u, 0);
    row("answer box, ground", QPoint(230, 210), 0xEEFFCCu, 0);
    row("answer box, bottom edge", QPoint(230, 220), 0xFFFFFFu, 0);
    // With the second card comes the dotted line between the two, its first dot three pixels long.
    row("separator, first dot", QPoint(151, 250), 0x587942u, 0, Before::RightAnswer);
    row("separator, first gap", QPoint(154, 250), 0x99DD66u, 0, Before::RightAnswer);
}

void TestHiDpi::layoutStaysInDesignPixels() {
    QFETCH(QPoint, design);
    QFETCH(uint, colour);
    QFETCH(int, tolerance);
    QFETCH(Before, before);
    if (before == Before::RightAnswer) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    }
    const QImage shot = Grab(frmMain);
    QCOMPARE(shot.size(), DesignSize * Ratio);
    // The whole 2 x 2 block: a one-pixel line is two device pixels wide and neither half is blended.
    QStringList wrong;
    for (const QPoint offset : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        const QPoint device = design * Ratio + offset;
        if (const QRgb actual = shot.pixel(device); Distance(actual, colour) > tolerance) {
            wrong << QStringLiteral("(%1, %2) is %3").arg(device.x()).arg(device.y()).arg(Hex(actual));
        }
    }
    QVERIFY2(wrong.isEmpty(),
             qPrintable(wrong.join(QStringLiteral(", ")) + QStringLiteral(" instead of ") + Hex(colour)));
}

void TestHiDpi::picturesComeFromDoubleFiles_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QPoint>("inside"); // where the picture lies in its control
    QTest::addColumn<QSize>("shown");   // the part that is neither cut off nor covered
    QTest::addColumn<Before>("before");

    QTest::newRow("marker left of the active card")
        << ":/art/marker-left.jpg" << ControlOf([] { return TrainerRun::Newest()->leftMarker; })
        << QPoint(0, 0) << QSize(17, 36) << Before::Nothing;
    QTest::newRow("marker right of the active card")
        << ":/art/marker-right.jpg" << ControlOf([] { return TrainerRun::Newest()->rightMarker; })
        << QPoint(0, 0) << QSize(15, 36) << Before::Nothing;
    QTest::newRow("band above the work region, up to the scroll button")
        << ":/art/band-top.jpg" << ControlOf([] { return frmMain->Image2; }) << QPoint(0, 0)
        << QSize(782 - 106, 60) << Before::Nothing;
    QTest::newRow("hourglass") << ":/art/hourglass.jpg" << ControlOf([] { return frmMain->imgClock; })
                               << QPoint(0, 0) << QSize(25, 40) << Before::Nothing;
    // A glyph is centred on its button; its ground is the command panel's colour.
    QTest::newRow("glyph of the new-task button")
        << ":/art/new-task.bmp" << ControlOf([] { return frmMain->btnNewTask; }) << QPoint(3, 5)
        << QSize(164, 120) << Before::Nothing;
    QTest::newRow("badge of a right answer")
        << ":/art/right-answer.jpg" << ControlOf([] { return currentTest->tasks[0]->result->image; })
        << QPoint(0, 0) << QSize(29, 31) << Before::RightAnswer; // the badge's panel cuts its last row
}

void TestHiDpi::picturesComeFromDoubleFiles() {
    QFETCH(QString, resource);
    QFETCH(ControlOf, control);
    QFETCH(QPoint, inside);
    QFETCH(QSize, shown);
    QFETCH(Before, before);
    if (before == Before::RightAnswer) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
        QCOMPARE(currentTest->GetRightCount(), 1);
    }
    TPicture files;
    files.LoadFromResource(String::FromQString(resource));
    const QImage normal = files.Image().convertToFormat(QImage::Format_RGB32);
    const QImage doubled = files.Image2x().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(doubled.size(), normal.size() * 2);

    const QRect place(InWindow(control()).topLeft() + inside, shown);
    QVERIFY(InWindow(control()).contains(place));
    const QRect part({0, 0}, shown * Ratio);
    const QImage expected = doubled.copy(part);
    // The double-size file holds detail that the normal one, enlarged, lacks ...
    QVERIFY(UnevenBlocks(expected) > 10);
    // ... and the screen shows that file pixel for pixel.
    const QImage shot = Grab(frmMain);
    QCOMPARE(LargestDifference(shot, place.topLeft() * Ratio, expected), 0);
}

void TestHiDpi::textIsDrawnAtDeviceResolution_data() {
    QTest::addColumn<ControlOf>("label");
    QTest::addColumn<uint>("ink");
    QTest::addColumn<uint>("ground");

    QTest::newRow("title") << ControlOf([] { return frmMain->lblHeader; }) << 0xCCCC70u << 0xEEFFCCu;
    QTest::newRow("equation of the active card")
        << ControlOf([] { return TrainerRun::Newest()->equationLabel; }) << 0x003300u << 0xFFFFFFu;
}

// Text drawn for the device has four times the ink of the plain screen's text but only about twice
// its soft edge, since an edge is one pixel wide at either size; text merely enlarged keeps the
// plain ratio (or, smoothed, has more edge).
void TestHiDpi::textIsDrawnAtDeviceResolution() {
    QFETCH(ControlOf, label);
    QFETCH(uint, ink);
    QFETCH(uint, ground);
    const QRect area = InWindow(label());
    const TextPixels plain = CountText(RenderAtOneToOne(), area, ink, ground);
    const TextPixels sharp = CountText(Grab(frmMain), Doubled(area), ink, ground);
    QVERIFY2(plain.solid > 50, qPrintable(QString::number(plain.solid)));
    QVERIFY2(sharp.solid > 3 * plain.solid,
             qPrintable(QStringLiteral("ink %1 at 2x, %2 at 1x").arg(sharp.solid).arg(plain.solid)));
    const double plainEdge = double(plain.fringe) / plain.solid;
    const double sharpEdge = double(sharp.fringe) / sharp.solid;
    QVERIFY2(sharpEdge < 0.7 * plainEdge,
             qPrintable(QStringLiteral("edge per ink %1 at 2x, %2 at 1x").arg(sharpEdge).arg(plainEdge)));
}

// A screen reader clicks, and a magnifier zooms, in the screen's own pixels: at twice the design.
void TestHiDpi::accessibleGeometryIsInDevicePixels() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frmMain->Widget());
    struct Case {
        QString name;
        const TControl* control;
    };
    Task* card = TrainerRun::Newest();
    for (const Case& item :
         {Case{QStringLiteral("Новая задача"), frmMain->btnNewTask},
          Case{QStringLiteral("Пример 1 из 10: ") + SpokenText(card->equationLabel->Caption()),
               card->answerEdit}}) {
        QAccessibleInterface* found = Named(window, item.name);
        QVERIFY2(found, qPrintable(item.name));
        const QRect device = Doubled(InWindow(item.control).translated(frmMain->BoundsRect().topLeft()));
        QCOMPARE(found->rect(), device);
        // And back: the point a screen reader asks about is in the same pixels.
        QAccessibleInterface* at = window;
        for (QAccessibleInterface* deeper = window; deeper;
             deeper = deeper->childAt(device.center().x(), device.center().y())) {
            at = deeper;
            if (at == found) {
                break;
            }
        }
        QCOMPARE(at, found);
    }
    card->answerEdit->SetText("42");
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(card->answerEdit->Widget());
    QCOMPARE(box->rect(), Doubled(InWindow(card->answerEdit).translated(frmMain->BoundsRect().topLeft())));
    const QRect digit = box->textInterface()->characterRect(1);
    QVERIFY2(box->rect().contains(digit), qPrintable(QString("the second digit at %1, %2 %3 x %4")
                                                         .arg(digit.x())
                                                         .arg(digit.y())
                                                         .arg(digit.width())
                                                         .arg(digit.height())));
    QCOMPARE(box->textInterface()->offsetAtPoint(digit.center()), 1);
}

// The work region's bar is Qt's own widget, not a control; it is in the same pixels as the rest. It is
// shown where no panel lies over it.
void TestHiDpi::scrollBarGeometryIsInDevicePixels() {
    frmMain->Panel2->SetVisible(false);
    while (!frmMain->sbxWorkRegion->VertScrollBar()->IsScrollBarVisible()) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    }
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(frmMain->sbxWorkRegion->Widget());
    QAccessibleInterface* bar = nullptr;
    for (int i = 0; i < region->childCount() && !bar; ++i) {
        if (region->child(i)->role() == QAccessible::ScrollBar) {
            bar = region->child(i);
        }
    }
    QVERIFY(bar);
    QWidget* barWidget = qobject_cast<QWidget*>(bar->object());
    QVERIFY(barWidget && barWidget->isVisible());
    const QRect design(barWidget->mapTo(frmMain->Widget(), QPoint(0, 0)) + frmMain->BoundsRect().topLeft(),
                       barWidget->size());
    QCOMPARE(bar->rect(), Doubled(design));
    const QPoint centre = bar->rect().center();
    QCOMPARE(region->childAt(centre.x(), centre.y()), bar);
    QAccessibleValueInterface* value = bar->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), frmMain->sbxWorkRegion->VertScrollBar()->Position());
    value->setCurrentValue(0);
    QCOMPARE(frmMain->sbxWorkRegion->VertScrollBar()->Position(), 0);
}

// So is an error box drawn inside the window: its button is where a screen reader would click it,
// found there from the window down.
void TestHiDpi::errorBoxGeometryIsInDevicePixels() {
    Application->OnException = nullptr; // the real box
    QRect design;
    QRect reported;
    QAccessibleInterface* found = nullptr;
    QAccessibleInterface* button = nullptr;
    QTimer poll;
    poll.callOnTimeout([&] {
        TMessageForm* box = layertest::ShownMessageBox();
        if (!box) {
            return;
        }
        poll.stop();
        QWidget* ok = box->OkButton()->Widget();
        design =
            QRect(ok->mapTo(frmMain->Widget(), QPoint(0, 0)) + frmMain->BoundsRect().topLeft(), ok->size());
        button = QAccessible::queryAccessibleInterface(ok);
        reported = button->rect();
        const QPoint centre = Doubled(design).center();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(frmMain->Widget());
        for (QAccessibleInterface* deeper = window; deeper;
             deeper = deeper->childAt(centre.x(), centre.y())) {
            found = deeper;
        }
        box->Close();
    });
    poll.start(5);
    Application->ShowException(std::runtime_error("Нет места на диске"));
    QCOMPARE(reported, Doubled(design));
    QVERIFY(found);
    QCOMPARE(found, button);
}

TRAINER_TEST_MAIN(TestHiDpi, QApplication, testmain::accessible)

#include "tst_hidpi.moc"
