// The work region under a finger, an on-screen keyboard and the keyboard's focus, on the real main
// window (offscreen).
#include "tests/LayerTest.h"
#include "tests/TestMain.h"
#include "tests/TrainerRun.h"

#include "forms/settings.h"
#include "platform/surfaces/MessageBox.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#if TRAINER_TEST_KEYBOARD
#include <QtGui/private/qinputmethod_p.h>
#include <qpa/qplatforminputcontext.h>
#endif

#include <memory>
#include <set>
#include <vector>

namespace {

using Program = TrainerRun;

TScrollBox* Region() {
    return frmMain->sbxWorkRegion;
}

int Position() {
    return Region()->VertScrollBar()->Position();
}

// The region's own scroll bar, under the panel beside the region: the pupil scrolls with the arrows.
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

// A turn of the mouse wheel over a point of the window, as the window system gives it to the window.
void Wheel(QPoint at, int angle) {
    QWidget* window = frmMain->Widget();
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event); // as QTest gives its own: sent, it would not be
    qApp->notify(window->windowHandle(), &event);
}

QString Describe(const QRegion& region) {
    const QRect r = region.boundingRect();
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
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
    // As a real input method does, it asks the focused object for its hints whenever Qt tells it of
    // a change there.
    void update(Qt::InputMethodQueries) override {
        QObject* focus = QGuiApplication::focusObject();
        QInputMethodQueryEvent query(Qt::ImHints);
        if (focus) {
            QCoreApplication::sendEvent(focus, &query);
        }
        hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    }
    Qt::InputMethodHints hints;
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
    void scrollMovesWhatStaysInView_data();
    void scrollMovesWhatStaysInView();
    void wheelScrollsTheSheet_data();
    void wheelScrollsTheSheet();
    void tapFocusesAndAnswersAsBefore();
    void fingerOnAnArrowScrollsWhileHeld();
    void tabShowsEachCard();
    void lowerViewKeepsTheActiveCardInSight();
    void keyboardKeepsTheActiveCardInSight_data();
    void keyboardKeepsTheActiveCardInSight();
    void keyboardGoingLeavesAScrolledSheet();
    void dialogLiesClearOfTheKeyboard_data();
    void dialogLiesClearOfTheKeyboard();
    void messageBoxLiesClearOfTheKeyboard();
    void boxesAskForDigits();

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

void WorkRegionTest::scrollMovesWhatStaysInView_data() {
    QTest::addColumn<int>("by"); // of the position, from the middle of the sheet

    QTest::newRow("down a step of the arrows") << scrollStep;
    QTest::newRow("up a step of the arrows") << -scrollStep;
    QTest::newRow("down a card") << Test::pitch;
    QTest::newRow("up a card and a half") << -(Test::pitch * 3 / 2);
    QTest::newRow("down past the view") << 600; // all of it new: nothing is left to move
}

// A scroll moves the pixels that stay in view: the region repaints only the rows it brings in, and
// a card in view before and after is not painted again; what the window shows is what a full
// repaint shows.
void WorkRegionTest::scrollMovesWhatStaysInView() {
    QFETCH(int, by);
    Program program({"20"});
    QVERIFY(program.Show());
    AnswerRight(14);
    const int from = Position() / 2;
    Region()->VertScrollBar()->SetPosition(from);
    QTest::qWait(20); // painted
    QWidget* box = Region()->Widget();
    layertest::PaintLog boxPaint(box);
    std::vector<std::unique_ptr<layertest::PaintLog>> cardPaint;
    for (int k = 0; k < currentTest->createdCount; ++k) {
        cardPaint.push_back(std::make_unique<layertest::PaintLog>(currentTest->tasks[k]->panel->Widget()));
    }
    const auto inView = [box](const Task* card) {
        return QRect(QPoint(), box->size()).contains(card->panel->Widget()->geometry());
    };
    std::vector<bool> inViewBefore;
    for (int k = 0; k < currentTest->createdCount; ++k) {
        inViewBefore.push_back(inView(currentTest->tasks[k]));
    }
    Region()->VertScrollBar()->SetPosition(from + by);
    QCOMPARE(Position(), from + by);
    QTest::qWait(20);
    QCoreApplication::processEvents();

    const QRegion brought =
        by > 0 ? QRect(0, box->height() - by, box->width(), by) : QRect(0, 0, box->width(), -by);
    QVERIFY2((boxPaint.painted - brought).isEmpty(),
             qPrintable("the region repainted " + Describe(boxPaint.painted - brought)));
    int kept = 0;
    for (int k = 0; k < currentTest->createdCount; ++k) {
        if (inViewBefore[static_cast<std::size_t>(k)] && inView(currentTest->tasks[k])) {
            ++kept;
            QVERIFY2(cardPaint[static_cast<std::size_t>(k)]->painted.isEmpty(),
                     qPrintable(QString("card %1 repainted at %2")
                                    .arg(k + 1)
                                    .arg(Describe(cardPaint[static_cast<std::size_t>(k)]->painted))));
        }
    }
    QVERIFY(std::abs(by) >= box->height() || kept > 0);

    QWidget* window = frmMain->Widget();
    frmMain->tmrSecond->SetEnabled(false); // the clock's second would differ between the pictures
    const QImage shown =
        window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), fresh.size());
    QRect wrong;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                wrong |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable("stale pixels in " + Describe(wrong)));
}

void WorkRegionTest::wheelScrollsTheSheet_data() {
    QTest::addColumn<int>("angle"); // eighths of a degree, one notch 120, away from the pupil positive
    QTest::addColumn<int>(
        "notches"); // of the sheet moving up, at three lines of 20 pixels each; 99: to the end

    QTest::newRow("a notch towards the pupil") << -120 << 1;
    QTest::newRow("two away") << 240 << -2;
    QTest::newRow("many towards stop at the end") << -2400 << 99;
}

// The wheel scrolls the sheet over a card, though the region's bar is not shown.
void WorkRegionTest::wheelScrollsTheSheet() {
    QFETCH(int, angle);
    QFETCH(int, notches);
    Program program({"12"});
    QVERIFY(program.Show());
    AnswerRight(8);
    const int end = Position();
    Region()->VertScrollBar()->SetPosition(end - 250);
    QVERIFY(!Bar()->isVisible());
    Wheel(BoxCentre(currentTest->tasks[5]) - QPoint(60, 0), angle);
    const int expected = notches == 99 ? end : end - 250 + notches * QApplication::wheelScrollLines() * 20;
    QCOMPARE(Position(), expected);
    QCOMPARE(Bar()->value(), expected);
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

void WorkRegionTest::dialogLiesClearOfTheKeyboard_data() {
    QTest::addColumn<QRect>("keyboard"); // in the window's coordinates, 1077 x 759
    QTest::addColumn<QRect>("free");     // where the dialog, 259 x 236, is centred

    QTest::newRow("docked below") << QRect(0, 420, 1077, 339) << QRect(0, 0, 1077, 420);
    QTest::newRow("over the centre only") << QRect(300, 300, 477, 200) << QRect(0, 0, 1077, 300);
    QTest::newRow("docked above") << QRect(0, 0, 1077, 400) << QRect(0, 400, 1077, 359);
    QTest::newRow("beside the dialog's place") << QRect(500, 0, 577, 759) << QRect(0, 0, 500, 759);
    QTest::newRow("below the dialog's place") << QRect(0, 600, 1077, 159) << QRect(0, 0, 1077, 600);
    // Too high for any part: its top at the top, its caption and first boxes above the keyboard.
    QTest::newRow("leaving too little") << QRect(0, 180, 1077, 579) << QRect(0, 0, 1077, 180);
    QTest::newRow("leaving less than the boxes") << QRect(0, 120, 1077, 639) << QRect(0, 0, 1077, 120);
}

// The dialog drawn inside the window moves into the part the keyboard leaves, and back to the
// window's centre once the keyboard goes.
void WorkRegionTest::dialogLiesClearOfTheKeyboard() {
#if TRAINER_TEST_KEYBOARD
    QFETCH(QRect, keyboard);
    QFETCH(QRect, free);
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = &this->keyboard;
    Program program({"5"});
    QVERIFY(program.Show());
    QWidget* window = frmMain->Widget();
    QWidget* dialog = frmSettings->Widget();
    frmSettings->Show();
    QCOMPARE(dialog->parentWidget(), window);
    QVERIFY(CentredOn(dialog->geometry(), window->rect()));

    this->keyboard.Cover(keyboard);
    const QRect shown = dialog->geometry();
    if (free.height() >= shown.height()) {
        QVERIFY2(!shown.intersects(keyboard), qPrintable(Describe(shown)));
        QVERIFY2(CentredOn(shown, free), qPrintable(Describe(shown)));
    } else {
        QCOMPARE(shown.top(), free.top());
        QVERIFY(CentredOn(QRect(shown.x(), 0, shown.width(), 1), QRect(free.x(), 0, free.width(), 1)));
    }
    // Opened again while the keyboard is up, it lies where it did.
    frmSettings->Close();
    frmSettings->Show();
    QCOMPARE(dialog->geometry(), shown);

    if (free.height() < shown.height()) {
        // The pupil goes on to the lowest box: the dialog rises until it shows above the keyboard,
        // and the box's top stays in the window.
        frmSettings->iptRange->SetFocus();
        QWidget* box = frmSettings->iptRange->Widget();
        const QRect onWindow(box->mapTo(window, QPoint(0, 0)), box->size());
        QVERIFY2(onWindow.top() >= 0 && onWindow.bottom() < keyboard.top(), qPrintable(Describe(onWindow)));
        QVERIFY(dialog->geometry().top() <= shown.top());
    }

    this->keyboard.Cover({});
    QVERIFY(CentredOn(dialog->geometry(), window->rect()));
    frmSettings->Close();
    QVERIFY(program.errors.isEmpty());
#else
    QSKIP("needs Qt's private Gui (qt6-base-private-dev) for an input method of the test's own");
#endif
}

// A message box is placed as the dialog is, from inside its own loop too.
void WorkRegionTest::messageBoxLiesClearOfTheKeyboard() {
#if TRAINER_TEST_KEYBOARD
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = &keyboard;
    Program program({"5"});
    QVERIFY(program.Show());
    const QRect docked(0, 420, 1077, 339);
    keyboard.Cover(docked);
    QRect above;
    QRect afterwards;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (TMessageForm* box = layertest::ShownMessageBox()) {
            poll.stop();
            above = box->Widget()->geometry();
            keyboard.Cover({});
            afterwards = box->Widget()->geometry();
            box->Close();
        }
    });
    poll.start(5);
    RunMessageForm(Application, frmMain, "Число задач должно быть от 1 до 100.", "Настройка",
                   TMessageIcon::Warning);
    QVERIFY(above.isValid());
    QVERIFY2(!above.intersects(docked), qPrintable(Describe(above)));
    QVERIFY(CentredOn(above, QRect(0, 0, 1077, 420)));
    QVERIFY(CentredOn(afterwards, frmMain->Widget()->rect()));
#else
    QSKIP("needs Qt's private Gui (qt6-base-private-dev) for an input method of the test's own");
#endif
}

// Every answer box and settings box asks the input method for digits first, and forbids nothing: a
// hex answer needs letters.
void WorkRegionTest::boxesAskForDigits() {
#if TRAINER_TEST_KEYBOARD
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = &keyboard;
#endif
    Program program({"5"});
    QVERIFY(program.Show());
    AnswerRight(2);
    std::vector<QWidget*> boxes;
    for (int k = 0; k < currentTest->createdCount; ++k) {
        boxes.push_back(currentTest->tasks[k]->answerEdit->Widget());
    }
    frmSettings->Show();
    for (TEdit* box : {frmSettings->iptTasksCount, frmSettings->iptMembersCount, frmSettings->iptRange}) {
        boxes.push_back(box->Widget());
    }
    for (QWidget* box : boxes) {
        box->setFocus();
        QCOMPARE(QGuiApplication::focusObject(), box);
        QInputMethodQueryEvent query(Qt::ImHints);
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &query);
        const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
        QVERIFY2(hints.testFlag(Qt::ImhPreferNumbers), qPrintable(box->objectName()));
        QVERIFY(!(hints & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly)));
#if TRAINER_TEST_KEYBOARD
        QCOMPARE(keyboard.hints, hints); // what the input method itself hears
        keyboard.hints = {};
#endif
    }
    frmSettings->Close();
}

TRAINER_TEST_MAIN(WorkRegionTest, QApplication)

#include "tst_workregion.moc"
