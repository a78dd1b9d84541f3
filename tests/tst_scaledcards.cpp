// The active card on a screen that Qt scales by a fraction: 1280 x 1024 at 150 % (QT_SCALE_FACTOR=1.5 on
// an offscreen screen of 1280 x 1024), which is too small for the design at 150 % (853 x 683 of Qt's
// pixels), so the layer scales the design to fit: a design pixel is about 0.79 of Qt's pixels, 1.19
// device pixels. The card's edges fall between device pixels; its frame must still show whole, on the
// device pixels Qt gives the card's panel.
#include "tests/TrainerRun.h"

#include "platform/controls/LayerState.h"

#include <QBackingStore>
#include <QScreen>
#include <QtTest>

#include <qpa/qplatformbackingstore.h>

class ScaledCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void designScaledToFit();
    void activeCardFrameIsWhole();
};

void ScaledCardsTest::initTestCase() {
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY2(screen->devicePixelRatio() == 1.5,
             "run with QT_SCALE_FACTOR=1.5 (as tests/CMakeLists.txt does)");
}

void ScaledCardsTest::designScaledToFit() {
    TrainerRun program;
    QVERIFY(program.Show());
    QTRY_VERIFY(std::abs(frmMain->Widget()->devicePixelRatioF() * LayerScale() - 1280.0 / 1077) < 0.01);
    QCOMPARE(frmMain->Widget()->devicePixelRatioF(), 1.5);
    QVERIFY(std::abs(frmMain->ClientWidth() - 1077) <= 1);
}

void ScaledCardsTest::activeCardFrameIsWhole() {
    TrainerRun program;
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    QTRY_VERIFY(std::abs(window->devicePixelRatioF() * LayerScale() - 1280.0 / 1077) < 0.01);
    // Three cards, one below the other: their edges fall at different fractions of a device pixel.
    for (int card = 0; card < 3; ++card) {
        if (card > 0) {
            TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
        }
        QTest::qWait(30); // painted
        // What the window painted, in the screen's pixels.
        const QImage shot = window->backingStore()->handle()->toImage();
        QCOMPARE(shot.width(), 1280);
        const QString fault = ActiveFrameFault(shot, TrainerRun::Newest(), window->devicePixelRatioF());
        QVERIFY2(fault.isEmpty(), qPrintable(QString("card %1: %2").arg(card + 1).arg(fault)));
    }
}

QTEST_MAIN(ScaledCardsTest)
#include "tst_scaledcards.moc"
