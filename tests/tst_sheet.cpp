/*
 * Drives the task sheet inside the real main window and compares its controls, counters and pixels
 * with fixed expectations. Start() replaces the sheet in the global currentTest, which the window
 * uses too, so a test begins from fresh cards whatever the one before it left. Tests then answer
 * through key events sent to the answer boxes or by calling AnswerCurrent(), and read the outcome
 * from the tasks, the counters and the window's mark label. Positions are compared in sheet
 * coordinates, with the region's scroll position added back. Exceptions that reach the
 * application's handler are gathered on the side, and cleanup() fails the test that caused them.
 */
#include "sheet/TaskResult.h"
#include "tests/LayerTest.h"
#include "tests/TestMain.h"
#include "tests/TrainerRun.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

// The sheet on the real main window, offscreen: cards are built, typed into, answered and painted
// the way the program does it.

namespace {

// These values serve twice: compared with the controls' colour properties, and as the expected
// colour of pixels in grabbed pictures.
constexpr TColor cardGreen = 0x99DD66;
constexpr TColor paleGreen = 0xEEFFCC;
constexpr TColor frameGreen = 0x669944;
constexpr TColor answeredInk = 0x587942;
constexpr TColor activeInk = 0x003300;
constexpr TColor markerYellow = 0xF0F054;

using ControlOf = std::function<const TControl*(const Task&)>;
using layertest::Grab;
using namespace pixels;

// The darkest pixel of a rectangle: with hinted text, a full stem shows the ink itself.
QRgb DarkestIn(const QImage& image, const QRect& area) {
    // Starting from white means an empty or all-white area yields white. The search works only
    // where the ink is darker than its ground: by qGray the answered ink 0x587942 is 101 and the
    // card green 0x99DD66 is 179, so the ink wins.
    QRgb darkest = 0xFFFFFFFF;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= and
    // not <.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < qGray(darkest)) {
                darkest = image.pixel(x, y);
            }
        }
    }
    return darkest;
}

// Gives both sides of a QCOMPARE the same type when a caption or an edit's text is compared with a
// literal.
String Utf8(const char* text) {
    return String(text);
}

// Puts a field of the main window back however the test ends.
class Restore {
public:
    // Takes the field by reference, to be able to write to it later, and reads its value at once:
    // the object must exist before the test overwrites the field.
    explicit Restore(TImage*& field)
        : field(field)
        , saved(field) {}
    ~Restore() { field = saved; }
    // A copy would write the saved pointer back a second time, at the end of its own scope.
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    TImage*& field;
    // Not owned: the picture is never deleted here, only its pointer is put back.
    TImage* saved;
};

} // namespace

// Lets a ControlOf be a column of test data. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(ControlOf)

class TestSheet : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot and the next by name: this one runs once before all tests, cleanup()
    // after every test function and after every row of its data.
    void initTestCase();
    void cleanup();
    void cardLayout_data();
    void cardLayout();
    void looks_data();
    void looks();
    void inkOfLooks();
    void longEquationIsCutOff();
    void typedAnswers_data();
    void typedAnswers();
    void badges_data();
    void badges();
    void failedConstructionLeavesNothing();
    void enterWithModifiers_data();
    void enterWithModifiers();
    void answeredCardIgnoresEnter();
    void heldEnterAnswersTheRest();
    void separators_data();
    void separators();
    void fiftyCards();
    void cardCounts_data();
    void cardCounts();
    void replacedTestLeavesNothing();

private:
    // A new sheet on the main window's work region, held where the window holds it.
    Test* Start(int tasksTotal, int termsPerSide = 3, int range = 15);
    static TScrollBox* Region() { return frmMain->sbxWorkRegion; }

    // Texts of the exceptions caught by the application's handler since the last cleanup().
    QStringList exceptions;
};

Test* TestSheet::Start(int tasksTotal, int termsPerSide, int range) {
    // The old sheet goes first, so that its cards and lines are out of the region before the new
    // ones are placed and counted.
    delete currentTest;
    // If the constructor below throws, the window is left with no sheet and not with a pointer to
    // a deleted one.
    currentTest = nullptr;
    // An empty mark lets a test tell whether its own sheet has been ended: a later caption can't
    // be left over from the sheet before.
    frmMain->lblMark->SetCaption("");
    currentTest = new Test(Region(), 0, 0, tasksTotal, termsPerSide, range);
    return currentTest;
}

void TestSheet::initTestCase() {
    // An exception handled by the application doesn't reach the test function that sent the event,
    // so its text is kept for cleanup() to report.
    Application->OnException = [this](TObject*, const std::exception& error) {
        exceptions << error.what();
    };
    frmMain->Show();
    // Focus needs an active window: the tests that send keys to QApplication::focusWidget() or
    // check Focused() depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(frmMain->Widget()));
    QVERIFY(currentTest); // the window's first test
}

void TestSheet::cleanup() {
    QVERIFY2(exceptions.isEmpty(), qPrintable(exceptions.join("; ")));
    exceptions.clear();
}

// ---- one card ----

void TestSheet::cardLayout_data() {
    // The index is the control's place in the panel's list of controls, so the rows fix the order
    // of the controls as well as their bounds.
    QTest::addColumn<int>("index");
    QTest::addColumn<ControlOf>("field");
    QTest::addColumn<QRect>("bounds"); // a width of -1: sized to the text

    // The strip is given no accessor. The empty function makes cardLayout() check its shape and
    // colours instead of its identity.
    QTest::newRow("strip") << 0 << ControlOf() << QRect(0, 0, 34, 90);
    QTest::newRow("frame") << 1 << ControlOf([](const Task& t) { return t.frame; }) << QRect(0, 0, 709, 90);
    QTest::newRow("left marker") << 2 << ControlOf([](const Task& t) { return t.leftMarker; })
                                 << QRect(1, 27, 17, 36);
    // 693 + 15 = 708, so the marker's last column is 707 and column 708 stays free for the frame,
    // just as the left marker's start at 1 leaves column 0. Both are centred in height: (90 - 36)
    // / 2 = 27.
    QTest::newRow("right marker") << 3 << ControlOf([](const Task& t) { return t.rightMarker; })
                                  << QRect(693, 27, 15, 36);
    QTest::newRow("equation") << 4 << ControlOf([](const Task& t) { return t.equationLabel; })
                              << QRect(59, 15, -1, 0);
    // From 94 to the answer box at 144 the prompt has 50 pixels, which cardLayout() checks against
    // its real width.
    QTest::newRow("prompt") << 5 << ControlOf([](const Task& t) { return t.promptLabel; })
                            << QRect(94, 61, -1, 0);
    QTest::newRow("answer box") << 6 << ControlOf([](const Task& t) { return t.answerEdit; })
                                << QRect(144, 61, 50, 20);
}

void TestSheet::cardLayout() {
    QFETCH(int, index);
    QFETCH(ControlOf, field);
    QFETCH(QRect, bounds);
    // The sheet owns the card, so this reference is good until the next Start() or delete of
    // currentTest.
    const Task& card = *Start(1)->tasks[0];
    QCOMPARE(card.panel->Parent(), Region());
    QCOMPARE(card.panel->Owner(), Region());
    // Left() and Top() shift as the region scrolls; adding the scroll position gives the place on
    // the sheet, here 0, 0.
    QCOMPARE(card.panel->Left() + Region()->HorzScrollBar()->Position(), 0);
    QCOMPARE(card.panel->Top() + Region()->VertScrollBar()->Position(), 0);
    QCOMPARE(card.panel->Width(), 709);
    QCOMPARE(card.panel->Height(), 90);
    QCOMPARE(card.panel->Color(), cardGreen);
    QCOMPARE(card.panel->BevelOuter(), bvNone);
    QCOMPARE(card.panel->ControlCount(), 7);

    TControl* control = card.panel->Controls(index);
    QCOMPARE(control->Owner(), card.panel);
    // An empty std::function tests as false, which picks out the strip's row.
    if (field) {
        QCOMPARE(control, field(card));
    } else {
        auto* strip = dynamic_cast<TShape*>(control);
        QVERIFY(strip);
        QCOMPARE(strip->Shape(), stRectangle);
        QCOMPARE(strip->Pen()->Color(), paleGreen);
        QCOMPARE(strip->Brush()->Color(), paleGreen);
    }
    QCOMPARE(control->Left(), bounds.left());
    QCOMPARE(control->Top(), bounds.top());
    // Labels sized to their text have a width that depends on the installed font, so just their
    // position is compared.
    if (bounds.width() >= 0) {
        QCOMPARE(control->Width(), bounds.width());
        QCOMPARE(control->Height(), bounds.height());
    }
    QCOMPARE(card.equationLabel->Caption(), card.expression->GetText());
    QCOMPARE(card.promptLabel->Caption(), Utf8("x = "));
    // The prompt must end before the answer box whatever font stands in for the card's.
    QVERIFY(card.promptLabel->Left() + card.promptLabel->Width() <= card.answerEdit->Left());
}

void TestSheet::looks_data() {
    QTest::addColumn<int>("card"); // 0: answered, 1: active
    // Points are relative to the card's own panel, whose pixels run from 0, 0 to 708, 89.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("tolerance"); // the markers are JPEG pictures

    QTest::newRow("active: white ground") << 1 << QPoint(600, 70) << uint(0xFFFFFF) << 0;
    // The four frame points lie on the outermost rows and columns, at about the middle of each
    // side: 354 is half of 709, 45 half of 90.
    QTest::newRow("active: frame top") << 1 << QPoint(354, 0) << uint(frameGreen) << 0;
    QTest::newRow("active: frame bottom") << 1 << QPoint(354, 89) << uint(frameGreen) << 0;
    QTest::newRow("active: frame left") << 1 << QPoint(0, 45) << uint(frameGreen) << 0;
    QTest::newRow("active: frame right") << 1 << QPoint(708, 45) << uint(frameGreen) << 0;
    // The rounded frame leaves the corner pixels uncovered, so what lies beneath shows: the strip
    // on the left, the bare card on the right.
    QTest::newRow("active: rounded corner, strip") << 1 << QPoint(0, 0) << uint(paleGreen) << 0;
    QTest::newRow("active: rounded corner, card") << 1 << QPoint(708, 89) << uint(cardGreen) << 0;
    QTest::newRow("active: left marker") << 1 << QPoint(4, 45) << uint(markerYellow) << 40;
    QTest::newRow("active: right marker") << 1 << QPoint(705, 45) << uint(markerYellow) << 40;
    QTest::newRow("active: answer box") << 1 << QPoint(180, 71) << uint(paleGreen) << 0;
    QTest::newRow("answered: green card") << 0 << QPoint(600, 70) << uint(cardGreen) << 0;
    QTest::newRow("answered: no frame") << 0 << QPoint(354, 0) << uint(cardGreen) << 0;
    QTest::newRow("answered: strip, no marker") << 0 << QPoint(4, 45) << uint(paleGreen) << 0;
    QTest::newRow("answered: strip top") << 0 << QPoint(0, 0) << uint(paleGreen) << 0;
    // The strip is 34 wide and covers columns 0 to 33; the next row's point at column 34 is the
    // first one past it.
    QTest::newRow("answered: strip's last column") << 0 << QPoint(33, 89) << uint(paleGreen) << 0;
    QTest::newRow("answered: right of strip") << 0 << QPoint(34, 45) << uint(cardGreen) << 0;
    QTest::newRow("answered: no right marker") << 0 << QPoint(705, 45) << uint(cardGreen) << 0;
    QTest::newRow("answered: flat answer box") << 0 << QPoint(180, 71) << uint(cardGreen) << 0;
    QTest::newRow("answered: box edge flat") << 0 << QPoint(144, 61) << uint(cardGreen) << 0;
}

void TestSheet::looks() {
    QFETCH(int, card);
    QFETCH(QPoint, point);
    QFETCH(uint, colour);
    QFETCH(int, tolerance);
    // Answering the first of two cards gives both looks at once: card 0 is answered and card 1,
    // just made, is active.
    Start(2)->AnswerCurrent();
    const QRgb actual = Grab(currentTest->tasks[card]->panel).pixel(point);
    QVERIFY2(Near(actual, colour, tolerance), qPrintable(Hex(actual) + " instead of " + Hex(colour)));
}

void TestSheet::inkOfLooks() {
    Start(2);
    Task& answered = *currentTest->tasks[0];
    // Typed before the answer, because an answered box is read-only. Whether 77 is right doesn't
    // matter here.
    QTest::keyClicks(answered.answerEdit->Widget(), "77");
    currentTest->AnswerCurrent();
    // Taken after AnswerCurrent(), which is what creates the second card.
    const Task& active = *currentTest->tasks[1];

    for (auto [card, ink, ground] :
         {std::tuple<const Task*, TColor, TColor>{&answered, answeredInk, cardGreen},
          std::tuple<const Task*, TColor, TColor>{&active, activeInk, 0xFFFFFF}}) {
        const QImage shot = Grab(card->panel);
        for (const TLabel* label : {card->equationLabel, card->promptLabel}) {
            QCOMPARE(label->Font()->Color(), ink);
            QCOMPARE(label->Color(), ground);
            const QRgb darkest = DarkestIn(shot, label->BoundsRect());
            // The small tolerance allows for stems that font smoothing doesn't draw in the full
            // ink colour.
            QVERIFY2(Near(darkest, ink, 8), qPrintable(Hex(darkest) + " instead of " + Hex(ink)));
        }
        QCOMPARE(card->answerEdit->Font()->Color(), ink);
    }
    // The typed text stays, read-only, in the answered ink on the card's green.
    QVERIFY(answered.answerEdit->ReadOnly());
    QCOMPARE(answered.answerEdit->Text(), Utf8("77"));
    QCOMPARE(answered.answerEdit->Color(), cardGreen);
    const QRgb typed = DarkestIn(Grab(answered.panel), answered.answerEdit->BoundsRect());
    QVERIFY2(Near(typed, answeredInk, 8), qPrintable(Hex(typed)));
    QVERIFY(!active.answerEdit->ReadOnly());
}

void TestSheet::longEquationIsCutOff() {
    Task& card = *Start(1)->tasks[0];
    const QPoint overMarker(706, 31); // a yellow pixel of the right marker where the label's row crosses it
    // Shows that the point is yellow to begin with; without this the later check that it no longer
    // is would prove nothing.
    QVERIFY(Near(Grab(card.panel).pixel(overMarker), markerYellow, 40));

    const int height = card.equationLabel->Height();
    // Measured with the label's own font, so that the widths computed here can be compared with
    // the label's.
    const QFontMetrics metrics(card.equationLabel->Font()->ToQFont());
    String text = card.expression->GetText();
    // The label starts at 59, so a text wider than the card's 709 runs past column 768 and surely
    // crosses the right marker. The equation's text must not be empty, or the loop wouldn't end.
    while (metrics.horizontalAdvance(text.ToQString()) <= card.panel->Width()) {
        text += card.expression->GetText();
    }
    card.equationLabel->SetCaption(text);
    QCOMPARE(card.equationLabel->Height(), height);     // one line, not wrapped
    QCOMPARE(card.equationLabel->Font()->Height(), 18); // not shrunk
    QCOMPARE(card.equationLabel->Width(), metrics.horizontalAdvance(text.ToQString()));
    // The equation comes after the markers in the panel's order, index 4 against 3, and so is
    // painted on top of them.
    QVERIFY(!Near(Grab(card.panel).pixel(overMarker), markerYellow, 40)); // painted over the marker
    // Cut off at the card's edge: the region beside the card keeps its green.
    const QRgb beside = Grab(Region()).pixel(card.panel->Left() + Task::width, card.panel->Top() + 20);
    QVERIFY2(Near(beside, cardGreen, 0), qPrintable(Hex(beside)));
}

// ---- answers ----

void TestSheet::typedAnswers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("root");
    QTest::addColumn<QString>("badge");

    // The badge text doubles as the verdict: typedAnswers() expects a right answer exactly where
    // the column holds this word. Other rows show the true root.
    const QString right = QString::fromUtf8("Верно");
    QTest::newRow("root") << "7" << 7 << right;
    QTest::newRow("blank, then root") << " 7" << 7 << right;
    QTest::newRow("blanks, then root") << "   7" << 7 << right;
    QTest::newRow("plus sign") << "+7" << 7 << right;
    QTest::newRow("minus sign") << "-7" << -7 << right;
    QTest::newRow("sign is not dropped") << "-7" << 7 << "x = 7";
    // Blanks are accepted before the number but not after it.
    QTest::newRow("trailing blank") << "7 " << 7 << "x = 7";
    QTest::newRow("trailing letter") << "7x" << 7 << "x = 7";
    QTest::newRow("dollar hex") << "$10" << 16 << right;
    QTest::newRow("x hex") << "x10" << 16 << right;
    QTest::newRow("0x hex") << "0x10" << 16 << right;
    // 4294967303 is 2^32 + 7: cut to 32 bits it would become 7 and pass as the root.
    QTest::newRow("over 32 bits, no wrap") << "4294967303" << 7 << "x = 7";
    QTest::newRow("empty box") << "" << -12 << "x = -12";
    QTest::newRow("negative root shown") << "5" << -4 << "x = -4";
    // The largest 32-bit signed value, still read exactly.
    QTest::newRow("large root") << "2147483647" << 2147483647 << right;
}

void TestSheet::typedAnswers() {
    QFETCH(QString, typed);
    QFETCH(int, root);
    QFETCH(QString, badge);
    Task& card = *Start(1)->tasks[0];
    // Replaces the generated root, so the row decides what is right. The equation shown stays as
    // it was, since the check goes by this field.
    card.expression->answer = root;
    QTest::keyClicks(card.answerEdit->Widget(), typed);
    QTest::keyClick(card.answerEdit->Widget(), Qt::Key_Return);

    const bool right = badge == QString::fromUtf8("Верно");
    QVERIFY(card.answered);
    QVERIFY(card.result);
    QCOMPARE(card.result->caption->Caption().ToQString(), badge);
    // The typed text is kept as entered, with its blanks, signs and prefixes, not rewritten as the
    // number read from it.
    QCOMPARE(card.answerEdit->Text().ToQString(), typed);
    QCOMPARE(currentTest->GetRightCount(), right ? 1 : 0);
    QCOMPARE(currentTest->GetWrongCount(), right ? 0 : 1);
    // The one card was the last: the window has ended the test.
    QCOMPARE(frmMain->lblMark->Caption(), Utf8(right ? "Оценка: 5" : "Оценка: 2"));
}

void TestSheet::badges_data() {
    QTest::addColumn<QString>("rootText"); // empty: a right badge
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("captionAt");
    QTest::addColumn<uint>("ink");
    QTest::addColumn<QSize>("mark");

    // Pictures start at 2, 2 in the badge, so the right one ends at 2 + 29 = 31, before its
    // caption at 36, and the wrong one at 2 + 33 = 35, before 37.
    QTest::newRow("right") << QString() << QString::fromUtf8("Верно") << QPoint(36, 13) << uint(0x008000)
                           << QSize(29, 32);
    QTest::newRow("wrong") << "-12"
                           << "x = -12" << QPoint(37, 9) << uint(0xD03333) << QSize(33, 30);
}

void TestSheet::badges() {
    QFETCH(QString, rootText);
    QFETCH(QString, caption);
    QFETCH(QPoint, captionAt);
    QFETCH(uint, ink);
    QFETCH(QSize, mark);
    Task& card = *Start(1)->tasks[0];
    const bool right = rootText.isEmpty();
    // Built straight on the card's panel, without answering, so the test holds the badge and must
    // delete it. The cast gives both branches of the conditional one type; the two result classes
    // share just their base.
    TaskResult* badge = right ? static_cast<TaskResult*>(new TaskRightResult(card.panel, 300, 50))
                              : new TaskWrongResult(card.panel, 300, 50, String::FromQString(rootText));

    QCOMPARE(badge->panel->Parent(), card.panel);
    QCOMPARE(badge->panel->Owner(), card.panel);
    QCOMPARE(badge->panel->BoundsRect(), QRect(300, 50, 150, 33));
    QCOMPARE(badge->panel->Color(), cardGreen);
    QCOMPARE(badge->panel->BevelOuter(), bvNone);
    QCOMPARE(badge->panel->BevelInner(), bvNone);
    // Made in this order: the picture, then the caption.
    QCOMPARE(badge->panel->ControlCount(), 2);
    QCOMPARE(badge->panel->Controls(0), badge->image);
    QCOMPARE(badge->panel->Controls(1), badge->caption);
    QCOMPARE(badge->image->BoundsRect(), QRect(QPoint(2, 2), mark));
    const TImage* pattern = right ? frmMain->imgRightAnswer : frmMain->imgWrongAnswer;
    QCOMPARE(badge->image->Picture()->Image(), pattern->Picture()->Image());
    QCOMPARE(badge->caption->Caption().ToQString(), caption);
    QCOMPARE(badge->caption->BoundsRect().topLeft(), captionAt);
    QCOMPARE(badge->caption->Font()->Name(), Utf8("Lucida Console"));
    QCOMPARE(badge->caption->Font()->Height(), 18);
    QCOMPARE(badge->caption->Font()->Color(), TColor(ink));
    QCOMPARE(badge->caption->Color(), cardGreen); // never set: the badge panel's
    QVERIFY(!badge->caption->Transparent());
    QCOMPARE(badge->font->Color(), TColor(ink));
    const QRgb darkest = DarkestIn(Grab(badge->panel), badge->caption->BoundsRect());
    QVERIFY2(Near(darkest, ink, 12), qPrintable(Hex(darkest)));

    // Releasing the badge leaves the card as it was.
    delete badge;
    // The badge panel was the eighth control. With it gone, the answer box is again the last, at
    // index 6.
    QCOMPARE(card.panel->ControlCount(), 7);
    QCOMPARE(card.panel->Controls(6), card.answerEdit);
}

void TestSheet::failedConstructionLeavesNothing() {
    Task& card = *Start(1)->tasks[0];
    {
        // Without its template picture the wrong badge fails after its panel was made.
        const Restore restore(frmMain->imgWrongAnswer);
        frmMain->imgWrongAnswer = nullptr;
        // Check() is called directly, not through a key, so the exception comes straight back to
        // the test instead of going to the application's handler.
        QVERIFY_THROWS_EXCEPTION(Exception, card.Check()); // the empty box: a wrong answer
    }
    // The failed badge was never stored, yet the card counts as answered: Check() marks it before
    // the badge is made.
    QVERIFY(!card.result);
    QVERIFY(card.answered);
    // The badge's half-made panel is gone from the card as well, leaving its own seven controls.
    QCOMPARE(card.panel->ControlCount(), 7);
    {
        const Restore restore(frmMain->imgRightAnswer);
        frmMain->imgRightAnswer = nullptr;
        QVERIFY_THROWS_EXCEPTION(Exception, TaskRightResult(card.panel, 300, 50));
    }
    QCOMPARE(card.panel->ControlCount(), 7);

    // A card failing half way, and a sheet whose first equation cannot be drawn, leave the region
    // as it was; the sanitizer build shows that nothing leaks either.
    const int controls = Region()->ControlCount();
    {
        const Restore restore(frmMain->imgRightTreangle);
        // The right marker is the fourth of a card's controls, so the card's panel and the
        // controls before it have to be undone.
        frmMain->imgRightTreangle = nullptr;
        QVERIFY_THROWS_EXCEPTION(Exception, Task(Region(), 0, 200, 3, 15));
    }
    QCOMPARE(Region()->ControlCount(), controls);
    // Here 3 is the number of tasks and 0 the terms per side, for which no equation can be made.
    QVERIFY_THROWS_EXCEPTION(Exception, Test(Region(), 0, 0, 3, 0, 15));
    QCOMPARE(Region()->ControlCount(), controls);
}

void TestSheet::enterWithModifiers_data() {
    // Key and modifiers travel as plain ints and are cast back to Qt's types when the key is sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier | Qt::ControlModifier);
    // The keypad's key has a code of its own, Key_Enter, so it needs a row besides Key_Return.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestSheet::enterWithModifiers() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Task& card = *Start(2)->tasks[0];
    card.expression->answer = 3;
    QTest::keyClicks(card.answerEdit->Widget(), "3");
    QTest::keyClick(card.answerEdit->Widget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(card.answered);
    QCOMPARE(currentTest->GetRightCount(), 1);
    // Two cards, not three or one: the key press was handled, and handled once.
    QCOMPARE(currentTest->createdCount, 2);
}

void TestSheet::answeredCardIgnoresEnter() {
    Start(2);
    Task& first = *currentTest->tasks[0];
    QTest::keyClick(first.answerEdit->Widget(), Qt::Key_Return);
    // Kept to show that the second Enter makes no new badge in place of the first.
    const TaskResult* badge = first.result;
    QTest::keyClick(first.answerEdit->Widget(), Qt::Key_Return);
    QCOMPARE(first.result, badge);
    QCOMPARE(currentTest->createdCount, 2);
    QCOMPARE(currentTest->GetWrongCount(), 1);
    // The second Enter went to the answered card and was not passed on to the one now waiting.
    QVERIFY(!currentTest->tasks[1]->answered);

    // After the last card: neither Enter nor another AnswerCurrent changes anything.
    Task& last = *currentTest->tasks[1];
    QTest::keyClick(last.answerEdit->Widget(), Qt::Key_Return);
    QCOMPARE(frmMain->lblMark->Caption(), Utf8("Оценка: 2"));
    // Cleared so that a second end of the test would show itself by filling the mark again.
    frmMain->lblMark->SetCaption("");
    QTest::keyClick(last.answerEdit->Widget(), Qt::Key_Return);
    currentTest->AnswerCurrent();
    QCOMPARE(currentTest->GetWrongCount() + currentTest->GetRightCount(), 2);
    QCOMPARE(currentTest->createdCount, 2);
    QVERIFY(frmMain->lblMark->Caption().IsEmpty()); // CheckTest ran once only
}

void TestSheet::heldEnterAnswersTheRest() {
    Task& first = *Start(5)->tasks[0];
    first.expression->answer = 3;
    QTest::keyClicks(first.answerEdit->Widget(), "3");
    QTest::keyClick(first.answerEdit->Widget(), Qt::Key_Return);
    // The key's auto-repeat goes to whichever box has the focus: each new card in turn.
    for (int repeat = 0; repeat < 8; ++repeat) {
        // Read before the event is sent, since answering moves the focus on to the next card.
        QWidget* focus = QApplication::focusWidget();
        // Four cards are left for eight repeats. Once the last is answered no new box takes the
        // focus, so the remaining repeats just have to change nothing.
        if (!TrainerRun::Newest()->answered) {
            QCOMPARE(focus, TrainerRun::Newest()->answerEdit->Widget());
        }
        // The last argument marks the event as auto-repeat. sendEvent() delivers it before
        // returning, so an event on the stack will do.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(focus, &press);
    }
    QCOMPARE(currentTest->createdCount, 5);
    QCOMPARE(currentTest->GetRightCount(), 1);
    QCOMPARE(currentTest->GetWrongCount(), 4);
    QCOMPARE(frmMain->lblMark->Caption(), Utf8("Оценка: 2"));
}

// ---- the sheet ----

void TestSheet::separators_data() {
    // Positions are relative to a scrolled view, so cards and lines placed while the region is
    // scrolled could land off by the scroll distance; the rows try several.
    QTest::addColumn<int>("scrollBeforeAnswer"); // -1: left where the sheet put it
    QTest::newRow("not scrolled") << -1;
    QTest::newRow("scrolled to the top") << 0;
    QTest::newRow("scrolled part way") << 55;
}

void TestSheet::separators() {
    QFETCH(int, scrollBeforeAnswer);
    Start(6);
    for (int answer = 0; answer < 5; ++answer) {
        // Set anew before each answer, because adding a card scrolls the region to it.
        if (scrollBeforeAnswer >= 0) {
            Region()->VertScrollBar()->SetPosition(scrollBeforeAnswer);
        }
        currentTest->AnswerCurrent();
    }
    const int v = Region()->VertScrollBar()->Position();
    const int h = Region()->HorzScrollBar()->Position();
    QCOMPARE(Region()->ControlCount(), 1 + 6 + 5); // the window's own strip, the cards, the lines
    for (int k = 0; k < 6; ++k) {
        const TPanel* card = currentTest->tasks[k]->panel;
        // Cards follow each other every 130 pixels, 90 of card and 40 of gap: card 5 starts at
        // 650. Adding the scroll position back makes the check independent of the view.
        QCOMPARE(card->BoundsRect().translated(h, v), QRect(0, 130 * k, 709, 90));
        if (k == 0) {
            continue;
        }
        // Line k lies in the gap above card k, so the first card has none and index 0 is skipped.
        TShape* line = currentTest->separators[k];
        QCOMPARE(line->Owner(), Region());
        QCOMPARE(line->Parent(), Region());
        // The line runs through the middle of the gap: for k = 1 card 0 ends at 90, card 1 starts
        // at 130, and the line is at 130 - 20 = 110.
        QCOMPARE(line->BoundsRect().translated(h, v), QRect(78, 130 * k - 20, 587, 1));
        QCOMPARE(line->Shape(), stRectangle);
        QCOMPARE(line->Pen()->Style(), psDot);
        QCOMPARE(line->Pen()->Color(), answeredInk);
        QCOMPARE(line->Brush()->Color(), cardGreen);
    }
}

void TestSheet::fiftyCards() {
    Start(50);
    TControlScrollBar* bar = Region()->VertScrollBar();
    for (int card = 0; card < 50; ++card) {
        QCOMPARE(currentTest->createdCount, card + 1);
        const Task& newest = *TrainerRun::Newest();
        QVERIFY(newest.answerEdit->Focused());
        // The region is scrolled to its very end. While the cards still fit into it the difference
        // is negative, and the position must be 0.
        QCOMPARE(bar->Position(), std::max(0, bar->Range() - Region()->ClientHeight()));
        QVERIFY(newest.panel->Top() + Task::height <= Region()->ClientHeight());
        // The key goes to whatever has the focus, so the run goes on just because each new card
        // takes it. The fiftieth press answers the last card and adds none.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // 49 steps of 130 and the last card's 90: 6370 + 90 = 6460, with no gap after the last card.
    QCOMPARE(bar->Range(), 6460);
    QCOMPARE(Region()->ControlCount(), 1 + 50 + 49);
    QCOMPARE(currentTest->GetRightCount() + currentTest->GetWrongCount(), 50);
    QVERIFY(!frmMain->lblMark->Caption().IsEmpty());
}

void TestSheet::cardCounts_data() {
    QTest::addColumn<int>("tasksTotal");
    QTest::addColumn<int>("cards");
    // A total of zero or less gives a sheet without cards, and one above 100 is cut to the 100
    // slots.
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("negative") << -5 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("all slots") << 100 << 100;
    QTest::newRow("one over the slots") << 101 << 100;
    QTest::newRow("far over the slots") << 1000 << 100;
}

void TestSheet::cardCounts() {
    QFETCH(int, tasksTotal);
    QFETCH(int, cards);
    Start(tasksTotal);
    QCOMPARE(currentTest->tasksTotal, cards);
    // The constructor makes the first card itself, if there is to be one; the others come one by
    // one with the answers.
    QCOMPARE(currentTest->createdCount, std::min(cards, 1));
    for (int answer = 0; answer < cards; ++answer) {
        currentTest->AnswerCurrent();
    }
    currentTest->AnswerCurrent(); // one more, as if Enter were pressed again
    // With all cards made, AddNextTask() reports false and leaves the sheet unchanged.
    QVERIFY(!currentTest->AddNextTask());
    QCOMPARE(currentTest->createdCount, cards);
    QCOMPARE(currentTest->GetWrongCount() + currentTest->GetRightCount(), cards);
    // One line fewer than cards, but never -1: 100 cards give 1 + 100 + 99 = 200 controls, no card
    // gives just the window's strip.
    QCOMPARE(Region()->ControlCount(), 1 + cards + std::max(0, cards - 1));
    // No cards needs its own case, as the formula would give -40.
    QCOMPARE(Region()->VertScrollBar()->Range(), cards == 0 ? 0 : 130 * (cards - 1) + 90);
    QCOMPARE(frmMain->lblMark->Caption().IsEmpty(), cards == 0); // no card, no end of a test
}

void TestSheet::replacedTestLeavesNothing() {
    // The counts below are taken with no sheet at all, as the base for every later comparison.
    delete currentTest;
    currentTest = nullptr;
    const int controls = Region()->ControlCount();
    // Counted apart from the controls: a control hangs on its parent, a component on its owner,
    // and either list could keep something the other has let go.
    const int components = Region()->ComponentCount();

    frmMain->btnNewTaskClick(nullptr);
    for (int answer = 0; answer < 3; ++answer) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Three answers leave four cards, the fourth unanswered, and the three lines between them.
    QCOMPARE(Region()->ControlCount(), controls + 4 + 3);
    frmMain->btnNewTaskClick(nullptr); // replaces it, with one unanswered card among the old ones
    QCOMPARE(Region()->ControlCount(), controls + 1);
    // One component for a whole card: the region owns the card's panel, and the panel owns the
    // controls on it.
    QCOMPARE(Region()->ComponentCount(), components + 1);
    QCOMPARE(Region()->VertScrollBar()->Range(), 90);

    delete currentTest;
    // The window uses this pointer too, so it must not be left pointing to the deleted sheet.
    currentTest = nullptr;
    QCOMPARE(Region()->ControlCount(), controls);
    QCOMPARE(Region()->ComponentCount(), components);
}

TRAINER_TEST_MAIN(TestSheet, TrainerRun)

#include "tst_sheet.moc"
