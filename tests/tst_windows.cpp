// The main window, the settings dialog and the start of the process, on the offscreen platform.
#include "tests/TestMain.h"
#include "tests/TrainerRun.h"

#include "tests/LayerTest.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Program = TrainerRun;

// Reads a box's text as a QString, so that QCOMPARE can compare it and print both sides when a
// check fails.
QString Text(TEdit* edit) {
    return edit->Text().ToQString();
}
QString Caption(TLabel* label) {
    return label->Caption().ToQString();
}

// The key goes to whichever widget has the focus, so one must have it when this is called. On a
// running test that is the newest card's answer box, so repeated calls answer card after card with
// an empty, and therefore wrong, answer.
void PressEnter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The mouse event is sent to the parent's widget, at the centre of the button's bounds, which are
// given in the parent's coordinates. For a button that opens a dialog the call comes back only
// after the dialog has closed.
void Click(TSpeedButton* button) {
    QTest::mouseClick(button->Parent()->Widget(), Qt::LeftButton, {}, button->BoundsRect().center());
}

} // namespace

// Drives the whole program through its global objects frmMain, frmSettings and currentTest. A slot
// that needs them builds its own Program first: the settings dialog can be used from then on,
// while the test and the visible window are there after Show(). Time is moved by hand, with
// AdvanceTickCount followed by the timer's Tick(), and not by waiting. Opening a dialog or a box
// blocks the caller, so the steps to take inside it are queued on a QTimer beforehand and their
// findings are kept in locals that are checked after it closes.
class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once per row,
    // fetching the columns by name. A renamed slot or column must be renamed in both places.
    void commandLineFillsTheBoxes_data();
    void commandLineFillsTheBoxes();
    void validateData_data();
    void validateData();
    void formatElapsed_data();
    void formatElapsed();
    void marks_data();
    void marks();
    void helpBoxComesBeforeTheWindow();
    void firstTestUsesTheCommandLine();
    void newTestRestartsCountAndClearsResults();
    void clockShowsTheTimePassed_data();
    void clockShowsTheTimePassed();
    void clockStopsAtTheEnd();
    void newTaskMendsUnusableSettings_data();
    void newTaskMendsUnusableSettings();
    void scrollButtonsStepAndStop();
    void closeAndExitEndTheLoop_data();
    void closeAndExitEndTheLoop();
    void keysAfterStartReachTheFirstCard();
    void saveStartsATestAndFocusesIt();
    void cornerCrossKeepsTestAndTexts();
    void dialogIsCentredAndRounded();
    void dialogBelongsToTheMainWindow_data();
    void dialogBelongsToTheMainWindow();
    void boxesAreDrawnInsideTheWindow_data();
    void boxesAreDrawnInsideTheWindow();
    void enterAndEscapeMeanNothingInTheDialog_data();
    void enterAndEscapeMeanNothingInTheDialog();
    void componentsInCreationOrder();
    void hugePasteLeavesTheWindowAnswering_data();
    void hugePasteLeavesTheWindowAnswering();
    void dropsAreRefused_data();
    void dropsAreRefused();
};

// The three values in a list stand for tasks, terms and range, in that order. Two states are
// expected because the arguments first go into the boxes as typed and are checked later, when the
// window is shown.
void WindowsTest::commandLineFillsTheBoxes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("asGiven");   // after the dialog's creation
    QTest::addColumn<QStringList>("validated"); // once the main window is shown

    QTest::newRow("none") << QStringList{} << QStringList{"10", "3", "15"} << QStringList{"10", "3", "15"};
    QTest::newRow("7 2 30") << QStringList{"7", "2", "30"} << QStringList{"7", "2", "30"}
                            << QStringList{"7", "2", "30"};
    QTest::newRow("help alone") << QStringList{"/?"} << QStringList{"10", "3", "15"}
                                << QStringList{"10", "3", "15"};
    // The help switch takes the first place without moving the others: 4 is still the second
    // argument and fills the terms box, while the tasks box keeps its default of 10.
    QTest::newRow("help then 4") << QStringList{"/?", "4"} << QStringList{"10", "4", "15"}
                                 << QStringList{"10", "4", "15"};
    // The switch counts in the first place only. In the second and third it is plain text, which
    // goes into the boxes as it is and is then replaced by 3 and 15 because it is no number.
    QTest::newRow("help later is text")
        << QStringList{"5", "/?", "/?"} << QStringList{"5", "/?", "/?"} << QStringList{"5", "3", "15"};
    // Each value is one step or more past its upper bound (50, 5 and 100), so all three boxes fall
    // back to their own defaults.
    QTest::newRow("out of range") << QStringList{"60", "6", "101"} << QStringList{"60", "6", "101"}
                                  << QStringList{"10", "3", "15"};
    QTest::newRow("upper bounds") << QStringList{"50", "5", "100"} << QStringList{"50", "5", "100"}
                                  << QStringList{"50", "5", "100"};
    QTest::newRow("lower bounds") << QStringList{"1", "1", "5"} << QStringList{"1", "1", "5"}
                                  << QStringList{"1", "1", "5"};
    // An empty argument still holds its place, so 20 reaches the range box, but it does not blank
    // the default of its own box.
    QTest::newRow("empty keeps default")
        << QStringList{"", "", "20"} << QStringList{"10", "3", "20"} << QStringList{"10", "3", "20"};
    QTest::newRow("words") << QStringList{"many", "три", "0x10"} << QStringList{"many", "три", "0x10"}
                           << QStringList{"10", "3", "0x10"}; // 0x10 is 16, within its range
    // A fourth argument has no box to go to and changes nothing in the other three.
    QTest::newRow("extra ignored") << QStringList{"8", "2", "9", "77"} << QStringList{"8", "2", "9"}
                                   << QStringList{"8", "2", "9"};
}

void WindowsTest::commandLineFillsTheBoxes() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, asGiven);
    QFETCH(QStringList, validated);
    // Creating the program fills the boxes but does not check them yet, so the raw texts have to
    // be compared before Show() is called.
    Program program(arguments);
    QCOMPARE((QStringList{Text(frmSettings->iptTasksCount), Text(frmSettings->iptMembersCount),
                          Text(frmSettings->iptRange)}),
             asGiven);
    QVERIFY(program.Show());
    QCOMPARE((QStringList{Text(frmSettings->iptTasksCount), Text(frmSettings->iptMembersCount),
                          Text(frmSettings->iptRange)}),
             validated);
    // Unusable arguments are replaced silently: even the rows with words and out of range numbers
    // report no error.
    QVERIFY(program.errors.isEmpty());
}

// A row types into one box and gives the text expected there after validation. The rows sit on
// both sides of the bounds: 1 to 50 tasks, 1 to 5 terms, a range of 5 to 100.
void WindowsTest::validateData_data() {
    QTest::addColumn<int>("box"); // 0 tasks, 1 terms, 2 range
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");

    QTest::newRow("tasks 50 stays") << 0 << "50"
                                    << "50";
    QTest::newRow("tasks 51") << 0 << "51"
                              << "10";
    QTest::newRow("tasks 0") << 0 << "0"
                             << "10";
    QTest::newRow("tasks -3") << 0 << "-3"
                              << "10";
    QTest::newRow("tasks 1 stays") << 0 << "1"
                                   << "1";
    QTest::newRow("terms 5 stays") << 1 << "5"
                                   << "5";
    QTest::newRow("terms 6") << 1 << "6"
                             << "3";
    QTest::newRow("terms 0") << 1 << "0"
                             << "3";
    QTest::newRow("range 5 stays") << 2 << "5"
                                   << "5";
    QTest::newRow("range 100 stays") << 2 << "100"
                                     << "100";
    QTest::newRow("range 4") << 2 << "4"
                             << "15";
    QTest::newRow("range 101") << 2 << "101"
                               << "15";
    QTest::newRow("letters") << 0 << "abc"
                             << "10";
    QTest::newRow("empty") << 1 << ""
                           << "3";
    // Blanks are not treated alike on both sides: one after the number makes the text unusable and
    // gives the default, while the next row shows that blanks before it are accepted.
    QTest::newRow("trailing blank") << 2 << "20 "
                                    << "15";
    QTest::newRow("leading blanks stay") << 2 << "  20"
                                         << "  20";
    // A usable text is left exactly as typed and is not rewritten from its value: 007 counts as 7
    // and stays 007.
    QTest::newRow("leading zeros stay") << 0 << "007"
                                        << "007";
    // A dollar sign starts a hexadecimal number: $1E is 30, which lies within 5 to 100, so the
    // text stays.
    QTest::newRow("hex in range stays") << 2 << "$1E"
                                        << "$1E";
    // The value is greater than 4294967295, the most 32 bits can hold. It has to count as unusable
    // and must not be cut down to some other number.
    QTest::newRow("over 32 bits") << 0 << "99999999999"
                                  << "10";
}

// Works on the dialog alone, without Show(), so that nothing but the explicit ValidateData() call
// can change the boxes after the text is set.
void WindowsTest::validateData() {
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    Program program;
    // The order here must match both the box numbers in the data rows and the defaults on the next
    // line, because one index is used for all of them.
    TEdit* boxes[] = {frmSettings->iptTasksCount, frmSettings->iptMembersCount, frmSettings->iptRange};
    const QStringList defaults{"10", "3", "15"};
    boxes[box]->SetText(String::FromQString(typed));
    frmSettings->ValidateData();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Text(boxes[i]), i == box ? result : defaults[i]); // each box on its own
    }
}

// The text holds minutes and seconds only, so the minutes start again at each full hour: 3725
// seconds are 1 hour, 2 minutes and 5 seconds and give 02:05.
void WindowsTest::formatElapsed_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00:00";
    QTest::newRow("59") << 59 << "00:59";
    QTest::newRow("61") << 61 << "01:01";
    QTest::newRow("3599") << 3599 << "59:59";
    QTest::newRow("3600") << 3600 << "00:00";
    QTest::newRow("3725") << 3725 << "02:05";
}

void WindowsTest::formatElapsed() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatElapsed(seconds).ToQString(), text);
}

// The mark follows the share of right answers. All right gives 5, 8 of 10 still gives 4 and 7 of
// 10 gives 3, 6 of 10 still gives 3 and 5 of 10 gives 2. The rows with other totals check that the
// share decides and not the bare count.
void WindowsTest::marks_data() {
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("mark");
    QTest::newRow("10 of 10") << 10 << 0 << "Оценка: 5";
    QTest::newRow("9 of 10") << 9 << 1 << "Оценка: 4";
    QTest::newRow("8 of 10") << 8 << 2 << "Оценка: 4";
    QTest::newRow("7 of 10") << 7 << 3 << "Оценка: 3";
    QTest::newRow("6 of 10") << 6 << 4 << "Оценка: 3";
    QTest::newRow("5 of 10") << 5 << 5 << "Оценка: 2";
    // Two thirds is about 67 percent, between the 60 and 70 percent rows that also give 3.
    QTest::newRow("2 of 3") << 2 << 1 << "Оценка: 3";
    // About 86 percent, between the 80 and 90 percent rows that also give 4.
    QTest::newRow("6 of 7") << 6 << 1 << "Оценка: 4";
    QTest::newRow("1 of 1") << 1 << 0 << "Оценка: 5";
    QTest::newRow("0 of 1") << 0 << 1 << "Оценка: 2";
}

void WindowsTest::marks() {
    QFETCH(int, right);
    QFETCH(int, wrong);
    QFETCH(QString, mark);
    Program program;
    QVERIFY(program.Show());
    // The counts are set directly instead of answering cards, and CheckTest() is then called by
    // hand. The test keeps its default of 10 tasks, so rows such as 2 of 3 pass only if the mark
    // is worked out from the two counts and not from the planned total.
    currentTest->rightCount = right;
    currentTest->wrongCount = wrong;
    frmMain->CheckTest();
    QCOMPARE(Caption(frmMain->lblMark), mark);
    QCOMPARE(Caption(frmMain->lblRightAnswers), QString("Правильных ответов: %1").arg(right));
    QCOMPARE(Caption(frmMain->lblWrongAnswers), QString("Ошибок: %1").arg(wrong));
}

void WindowsTest::helpBoxComesBeforeTheWindow() {
    Program program({"/?"});
    QVERIFY(program.Show());
    // The size is checked first because front() needs an element: a failed QCOMPARE leaves the
    // function at once.
    QCOMPARE(program.boxes.size(), std::size_t(1));
    const TrainerRun::Box& box = program.boxes.front();
    QCOMPARE(box.text.ToQString(), QString("Количество_зачад Количество_слагаемых Диапазон"));
    QCOMPARE(box.caption.ToQString(), QString("Параметры командной строки"));
    QCOMPARE(box.flags, 0);
    // The box holds what was true at the moment it came up: the window was not yet on screen
    // although the first test was already built. By now, after Show(), the window is visible.
    QVERIFY(!box.windowVisible);
    QVERIFY(box.testBuilt);
    QVERIFY(frmMain->Widget()->isVisible());

    // The trailing blank makes this a different text, so it is taken as an ordinary argument for
    // the tasks box and no box comes up.
    Program plain({"/? "}); // only the exact text asks for help
    QVERIFY(plain.Show());
    QVERIFY(plain.boxes.empty());
}

void WindowsTest::firstTestUsesTheCommandLine() {
    Program program({"7", "2", "30"});
    QVERIFY(program.Show());
    QCOMPARE(currentTest->tasksTotal, 7);
    QCOMPARE(currentTest->termsPerSide, 2);
    QCOMPARE(currentTest->range, 30);
    // The number of terms must also reach the expression of the first card, not just the test that
    // holds it.
    QCOMPARE(currentTest->tasks[0]->expression->termsPerSide, 2);
    // The stored status texts never show: the start clears them.
    QCOMPARE(Caption(frmMain->lblRightAnswers), QString());
    QCOMPARE(Caption(frmMain->lblWrongAnswers), QString());
    QCOMPARE(Caption(frmMain->lblMark), QString());
    QCOMPARE(Caption(frmMain->lblTimer), QString("00:00"));
    QVERIFY(frmMain->tmrSecond->Running());
}

// Ticks the clock to five seconds and answers a card, so that there is something to clear, then
// checks what New task resets at once and what waits for the next tick.
void WindowsTest::newTestRestartsCountAndClearsResults() {
    Program program;
    QVERIFY(program.Show());
    for (int i = 0; i < 5; ++i) {
        AdvanceTickCount(1000);
        frmMain->tmrSecond->Tick();
    }
    // Enter on the empty box counts as a wrong answer and brings up the second card. Both result
    // labels are written at that point, even the one whose count is 0.
    PressEnter();
    QCOMPARE(Caption(frmMain->lblTimer), QString("00:05"));
    QCOMPARE(Caption(frmMain->lblWrongAnswers), QString("Ошибок: 1"));
    QCOMPARE(Caption(frmMain->lblRightAnswers), QString("Правильных ответов: 0"));
    QCOMPARE(currentTest->createdCount, 2);

    Click(frmMain->btnNewTask);
    QCOMPARE(currentTest->createdCount, 1);
    QCOMPARE(currentTest->wrongCount, 0);
    // The timer's tag is back at 0 at once, while the label still shows the old time until a tick
    // redraws it.
    QCOMPARE(frmMain->tmrSecond->Tag(), 0);
    QCOMPARE(Caption(frmMain->lblRightAnswers), QString());
    QCOMPARE(Caption(frmMain->lblWrongAnswers), QString());
    QCOMPARE(Caption(frmMain->lblMark), QString());
    QCOMPARE(Caption(frmMain->lblTimer), QString("00:05")); // until the next tick
    AdvanceTickCount(1000);
    frmMain->tmrSecond->Tick();
    // One second and not six: the time is measured from the start of the new test.
    QCOMPARE(Caption(frmMain->lblTimer), QString("00:01"));
}

// The clock shows the whole seconds passed since the test began, whatever ticks came: a stalled
// event loop delivers one late tick for many seconds, and a tick with no time passed shows nothing new.
void WindowsTest::clockShowsTheTimePassed_data() {
    QTest::addColumn<bool>("nearWrap");       // the test begins half a second before the count wraps
    QTest::addColumn<QList<int>>("advances"); // milliseconds passed before each tick
    QTest::addColumn<QString>("shown");
    QTest::newRow("a stopped event loop") << false << QList<int>{10000} << "00:10";
    QTest::newRow("ticks with no time passed") << false << QList<int>{0, 0, 0} << "00:00";
    // Together with the next row this bounds how early a tick may come: 100 ms short of a second
    // still shows nothing.
    QTest::newRow("short of a second") << false << QList<int>{900} << "00:00";
    // 960 and 1000 ms make 1960 ms, yet two seconds are expected. A tick 40 ms early counts for
    // its second, otherwise the clock would skip a number whenever a timer fires slightly ahead of
    // time.
    QTest::newRow("a tick a little early") << false << QList<int>{960, 1000} << "00:02";
    // 1500 and 600 ms make 2100 ms, so two seconds. The half second left over at the first tick
    // must not be lost: 1500 ms and 600 ms taken separately would give just one whole second.
    QTest::newRow("late ticks") << false << QList<int>{1500, 600} << "00:02";
    // 61 seconds arrive in a single tick and the next tick adds one, giving 62 seconds, or 01:02.
    // Counting ticks would show 00:02.
    QTest::newRow("a tick in time after a stall") << false << QList<int>{61000, 1000} << "01:02";
    QTest::newRow("across the wrap") << true << QList<int>{1000, 1000} << "00:02";
}

void WindowsTest::clockShowsTheTimePassed() {
    QFETCH(bool, nearWrap);
    QFETCH(QList<int>, advances);
    QFETCH(QString, shown);
    Program program;
    if (nearWrap) {
        // Moves the count to 499 below its greatest value, before Show() starts the test. The
        // first 1000 ms then carry it past zero to about 500 and the next to about 1500, so the
        // later count is smaller than the starting one and the difference must still come out as
        // 2000 ms.
        AdvanceTickCount(std::numeric_limits<std::uint32_t>::max() - GetTickCount() - 499);
    }
    QVERIFY(program.Show());
    // There is one tick after each advance, and only the label after the last one is compared.
    for (int milliseconds : advances) {
        AdvanceTickCount(static_cast<std::uint32_t>(milliseconds));
        frmMain->tmrSecond->Tick();
    }
    QCOMPARE(Caption(frmMain->lblTimer), shown);
}

// With two tasks the first Enter must leave the clock running and the mark empty, and the second
// must end the test, stop the clock and show the mark.
void WindowsTest::clockStopsAtTheEnd() {
    Program program({"2"});
    QVERIFY(program.Show());
    PressEnter();
    QVERIFY(frmMain->tmrSecond->Running());
    QCOMPARE(Caption(frmMain->lblMark), QString());
    PressEnter();
    QVERIFY(!frmMain->tmrSecond->Running());
    QCOMPARE(Caption(frmMain->lblMark), QString("Оценка: 2")); // empty boxes are wrong
    const QString stopped = Caption(frmMain->lblTimer);
    frmMain->tmrSecond->Tick(); // a stopped timer delivers nothing
    QCOMPARE(Caption(frmMain->lblTimer), stopped);
    // The wrong count checked next would be 3 if this Enter were still taken as an answer.
    PressEnter(); // the last card ignores Enter
    QCOMPARE(currentTest->wrongCount, 2);

    // A new test has to start the timer again after the end of the last one stopped it, not merely
    // reset its tag.
    Click(frmMain->btnNewTask);
    QVERIFY(frmMain->tmrSecond->Running());
    QCOMPARE(frmMain->tmrSecond->Tag(), 0);
}

// The texts are typed after the window is shown, so the check at the start has already passed. New
// task itself has to replace what it cannot use before it builds a test.
void WindowsTest::newTaskMendsUnusableSettings_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("terms");
    QTest::addColumn<int>("range");
    QTest::newRow("no number") << QStringList{"abc", "", "x"} << 10 << 3 << 15;
    // 500 is past the limit of 50 tasks, so it gives way to 10.
    QTest::newRow("slots overflow") << QStringList{"500", "3", "15"} << 10 << 3 << 15;
    // Only the unusable box is mended: no terms becomes 3, while the 4 tasks and the range of 15
    // stay.
    QTest::newRow("no terms") << QStringList{"4", "0", "15"} << 4 << 3 << 15;
    QTest::newRow("usable kept") << QStringList{"4", "5", "100"} << 4 << 5 << 100;
}

void WindowsTest::newTaskMendsUnusableSettings() {
    QFETCH(QStringList, typed);
    QFETCH(int, tasks);
    QFETCH(int, terms);
    QFETCH(int, range);
    Program program;
    QVERIFY(program.Show());
    frmSettings->iptTasksCount->SetText(String::FromQString(typed[0]));
    frmSettings->iptMembersCount->SetText(String::FromQString(typed[1]));
    frmSettings->iptRange->SetText(String::FromQString(typed[2]));
    for (int i = 0; i < 2; ++i) { // twice: the old test must be released once only
        Click(frmMain->btnNewTask);
        QVERIFY2(program.errors.isEmpty(), qPrintable(program.errors.join("; ")));
        QCOMPARE(currentTest->tasksTotal, tasks);
        QCOMPARE(currentTest->termsPerSide, terms);
        QCOMPARE(currentTest->range, range);
    }
    QCOMPARE(Text(frmSettings->iptTasksCount), QString::number(tasks)); // the box shows what was used
}

// Twelve answers out of twenty give thirteen cards, enough to overflow the work region. The tests
// start from the position the program itself has scrolled to, which is the end of the bar.
void WindowsTest::scrollButtonsStepAndStop() {
    Program program({"20"});
    QVERIFY(program.Show());
    for (int i = 0; i < 12; ++i) {
        PressEnter();
    }
    TControlScrollBar* bar = frmMain->sbxWorkRegion->VertScrollBar();
    const int end = bar->Position();
    // The steps below go up by 30 from here, so there must be room for them before the top is
    // reached.
    QVERIFY(end > 100);
    // Both arrow buttons lie directly on the form, so their bounds can be used as points in its
    // widget. Press and release are sent separately because the scrolling goes on between them.
    QWidget* form = frmMain->Widget();
    const QPoint up = frmMain->btnUpArrow->BoundsRect().center();
    const QPoint down = frmMain->SpeedButton2->BoundsRect().center();

    // A short press, released before the first 40 ms step, does not scroll.
    QTest::mousePress(form, Qt::LeftButton, {}, up);
    QTest::mouseRelease(form, Qt::LeftButton, {}, up);
    QCOMPARE(bar->Position(), end);
    QVERIFY(!frmMain->tmrScrollbar->Running());

    // The press starts the timer, whose ticks are then delivered by hand. Three of them move the
    // bar by 30, so one step is 10.
    QTest::mousePress(form, Qt::LeftButton, {}, up);
    QCOMPARE(frmMain->tmrScrollbar->Interval(), 40);
    for (int i = 0; i < 3; ++i) {
        frmMain->tmrScrollbar->Tick();
    }
    QCOMPARE(bar->Position(), end - 30);
    // Released outside the button: the press still ends and the scrolling stops.
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(400, 400));
    QVERIFY(!frmMain->tmrScrollbar->Running());

    // Starting from end - 30, two steps down lead to end - 10. The five that follow would go 40
    // past the end, so the position must be held there.
    QTest::mousePress(form, Qt::LeftButton, {}, down);
    frmMain->tmrScrollbar->Tick();
    frmMain->tmrScrollbar->Tick();
    QCOMPARE(bar->Position(), end - 10);
    for (int i = 0; i < 5; ++i) {
        frmMain->tmrScrollbar->Tick();
    }
    QCOMPARE(bar->Position(), end); // held at the end
    QTest::mouseRelease(form, Qt::LeftButton, {}, down);

    // Puts the bar at the top, where a further step up must not give a negative position.
    bar->SetPosition(0);
    QTest::mousePress(form, Qt::LeftButton, {}, up);
    frmMain->tmrScrollbar->Tick();
    QCOMPARE(bar->Position(), 0); // held at the top
    QTest::mouseRelease(form, Qt::LeftButton, {}, up);
    // The cards moved with the position: the first card is at the top again.
    QCOMPARE(currentTest->tasks[0]->panel->Top(), 0);
}

void WindowsTest::closeAndExitEndTheLoop_data() {
    QTest::addColumn<bool>("corner");
    QTest::newRow("corner cross") << true;
    QTest::newRow("exit button") << false;
}

// Application->Run() blocks until the program ends, so the click is queued first and takes place
// inside the loop that it has to end.
void WindowsTest::closeAndExitEndTheLoop() {
    QFETCH(bool, corner);
    Program program;
    bool clicked = false;
    QTimer::singleShot(50, [&] {
        // Mid-test: there is no question, the loop simply ends.
        Click(corner ? frmMain->SpeedButton1 : frmMain->btnExit);
        clicked = true;
    });
    QTimer guard;
    // Single shot matters for the check further down: once such a timer has fired it is no longer
    // active, so a guard that is still active proves that it did not end the loop. A repeating
    // timer would stay active either way.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    Application->Run();
    QVERIFY(clicked);
    QVERIFY(guard.isActive()); // ended by the click, not by the guard
    QVERIFY(!frmMain->Widget()->isVisible());
}

void WindowsTest::keysAfterStartReachTheFirstCard() {
    Program program;
    QVERIFY(program.Show());
    // Qt reports a focus widget only while one of the program's windows is active, and activation
    // may come some time after the window is shown.
    QVERIFY(QTest::qWaitForWindowActive(frmMain->Widget()));
    QWidget* focus = QApplication::focusWidget();
    QCOMPARE(focus, currentTest->tasks[0]->answerEdit->Widget());
    QTest::keyClicks(focus, "-12");
    QCOMPARE(Text(currentTest->tasks[0]->answerEdit), QString("-12"));
}

void WindowsTest::saveStartsATestAndFocusesIt() {
    Program program;
    QVERIFY(program.Show());
    // Answers one card so that the old test has two cards and one wrong answer. The counts of 1
    // and 0 checked after saving can then belong only to a new test.
    PressEnter();
    // A failed check inside the lambda leaves the lambda and not the test. This flag is set as its
    // last step, so it tells whether all the checks in there passed.
    bool checked = false;
    // Has to be queued before the click on the Parameters button: that click does not return while
    // the dialog is open, and the timer fires once the dialog's loop runs.
    QTimer::singleShot(0, [&] {
        // Inside the dialog's own loop.
        QVERIFY(frmSettings->Modal());
        // The empty box is mended by saving: 10 tasks are expected both in the box and in the new
        // test.
        frmSettings->iptTasksCount->SetText("");
        frmSettings->iptMembersCount->SetText("2");
        frmSettings->iptRange->SetText("20");
        AdvanceTickCount(1000);
        frmMain->tmrSecond->Tick(); // the clock goes on while the dialog is open
        QCOMPARE(Caption(frmMain->lblTimer), QString("00:01"));
        // This button saves, closes the dialog and starts the new test with the settings from the
        // boxes.
        Click(frmSettings->SpeedButton2);
        checked = true;
    });
    Click(frmMain->btnParameters);
    QVERIFY(checked);
    QVERIFY(!frmSettings->Widget()->isVisible());
    QCOMPARE(currentTest->createdCount, 1); // a new test, not the one answered before
    QCOMPARE(currentTest->wrongCount, 0);
    QCOMPARE(Text(frmSettings->iptTasksCount), QString("10"));
    QCOMPARE(currentTest->tasksTotal, 10);
    QCOMPARE(currentTest->termsPerSide, 2);
    QCOMPARE(currentTest->range, 20);
    // The second that passed while the dialog was open belonged to the old test and is not carried
    // over.
    QCOMPARE(frmMain->tmrSecond->Tag(), 0);
    QVERIFY(QTest::qWaitForWindowActive(frmMain->Widget()));
    QCOMPARE(QApplication::focusWidget(), currentTest->tasks[0]->answerEdit->Widget());
    QTest::keyClicks(QApplication::focusWidget(), "5");
    QCOMPARE(Text(currentTest->tasks[0]->answerEdit), QString("5"));
}

// Closing by the cross leaves the running test alone but does not put the old text back. The 4
// typed is still there when the dialog opens again, and the next New task uses it although it was
// never saved.
void WindowsTest::cornerCrossKeepsTestAndTexts() {
    Program program;
    QVERIFY(program.Show());
    const Test* running = currentTest;
    QTimer::singleShot(0, [&] {
        frmSettings->iptMembersCount->SetText("4");
        Click(frmSettings->SpeedButton1);
    });
    Click(frmMain->btnParameters);
    QCOMPARE(currentTest, running);
    QCOMPARE(currentTest->termsPerSide, 3);
    QString shown;
    // The text is read during a second opening, to show that opening the dialog does not reset the
    // boxes.
    QTimer::singleShot(0, [&] {
        shown = Text(frmSettings->iptMembersCount);
        frmSettings->Close();
    });
    Click(frmMain->btnParameters);
    QCOMPARE(shown, QString("4"));
    Click(frmMain->btnNewTask);
    QCOMPARE(currentTest->termsPerSide, 4);
}

void WindowsTest::dialogIsCentredAndRounded() {
    Program program;
    QVERIFY(program.Show());
    QRect placed;
    QRegion shape;
    // Position and shape are copied while the dialog is open and compared after it has closed.
    QTimer::singleShot(0, [&] {
        placed = frmSettings->BoundsRect();
        shape = frmSettings->Widget()->mask();
        frmSettings->Close();
    });
    frmMain->btnParametersClick(nullptr);
    // The points checked below follow from this size: 258 and 235 are its last column and row, 129
    // and 118 its middle. Two opposite corners are cut away, while the middle of the top edge, the
    // middle of the left edge and the centre belong to the shape.
    QCOMPARE(placed.size(), QSize(259, 236));
    // Centred to the pixel; an odd difference of sizes leaves half a pixel over.
    QVERIFY(CentredOn(placed, frmMain->BoundsRect()));
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(258, 235)));
    QVERIFY(shape.contains(QPoint(129, 0)));
    QVERIFY(shape.contains(QPoint(0, 118)));
    QVERIFY(shape.contains(QPoint(129, 118)));
    // Kept at its place the next time.
    frmSettings->SetLeft(10);
    QTimer::singleShot(0, [&] {
        placed = frmSettings->BoundsRect();
        frmSettings->Close();
    });
    frmMain->btnParametersClick(nullptr);
    // The dialog is centred at its first opening only. Centring it again would overwrite the 10
    // set in between.
    QCOMPARE(placed.left(), 10);
}

void WindowsTest::dialogBelongsToTheMainWindow_data() {
    QTest::addColumn<QString>("where"); // a click while the dialog is open, as the window system delivers it

    QTest::newRow("on the close cross") << "cross";
    QTest::newRow("through the dialog's corner") << "corner";
    QTest::newRow("on the card's answer box") << "answer box";
}

// The dialog is drawn inside the main window, so no window manager can give it a task, lose it under
// the main window or let a panel come over; a click anywhere but on the dialog does nothing.
void WindowsTest::dialogBelongsToTheMainWindow() {
    QFETCH(QString, where);
    Program program;
    QVERIFY(program.Show());
    PressEnter();
    const Test* running = currentTest;
    // Mouse events are sent to the window and not to a widget, so that Qt itself works out who
    // receives them, as with a real mouse. Sent straight to a widget they would go past the dialog
    // that is meant to hold them off.
    QWindow* window = frmMain->Widget()->windowHandle();
    bool inside = false;
    QWidget* focusAtOpen = nullptr;
    QList<QWidget*> focusWhileTabbing;
    bool openAfterClick = false;
    QTimer::singleShot(0, [&] {
        inside =
            !frmSettings->Widget()->isWindow() && frmSettings->Widget()->parentWidget() == frmMain->Widget();
        focusAtOpen = QApplication::focusWidget();
        // Four presses for three boxes: the third must come round to the first box again and the
        // fourth go on from there, without ever leaving for the card behind the dialog.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focusWhileTabbing << QApplication::focusWidget();
        }
        QPoint at;
        if (where == "new task") {
            at = frmMain->pnlRight->Widget()->mapTo(frmMain->Widget(),
                                                    frmMain->btnNewTask->BoundsRect().center());
        } else if (where == "corner") {
            at = frmSettings->Widget()->mapTo(frmMain->Widget(), QPoint(2, 2));
        } else {
            QWidget* box = TrainerRun::Newest()->answerEdit->Widget();
            at = box->mapTo(frmMain->Widget(), box->rect().center());
        }
        QTest::mouseMove(window, at);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        // Read straight after the click, before Close(): the dialog must still be modal, on screen
        // and in possession of the focus.
        openAfterClick = frmSettings->Modal() && frmSettings->Widget()->isVisible() &&
                         frmSettings->Widget()->isAncestorOf(QApplication::focusWidget());
        frmSettings->Close();
    });
    QTimer guard; // a failure must not leave the test waiting
    guard.callOnTimeout([] { frmSettings->Close(); });
    guard.start(5000);
    Click(frmMain->btnParameters);

    // The findings are checked only now that the dialog is closed. A check that failed inside the
    // lambda would skip the rest of it, the Close() included.
    QVERIFY(inside);
    QCOMPARE(focusAtOpen, frmSettings->iptTasksCount->Widget());
    const QList<QWidget*> expectedTabs{frmSettings->iptMembersCount->Widget(),
                                       frmSettings->iptRange->Widget(), frmSettings->iptTasksCount->Widget(),
                                       frmSettings->iptMembersCount->Widget()};
    QCOMPARE(focusWhileTabbing, expectedTabs); // the Tab key stays within the dialog
    QVERIFY(openAfterClick);
    QVERIFY(frmMain->Widget()->isVisible());
    QCOMPARE(currentTest, running);
    QCOMPARE(currentTest->createdCount, 2); // the same test, not a new one at the same address
    QCOMPARE(QApplication::focusWidget(), TrainerRun::Newest()->answerEdit->Widget()); // back to the card
    QTest::keyClicks(QApplication::focusWidget(), "3");
    QCOMPARE(Text(TrainerRun::Newest()->answerEdit), QString("3"));
}

void WindowsTest::boxesAreDrawnInsideTheWindow_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("key"); // that closes it
    QTest::newRow("error box, Return") << true << int(Qt::Key_Return);
    QTest::newRow("message box, Return") << false << int(Qt::Key_Return);
    QTest::newRow("message box, Space") << false << int(Qt::Key_Space);
    QTest::newRow("message box, Escape") << false << int(Qt::Key_Escape);
}

// While the window is on screen an error or message box is drawn inside it, as the dialog is: centred,
// with its caption and text, its button focused; a click on the window does nothing; Return, Space or
// Escape closes it and the card has the keys again.
void WindowsTest::boxesAreDrawnInsideTheWindow() {
    QFETCH(bool, error);
    QFETCH(int, key);
    Program program;
    QVERIFY(program.Show());
    Application->OnException = nullptr; // the real boxes
    Application->OnMessageBox = nullptr;
    const Test* running = currentTest;
    QWidget* main = frmMain->Widget();
    bool inside = false;
    bool centred = false;
    bool focused = false;
    bool pictured = false;
    QString text;
    QString caption;
    QTimer poll;
    // ShowException() and MessageBox() do not return until the box is closed, so this timer looks
    // for the box from inside their loop. It stops as soon as it has found one, so that the click
    // and the key below are sent once.
    poll.callOnTimeout([&] {
        TMessageForm* box = layertest::ShownMessageBox();
        if (!box) {
            return;
        }
        poll.stop();
        inside = !box->Widget()->isWindow() && box->Widget()->parentWidget() == main;
        // Both rectangles are in the main window's coordinates: the geometry of a child widget is
        // relative to its parent.
        centred = CentredOn(box->Widget()->geometry(), main->rect());
        focused = box->OkButton()->Focused();
        pictured = box->Icon() && box->Icon()->Visible() && box->Icon()->Parent() == box;
        text = box->TextLabel()->Caption().ToQString();
        caption = box->Caption().ToQString();
        const QPoint newTask =
            frmMain->pnlRight->Widget()->mapTo(main, frmMain->btnNewTask->BoundsRect().center());
        // Goes through the window, so that Qt chooses the receiver. If it reached the button, New
        // task would replace the test and the comparison with running would fail.
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, newTask);
        // The key is sent to whatever has the focus, which is how it reaches the box's button
        // without naming it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    poll.start(10);
    QTimer guard;
    // Closes a box that the key has left open, so that a failure ends in failed checks and not in
    // an endless wait.
    guard.callOnTimeout([] {
        if (TMessageForm* box = layertest::ShownMessageBox()) {
            box->Close();
        }
    });
    guard.start(5000);
    if (error) {
        Application->ShowException(Exception("Сбой"));
    } else {
        // With its single button the box answers IDOK in all three message box rows, Escape
        // included.
        QCOMPARE(Application->MessageBox("Текст", "Заголовок", MB_OK), IDOK);
    }

    QVERIFY(inside);
    QVERIFY(centred);
    QVERIFY(focused);
    QCOMPARE(pictured, error); // the error box's icon; flags 0 ask for none
    // An error text without a full stop gets one, so the exception's word is shown with a dot
    // added. A message box shows its text unchanged.
    QCOMPARE(text, error ? QString("Сбой.") : QString("Текст"));
    QCOMPARE(caption, error ? Application->Title().ToQString() : QString("Заголовок"));
    QVERIFY(!layertest::ShownMessageBox()); // gone
    QCOMPARE(currentTest, running);         // the click on New task did nothing
    QCOMPARE(QApplication::focusWidget(), TrainerRun::Newest()->answerEdit->Widget());
}

void WindowsTest::enterAndEscapeMeanNothingInTheDialog_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

// No default or cancel button: the key neither closes the dialog nor saves, nor reaches the card
// behind it, from any of the three boxes.
void WindowsTest::enterAndEscapeMeanNothingInTheDialog() {
    QFETCH(int, key);
    Program program;
    QVERIFY(program.Show());
    const Test* running = currentTest;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        // 9 is out of range on purpose: saving would turn it into 3, so a 9 found afterwards shows
        // that nothing was saved.
        frmSettings->iptMembersCount->SetText("9");
        stillOpen = true;
        // The key is tried in each box in turn. The flag is joined with its earlier value, so a
        // dialog that closed at the first box is not forgotten at the later ones.
        for (TEdit* box : {frmSettings->iptTasksCount, frmSettings->iptMembersCount, frmSettings->iptRange}) {
            box->Widget()->setFocus();
            QTest::keyClick(box->Widget(), Qt::Key(key));
            // Lets queued events run, so that a close that is posted and not carried out at once
            // is noticed too.
            QTest::qWait(10);
            stillOpen = stillOpen && frmSettings->Modal() && frmSettings->Widget()->isVisible();
        }
        frmSettings->Close();
    });
    QTimer guard;
    guard.callOnTimeout([] { frmSettings->Close(); });
    guard.start(5000);
    Click(frmMain->btnParameters);

    QVERIFY(stillOpen);
    QCOMPARE(currentTest, running);
    QCOMPARE(currentTest->createdCount, 1);                     // the card was not answered
    QCOMPARE(Text(frmSettings->iptMembersCount), QString("9")); // nor saved, which would make it 3
}

// Compares the order in which the window's components were created with the designed one. A
// component that is added, removed or created at another place has to be changed in this list as
// well.
void WindowsTest::componentsInCreationOrder() {
    Program program;
    const TfrmMain* w = frmMain;
    // Each component by its name, in the order the window is designed to make them.
    const std::vector<std::pair<QString, const TComponent*>> designed{
        {"imgRightAnswer", w->imgRightAnswer},
        {"imgWrongAnswer", w->imgWrongAnswer},
        {"Image1", w->Image1},
        {"Image2", w->Image2},
        {"imgRightTreangle", w->imgRightTreangle},
        {"imgLeftTreangle", w->imgLeftTreangle},
        {"btnUpArrow", w->btnUpArrow},
        {"SpeedButton2", w->SpeedButton2},
        {"pnlHeader", w->pnlHeader},
        {"lblHeader", w->lblHeader},
        {"SpeedButton1", w->SpeedButton1},
        {"pnlRight", w->pnlRight},
        {"btnNewTask", w->btnNewTask},
        {"btnParameters", w->btnParameters},
        {"btnExit", w->btnExit},
        {"pnlBottom", w->pnlBottom},
        {"imgClock", w->imgClock},
        {"lblTimer", w->lblTimer},
        {"lblRightAnswers", w->lblRightAnswers},
        {"lblWrongAnswers", w->lblWrongAnswers},
        {"lblMark", w->lblMark},
        {"sbxWorkRegion", w->sbxWorkRegion},
        {"Shape1", w->Shape1},
        {"Panel1", w->Panel1},
        {"Panel2", w->Panel2},
        {"tmrSecond", w->tmrSecond},
        {"tmrScrollbar", w->tmrScrollbar},
    };
    QStringList expected;
    for (const auto& [name, component] : designed) {
        expected << name;
    }
    // The window's own list, read back as names; anything else it owns shows up as "?".
    QStringList owned;
    for (int i = 0; i < w->ComponentCount(); ++i) {
        const auto found = std::find_if(designed.begin(), designed.end(),
                                        [&](const auto& entry) { return entry.second == w->Components(i); });
        owned << (found == designed.end() ? QString("?") : found->first);
    }
    // The names are compared as whole lists, so a wrong order, a missing entry and an extra one
    // all fail here.
    QCOMPARE(owned, expected);
    // The cards of a test belong to the work region, not to the window.
    QVERIFY(program.Show());
    // The length of the list above, checked again after Show() has built a test. If the cards were
    // owned by the window the number would have grown. It has to change together with the list.
    QCOMPARE(w->ComponentCount(), 27);
}

void WindowsTest::hugePasteLeavesTheWindowAnswering_data() {
    QTest::addColumn<bool>("settingsBox"); // or the first card's answer box
    QTest::addColumn<QString>("way");      // "Ctrl+V", "Shift+Insert", "menu" (the edit menu's Paste)

    QTest::newRow("answer box, Ctrl+V") << false << "Ctrl+V";
    QTest::newRow("answer box, Shift+Insert") << false << "Shift+Insert";
    QTest::newRow("answer box, edit menu") << false << "menu";
    QTest::newRow("settings box, Ctrl+V") << true << "Ctrl+V";
    QTest::newRow("settings box, edit menu") << true << "menu";
}

// 10 MB pasted: the box keeps the first 32,767 characters, and the paste, a repaint of the whole
// window and a key typed after it take well under a second (a minute before the box had a limit,
// seconds with Qt's own paste cut to it). The text is no number, so the settings box falls back to
// its default on saving.
void WindowsTest::hugePasteLeavesTheWindowAnswering() {
    QFETCH(bool, settingsBox);
    QFETCH(QString, way);
    Program program;
    QVERIFY(program.Show());
    // The text is 10,485,762 characters long. Its first two differ from the rest, so the
    // comparison at the end also shows that the beginning was kept and not some later part.
    const QString pasted = QString("12") + QString(10 * 1024 * 1024, QChar('7'));
    QGuiApplication::clipboard()->setText(pasted);
    qint64 elapsed = -1;
    QString kept;
    // True from the start for the two key ways, which need no menu; for the menu way it becomes
    // true when the Paste action is found.
    bool menuFound = way != "menu";
    const auto pasteInto = [&](TEdit* box) {
        QWidget* widget = box->Widget();
        widget->setFocus();
        QElapsedTimer clock;
        clock.start();
        if (way == "Ctrl+V") {
            QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "Shift+Insert") {
            QTest::keyClick(widget, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            // Asks the box for its edit menu as a right click would. The menu is then found as the
            // active popup, and if none came up the list of actions stays empty and menuFound
            // stays false.
            QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(widget, &open);
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            const QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
            for (QAction* action : actions) {
                // The & that marks the shortcut letter is removed before comparing. Only the
                // beginning is compared because the shortcut's name can follow in the same text,
                // and both an English and a Russian Qt are allowed for.
                if (action->text().remove('&').startsWith("Paste") ||
                    action->text().remove('&').startsWith("Вставить")) {
                    menuFound = true;
                    action->trigger();
                }
            }
            // An open popup takes the keyboard, so it is closed before the next key is sent.
            if (menu) {
                menu->close();
            }
        }
        // Work that the paste has left queued runs here, so it is part of the time measured.
        QCoreApplication::processEvents();
        frmMain->Widget()->repaint();
        // A key after the paste shows that the box still reacts. It also takes away the last
        // character, which the expected length allows for.
        QTest::keyClick(widget, Qt::Key_Backspace);
        widget->repaint();
        elapsed = clock.elapsed();
        kept = Text(box);
    };
    if (settingsBox) {
        QTimer::singleShot(0, [&] {
            pasteInto(frmSettings->iptTasksCount);
            // Saves and closes the dialog after the paste, which lets the click on the Parameters
            // button return.
            Click(frmSettings->SpeedButton2);
        });
        Click(frmMain->btnParameters);
        QCOMPARE(Text(frmSettings->iptTasksCount), QString("10"));
    } else {
        pasteInto(currentTest->tasks[0]->answerEdit);
    }
    // The clipboard outlives this row, so it is emptied before the checks, as a failed one would
    // leave the function at once.
    QGuiApplication::clipboard()->clear();
    QVERIFY2(menuFound, "no Paste in the box's edit menu");
    // 32,767 less the one character taken by Backspace is 32,766. If the paste had never run, kept
    // would be empty and this would fail.
    QCOMPARE(kept.size(), TEdit::maxTextLength - 1); // the Backspace took one back
    QVERIFY(kept == pasted.left(TEdit::maxTextLength - 1));
    QVERIFY2(elapsed < 200, qPrintable(QString("the window answered after %1 ms").arg(elapsed)));
}

namespace {

// Dragged text whose source would never send it: any read of it is counted.
class UnsentText : public QMimeData {
public:
    // Mutable because the data is asked for through a const method, and that method has to count.
    mutable int reads = 0;

    // The format is offered openly, here and in hasFormat(), without counting as a read. A box
    // that took text would therefore find this drag acceptable.
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == QStringLiteral("text/plain"); }

protected:
    // QMimeData's own readers such as text() and data() come through here, so counting in this one
    // place covers them. It returns a real text, so a box that took it would also show a change.
    QVariant retrieveData(const QString&, QMetaType) const override {
        ++reads;
        return QStringLiteral("7");
    }
};

} // namespace

void WindowsTest::dropsAreRefused_data() {
    QTest::addColumn<bool>("settingsBox"); // or the first card's answer box
    QTest::newRow("answer box") << false;
    QTest::newRow("settings box") << true;
}

// Qt reads a drop's data where it is dropped, waiting on the source: the boxes take no drag at all,
// so nothing is read and the text stays as it was.
void WindowsTest::dropsAreRefused() {
    QFETCH(bool, settingsBox);
    Program program;
    QVERIFY(program.Show());
    bool checked = false;
    // Sends the events of a drag in their natural order: enter, move, drop. The same steps serve
    // the card's answer box and a box inside the open dialog.
    const auto dropOn = [&](TEdit* box) {
        QWidget* widget = box->Widget();
        const QString before = Text(box);
        // The events hold just a pointer to this object, so it must outlive all three of them.
        UnsentText dragged;
        QVERIFY(!widget->acceptDrops());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        QVERIFY(!enter.isAccepted());
        QDragMoveEvent move(QPoint(6, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop(QPointF(6, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(dragged.reads, 0);
        QCOMPARE(Text(box), before);
        // Reached only when all the checks above have passed, since a failed one leaves this
        // lambda early. The caller's check of the flag then fails as well.
        checked = true;
    };
    if (settingsBox) {
        QTimer::singleShot(0, [&] {
            dropOn(frmSettings->iptTasksCount);
            // Runs even if a check in dropOn() failed, because that ends dropOn() alone. The
            // dialog therefore closes in either case.
            Click(frmSettings->SpeedButton2);
        });
        Click(frmMain->btnParameters);
    } else {
        dropOn(currentTest->tasks[0]->answerEdit);
    }
    QVERIFY(checked);
}

// The tests create widgets, so a full QApplication is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
TRAINER_TEST_MAIN(WindowsTest, QApplication)

#include "tst_windows.moc"
