// The main window on screens that change while it runs: another size, another screen, a new primary
// screen. The offscreen platform changes its screens at run time through its configuration.
#include "TrainerRun.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QtTest>
#include <qpa/qplatformnativeinterface.h>

namespace {

QJsonObject Screen(const QString& name, QRect geometry) {
    return QJsonObject{{"name", name},
                       {"x", geometry.x()},
                       {"y", geometry.y()},
                       {"width", geometry.width()},
                       {"height", geometry.height()},
                       {"logicalDpi", 96},
                       {"logicalBaseDpi", 96},
                       {"dpr", 1.0}};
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

    SetScreens({Screen("desk", QRect(QPoint(0, 0), size))});
    QTRY_COMPARE(frmMain->BoundsRect(), QRect(QPoint(0, 0), size));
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

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    ScreensTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screens.moc"
