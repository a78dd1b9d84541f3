// What an Enter repaints. On an X server without shared memory every repainted pixel is sent, so the
// work region repaints neither its flat left strip nor its scroll bar when it scrolls; what the window
// shows must still be what a full repaint would show, card after card.
#include "platform/qtprivate/QtPrivate.h"
#include "tests/LayerTest.h"
#include "tests/TrainerRun.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QScrollBar>
#include <QtTest>

#include <qpa/qplatformbackingstore.h>

namespace {

// Collects the regions a widget paints.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget)
        : widget(widget) {
        widget->installEventFilter(this);
    }
    ~PaintLog() override { widget->removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

    QWidget* widget;
    QRegion painted;
};

// The first pixel where two pictures differ, or an empty text.
QString FirstDifference(const QImage& shown, const QImage& fresh) {
    if (shown.size() != fresh.size()) {
        return QString("sizes %1x%2 and %3x%4")
            .arg(shown.width())
            .arg(shown.height())
            .arg(fresh.width())
            .arg(fresh.height());
    }
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                return QString("at %1,%2: %3 shown, %4 painted afresh")
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 0, 16)
                    .arg(fresh.pixel(x, y), 0, 16);
            }
        }
    }
    return {};
}

} // namespace

class WireTest : public QObject {
    Q_OBJECT

private slots:
    void shownIsFreshPaint();
    void scrollLeavesStripAndBar();
    void newCardUnderRestingPointer();
};

// Partial repaints leave nothing stale: after every Enter, scrolled or not, the window's pixels are
// those of a full repaint.
void WireTest::shownIsFreshPaint() {
    TrainerRun program({"14"});
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    for (int card = 1; card <= 14; ++card) {
        TrainerRun::AnswerNewest(card % 3 ? TrainerRun::Answer::Wrong : TrainerRun::Answer::Right);
        QTest::qWait(20); // painted
        QCoreApplication::processEvents();
        // The clock's second would differ between the two pictures.
        frmMain->tmrSecond->SetEnabled(false);
        const QImage shown =
            window->backingStore()->handle()->toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString fault = FirstDifference(shown, fresh);
        QVERIFY2(fault.isEmpty(), qPrintable(QString("after Enter on card %1: %2").arg(card).arg(fault)));
    }
    QVERIFY(frmMain->sbxWorkRegion->VertScrollBar()->Position() > 0);
}

// A scroll repaints the rows it brings into view and what changed, not the flat strip on the left
// above them, and not the scroll bar: moving its thumb repaints the thumb.
void WireTest::scrollLeavesStripAndBar() {
    if (!QtReach::PrivatePaths()) {
        QSKIP("built on the public paths: a scroll repaints the whole work region");
    }
    TrainerRun program({"20"});
    QVERIFY(program.Show());
    for (int card = 1; card <= 6; ++card) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
        QTest::qWait(20);
    }
    TScrollBox* box = frmMain->sbxWorkRegion;
    auto* bar = box->Widget()->findChild<QScrollBar*>();
    QVERIFY(bar && bar->isVisible());
    const int before = box->VertScrollBar()->Position();
    PaintLog boxPaint(box->Widget());
    PaintLog barPaint(bar);
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QTest::qWait(20);
    QCoreApplication::processEvents();
    const int scrolled = box->VertScrollBar()->Position() - before;
    QCOMPARE(scrolled, Test::pitch);
    const QRect strip(0, 0, frmMain->Shape1->Width(), box->Widget()->height() - scrolled);
    QVERIFY2((boxPaint.painted & strip).isEmpty(),
             qPrintable(QString("the strip repainted at %1,%2 %3x%4")
                            .arg(boxPaint.painted.intersected(strip).boundingRect().x())
                            .arg(boxPaint.painted.intersected(strip).boundingRect().y())
                            .arg(boxPaint.painted.intersected(strip).boundingRect().width())
                            .arg(boxPaint.painted.intersected(strip).boundingRect().height())));
    // The bar is repainted where its thumb was and is, at most, never along its whole length.
    QVERIFY(barPaint.painted.boundingRect().height() < bar->height());
}

// New widgets are shown without asking the window system where the pointer is, each a round trip;
// one that appears under the pointer where it rests still hears of it: the new card's answer box
// under it takes the pointer, and the box beside it does not.
void WireTest::newCardUnderRestingPointer() {
    TrainerRun program;
    QVERIFY(program.Show());
    QWidget* box = frmMain->sbxWorkRegion->Widget();
    const QPoint answerBox(144 + 10, Test::pitch + 61 + 8); // the second card's, in the work region
    layertest::PointAt(frmMain, box->mapTo(frmMain->Widget(), answerBox));
    QVERIFY(!box->childAt(answerBox));
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QWidget* shown = TrainerRun::Newest()->answerEdit->Widget();
    QTRY_VERIFY(shown->isVisible());
    QTRY_VERIFY(shown->underMouse());
    QCOMPARE(layertest::CursorAt(frmMain, box->mapTo(frmMain->Widget(), answerBox)), Qt::IBeamCursor);
    QVERIFY(!currentTest->tasks[0]->answerEdit->Widget()->underMouse());
}

QTEST_MAIN(WireTest)
#include "tst_wire.moc"
