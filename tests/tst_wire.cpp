// What an Enter repaints and shows. On an X server without shared memory every repainted pixel is
// sent, so the work region moves its pixels when it scrolls and repaints neither its flat left strip
// nor a scroll bar; what the window shows must still be what a full repaint would show, card after
// card. Each widget shown into a widget on screen costs a round trip to ask where the pointer is, so a
// new card shows in one go.
#include "tests/LayerTest.h"
#include "tests/TrainerRun.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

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

// Records the order in which widgets are shown, application-wide.
class ShowLog : public QObject {
public:
    ShowLog() { qApp->installEventFilter(this); }
    ~ShowLog() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shown.push_back(target);
        }
        return false;
    }

    std::ptrdiff_t IndexOf(const QObject* widget) const {
        const auto found = std::find(shown.begin(), shown.end(), widget);
        return found == shown.end() ? -1 : found - shown.begin();
    }

    std::vector<const QObject*> shown;
};

} // namespace

class WireTest : public QObject {
    Q_OBJECT

private slots:
    void shownIsFreshPaint();
    void scrollLeavesStripAndBar();
    void newCardShowsInOneGo();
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
        // The offscreen platform's screen gives what the window's backing store holds.
        const QImage shown =
            window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString fault = FirstDifference(shown, fresh);
        QVERIFY2(fault.isEmpty(), qPrintable(QString("after Enter on card %1: %2").arg(card).arg(fault)));
    }
    QVERIFY(frmMain->sbxWorkRegion->VertScrollBar()->Position() > 0);
}

// A scroll repaints the rows it brings into view and what changed, not the flat strip on the left
// above them; the region's own bar lies under the panel beside it, is not shown and paints nothing.
void WireTest::scrollLeavesStripAndBar() {
    TrainerRun program({"20"});
    QVERIFY(program.Show());
    for (int card = 1; card <= 6; ++card) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
        QTest::qWait(20);
    }
    TScrollBox* box = frmMain->sbxWorkRegion;
    auto* bar = box->Widget()->findChild<QScrollBar*>();
    QVERIFY(bar && box->VertScrollBar()->IsScrollBarVisible());
    QVERIFY(!bar->isVisible());
    const int before = box->VertScrollBar()->Position();
    layertest::PaintLog boxPaint(box->Widget());
    layertest::PaintLog barPaint(bar);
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
    QVERIFY(barPaint.painted.isEmpty());
    QCOMPARE(bar->value(), box->VertScrollBar()->Position()); // it keeps the position all the same
}

// A new card's boxes are shown with its panel, as part of the panel's own show, and not one by one
// into a panel already on screen.
void WireTest::newCardShowsInOneGo() {
    TrainerRun program({"5"});
    QVERIFY(program.Show());
    ShowLog log;
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    const Task* card = TrainerRun::Newest();
    QTRY_VERIFY(card->panel->Widget()->isVisible());
    const std::ptrdiff_t panel = log.IndexOf(card->panel->Widget());
    const std::ptrdiff_t answerBox = log.IndexOf(card->answerEdit->Widget());
    QVERIFY(panel >= 0 && answerBox >= 0);
    QVERIFY2(answerBox < panel, "the answer box was shown after its panel"); // Qt shows children first
}

// A new card that appears under the pointer where it rests hears of it: the new card's answer box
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
