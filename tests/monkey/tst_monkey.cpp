// Random input against the real windows, offscreen and in process: keys into the focused widget,
// clicks on the command and scroll buttons, clock and scroll ticks and the settings dialog, from a
// seeded generator, with the program's invariants checked after every event.
//
// The seed is pinned, so the test suite replays one run; MONKEY_SEED=N replays another (the seed is
// printed at the start), MONKEY_SEED=random draws a new one, and MONKEY_EVENTS sets the length.
//
// Exit and the header cross close the main form, which ends the message loop as it would end the
// program. The monkey checks that, then starts the loop again with Application->Run(), as a second
// start of the program would (the forms, and with them the settings texts, stay).

#include "equation/Expression.h"
#include "forms/Unit1.h"
#include "forms/settings.h"
#include "platform/Platform.h"
#include "sheet/Task.h"
#include "sheet/TaskResult.h"
#include "sheet/Test.h"
#include "tests/TestMain.h"
#include "tests/TrainerRun.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

// Drives the real forms with weighted random events and compares the program after each one with
// what the settings, the cards and the counts say it must show. The test function installs hooks
// that collect exceptions and message boxes, then starts the run, which opens one message loop
// after another. A session inside each loop draws events until the budget is used up, Exit is
// clicked or a check fails. Event methods predict their own effect and compare it afterwards,
// while a general invariant check follows from the session. The first failure is kept with the
// latest log lines and stops everything.
constexpr long defaultEvents = 10000;

// Base 0 lets the variable be written as C would write it, so 0x10 reads as 16 and 010 as 8. An
// unset variable or text that is no number gives the fallback.
long EnvNumber(const char* name, long fallback) {
    bool ok = false;
    const long value = qEnvironmentVariable(name).toLong(&ok, 0);
    return ok ? value : fallback;
}

// One seed unless asked for another, so that every run of the test suite replays the same input;
// MONKEY_SEED=random draws a new one, printed like any other so that a failure can be replayed.
std::uint32_t Seed() {
    constexpr long pinned = 20261222;
    if (qEnvironmentVariable("MONKEY_SEED") == u"random") {
        return std::random_device{}();
    }
    // The cast keeps the low 32 bits, so MONKEY_SEED=-1 runs as 4294967295, and that is the number
    // printed.
    return static_cast<std::uint32_t>(EnvNumber("MONKEY_SEED", pinned));
}

// What a card makes of a typed text: the number-text rule, and 0 for anything else.
int AnswerOf(const String& text) {
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        // An empty box lands here too and so counts as the answer 0, which is right when the root
        // is 0.
        return 0;
    }
}

// What the settings check keeps of a box: the text itself if it is a number within the bounds.
String Validated(const String& text, const SettingRule& rule) {
    try {
        if (rule.Accepts(StrToInt(text))) {
            // The text goes back as typed, not rewritten from its value: an accepted "  7" keeps
            // its blanks, and ExpectNewTest compares the boxes with exactly that.
            return text;
        }
    } catch (const EConvertError&) {
    }
    // Reached both by text that is no number and by a number outside the bounds.
    return IntToStr(rule.fallback);
}

// The percentage is cut, not rounded: 7 right and 2 wrong give 700 / 9 = 77. At least one answer
// must have been counted, or the division is by zero.
String MarkOf(int right, int wrong) {
    const int percent = right * 100 / (right + wrong);
    // The first rule that fits wins, so the order of markRules matters. The result is dereferenced
    // unchecked, so the table needs an entry that 0 percent still exceeds, that is, one with a
    // negative bound.
    const auto rule = std::find_if(markRules.begin(), markRules.end(),
                                   [percent](const MarkRule& r) { return percent > r.above; });
    return String("Оценка: ") + IntToStr(rule->mark);
}

QString Q(const String& text) {
    return text.ToQString();
}

// The point is in the coordinates of the control's parent, so it has to be used on the parent's
// widget or mapped from there first.
QPoint Centre(const TControl* control) {
    return {control->Left() + control->Width() / 2, control->Top() + control->Height() / 2};
}

// The key a keyboard sends for a character: Qt's code for digits, Latin letters and the signs used
// here, none for the rest (the edit takes the text).
int KeyOf(QChar c) {
    // isDigit also accepts digits of other scripts, whose distance from '0' would give a
    // meaningless key code; the limit of 128 keeps them out.
    if (c.isDigit() && c.unicode() < 128) {
        return Qt::Key_0 + (c.unicode() - '0');
    }
    if (c.unicode() < 128 && c.isLetter()) {
        // Both cases of a letter share one key code; Type adds the Shift modifier for capitals.
        return Qt::Key_A + (c.toUpper().unicode() - 'A');
    }
    switch (c.unicode()) {
    case '+':
        return Qt::Key_Plus;
    case '-':
        return Qt::Key_Minus;
    case '$':
        return Qt::Key_Dollar;
    case ' ':
        return Qt::Key_Space;
    default:
        return 0;
    }
}

// A key reaches a widget either straight or as the window system delivers it: to the focus widget
// of the target's window, past shortcut overrides and modal blocking.
enum class KeyRoute { Direct, WindowSystem };

void SendKeyEvent(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                  const QString& text, bool autoRepeat, KeyRoute route) {
    // A widget whose window has no native handle cannot be reached through the window system, so
    // the event then goes straight to the target.
    if (route == KeyRoute::WindowSystem && target->window()->windowHandle()) {
        qt_handleKeyEvent(target->window()->windowHandle(), type, key, modifiers, text, autoRepeat);
        return;
    }
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(target, &event);
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text,
             KeyRoute route = KeyRoute::Direct) {
    // The key press may delete the target, for instance by replacing the cards. The guarded
    // pointer turns null in that case and the release is left out instead of going to a dead
    // widget.
    QPointer<QWidget> alive(target);
    SendKeyEvent(target, QEvent::KeyPress, key, modifiers, text, false, route);
    if (alive) {
        SendKeyEvent(target, QEvent::KeyRelease, key, modifiers, text, false, route);
    }
}

// One key event a character; a character outside the BMP comes whole, as a keyboard sends it.
void Type(QWidget* target, const QString& text, KeyRoute route = KeyRoute::Direct) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the BMP takes two QChars, which must travel in one event. For
        // U+1F600 at i = 0 the length is 2, both halves are sent together, and the step at the end
        // of the loop moves past the second half.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        SendKey(target, KeyOf(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, text.mid(i, length),
                route);
        i += length - 1;
    }
}

// One object serves the whole run, across all its message loops, so the generator, the counters
// and the log carry on when the main form is closed and shown again.
class Monkey {
public:
    Monkey(std::uint32_t seed, long events)
        : rng(seed)
        , seed(seed)
        , total(events) {}

    // Runs the events, a message loop at a time; the first broken invariant ends the run.
    QString Run();

    // Filled from outside by the application hooks that the test function installs. Broken takes a
    // single entry in this list or the next as a failure, so neither is ever cleared.
    QStringList exceptions;
    QStringList messageBoxes;

    long Done() const { return done; }
    int Sessions() const { return sessions; }
    int TestsFinished() const { return testsFinished; }
    int Answers() const { return answers; }
    int RightAnswers() const { return rightAnswers; }
    int Dialogs() const { return dialogs; }
    int KeysWithoutFocus() const { return keysWithoutFocus; }
    QString Marks() const {
        QStringList list;
        for (const auto& [mark, count] : marks) {
            list << QString("%1 × %2").arg(mark).arg(count);
        }
        return list.join(", ");
    }

private:
    using Action = std::function<void()>;

    // Both ends are included. Each draw moves the shared generator on, so adding, removing or
    // reordering a draw changes everything a given seed does afterwards. The distribution's
    // algorithm is left to the standard library, so a seed replays the same run only with the same
    // library.
    int Uniform(int lowest, int highest) { return std::uniform_int_distribution<int>(lowest, highest)(rng); }
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    // The list must not be empty, or the range would be 0 to -1. The result refers into the list,
    // so a caller that passes a temporary has to copy the item within the same expression.
    template <class T> const T& OneOf(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Uniform(0, static_cast<int>(items.size()) - 1))];
    }

    void Session();
    void Fail(const QString& what);
    void Log(const QString& what);
    // The program's invariants, whatever the last event was; empty when they hold.
    QString Broken() const;
    bool Verify(const QString& context);

    void RandomEvent();
    QWidget* FocusTarget();
    void TypeIntoFocus();
    void TypeAnswer();
    void PressEnter(Qt::KeyboardModifiers modifiers, int key);
    void HoldEnter();
    void OtherKey();
    void ClickIntoCard();
    void ClickNewTask();
    void ClickSettings();
    void DialogScript();
    void ClickExit();
    void Scroll();
    void Wheel();
    void ClockTicks();
    void Idle();
    void Pointer();

    // Runs a key action on target and checks its effect on the test: an Enter into the active card's
    // box answers it, any other key, or a key anywhere else, leaves the counts alone.
    enum class KeyKind { Enter, Other };
    void ExpectAnswer(QWidget* target, KeyKind kind, const Action& action);
    // Checks a test just started from the settings boxes whose validated texts are given.
    void ExpectNewTest(const String& tasks, const String& terms, const String& range, const QString& how);
    void ClickGraphic(TControl* button);
    QString RandomSettingText(int lowest, int highest);
    QString RandomTypedText();

    std::mt19937 rng;
    std::uint32_t seed;
    long total;
    long done = 0;
    int sessions = 0;
    int testsFinished = 0;
    int answers = 0;
    int rightAnswers = 0;
    int dialogs = 0;
    int keysWithoutFocus = 0;
    // Tells an intended end of the message loop from an accidental one: Run clears it before each
    // loop and ClickExit sets it once its checks have passed.
    bool exited = false;
    // These two flags carry the outcome of the dialog script, which runs inside the nested loop,
    // back to ClickSettings, which waits outside it.
    bool dialogRan = false;
    bool dialogSaved = false;
    // The weight of TypeAnswer among the events. ExpectNewTest draws it again for each test it
    // accepts.
    int answerWeight = 10;
    // Drawn afresh for each event in RandomEvent. The typing inside the settings dialog does not
    // use it and goes the direct way.
    KeyRoute route = KeyRoute::Direct;
    std::map<QString, int> marks;
    QString failure;
    std::deque<QString> recent;
};

void Monkey::Log(const QString& what) {
    recent.push_back(QString("#%1 %2").arg(done).arg(what));
    // Keeps the last 25 entries, enough to show what led to a failure without printing the whole
    // run.
    if (recent.size() > 25) {
        recent.pop_front();
    }
}

void Monkey::Fail(const QString& what) {
    // The first failure stays and later ones are dropped, since they are often consequences of it.
    // Callers may therefore report a general failure after a more exact one without hiding it.
    if (!failure.isEmpty()) {
        return;
    }
    // The free text is inserted last, because an earlier place would let a later arg() replace a
    // %1 contained in it.
    QStringList lines{QString("MONKEY_SEED=%1, event %2 of %3: %4").arg(seed).arg(done).arg(total).arg(what),
                      "last events:"};
    for (const QString& line : recent) {
        lines << "  " + line;
    }
    failure = lines.join('\n');
}

bool Monkey::Verify(const QString& context) {
    // Once something has failed the state is no longer inspected, as it may be half changed and
    // the report is already fixed.
    if (failure.isEmpty()) {
        const QString broken = Broken();
        if (!broken.isEmpty()) {
            Fail(context + ": " + broken);
        }
    }
    return failure.isEmpty();
}

// The checks go from the general to the particular, and later ones rely on earlier ones: the card
// loops index the lists up to a count that has been checked against the test's size.
QString Monkey::Broken() const {
    if (!exceptions.isEmpty()) {
        return "exception shown: " + exceptions.join("; ");
    }
    if (!messageBoxes.isEmpty()) {
        return "message box shown: " + messageBoxes.join("; ");
    }
    const Test* test = currentTest;
    if (!test) {
        return "no current test";
    }
    // Holds even when the boxes contain nonsense, because a test may be built only from values
    // that passed the rules.
    if (!tasksRule.Accepts(test->tasksTotal) || !termsRule.Accepts(test->termsPerSide) ||
        !rangeRule.Accepts(test->range)) {
        return QString("test built from unchecked settings: %1 tasks, %2 terms, range %3")
            .arg(test->tasksTotal)
            .arg(test->termsPerSide)
            .arg(test->range);
    }
    const int created = test->createdCount;
    const int counted = test->rightCount + test->wrongCount;
    if (created < 1 || created > test->tasksTotal) {
        return QString("createdCount %1 of %2").arg(created).arg(test->tasksTotal);
    }
    // At most one card is open, and it is the newest. With 4 cards created either 3 are counted
    // and the fourth waits, or all 4 are counted, which is allowed only if the test has 4 tasks.
    const bool finished = counted == created;
    if (!finished && counted != created - 1) {
        return QString("counts %1 + %2 against %3 cards")
            .arg(test->rightCount)
            .arg(test->wrongCount)
            .arg(created);
    }
    if (finished && created != test->tasksTotal) {
        return QString("all %1 cards answered but the test has %2").arg(created).arg(test->tasksTotal);
    }
    for (int k = 0; k < created; ++k) {
        const Task* card = test->tasks[static_cast<std::size_t>(k)];
        // Each card before the newest must be answered; the newest is answered just when the test
        // is finished.
        const bool shouldBeAnswered = k < created - 1 || finished;
        if (card->answered != shouldBeAnswered) {
            return QString("card %1 of %2 answered=%3").arg(k).arg(created).arg(card->answered);
        }
        // The badge exists exactly when the card is answered, and the box is locked exactly then,
        // so a given answer cannot be edited.
        if ((card->result != nullptr) != card->answered || card->answerEdit->ReadOnly() != card->answered) {
            return QString("card %1: badge or read-only state does not follow answered").arg(k);
        }
    }

    // The clock has to run while a card is open and stand still after the last answer. Both the
    // setting and the actual running state must be the opposite of finished.
    if (frmMain->tmrSecond->Enabled() == finished || frmMain->tmrSecond->Running() == finished) {
        return QString("clock enabled=%1 while the test is %2")
            .arg(frmMain->tmrSecond->Enabled())
            .arg(finished ? "finished" : "running");
    }
    // Scroll presses and releases the button within a single event, so by the time this check runs
    // the timer must be off again.
    if (frmMain->tmrScrollbar->Enabled()) {
        return "scroll timer left running with no scroll button held";
    }
    // The clock's Tag is its count of ticks. At 0 the caption is not compared, so the check asks
    // nothing of it before the first tick.
    const int seconds = frmMain->tmrSecond->Tag();
    if (seconds > 0 && frmMain->lblTimer->Caption() != FormatElapsed(seconds)) {
        return QString("clock shows %1 after %2 ticks").arg(Q(frmMain->lblTimer->Caption())).arg(seconds);
    }
    const String right = frmMain->lblRightAnswers->Caption();
    const String wrong = frmMain->lblWrongAnswers->Caption();
    const String mark = frmMain->lblMark->Caption();
    if (counted == 0) {
        if (!right.IsEmpty() || !wrong.IsEmpty() || !mark.IsEmpty()) {
            return QString("status bar not cleared: '%1' '%2' '%3'").arg(Q(right), Q(wrong), Q(mark));
        }
    } else {
        if (right != String("Правильных ответов: ") + IntToStr(test->rightCount) ||
            wrong != String("Ошибок: ") + IntToStr(test->wrongCount)) {
            return QString("status bar '%1' '%2' for %3 right, %4 wrong")
                .arg(Q(right), Q(wrong))
                .arg(test->rightCount)
                .arg(test->wrongCount);
        }
        // The mark appears with the last answer; until then its caption must stay empty although
        // answers are already counted.
        const String expectedMark =
            finished ? String(MarkOf(test->rightCount, test->wrongCount)) : String("");
        if (mark != expectedMark) {
            return QString("mark '%1', expected '%2'").arg(Q(mark), Q(expectedMark));
        }
    }

    // Cards and lines keep their places in the content however the region is scrolled.
    TScrollBox* region = frmMain->sbxWorkRegion;
    // A control's Left and Top shift as the region scrolls, so position plus scroll offset gives
    // the fixed place in the content that the checks below compare.
    const int v = region->VertScrollBar()->Position();
    const int h = region->HorzScrollBar()->Position();
    // One panel per card, one line between neighbouring cards and one further control: 3 cards
    // give 1 + 3 + 2 = 6. A card or line left over from an earlier test would show up here.
    if (region->ControlCount() != 1 + created + (created - 1)) {
        return QString("work region holds %1 controls for %2 cards").arg(region->ControlCount()).arg(created);
    }
    // The content ends at the bottom edge of the last card, with no gap after it.
    if (region->VertScrollBar()->Range() != Test::pitch * (created - 1) + Task::height) {
        return QString("scroll range %1 for %2 cards").arg(region->VertScrollBar()->Range()).arg(created);
    }
    // Content shorter than the region cannot be scrolled, hence the lower limit of 0.
    const int lastPosition = std::max(0, region->VertScrollBar()->Range() - region->ClientHeight());
    if (v < 0 || v > lastPosition) {
        return QString("scroll position %1 outside 0 .. %2").arg(v).arg(lastPosition);
    }
    for (int k = 0; k < created; ++k) {
        const TPanel* panel = test->tasks[static_cast<std::size_t>(k)]->panel;
        if (panel->Left() + h != 0 || panel->Top() + v != Test::pitch * k) {
            return QString("card %1 at (%2, %3) with the region scrolled to %4")
                .arg(k)
                .arg(panel->Left())
                .arg(panel->Top())
                .arg(v);
        }
        // Line k belongs between cards k - 1 and k, 20 pixels above the top of card k, so there is
        // none to check for the first card.
        if (k >= 1) {
            const TShape* line = test->separators[static_cast<std::size_t>(k)];
            if (line->Left() + h != 78 || line->Top() + v != Test::pitch * k - 20 || line->Width() != 587 ||
                line->Height() != 1) {
                return QString("separator %1 at (%2, %3)").arg(k).arg(line->Left()).arg(line->Top());
            }
        }
    }
    return {};
}

QString Monkey::Run() {
    while (done < total && failure.isEmpty()) {
        exited = false;
        Application->Initialize();
        // Application->Run() blocks until the loop ends, so the session is queued beforehand and
        // starts from inside the loop.
        QTimer::singleShot(0, [this] { Session(); });
        Application->Run(); // shows the main form (FormShow starts a test) and returns once it closed
        if (failure.isEmpty() && !exited) {
            Fail("the message loop ended without Exit");
        }
    }
    return failure;
}

// One run of the message loop, from the main form's showing to its closing.
void Monkey::Session() {
    ++sessions;
    Log(QString("session %1").arg(sessions));
    if (!frmMain->Widget()->isVisible() || !Verify("after the main form was shown")) {
        // If Verify has already reported something more exact, that report stays and this one is
        // dropped.
        Fail("main form not shown");
        // Without this the loop would go on with nobody to close the form, and Run would not get
        // control back.
        Application->Terminate();
        return;
    }
    // The window system activates the window in its own time; the pupil types once it has.
    if (!QTest::qWaitForWindowActive(frmMain->Widget())) {
        Fail("the main form never became the active window");
    }
    // The offscreen platform keeps a hidden window as its focus window, so showing it again
    // activates nothing; do what a window system does when the window comes back.
    if (QApplication::activeWindow() != frmMain->Widget()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(frmMain->Widget());
        QT_WARNING_POP
    }
    // Nothing may cover the buttons the pupil clicks.
    const std::vector<std::pair<TControl*, const char*>> buttons{
        {frmMain->btnNewTask, "New task"},  {frmMain->btnParameters, "Settings"},
        {frmMain->btnExit, "Exit"},         {frmMain->SpeedButton1, "the header cross"},
        {frmMain->btnUpArrow, "scroll up"}, {frmMain->SpeedButton2, "scroll down"}};
    // The buttons receive their clicks through the parent widget, so the topmost widget at a
    // button's centre has to be that parent. childAt returns null where only the form itself lies,
    // which is the right answer for a button placed directly on the form.
    for (const auto& [button, name] : buttons) {
        QWidget* parent = button->Parent()->Widget();
        const QPoint inWindow = parent->mapTo(frmMain->Widget(), Centre(button));
        QWidget* hit = frmMain->Widget()->childAt(inWindow);
        if ((hit ? hit : frmMain->Widget()) != parent) {
            Fail(QString("button %1 is covered at (%2, %3) by a %4")
                     .arg(name)
                     .arg(inWindow.x())
                     .arg(inWindow.y())
                     .arg(hit ? hit->metaObject()->className() : "nothing"));
        }
    }
    // FormShow seeded the equations from the clock; a first test from the monkey's own seed makes a
    // run replayable.
    SeedRandomWith(static_cast<unsigned>(rng()));
    ClickNewTask();
    while (failure.isEmpty() && done < total && !exited) {
        // Counted before the event, so that the log lines and a failure carry the number of the
        // event that caused them, and an event that exits is counted too.
        ++done;
        RandomEvent();
        // After an exit the form is closed and the loop is ending, so the rules for a running
        // program no longer apply.
        if (!exited) {
            Verify("after the event");
            if (frmSettings->Visible() || frmSettings->Modal()) {
                Fail("settings dialog still open after the event");
            } else if (!frmMain->Widget()->isVisible()) {
                Fail("main form hidden without Exit");
            }
        }
    }
    if (failure.isEmpty() && !exited) {
        ClickExit(); // the end of the run, like any other Exit
    }
    // A failed run still has its form open; the loop must be ended by hand so that Run can return
    // the failure.
    if (!exited) {
        Application->Terminate();
    }
}

void Monkey::RandomEvent() {
    struct Choice {
        int weight;
        void (Monkey::*event)();
    };
    // The weights are relative shares, not percentages. The null entry stands for Enter, which
    // needs a modifier and a key as arguments and so does not fit the pointer type.
    static const std::vector<Choice> choices{
        {30, &Monkey::TypeIntoFocus}, {0, &Monkey::TypeAnswer} /* answerWeight */,
        {14, nullptr} /* Enter */,    {2, &Monkey::HoldEnter},
        {6, &Monkey::OtherKey},       {3, &Monkey::ClickIntoCard},
        {4, &Monkey::ClickNewTask},   {3, &Monkey::ClickSettings},
        {6, &Monkey::Scroll},         {2, &Monkey::Wheel},
        {3, &Monkey::Pointer},        {8, &Monkey::ClockTicks},
        {5, &Monkey::Idle},
    };
    // How often the pupil types the root is chosen afresh for every test, so that every mark comes up.
    const auto weight = [this](const Choice& choice) {
        return choice.event == &Monkey::TypeAnswer ? answerWeight : choice.weight;
    };
    // Summed anew each time because one weight varies. The fixed ones make 86, so the total is 96
    // with an answerWeight of 10 and 236 with 150.
    int sum = 0;
    for (const Choice& choice : choices) {
        sum += weight(choice);
    }
    route = Chance(50) ? KeyRoute::Direct : KeyRoute::WindowSystem;
    // Exit is rare: it ends the loop.
    if (Uniform(1, 400) == 1) {
        ClickExit();
        return;
    }
    // Takes the weights off one after another until the pick is used up. With an answerWeight of
    // 10 a pick of 35 leaves 5 after the first entry and -5 after the second, so TypeAnswer runs.
    // As the pick never exceeds the sum, one entry is certain to be chosen.
    int pick = Uniform(1, sum);
    for (const Choice& choice : choices) {
        pick -= weight(choice);
        if (pick <= 0) {
            if (choice.event) {
                (this->*choice.event)();
            } else {
                // Plain Return is listed three times and so makes up half of the Enter presses.
                static const std::vector<std::pair<Qt::KeyboardModifiers, int>> enters{
                    {Qt::NoModifier, Qt::Key_Return},      {Qt::NoModifier, Qt::Key_Return},
                    {Qt::NoModifier, Qt::Key_Return},      {Qt::ShiftModifier, Qt::Key_Return},
                    {Qt::ControlModifier, Qt::Key_Return}, {Qt::KeypadModifier, Qt::Key_Enter}};
                const auto& [modifiers, key] = OneOf(enters);
                PressEnter(modifiers, key);
            }
            return;
        }
    }
}

QWidget* Monkey::FocusTarget() {
    if (QWidget* focus = QApplication::focusWidget()) {
        return focus;
    }
    // Keys with no focus widget are no failure; they go to the main form and their number is
    // printed at the end of the run.
    ++keysWithoutFocus;
    return frmMain->Widget();
}

QString Monkey::RandomTypedText() {
    static const QString alphabet = "0123456789+-$xX aAzZ.,жЖя€ßΩ";
    QString text;
    const int length = Chance(90) ? Uniform(1, 4) : Uniform(5, 40);
    for (int i = 0; i < length; ++i) {
        text += alphabet[Uniform(0, static_cast<int>(alphabet.size()) - 1)];
    }
    // Each of the special cases replaces the whole text, so when several come up the last one
    // wins.
    if (Chance(5)) {
        text = QString::number(Uniform(-200, 200));
    }
    if (Chance(2)) {
        text = "2147483648"; // one past the 32-bit range
    }
    if (Chance(2)) {
        text = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the code page, and outside the BMP
    }
    return text;
}

void Monkey::TypeIntoFocus() {
    QWidget* target = FocusTarget();
    const QString text = RandomTypedText();
    Log("type '" + text + "' into " + target->metaObject()->className());
    // Typing alone must never answer a card, whatever the characters; that takes an Enter.
    ExpectAnswer(target, KeyKind::Other, [&] { Type(target, text, route); });
}

// The root itself, in one of the forms the rule accepts (or, now and then, one it does not).
void Monkey::TypeAnswer() {
    // The newest card is the open one. In a finished test it is already answered, and the keys
    // then go to whatever has the focus without counting.
    const Task* card = currentTest->tasks[static_cast<std::size_t>(currentTest->createdCount - 1)];
    const int root = card->expression->GetAnswer();
    const QString decimal = QString::number(root);
    // The cast to unsigned gives a negative root its two's complement digits: -5 becomes fffffffb,
    // which the number rule reads back as -5.
    const QString hex = QString::number(static_cast<quint32>(root), 16);
    // The plain decimal is listed several times to make it more frequent. A sign or a leading zero
    // is added to positive roots only, since "+-5" is no number. Nothing here marks a form as
    // right or wrong: ExpectAnswer works that out from the text that ends up in the box.
    const std::vector<QString> forms{decimal,
                                     decimal,
                                     decimal,
                                     " " + decimal,
                                     root > 0 ? "+" + decimal : decimal,
                                     root > 0 ? "0" + decimal : decimal,
                                     "$" + hex.toUpper(),
                                     "0x" + hex,
                                     "x" + hex,
                                     decimal + " ",
                                     QString::number(root + 1)};
    const QString text = OneOf(forms);
    QWidget* target = FocusTarget();
    Log(QString("select all, type the answer as '%1' (root %2)").arg(text).arg(root));
    // Selects what an earlier event left in the box, so that the first typed character replaces
    // it.
    SendKey(target, Qt::Key_A, Qt::ControlModifier, QString(), route);
    Type(target, text, route);
    // In the remaining cases the text stays in the box unanswered, for later events to edit or
    // submit.
    if (Chance(80)) {
        PressEnter(Qt::NoModifier, Qt::Key_Return);
    }
}

// Takes a snapshot of the test, runs the action and compares. The expectation must be computed
// beforehand, because an answer changes the counts and adds a card, after which the newest card is
// a different one.
void Monkey::ExpectAnswer(QWidget* target, KeyKind kind, const Action& action) {
    Test* test = currentTest;
    const int created = test->createdCount;
    const int right = test->rightCount;
    const int wrong = test->wrongCount;
    Task* active = test->tasks[static_cast<std::size_t>(created - 1)];
    // An Enter counts only if it goes to the box of the open card. One sent to an answered box, to
    // another widget or after the end of the test must change nothing.
    const bool answering =
        kind == KeyKind::Enter && !active->answered && target == active->answerEdit->Widget();
    const String typed = active->answerEdit->Text();
    const bool expectRight = AnswerOf(typed) == active->expression->GetAnswer();

    action();

    // Comes before anything else is read: if the action replaced the test, the saved pointers may
    // refer to deleted objects. Here the old pointer is merely compared.
    if (!exceptions.isEmpty() || currentTest != test) {
        Fail("a key replaced or broke the test");
        return;
    }
    if (!answering) {
        if (test->createdCount != created || test->rightCount != right || test->wrongCount != wrong) {
            Fail("a key that answers nothing changed the test");
        }
        return;
    }
    ++answers;
    rightAnswers += expectRight ? 1 : 0;
    // Exactly one of the two counts goes up, and by exactly one.
    if (test->rightCount != right + (expectRight ? 1 : 0) ||
        test->wrongCount != wrong + (expectRight ? 0 : 1)) {
        Fail(QString("'%1' against the root %2 counted as %3")
                 .arg(Q(typed))
                 .arg(active->expression->GetAnswer())
                 .arg(test->rightCount > right ? "right" : "wrong"));
        return;
    }
    if (!active->answered || !active->result || active->answerEdit->Text() != typed) {
        Fail("the answered card is not marked, or lost its text");
        return;
    }
    const String badge =
        expectRight ? String("Верно") : String("x = ") + IntToStr(active->expression->GetAnswer());
    if (active->result->caption->Caption() != badge) {
        Fail(QString("badge '%1', expected '%2'").arg(Q(active->result->caption->Caption()), Q(badge)));
        return;
    }
    // The old count is also the index of the card that should have appeared: with 3 cards before
    // the answer, the new one is tasks[3] and the count becomes 4.
    if (created < test->tasksTotal) {
        const Task* next = test->tasks[static_cast<std::size_t>(created)];
        if (test->createdCount != created + 1) {
            Fail("no next card after an answer");
        } else if (QApplication::focusWidget() != next->answerEdit->Widget()) {
            Fail("the new card's box has not got the focus");
        } else if (frmMain->sbxWorkRegion->VertScrollBar()->Position() !=
                   std::max(0, frmMain->sbxWorkRegion->VertScrollBar()->Range() -
                                   frmMain->sbxWorkRegion->ClientHeight())) {
            Fail("the region is not scrolled to the new card");
        }
    } else {
        ++testsFinished;
        // Tallied by the caption shown, so the summary tells which marks the run has reached.
        ++marks[Q(frmMain->lblMark->Caption())];
        if (test->createdCount != created || frmMain->tmrSecond->Enabled()) {
            Fail("the last answer did not end the test");
        }
    }
}

void Monkey::PressEnter(Qt::KeyboardModifiers modifiers, int key) {
    QWidget* target = FocusTarget();
    Log(QString("Enter (key %1, modifiers %2) into %3")
            .arg(key, 0, 16)
            .arg(modifiers.toInt(), 0, 16)
            .arg(target->metaObject()->className()));
    ExpectAnswer(target, KeyKind::Enter, [&] { SendKey(target, key, modifiers, "\r", route); });
}

// A held Enter: the keyboard's auto-repeat sends key-downs to whichever box has the focus.
void Monkey::HoldEnter() {
    const int repeats = Uniform(2, 60);
    Log(QString("hold Enter for %1 repeats").arg(repeats));
    // The target is looked up for each repeat because an answer moves the focus to the next card.
    // One held key can thus answer several cards in a row with empty boxes, and can finish the
    // test.
    for (int i = 0; i < repeats && failure.isEmpty(); ++i) {
        QWidget* target = FocusTarget();
        ExpectAnswer(target, KeyKind::Enter, [&] {
            // The first key-down is a real press; the later ones carry the auto-repeat flag, as
            // from a held key.
            SendKeyEvent(target, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", i > 0, route);
        });
        // Checked after each repeat, since one event may create many cards and a later one could
        // cover up a broken state.
        Verify(QString("after repeat %1 of a held Enter").arg(i));
    }
    // The key is let go once, at whatever has the focus by then, which need not be the box that
    // saw the first press.
    SendKeyEvent(FocusTarget(), QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false, route);
}

void Monkey::OtherKey() {
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    static const std::vector<Key> keys{
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
        {Qt::Key_Space, Qt::NoModifier, "Space"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
        {Qt::Key_Escape, Qt::NoModifier, "Escape"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_F1, Qt::NoModifier, "F1"},
    };
    const Key& key = OneOf(keys);
    QWidget* target = FocusTarget();
    Log(QString("%1 into %2").arg(key.name, target->metaObject()->className()));
    // Space is the only key here that carries text. The others act through their key code and
    // modifiers, and none of them may answer a card.
    ExpectAnswer(target, KeyKind::Other, [&] {
        SendKey(target, key.key, key.modifiers, key.key == Qt::Key_Space ? " " : QString(), route);
    });
}

// Focus moves to any card's box, an answered one included, as a click would put it there.
void Monkey::ClickIntoCard() {
    // The invariants guarantee at least one card, so the range is never empty.
    const int k = Uniform(0, currentTest->createdCount - 1);
    QWidget* box = currentTest->tasks[static_cast<std::size_t>(k)]->answerEdit->Widget();
    Log(QString("click into the box of card %1").arg(k));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
}

// The click goes to the parent's widget at the button's place, which is why Session first makes
// sure that no other widget lies there.
void Monkey::ClickGraphic(TControl* button) {
    QTest::mouseClick(button->Parent()->Widget(), Qt::LeftButton, {}, Centre(button));
}

// The texts passed in must already be validated: they are compared with the boxes and then
// converted, and a text that is no number would make StrToInt throw here.
void Monkey::ExpectNewTest(const String& tasks, const String& terms, const String& range,
                           const QString& how) {
    if (frmSettings->iptTasksCount->Text() != tasks || frmSettings->iptMembersCount->Text() != terms ||
        frmSettings->iptRange->Text() != range) {
        Fail(QString("%1: boxes hold '%2' '%3' '%4', expected '%5' '%6' '%7'")
                 .arg(how, Q(frmSettings->iptTasksCount->Text()), Q(frmSettings->iptMembersCount->Text()),
                      Q(frmSettings->iptRange->Text()), Q(tasks), Q(terms), Q(range)));
        return;
    }
    const Test* test = currentTest;
    if (!test || test->tasksTotal != StrToInt(tasks) || test->termsPerSide != StrToInt(terms) ||
        test->range != StrToInt(range)) {
        Fail(how + ": the new test does not follow the boxes");
        return;
    }
    if (test->createdCount != 1 || test->rightCount != 0 || test->wrongCount != 0 ||
        frmMain->tmrSecond->Tag() != 0 || !frmMain->tmrSecond->Enabled()) {
        Fail(how + ": the new test did not start afresh");
    }
    // Against the other events' 86, a weight of 3 makes about 3 percent of the events answers and
    // 150 about 64 percent, so tests range from mostly wrong to mostly right.
    answerWeight = OneOf(std::vector<int>{3, 10, 40, 150});
}

void Monkey::ClickNewTask() {
    Log("click New task");
    // Read before the click, because the click itself may replace the texts with the fallback
    // values.
    const String tasks = Validated(SettingBox(tasksRule)->Text(), tasksRule);
    const String terms = Validated(SettingBox(termsRule)->Text(), termsRule);
    const String range = Validated(SettingBox(rangeRule)->Text(), rangeRule);
    ClickGraphic(frmMain->btnNewTask);
    if (Chance(10)) {
        // A double click: the second press comes as a double-click event, and clicks again.
        Log("  ... and again, as a double click");
        QWidget* panel = frmMain->btnNewTask->Parent()->Widget();
        QTest::mouseDClick(panel, Qt::LeftButton, {}, Centre(frmMain->btnNewTask));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, Centre(frmMain->btnNewTask));
    }
    // One expectation covers the double click as well: texts that passed validation once pass it
    // again unchanged, so a further new test is built from the same values.
    ExpectNewTest(tasks, terms, range, "New task");
    // The failure is tested first because currentTest may be null if the check before it failed.
    if (failure.isEmpty() && QApplication::focusWidget() != currentTest->tasks[0]->answerEdit->Widget()) {
        Fail(QString(
                 "New task: the first card's box has not got the focus; it is in %1, the active window is %2")
                 .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                  : "nothing")
                 .arg(QApplication::activeWindow() == frmMain->Widget() ? "the main form" : "another"));
    }
}

// Out of ten draws three give a value within the bounds, one a bound itself, one a value just
// outside, one another spelling of a bound, one an empty text, one a fixed awkward text and two
// random characters.
QString Monkey::RandomSettingText(int lowest, int highest) {
    switch (Uniform(0, 9)) {
    case 0:
    case 1:
    case 2:
        return QString::number(Uniform(lowest, highest));
    case 3:
        return QString::number(Chance(50) ? lowest : highest);
    case 4:
        // One step beyond a bound, where a wrong comparison in the rule would show; the fallback
        // has to replace it.
        return QString::number(Chance(50) ? lowest - 1 : highest + 1);
    case 5:
        return OneOf(std::vector<QString>{"  " + QString::number(highest), "+" + QString::number(lowest),
                                          "0" + QString::number(lowest), "$" + QString::number(highest, 16),
                                          "0x" + QString::number(lowest, 16)});
    case 6:
        return {};
    case 7:
        // A mix of texts that are no number, such as "0x" without digits or 99999999999, which
        // does not fit 32 bits, and proper numbers such as 2147483647, which have to be judged by
        // the bounds.
        return OneOf(std::vector<QString>{"-3", "0", "99999999999", "2147483647",
                                          QString::number(lowest) + " ", "1 2", "--5", "$", "0x", "x", "+",
                                          "-"});
    default: {
        static const QString alphabet = "0123456789 +-$xабвQ";
        QString text;
        for (int i = Uniform(1, 12); i > 0; --i) {
            text += alphabet[Uniform(0, static_cast<int>(alphabet.size()) - 1)];
        }
        return text;
    }
    }
}

void Monkey::ClickSettings() {
    ++dialogs;
    Log("click Settings");
    // Saving starts a new test and may delete the box that had the focus, so the widget is held by
    // a guarded pointer.
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    // The dialog runs a nested message loop; its events are queued now and run inside it.
    dialogRan = false;
    QTimer script;
    script.setSingleShot(true);
    QObject::connect(&script, &QTimer::timeout, [this] { DialogScript(); });
    script.start(0);
    // Returns only once the dialog has closed; the timer's script runs during this call.
    ClickGraphic(frmMain->btnParameters);
    // If no nested loop ran, the script is still pending and must not fire later without a dialog.
    script.stop();
    if (!dialogRan) {
        Fail("the settings dialog ran no modal loop");
        return;
    }
    if (frmSettings->Visible() || frmSettings->Modal()) {
        Fail("the settings dialog is still open");
        return;
    }
    if (!QTest::qWaitForWindowActive(frmMain->Widget())) {
        Fail("the main form is not active again after the dialog");
        return;
    }
    // Back in the main window the keys go to the new test's first card, or where they went before.
    QWidget* expected = dialogSaved ? currentTest->tasks[0]->answerEdit->Widget() : focusBefore.data();
    // With no earlier focus widget, or one that has since been deleted, there is nothing to
    // compare.
    if (failure.isEmpty() && expected && QApplication::focusWidget() != expected) {
        Fail(QString("after the dialog the focus is in %1, not in %2")
                 .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                  : "nothing")
                 .arg(dialogSaved ? "the new card's box" : "the widget that had it before"));
    }
}

// Runs inside the click on Settings. It has to close the dialog at its end, or that click would
// not return.
void Monkey::DialogScript() {
    dialogRan = true;
    if (!frmSettings->Modal() || !frmSettings->Visible()) {
        Fail("the settings dialog is not shown modally");
        return;
    }
    // The order must match settingRules, because the same index picks the box here and its rule
    // below.
    TEdit* boxes[] = {SettingBox(tasksRule), SettingBox(termsRule), SettingBox(rangeRule)};
    // May be zero steps, so that the dialog is also saved or closed with its texts untouched.
    for (int step = Uniform(0, 6); step > 0 && failure.isEmpty(); --step) {
        const int which = Uniform(0, static_cast<int>(std::size(boxes)) - 1);
        QWidget* box = boxes[which]->Widget();
        switch (Uniform(0, 5)) {
        case 0:
        case 1:
        case 2: {
            const SettingRule& rule = settingRules[static_cast<std::size_t>(which)];
            const QString text = RandomSettingText(rule.lowest, rule.highest);
            Log(QString("  dialog: box %1 := '%2'").arg(which).arg(text));
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            SendKey(box, Qt::Key_A, Qt::ControlModifier, QString());
            // Needed for an empty text: Type then sends no key at all, so the selection would stay
            // in place without the Delete.
            SendKey(box, Qt::Key_Delete, Qt::NoModifier, QString());
            Type(box, text);
            // Compared after conversion to the program's own string type, so a character that its
            // code page cannot hold is judged by its converted form.
            if (boxes[which]->Text() != String::FromQString(text)) {
                Fail(QString("box %1 holds '%2' after typing '%3'")
                         .arg(which)
                         .arg(Q(boxes[which]->Text()), text));
            }
            break;
        }
        case 3: {
            Log(QString("  dialog: Enter/Escape in box %1").arg(which));
            const String before = boxes[which]->Text();
            SendKey(box, Chance(50) ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier, QString());
            // Unlike a standard Qt dialog, which closes on Escape, this one must stay open and
            // leave its text alone on both keys.
            if (!frmSettings->Visible() || boxes[which]->Text() != before) {
                Fail("Enter or Escape did something in the dialog");
            }
            break;
        }
        case 4:
            Log("  dialog: clock tick");
            ClockTicks(); // the clock goes on while the dialog is open
            break;
        default: {
            // Pressed on Save but let go outside it: no click.
            Log("  dialog: press Save, release outside");
            QWidget* form = frmSettings->Widget();
            QTest::mousePress(form, Qt::LeftButton, {}, Centre(frmSettings->SpeedButton2));
            QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(10, 10));
            if (!frmSettings->Visible()) {
                Fail("Save acted on a press released outside it");
            }
            break;
        }
        }
        // The invariants of the main form hold behind the open dialog too, as nothing may touch
        // the test before Save.
        Verify("inside the dialog");
    }
    if (!failure.isEmpty()) {
        // The steps have stopped on a failure; closing the dialog ends the nested loop and lets
        // the failure travel up.
        frmSettings->Close();
        return;
    }
    // Kept as typed, because Save may replace the texts and the expectation needs the originals.
    const String tasksText = frmSettings->iptTasksCount->Text();
    const String termsText = frmSettings->iptMembersCount->Text();
    const String rangeText = frmSettings->iptRange->Text();
    dialogSaved = Chance(60);
    if (dialogSaved) {
        Log("  dialog: Save");
        ClickGraphic(frmSettings->SpeedButton2);
        ExpectNewTest(Validated(tasksText, tasksRule), Validated(termsText, termsRule),
                      Validated(rangeText, rangeRule), "Save");
    } else {
        Log("  dialog: close cross");
        const Test* test = currentTest;
        const int created = test->createdCount;
        const int counted = test->rightCount + test->wrongCount;
        ClickGraphic(frmSettings->SpeedButton1);
        // Closing does not restore the boxes: unsaved text stays in them, unvalidated, and the
        // next click on New task judges it.
        if (currentTest != test || test->createdCount != created ||
            test->rightCount + test->wrongCount != counted ||
            frmSettings->iptTasksCount->Text() != tasksText ||
            frmSettings->iptMembersCount->Text() != termsText || frmSettings->iptRange->Text() != rangeText) {
            Fail("the close cross changed the test or the boxes");
        }
    }
    if (frmSettings->Visible()) {
        Fail("the dialog did not close");
        // Closed by force, so that the nested loop ends even though the button failed.
        frmSettings->Close();
    }
}

void Monkey::ClickExit() {
    const bool cross = Chance(30);
    Log(cross ? "click the header cross" : "click Exit");
    ClickGraphic(cross ? static_cast<TControl*>(frmMain->SpeedButton1) : frmMain->btnExit);
    // Form, widget and application must agree; a hidden form with a loop still running would leave
    // the run hanging.
    if (frmMain->Visible() || frmMain->Widget()->isVisible() || !Application->Terminated()) {
        Fail("Exit did not close the main form and end the loop");
        return;
    }
    exited = true;
}

void Monkey::Scroll() {
    const bool up = Chance(50);
    TSpeedButton* button = up ? frmMain->btnUpArrow : frmMain->SpeedButton2;
    // The right button is expected to scroll as well, so the check of the timer below applies to
    // both.
    const Qt::MouseButton mouse = Chance(85) ? Qt::LeftButton : Qt::RightButton;
    const int ticks = Uniform(0, 12);
    const bool releaseOutside = Chance(20);
    Log(QString("hold %1 scroll button (%2) for %3 ticks%4")
            .arg(up ? "up" : "down")
            .arg(mouse == Qt::LeftButton ? "left" : "right")
            .arg(ticks)
            .arg(releaseOutside ? ", release outside" : ""));
    QWidget* form = frmMain->Widget();
    TScrollBox* region = frmMain->sbxWorkRegion;
    // Sent to the main form's widget, so the button's coordinates are taken as the form's own.
    QTest::mousePress(form, mouse, {}, Centre(button));
    if (!frmMain->tmrScrollbar->Running()) {
        Fail("a press on a scroll button did not start the scroll timer");
        QTest::mouseRelease(form, mouse, {}, Centre(button));
        return;
    }
    for (int i = 0; i < ticks && failure.isEmpty(); ++i) {
        const int before = region->VertScrollBar()->Position();
        const int last = std::max(0, region->VertScrollBar()->Range() - region->ClientHeight());
        // Ticks by hand, so the number of steps comes from the seed and not from how long the
        // button is really held.
        frmMain->tmrScrollbar->Tick();
        // A step that would pass either end stops there: going up from a position smaller than
        // scrollStep lands on 0. The end is worked out again for each tick.
        const int expected = std::clamp(before + (up ? -scrollStep : scrollStep), 0, last);
        if (region->VertScrollBar()->Position() != expected) {
            Fail(QString("a scroll tick moved %1 to %2, expected %3")
                     .arg(before)
                     .arg(region->VertScrollBar()->Position())
                     .arg(expected));
        }
    }
    // Letting go elsewhere must stop the timer just as a release on the button does; the
    // invariants check that after the event.
    QTest::mouseRelease(form, mouse, {}, releaseOutside ? QPoint(5, form->height() / 2) : Centre(button));
}

void Monkey::Wheel() {
    TScrollBox* region = frmMain->sbxWorkRegion;
    QWidget* target = region->Widget();
    if (Chance(50)) {
        const int k = Uniform(0, currentTest->createdCount - 1);
        const Task* card = currentTest->tasks[static_cast<std::size_t>(k)];
        // A wheel turn over a card starts at its panel or its box instead of the region, so it
        // also covers the way an event takes from there.
        target = Chance(50) ? card->panel->Widget() : card->answerEdit->Widget();
    }
    // 120 is one notch of an ordinary wheel, positive away from the user. No exact position is
    // expected here; the invariants only demand one within the range.
    const int delta = Chance(50) ? 120 : -120;
    Log(QString("wheel %1 over %2").arg(delta).arg(target->metaObject()->className()));
    const QPointF at = target->rect().center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

void Monkey::ClockTicks() {
    // The rare long stretch lies around 3600 ticks, so it can carry the clock past one hour, where
    // the caption format has to cope with hours.
    const int ticks = Chance(98) ? Uniform(1, 5) : Uniform(3590, 3610);
    Log(QString("%1 clock ticks").arg(ticks));
    const int before = frmMain->tmrSecond->Tag();
    const bool running = frmMain->tmrSecond->Running();
    for (int i = 0; i < ticks; ++i) {
        // The simulated time advances by one second before each tick, so a clock that reads the
        // time and one that counts ticks stay in step.
        AdvanceTickCount(1000);
        frmMain->tmrSecond->Tick();
    }
    // Once the test is over the clock is stopped, and a tick forced on it must not count.
    const int expected = running ? before + ticks : before;
    if (frmMain->tmrSecond->Tag() != expected) {
        Fail(QString("%1 ticks took the clock from %2 to %3")
                 .arg(ticks)
                 .arg(before)
                 .arg(frmMain->tmrSecond->Tag()));
    }
}

// The pointer wanders over the window, and now and then clicks somewhere that is no button.
void Monkey::Pointer() {
    std::vector<TWinControl*> places{
        frmMain,        frmMain->pnlHeader, frmMain->pnlRight, frmMain->pnlBottom, frmMain->sbxWorkRegion,
        frmMain->Panel2};
    for (int k = 0; k < currentTest->createdCount; ++k) {
        places.push_back(currentTest->tasks[static_cast<std::size_t>(k)]->panel);
    }
    TWinControl* place = OneOf(places);
    QWidget* widget = place->Widget();
    // The lower limit of 0 keeps the range valid for a widget without width or height.
    const QPoint at(Uniform(0, std::max(0, widget->width() - 1)),
                    Uniform(0, std::max(0, widget->height() - 1)));
    // A click only where it cannot reach a button: on the cards, the status bar and the scroll column.
    const bool click =
        place != frmMain && place != frmMain->pnlHeader && place != frmMain->pnlRight && Chance(40);
    Log(QString("pointer %1 at (%2, %3) of a %4")
            .arg(click ? "click" : "move")
            .arg(at.x())
            .arg(at.y())
            .arg(widget->metaObject()->className()));
    if (click) {
        QTest::mouseClick(widget, Chance(80) ? Qt::LeftButton : Qt::RightButton, {}, at);
    } else {
        // Carries no pressed button, so it is plain hovering and must not act as a click or a
        // drag.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
}

// What the loop does between inputs: posted events, repaints, and now and then a whole picture.
void Monkey::Idle() {
    Log("idle");
    QCoreApplication::processEvents();
    if (Chance(10)) {
        // Rendering the window into a picture runs the painting code of its visible widgets even
        // though nothing appears on a screen.
        frmMain->Widget()->grab();
    }
}

} // namespace

class TestMonkey : public QObject {
    Q_OBJECT

private slots:
    void randomInput();
};

void TestMonkey::randomInput() {
    const std::uint32_t seed = Seed();
    const long events = EnvNumber("MONKEY_EVENTS", defaultEvents);
    qInfo("monkey: MONKEY_SEED=%u MONKEY_EVENTS=%ld", seed, events);

    Monkey monkey(seed, events);
    // Set before the run starts, so that an exception during the very first showing of the form is
    // recorded too.
    Application->OnException = [&monkey](TObject*, const std::exception& error) {
        monkey.exceptions << QString::fromUtf8(error.what());
    };
    // Answers OK at once, so that no box waits for a click; the recorded text then makes the next
    // check fail.
    Application->OnMessageBox = [&monkey](const String& text, const String&, int) {
        monkey.messageBoxes << Q(text);
        return IDOK;
    };

    const auto start = std::chrono::steady_clock::now();
    const QString failure = monkey.Run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    qInfo("monkey: %ld events in %.1f s, %d loop runs, %d dialogs, %d answers (%d right), %d tests finished, "
          "%d keys with no focus widget",
          monkey.Done(), seconds, monkey.Sessions(), monkey.Dialogs(), monkey.Answers(),
          monkey.RightAnswers(), monkey.TestsFinished(), monkey.KeysWithoutFocus());
    if (!failure.isEmpty()) {
        qWarning("%s", qPrintable(failure)); // in full: Qt Test cuts a failure message short
    }
    qInfo("monkey: marks %s", qPrintable(monkey.Marks()));
    // The first line holds the seed, the event number and the reason; the log of events has
    // already been printed above.
    QVERIFY2(failure.isEmpty(), qPrintable(failure.section('\n', 0, 0)));
    // Catches a run that ended early without reporting a failure.
    QCOMPARE(monkey.Done(), events);
}

TRAINER_TEST_MAIN(TestMonkey, TrainerRun)

#include "tst_monkey.moc"
