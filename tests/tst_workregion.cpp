// The work region under a finger, an on-screen keyboard and the keyboard's focus, on the real main
// window (offscreen).
#include "tests/TrainerRun.h"

#include <QApplication>
#include <QPointingDevice>
#include <QScrollBar>
#include <QtTest>

#if TRAINER_TEST_KEYBOARD
#include <QtGui/private/qinputmethod_p.h>
#include <qpa/qplatforminputcontext.h>
#endif

#include <set>

namespace {

using Program = TrainerRun;

TScrollBox* Region() {
    return frmMain->sbxWorkRegion;
}

int Position() {
    return Region()->VertScrollBar()->Position();
}

// The region's own scroll bar, the one the pupil sees.
QScrollBar* Bar() {
    return Region()->Widget()->findChild<QScrollBar*>();
}

// A point of the work region in the window's coordinates.
QPoint InWindow(QPoint inRegion) {
    return Region()->Widget()->mapTo(frmMain->Widget(), inRegion);
}

QPoint BoxCentre(const Task* card) {
    QWidget* box = card->answerEdit->Widget();
    return box->mapTo(frmMain->Widget(), box->rect().center());
}

// The card whose answer box has the focus, or -1.
int FocusedCard() {
    for (int k = 0; k < currentTest->createdCount; ++k) {
        if (currentTest->tasks[k]->answerEdit->Widget()->hasFocus()) {
            return k;
        }
    }
    return -1;
}

// Whether the whole card lies in the region's top rows, as many as are given.
bool Shown(const Task* card, int rows) {
    return card->panel->Top() >= 0 && card->panel->Top() + card->panel->Height() <= rows;
}

void AnswerRight(int cards) {
    for (int i = 0; i < cards; ++i) {
        Program::AnswerNewest(Program::Answer::Right);
    }
}

QPointingDevice* Touchscreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A finger put down at a point of the window, drawn by dy in steps of a few pixels, and lifted.
void Swipe(QPoint from, int dy) {
    QWidget* window = frmMain->Widget();
    QTest::touchEvent(window, Touchscreen()).press(0, from, window);
    const int steps = std::max(1, std::abs(dy) / 8);
    for (int i = 1; i <= steps; ++i) {
        QTest::touchEvent(window, Touchscreen()).move(0, from + QPoint(0, dy * i / steps), window);
    }
    QTest::touchEvent(window, Touchscreen()).release(0, from + QPoint(0, dy), window);
}

void Tap(QPoint at) {
    QWidget* window = frmMain->Widget();
    QTest::touchEvent(window, Touchscreen()).press(0, at, window);
    QTest::touchEvent(window, Touchscreen()).release(0, at, window);
}

#if TRAINER_TEST_KEYBOARD
// An input method whose on-screen keyboard covers the rectangle the test gives it, in the window's
// coordinates, as maliit reports its own on KWin.
class ScreenKeyboard : public QPlatformInputContext {
public:
    bool isValid() const override { return true; }
    QRectF keyboardRect() const override { return rect; }
    bool isInputPanelVisible() const override { return !rect.isEmpty(); }
    void Cover(const QRect& value) {
        rect = value;
        emitInputPanelVisibleChanged();
        emitKeyboardRectChanged();
    }

private:
    QRectF rect;
};
#endif

} // namespace

class WorkRegionTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void fingerScrollsTheSheet_data();
    void fingerScrollsTheSheet();
    void tapFocusesAndAnswersAsBefore();
    void fingerOnAnArrowScrollsWhileHeld();
    void tabShowsEachCard();
    void lowerViewKeepsTheActiveCardInSight();
    void keyboardKeepsTheActiveCardInSight_data();
    void keyboardKeepsTheActiveCardInSight();
    void keyboardGoingLeavesAScrolledSheet();

private:
#if TRAINER_TEST_KEYBOARD
    ScreenKeyboard keyboard;
#endif
};

void WorkRegionTest::cleanup() {
#if TRAINER_TEST_KEYBOARD
    keyboard.Cover({});
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = nullptr;
#endif
}

void WorkRegionTest::fingerScrollsTheSheet_data() {
    QTest::addColumn<bool>("finger"); // or else the real mouse, which selects and does not scroll
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("moved"); // of the position; the ends are given as 10000 and -10000

    QTest::newRow("finger up shows what follows") << true << -100 << 100;
    QTest::newRow("finger down shows what came before") << true << 120 << -120;
    QTest::newRow("past the top stops there") << true << 2000 << -10000;
    QTest::newRow("past the end stops there") << true << -2000 << 10000;
    QTest::newRow("a finger's wobble is no drag") << true << 6 << 0;
    QTest::newRow("the mouse drags nothing") << false << -100 << 0;
}

void WorkRegionTest::fingerScrollsTheSheet() {
    QFETCH(bool, finger);
    QFETCH(int, dy);
    QFETCH(int, moved);
    Program program({"12"});
    QVERIFY(program.Show());
    AnswerRight(8);
    const int end = Position();
    QVERIFY(end > 400);
    Region()->VertScrollBar()->SetPosition(end - 250);
    const int before = Position();
    const QPoint from = InWindow({400, 200});
    if (finger) {
        Swipe(from, dy);
    } else {
        QWindow* window = frmMain->Widget()->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(window, from + QPoint(0, dy * i / 10));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy));
    }
    const int expected = moved == 10000 ? end : moved == -10000 ? 0 : before + moved;
    QCOMPARE(Position(), expected);
    QCOMPARE(Bar()->value(), expected); // the bar follows the finger
    QVERIFY(program.errors.isEmpty());
}

// A tap is a click: it focuses the box under the finger, an answered one included, where typing
// and Enter still do nothing; the active card answers as before.
void WorkRegionTest::tapFocusesAndAnswersAsBefore() {
    Program program({"5"});
    QVERIFY(program.Show());
    AnswerRight(2);
    Swipe(InWindow({400, 100}), 60); // a drag first: the taps after it are taps still
    QCOMPARE(Position(), 0);
    Task* answered = currentTest->tasks[0];
    const String text = answered->answerEdit->Text();
    Tap(BoxCentre(answered));
    QCOMPARE(FocusedCard(), 0);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(answered->answerEdit->Text(), text);
    QCOMPARE(currentTest->createdCount, 3);

    Task* active = Program::Newest();
    Tap(BoxCentre(active));
    QCOMPARE(FocusedCard(), 2);
    QTest::keyClicks(QApplication::focusWidget(), QString::number(active->expression->GetAnswer()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(currentTest->GetRightCount(), 3);
    QCOMPARE(currentTest->createdCount, 4);
    QCOMPARE(FocusedCard(), 3);
    QVERIFY(Shown(Program::Newest(), Region()->ClientHeight()));
}

// The arrows lie outside the region: a finger held on one scrolls while it is held, as the mouse does.
void WorkRegionTest::fingerOnAnArrowScrollsWhileHeld() {
    Program program({"12"});
    QVERIFY(program.Show());
    AnswerRight(8);
    const int end = Position();
    QWidget* window = frmMain->Widget();
    const QPoint up = frmMain->btnUpArrow->BoundsRect().center();
    QTest::touchEvent(window, Touchscreen()).press(0, up, window);
    QVERIFY(frmMain->tmrScrollbar->Running());
    for (int i = 0; i < 3; ++i) {
        frmMain->tmrScrollbar->Tick();
    }
    QTest::touchEvent(window, Touchscreen()).release(0, up, window);
    QVERIFY(!frmMain->tmrScrollbar->Running());
    QCOMPARE(Position(), end - 3 * scrollStep);
    // The finger lifted from the arrow, a swipe of the sheet scrolls it.
    Swipe(InWindow({400, 100}), 100);
    QCOMPARE(Position(), end - 3 * scrollStep - 100);
}

// Tab and Shift+Tab go through every card, answered ones included, and each card they reach is
// scrolled whole into view; answered boxes stay read-only and Enter there means nothing.
void WorkRegionTest::tabShowsEachCard() {
    Program program({"10"});
    QVERIFY(program.Show());
    AnswerRight(7);
    QCOMPARE(FocusedCard(), 7);
    QVERIFY(!Shown(currentTest->tasks[0], Region()->ClientHeight()));
    for (const Qt::KeyboardModifiers direction : {Qt::ShiftModifier, Qt::NoModifier}) {
        std::set<int> reached;
        for (int press = 0; press < 30 && reached.size() < 8; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, direction);
            const int card = FocusedCard();
            if (card >= 0) {
                reached.insert(card);
                QVERIFY2(
                    Shown(currentTest->tasks[card], Region()->ClientHeight()),
                    qPrintable(
                        QString("card %1 at %2").arg(card + 1).arg(currentTest->tasks[card]->panel->Top())));
                QCOMPARE(Bar()->value(), Position());
            }
        }
        QCOMPARE(reached.size(), std::size_t(8));
    }
    // On an answered card: read-only, and Enter answers nothing.
    while (FocusedCard() != 2) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    }
    const String text = currentTest->tasks[2]->answerEdit->Text();
    QTest::keyClicks(QApplication::focusWidget(), "12");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(currentTest->tasks[2]->answerEdit->Text(), text);
    QCOMPARE(currentTest->createdCount, 8);
    QCOMPARE(currentTest->GetRightCount(), 7);
    // The pupil answers: the next card is active and in view, the sheet at its end.
    Program::AnswerNewest(Program::Answer::Wrong);
    QCOMPARE(FocusedCard(), 8);
    QVERIFY(Shown(Program::Newest(), Region()->ClientHeight()));
    QCOMPARE(Position(), Region()->VertScrollBar()->Range() - Region()->ClientHeight());
}

// A lower screen makes the region lower: the card being answered stays whole in view, and a region
// made higher again shows the sheet's end as before.
void WorkRegionTest::lowerViewKeepsTheActiveCardInSight() {
    Program program({"10"});
    QVERIFY(program.Show());
    AnswerRight(7);
    const Task* active = Program::Newest();
    QVERIFY(Shown(active, Region()->ClientHeight()));
    const int height = Region()->Height();
    Region()->SetHeight(height / 2);
    QVERIFY2(Shown(active, Region()->ClientHeight()), qPrintable(QString("at %1").arg(active->panel->Top())));
    QCOMPARE(Bar()->value(), Position());
    QCOMPARE(FocusedCard(), 7);
    Region()->SetHeight(height);
    QVERIFY(Shown(active, Region()->ClientHeight()));
    QVERIFY(Position() <= Region()->VertScrollBar()->Range() - Region()->ClientHeight());
}

void WorkRegionTest::keyboardKeepsTheActiveCardInSight_data() {
    QTest::addColumn<QRect>("keyboard"); // in the window's coordinates
    QTest::addColumn<int>("rowsAbove");  // of the region's 475 that it leaves free

    // The design's window: the region spans 72..801 across and 140..615 down.
    QTest::newRow("over the lower half") << QRect(0, 420, 1077, 339) << 280;
    QTest::newRow("over the status bar only") << QRect(0, 650, 1077, 109) << 475;
    QTest::newRow("beside the region") << QRect(850, 300, 227, 459) << 475;
    QTest::newRow("over the right of the cards") << QRect(500, 480, 577, 279) << 340;
}

// A keyboard the input method reports scrolls the sheet so that the focused card lies above it,
// however far down the sheet is, new cards included; when it goes the sheet goes back.
void WorkRegionTest::keyboardKeepsTheActiveCardInSight() {
#if TRAINER_TEST_KEYBOARD
    QFETCH(QRect, keyboard);
    QFETCH(int, rowsAbove);
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = &this->keyboard;
    Program program({"10"});
    QVERIFY(program.Show());
    AnswerRight(5);
    const int end = Position();
    const QRect bounds = Region()->BoundsRect();
    this->keyboard.Cover(keyboard);
    QVERIFY(Shown(Program::Newest(), rowsAbove));
    QCOMPARE(Position(), end + 475 - rowsAbove);
    QCOMPARE(Bar()->value(), Position());
    QCOMPARE(Bar()->maximum(), Position());
    QCOMPARE(Region()->BoundsRect(), bounds); // nothing of the layout moves

    Program::AnswerNewest(Program::Answer::Right);
    QVERIFY(Shown(Program::Newest(), rowsAbove));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(FocusedCard(), 5);
    QVERIFY(Shown(currentTest->tasks[5], rowsAbove));

    this->keyboard.Cover({});
    QCOMPARE(Position(), Region()->VertScrollBar()->Range() - Region()->ClientHeight()); // at most the end
    QCOMPARE(Bar()->maximum(), Position());
    QVERIFY(program.errors.isEmpty());
#else
    QSKIP("needs Qt's private Gui (qt6-base-private-dev) for an input method of the test's own");
#endif
}

void WorkRegionTest::keyboardGoingLeavesAScrolledSheet() {
#if TRAINER_TEST_KEYBOARD
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = &keyboard;
    Program program({"10"});
    QVERIFY(program.Show());
    AnswerRight(5);
    const int end = Position();
    // Untouched meanwhile, the sheet goes back to where it stood.
    keyboard.Cover({0, 420, 1077, 339});
    QVERIFY(Position() > end);
    keyboard.Cover({});
    QCOMPARE(Position(), end);
    // Scrolled by a finger while the keyboard is up, it stays, within its range.
    keyboard.Cover({0, 420, 1077, 339});
    Swipe(InWindow({400, 100}), 300);
    const int dragged = Position();
    QVERIFY2(dragged < end, qPrintable(QString("%1 after the drag, the end at %2").arg(dragged).arg(end)));
    keyboard.Cover({});
    QCOMPARE(Position(), dragged);
    // A keyboard that leaves less than a card above it: the focused box itself shows there.
    keyboard.Cover({0, 180, 1077, 579});
    const Task* newest = Program::Newest();
    const int boxTop = newest->panel->Top() + newest->answerEdit->Top();
    QVERIFY2(boxTop >= 0 && boxTop + newest->answerEdit->Height() <= 40, qPrintable(QString::number(boxTop)));
    QVERIFY(Position() <= Region()->VertScrollBar()->Range());
    keyboard.Cover({});
    QCOMPARE(Position(), dragged);
#else
    QSKIP("needs Qt's private Gui (qt6-base-private-dev) for an input method of the test's own");
#endif
}

int main(int argc, char* argv[]) {
    // The programs under test come and go; Qt's application lives across them.
    QApplication qt(argc, argv);
    WorkRegionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workregion.moc"
