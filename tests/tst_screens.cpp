// The main window on screens that change while it runs: another size, another screen, a new primary
// screen. The offscreen platform changes its screens at run time through its configuration.
#include "tests/TrainerRun.h"

#include "platform/controls/LayerState.h"
#include "tests/TestMain.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

namespace {

// A screen as its platform reports it: the geometry in the platform's own pixels and how many device
// pixels each of them has (as a Wayland compositor or a scaled desktop reports a scaled screen).
// The logical DPI is the desktop's scale as X11 gives it (Xft.dpi): 144 is 150 %.
QJsonObject Screen(const QString& name, QRect geometry, double ratio = 1.0, int dpi = 96) {
    return QJsonObject{{"name", name},
                       {"x", geometry.x()},
                       {"y", geometry.y()},
                       {"width", geometry.width()},
                       {"height", geometry.height()},
                       {"logicalDpi", dpi},
                       {"logicalBaseDpi", 96},
                       {"dpr", ratio}};
}

// The screens in this order; the first one made is the primary screen.
void SetScreens(const QJsonArray& screens) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    using SetConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    auto set = reinterpret_cast<SetConfiguration>(native->nativeResourceForIntegration("setConfiguration"));
    QVERIFY(set);
    set(QJsonObject{{"screens", screens}}, native);
}

const QRect designScreen(0, 0, 1280, 1024);

// Where the anchors put the window's parts on a client area of the given size.
void VerifyLaidOutFor(QSize client) {
    QCOMPARE(frmMain->ClientWidth(), client.width());
    QCOMPARE(frmMain->ClientHeight(), client.height());
    QCOMPARE(frmMain->pnlBottom->BoundsRect(), QRect(0, client.height() - 62, client.width(), 62));
    QCOMPARE(frmMain->pnlRight->BoundsRect(),
             QRect(client.width() - 193, 73, 193, client.height() - 73 - 63));
    QCOMPARE(frmMain->sbxWorkRegion->BoundsRect(), QRect(72, 140, 729, client.height() - 140 - 144));
    QCOMPARE(frmMain->SpeedButton2->Top(), client.height() - 144);
    QCOMPARE(frmMain->lblTimer->Left(), client.width() - 51 - frmMain->lblTimer->Width());
}

} // namespace

class ScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SetScreens({Screen("desk", designScreen)}); }

    void windowTakesTheNewSize_data();
    void windowTakesTheNewSize();
    void windowFollowsToAnotherScreen();
    void smallScreenShowsTheDesignScaled_data();
    void smallScreenShowsTheDesignScaled();
    void fewerDevicePixelsThanDesignedPaintScaled();
    void newScaleRepaintsAll();
    void scrollAtAScaleShowsWhatAFreshPaintDoes();
    void desktopScaleChangedWhileScaled_data();
    void desktopScaleChangedWhileScaled();
};

void ScreensTest::windowTakesTheNewSize_data() {
    QTest::addColumn<QSize>("size");

    QTest::newRow("a projector, smaller") << QSize(1024, 768);
    QTest::newRow("a larger screen") << QSize(1920, 1080);
    QTest::newRow("wide and low") << QSize(1280, 720);
}

void ScreensTest::windowTakesTheNewSize() {
    QFETCH(QSize, size);
    TrainerRun program;
    QVERIFY(program.Show());
    QVERIFY(frmMain->Widget()->windowState() & Qt::WindowFullScreen);
    QCOMPARE(frmMain->BoundsRect(), designScreen);
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    const Test* running = currentTest;

    // The dialog, once opened at its place, opens centred on the new size the next time.
    frmSettings->SetVisible(true);
    frmSettings->SetVisible(false);
    SetScreens({Screen("desk", QRect(QPoint(0, 0), size))});
    QTRY_COMPARE(frmMain->BoundsRect(), QRect(QPoint(0, 0), size));
    frmSettings->SetVisible(true);
    QVERIFY(CentredOn(frmSettings->BoundsRect(), frmMain->BoundsRect()));
    frmSettings->SetVisible(false);
    QCOMPARE(frmMain->Widget()->geometry(), QRect(QPoint(0, 0), size));
    VerifyLaidOutFor(size);
    // The test goes on where it was, and its next card takes the keys.
    QCOMPARE(currentTest, running);
    QCOMPARE(currentTest->createdCount, 2);
    QCOMPARE(QApplication::focusWidget(), TrainerRun::Newest()->answerEdit->Widget());

    SetScreens({Screen("desk", designScreen)}); // and back
    QTRY_COMPARE(frmMain->BoundsRect(), designScreen);
    VerifyLaidOutFor(designScreen.size());
}

void ScreensTest::windowFollowsToAnotherScreen() {
    const QRect second(1280, 0, 1920, 1080);
    SetScreens({Screen("desk", designScreen), Screen("projector", second)});
    TrainerRun program;
    QVERIFY(program.Show());
    QCOMPARE(frmMain->BoundsRect(), designScreen);

    // The screen the window is on goes; the other one becomes the primary screen.
    SetScreens({Screen("projector", second)});
    QTRY_COMPARE(frmMain->BoundsRect(), second);
    QCOMPARE(frmMain->Widget()->screen()->name(), QString("projector"));
    VerifyLaidOutFor(second.size());

    // A new screen that becomes primary takes the window along.
    SetScreens({Screen("projector", second), Screen("desk", designScreen)});
    QTRY_COMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(frmMain->BoundsRect(), second); // a screen added beside it changes nothing
}

void ScreensTest::smallScreenShowsTheDesignScaled_data() {
    QTest::addColumn<QSize>("size"); // in the platform's pixels
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("scaled");
    // How the desktop scales: as X11 does, with a higher DPI (Xft.dpi) over platform pixels that are
    // device pixels; or as a Wayland compositor does, with device pixels per platform pixel.
    QTest::addColumn<bool>("byDpi");

    QTest::newRow("1280 x 1024 at 150 %") << QSize(853, 683) << 1.5 << true << false;
    QTest::newRow("1280 x 1024 at 200 %") << QSize(640, 512) << 2.0 << true << false;
    QTest::newRow("1920 x 1080 at 200 %, too low") << QSize(960, 540) << 2.0 << true << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << 1.0 << true << false;
    QTest::newRow("1024 x 600") << QSize(1024, 600) << 1.0 << false << false;
    QTest::newRow("1024 x 768") << QSize(1024, 768) << 1.0 << false << false;
    QTest::newRow("1280 x 720") << QSize(1280, 720) << 1.0 << false << false;
    QTest::newRow("1280 x 1024 at 125 %") << QSize(1024, 819) << 1.25 << false << false;
    QTest::newRow("1280 x 1024 at 150 %, by DPI") << QSize(1280, 1024) << 1.5 << true << true;
    QTest::newRow("1280 x 1024 at 200 %, by DPI") << QSize(1280, 1024) << 2.0 << true << true;
    QTest::newRow("1920 x 1080 at 200 %, too low, by DPI") << QSize(1920, 1080) << 2.0 << true << true;
    QTest::newRow("1280 x 1024 at 125 %, by DPI") << QSize(1280, 1024) << 1.25 << false << true;
}

// On a screen on which the anchors would lay the command panel over the scroll column, or the exit
// button into the status bar, the window still fills the screen, laid out in design pixels: one side
// is the designed one, the other at least that, and it keeps the whole test going when the screen
// changes to a large one and back.
void ScreensTest::smallScreenShowsTheDesignScaled() {
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(bool, scaled);
    QFETCH(bool, byDpi);
    // By DPI, a screen of its own: Qt keeps the factor a screen was last given with its object, which
    // would hide the desktop's scale given now.
    const QJsonObject small = byDpi ? Screen(QString::fromLatin1(QTest::currentDataTag()),
                                             QRect(QPoint(0, 0), size), 1.0, qRound(96 * ratio))
                                    : Screen("desk", QRect(QPoint(0, 0), size), ratio);

    auto verify = [&] {
        QWidget* window = frmMain->Widget();
        // In Qt's pixels as Qt rounds them.
        const QSizeF logical = window->screen()->geometry().size();
        const QSize client(frmMain->ClientWidth(), frmMain->ClientHeight());
        const double s = std::min(logical.width() / 1077.0, logical.height() / 759.0);
        if (scaled) {
            QVERIFY2(std::abs(client.width() - logical.width() / s) <= 1,
                     qPrintable(QString::number(client.width())));
            QVERIFY2(std::abs(client.height() - logical.height() / s) <= 1,
                     qPrintable(QString::number(client.height())));
            QVERIFY(client.width() >= 1077 - 1 && client.height() >= 759 - 1);
            QVERIFY2(std::abs(LayerScale() - s) < 0.001, qPrintable(QString::number(LayerScale())));
        } else {
            QVERIFY(std::abs(client.width() - logical.width()) <= 1);
            QVERIFY(std::abs(client.height() - logical.height()) <= 1);
            QCOMPARE(LayerScale(), 1.0);
        }
        // Qt's own scale stays the desktop's; the window covers the screen's pixels, and nothing
        // designed overlaps.
        QCOMPARE(window->devicePixelRatioF(), window->screen()->devicePixelRatio());
        QCOMPARE(window->geometry().size(), logical.toSize());
        QVERIFY(std::abs(client.width() * LayerScale() - logical.width()) <= 1.5);
        QVERIFY(std::abs(client.height() * LayerScale() - logical.height()) <= 1.5);
        VerifyLaidOutFor(client);
        QVERIFY(frmMain->pnlRight->Left() >= frmMain->SpeedButton2->Left() + frmMain->SpeedButton2->Width());
        QVERIFY(frmMain->pnlRight->Top() + frmMain->btnExit->Top() + frmMain->btnExit->Height() <=
                frmMain->Panel1->Top());
        // The dialog opens centred on it.
        frmSettings->SetVisible(true);
        const QRect dialog = frmSettings->BoundsRect();
        QVERIFY(std::abs(dialog.center().x() - client.width() / 2) <= 1);
        QVERIFY(std::abs(dialog.center().y() - client.height() / 2) <= 1);
        frmSettings->SetVisible(false);
    };

    SetScreens({small});
    TrainerRun program;
    QVERIFY(program.Show());
    QTRY_VERIFY(frmMain->Widget()->isVisible());
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Qt 6.6 and later take a window's ratio from its platform window, which the offscreen platform
    // leaves at 1 whatever its screen says (Qt 6.4's widgets took the screen's).
    const QPlatformWindow* platformWindow = frmMain->Widget()->windowHandle()->handle();
    if (!byDpi && !qFuzzyCompare(ratio, 1.0) && platformWindow &&
        !qFuzzyCompare(platformWindow->devicePixelRatio(), ratio)) {
        QSKIP("the offscreen platform gives its windows no device pixel ratio of their own");
    }
#endif
    verify();
    if (QTest::currentTestFailed()) {
        return;
    }
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    const Test* running = currentTest;

    // The same screen at the design's size and the desktop's own DPI: a screen taken away under a
    // window on it makes Qt 6.8's offscreen platform paint for no screen and crash.
    SetScreens({Screen(small["name"].toString(), designScreen)});
    QTRY_COMPARE(frmMain->BoundsRect(), designScreen);
    QCOMPARE(LayerScale(), 1.0);
    QTRY_COMPARE(frmMain->Widget()->devicePixelRatioF(), 1.0);
    VerifyLaidOutFor(designScreen.size());

    SetScreens({small});
    QTRY_VERIFY(frmMain->BoundsRect() != designScreen);
    verify();
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(currentTest, running);
    QCOMPARE(QApplication::focusWidget(), TrainerRun::Newest()->answerEdit->Widget());
}

// 800 x 600 has fewer device pixels than the design: every part is painted where the scale puts it.
void ScreensTest::fewerDevicePixelsThanDesignedPaintScaled() {
    SetScreens({Screen("desk", QRect(0, 0, 800, 600))});
    TrainerRun program;
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    QTRY_VERIFY(LayerScale() < 0.75);
    const double s = LayerScale();
    QTest::qWait(50); // painted
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    QCOMPARE(shot.size(), QSize(800, 600));

    struct Probe {
        const char* what;
        QPoint at; // in design pixels
        QRgb colour;
    };
    const Probe probes[] = {
        {"status bar", {400, 790}, 0xDDDD80},
        {"ground below the exit button", {950, 600}, 0xEEFFCC},
        {"work region", {400, 500}, 0x99DD66},
        {"bar between the scroll buttons", {790, 400}, 0x669944},
        {"the first card's ground", {600, 210}, 0xFFFFFF},
        {"the first card's answer box", {235, 208}, 0xEEFFCC},
    };
    for (const Probe& probe : probes) {
        const QPoint device(qRound(probe.at.x() * s), qRound(probe.at.y() * s));
        QVERIFY2((shot.pixel(device) & 0xFFFFFF) == probe.colour,
                 qPrintable(QString("%1 at %2, %3: #%4")
                                .arg(probe.what)
                                .arg(device.x())
                                .arg(device.y())
                                .arg(shot.pixel(device) & 0xFFFFFF, 6, 16, QChar('0'))));
    }

    // The second card's frame whole, its bottom line and corners too: its edges fall between device
    // pixels (270 and 360 design pixels down).
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QTest::qWait(50);
    const QImage second = window->screen()->grabWindow(window->winId()).toImage();
    const QString fault = ActiveFrameFault(second, TrainerRun::Newest(), window->devicePixelRatioF());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Lines one design pixel thin still show, wherever they fall between device pixels: the dotted
    // separators of a sheet scrolled back to its top.
    for (int i = 0; i < 5; ++i) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    }
    frmMain->sbxWorkRegion->VertScrollBar()->SetPosition(0);
    QTest::qWait(50);
    const QImage sheet = window->screen()->grabWindow(window->winId()).toImage();
    const QRect region = frmMain->sbxWorkRegion->BoundsRect();
    int shown = 0;
    for (int k = 1; k < currentTest->createdCount; ++k) {
        const QRect line = currentTest->separators[k]->BoundsRect().translated(region.topLeft());
        if (line.bottom() >= region.bottom()) {
            continue; // below the visible part
        }
        int dots = 0;
        for (int y = int(std::floor(line.top() * s)); y <= int(std::ceil(line.top() * s)); ++y) {
            for (int x = int(line.left() * s); x < int(line.right() * s); ++x) {
                dots += qGreen(sheet.pixel(x, y)) < 190 ? 1 : 0; // ink, or ink blended into the green
            }
        }
        QVERIFY2(dots > 100, qPrintable(QString("separator %1: %2 dots").arg(k).arg(dots)));
        ++shown;
    }
    QVERIFY(shown >= 2);

    // The dialog and its edits, Qt's own widgets, too.
    frmSettings->SetVisible(true);
    QTest::qWait(50);
    const QImage withDialog = window->screen()->grabWindow(window->winId()).toImage();
    const QRect dialog = frmSettings->BoundsRect();
    const QRect box = frmSettings->iptRange->BoundsRect().translated(dialog.topLeft());
    const QPoint ground(qRound((dialog.left() + 150) * s), qRound((dialog.top() + 170) * s));
    QCOMPARE(withDialog.pixel(ground) & 0xFFFFFF, 0xDDDD80u);
    // The edit's white inside, right of its text, in device pixels where the scale puts it.
    const QPoint inside(qRound((box.right() - 8) * s), qRound(box.center().y() * s));
    QCOMPARE(withDialog.pixel(inside) & 0xFFFFFF, 0xFFFFFFu);
    frmSettings->SetVisible(false);
}

namespace {

// What the window shows now: the offscreen platform's picture of it, as painted so far.
QImage Shown(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels that differ between two pictures of the window, outside the focused edit, whose caret
// blinks; and the first of them.
int Differing(const QImage& a, const QImage& b, QPoint& first) {
    QRect caret;
    if (QWidget* focus = QApplication::focusWidget()) {
        caret = QRect(focus->mapTo(focus->window(), QPoint()), focus->size());
    }
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y) && !caret.contains(x, y)) {
                if (count++ == 0) {
                    first = QPoint(x, y);
                }
            }
        }
    }
    return count;
}

} // namespace

// A new scale repaints every pixel of the window: back on the small screen after the design's, it
// shows what it showed there before, to the pixel.
void ScreensTest::newScaleRepaintsAll() {
    SetScreens({Screen("desk", QRect(0, 0, 800, 600))});
    TrainerRun program;
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    QTRY_VERIFY(LayerScale() < 0.75);
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QTest::qWait(50);
    const QImage before = Shown(window);
    SetScreens({Screen("desk", designScreen)});
    QTRY_COMPARE(LayerScale(), 1.0);
    QTest::qWait(50);
    SetScreens({Screen("desk", QRect(0, 0, 800, 600))});
    QTRY_VERIFY(LayerScale() < 0.75);
    QTest::qWait(50);
    const QImage after = Shown(window);
    QCOMPARE(after.size(), before.size());
    QPoint first;
    const int differing = Differing(before, after, first);
    QVERIFY2(differing == 0,
             qPrintable(
                 QString("%1 pixels differ, first at %2, %3").arg(differing).arg(first.x()).arg(first.y())));
}

// Scrolled at a scale, the sheet's pixels that the scroll moved are those a paint of the whole window
// draws there: the children move by the pixels the blit moves.
void ScreensTest::scrollAtAScaleShowsWhatAFreshPaintDoes() {
    SetScreens({Screen("desk", QRect(0, 0, 800, 600))});
    TrainerRun program;
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    QTRY_VERIFY(LayerScale() < 0.75);
    for (int i = 0; i < 6; ++i) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    }
    TControlScrollBar* bar = frmMain->sbxWorkRegion->VertScrollBar();
    const int end = bar->Position();
    QVERIFY(end > 100);
    // Up and down by steps of 1, 2, 25 design pixels and more; from 7 on, each step's pixels at the
    // scale differ from the step rounded on its own, as the positions' fractions add up.
    for (const int position : {0, 7, 9, 10, 12, 37, 39, end, 1}) {
        bar->SetPosition(position);
        QTest::qWait(30);
        const QImage scrolled = Shown(window);
        window->repaint();
        const QImage fresh = Shown(window);
        QPoint first;
        const int differing = Differing(scrolled, fresh, first);
        QVERIFY2(differing == 0, qPrintable(QString("at %1: %2 pixels differ, first at %3, %4")
                                                .arg(position)
                                                .arg(differing)
                                                .arg(first.x())
                                                .arg(first.y())));
    }
}

void ScreensTest::desktopScaleChangedWhileScaled_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("dpi");    // the desktop's, at the start
    QTest::addColumn<int>("newDpi"); // set while the trainer runs
    QTest::addColumn<double>(
        "ratio"); // screen pixels per design pixel then: Qt's ratio times the layer's scale
    QTest::addColumn<QSize>("client");

    // At 150 % it is too small and scaled; back at 100 % it holds the design at its own scale.
    QTest::newRow("1280 x 1024, 150 % to 100 %")
        << QSize(1280, 1024) << 144 << 96 << 1.0 << QSize(1280, 1024);
    // Unscaled at 100 %; at 150 % too small, so the design is scaled to fit the screen.
    QTest::newRow("1280 x 1024, 100 % to 150 %")
        << QSize(1280, 1024) << 96 << 144 << 1280.0 / 1077 << QSize(1077, 862);
    // Too low at 200 % and scaled; at 150 % it holds the design at the desktop's scale.
    QTest::newRow("1920 x 1080, 200 % to 150 %")
        << QSize(1920, 1080) << 192 << 144 << 1.5 << QSize(1280, 720);
}

// The desktop's scale changed while the trainer runs, the screen's size kept: the window follows the
// new scale at once, fitting the design from it as from the start.
void ScreensTest::desktopScaleChangedWhileScaled() {
    QFETCH(QSize, size);
    QFETCH(int, dpi);
    QFETCH(int, newDpi);
    QFETCH(double, ratio);
    QFETCH(QSize, client);
    // A screen of its own: what a screen was given and had is kept by its name, and Qt keeps the
    // factor it was last given with the screen object, which would hide the desktop's scale set now.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    const auto screen = [&](int at) {
        return Screen(name, QRect(QPoint(0, 0), size), 1.0, at);
    };
    SetScreens({screen(dpi)});
    TrainerRun program;
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    QTRY_VERIFY(window->isVisible());
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    const Test* running = currentTest;

    const auto designToScreen = [window] {
        return window->devicePixelRatioF() * LayerScale();
    };
    SetScreens({screen(newDpi)});
    QTRY_VERIFY2(std::abs(designToScreen() - ratio) < 0.01, qPrintable(QString::number(designToScreen())));
    QTRY_VERIFY(std::abs(frmMain->ClientWidth() - client.width()) <= 1 &&
                std::abs(frmMain->ClientHeight() - client.height()) <= 1);
    VerifyLaidOutFor(QSize(frmMain->ClientWidth(), frmMain->ClientHeight()));
    QCOMPARE(currentTest, running);
    QCOMPARE(QApplication::focusWidget(), TrainerRun::Newest()->answerEdit->Widget());

    // And back: the screen's scale is the desktop's again, whichever way it was fitted.
    SetScreens({screen(dpi)});
    const double natural = dpi / 96.0;
    const double back = size.width() / natural < 998 || size.height() / natural < 585
                            ? std::min(size.width() / 1077.0, size.height() / 759.0)
                            : natural;
    QTRY_VERIFY2(std::abs(designToScreen() - back) < 0.01, qPrintable(QString::number(designToScreen())));
}

TRAINER_TEST_MAIN(ScreensTest, QApplication)

#include "tst_screens.moc"
