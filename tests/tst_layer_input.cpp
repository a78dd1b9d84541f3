/*
 * Drives edits, push buttons, flat buttons, timers and the caret through Qt events and checks what
 * the program's handlers see, in which order, and what ends up painted. Most tests build a form,
 * put a control on it (the answer box comes from one shared helper), hang lambdas on its events,
 * send keys or mouse input straight to a widget, then compare a recorded trace. Data slots fill
 * the tables that the test slot of the same name reads row by row. Exception messages reach the
 * tests through a hook on Application, set before a test and taken off after it, that collects
 * them in one list.
 */
#include "tests/LayerTest.h"

#include "platform/application/CaretRest.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/EditWidget.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Windows.h"
#include "platform/text/SysUtils.h"
#include "tests/TestMain.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleHints>

#include <stdexcept>
#include <vector>

using namespace layertest;

namespace {

// The form's ground in the edit tests. The caret test also works out the caret's expected colour
// from it, so a new value moves that expectation with it.
constexpr TColor cardGreen = 0x99DD66;

// The card's answer box, made in the order the program makes it.
TEdit* NewAnswerBox(TWinControl* parent, const TFont& font) {
    // Several tests pass a temporary CardFont, which dies at the end of the calling statement, so
    // the pointer given to SetFont below is good only until then.
    auto* edit = new TEdit(parent);
    edit->SetParent(parent);
    edit->SetLeft(144);
    edit->SetTop(61);
    edit->SetWidth(50);
    edit->SetText("");
    edit->SetFont(&font);
    edit->SetParentFont(false);
    edit->SetColor(cardGreen);
    // Has to follow SetFont: while an edit still has its border, a font refits its height, and the
    // border goes only on the next line. Set earlier, the 20 could be overwritten.
    edit->SetHeight(20);
    edit->SetBorderStyle(bsNone);
    edit->SetBevelInner(bvLowered);
    edit->SetBevelOuter(bvNone);
    edit->SetBevelKind(bkTile);
    // EM_SETMARGINS takes both margins in one value, left in the low word and right in the high
    // word, and the flag says which word counts. So the first call sets a left margin of 3 and the
    // second a right one of 3, neither touching the other side.
    SendMessage(edit->Widget(), EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(3, 0));
    SendMessage(edit->Widget(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, 3));
    return edit;
}

// The card font, as the program makes it.
class CardFont : public TFont {
public:
    // Setting the font up in the constructor lets a test pass CardFont() inline or keep a named
    // one and alter it later.
    CardFont() {
        SetHeight(18);
        SetName("Lucida Console");
        SetColor(0x587942);
    }
};

// Sends a press with no release, and lets the caller set the auto-repeat flag. sendEvent delivers
// synchronously, so the handler has already run when this returns and the event can live on the
// stack.
void SendKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text,
             bool repeat) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
    QApplication::sendEvent(widget, &press);
}

// Types text one character at a time, whatever the character; QTest::keyClicks passes Latin-1 only.
void Type(QWidget* widget, const QString& text) {
    // Key_unknown leaves the event's text as the one thing that says what was typed. The loop goes
    // by UTF-16 units, so a character beyond the basic plane would arrive as two halves; the texts
    // used here have none.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Counts the paint events a widget gets: a blinking caret repaints its edit every half period.
class PaintCount : public QObject {
public:
    // The filter sees events before the widget does. Qt drops a filter by itself when the filter
    // object is destroyed, so a counter on the stack may go before the widget it watches.
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 for a paint and 0 for anything else. Returning false lets the
        // event go on, so the widget still paints and behaves as if not watched.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// One OnKeyDown call kept by value. The handler gets the key by reference, so a copy is what still
// holds the code after the call.
struct KeyRecord {
    Word key;
    TShiftState shift;
};

} // namespace

// Lets TShiftState be a column of a data table, since addColumn and QFETCH carry values through
// Qt's metatype system. The macro belongs at global scope, hence its place after the unnamed
// namespace.
Q_DECLARE_METATYPE(TShiftState)

class TestLayerInput : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and for a test with data around
    // each row, so no row sees the messages of the one before.
    void init();
    void cleanup();

    void editWithoutBorderKeepsItsHeightAndMargins();
    void editTextStartsAndStopsAtItsMargins_data();
    void editTextStartsAndStopsAtItsMargins();
    void editBevelKinds_data();
    void editBevelKinds();
    void editTakesTextUpToItsLimit();
    void editTextBecomesUnicodeOnlyAtQt();
    void readOnlyEditStillReportsKeys();
    void keyDownGivesVirtualKey_data();
    void keyDownGivesVirtualKey();
    void keyDownSetToZeroSwallowsKey();
    void keyDownOnEveryAutoRepeat();

    void speedButtonMouseEvents_data();
    void speedButtonMouseEvents();
    void clickHandlerMayDestroyTheButtonsPanel();
    void buttonClicksOnItsKeys_data();
    void buttonClicksOnItsKeys();
    void buttonClicksOnAReleaseOverIt_data();
    void buttonClicksOnAReleaseOverIt();

    void caretRestsAndBlinksAgainOnInput_data();
    void caretRestsAndBlinksAgainOnInput();

    void timerRestartsOnChange_data();
    void timerRestartsOnChange();
    void timerWithoutHandlerDoesNotRun();
    void timerTickDeliversAtOnceWhenRunning();

    void handlerExceptionIsShownAndProgramGoesOn_data();
    void handlerExceptionIsShownAndProgramGoesOn();
    void startEndedByAnExceptionExitsWithOne_data();
    void startEndedByAnExceptionExitsWithOne();

private:
    std::vector<QString> shown; // the messages Application->ShowException received
};

void TestLayerInput::init() {
    shown.clear();
    // The lambda holds this, which is why cleanup takes it off again. what() is read as UTF-8: the
    // Cyrillic messages the tests expect compare equal only if the text arrives in that encoding.
    Application->OnException = [this](TObject*, const std::exception& error) {
        shown.push_back(QString::fromUtf8(error.what()));
    };
}

void TestLayerInput::cleanup() {
    Application->OnException = nullptr;
}

void TestLayerInput::editWithoutBorderKeepsItsHeightAndMargins() {
    auto form = ShownForm(300, 100, cardGreen);
    CardFont font;
    TEdit* edit = NewAnswerBox(form.get(), font);
    QCOMPARE(edit->Height(), 20);
    QCOMPARE(edit->Widget()->height(), 20);

    // Each card look gives the font again, recoloured; a larger font changes nothing either.
    for (auto change : {+[](TFont& f) { f.SetColor(0x003300); },
                        +[](TFont& f) {
                            // The sign changes as well as the size: in GDI's convention a positive
                            // height is that of the whole cell, a negative one that of the
                            // characters alone.
                            f.SetHeight(-30);
                        }}) {
        // The changes add up, as both act on the same font: the second round has the new colour
        // and the height of -30. The unary plus on the lambdas turns them into plain function
        // pointers, giving the list one element type.
        change(font);
        edit->SetFont(&font);
        QCOMPARE(edit->Height(), 20);
        QCOMPARE(edit->Widget()->height(), 20);
        QCOMPARE(edit->LeftMargin(), 3);
        QCOMPARE(edit->RightMargin(), 3);
    }

    // A bordered edit, by contrast, fits its height to its font.
    auto* bordered = new TEdit(form.get());
    bordered->SetParent(form.get());
    // Taken before the font is given, so the check compares the default fit with the fit to a font
    // of height -30, left over from the loop above.
    const int before = bordered->Height();
    bordered->SetFont(&font);
    QVERIFY(bordered->Height() > before);
}

void TestLayerInput::editTextStartsAndStopsAtItsMargins_data() {
    QTest::addColumn<int>("bevelKind");
    QTest::addColumn<int>("bevel"); // the edge the bevel takes on each side
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cursorHome");

    // Three kinds by three texts gives nine rows. The enum goes in as int because a streamed value
    // must have exactly its column's type, and the test casts it back.
    for (auto [kind, bevel, name] :
         {std::tuple{bkTile, 1, "tile"}, std::tuple{bkSoft, 1, "soft"}, std::tuple{bkNone, 0, "none"}}) {
        QTest::addRow("%s, one digit", name) << int(kind) << bevel << "8" << false;
        QTest::addRow("%s, too long, at end", name) << int(kind) << bevel << "888888888" << false;
        QTest::addRow("%s, too long, at start", name) << int(kind) << bevel << "888888888" << true;
    }
}

void TestLayerInput::editTextStartsAndStopsAtItsMargins() {
    QFETCH(int, bevelKind);
    QFETCH(int, bevel);
    QFETCH(QString, text);
    QFETCH(bool, cursorHome);

    auto form = ShownForm(300, 100, cardGreen);
    const CardFont font;
    TEdit* edit = NewAnswerBox(form.get(), font);
    // A ground unlike the form's green, so that ink is told apart from the box's own colour.
    edit->SetColor(0xEEFFCC);
    edit->SetBevelKind(static_cast<TBevelKind>(bevelKind));
    edit->SetText(String::FromQString(text));
    // After SetText the cursor stands at the end, so a long text shows its tail. Moving the cursor
    // to 0 scrolls the line back and cuts the text off on the right instead.
    if (cursorHome) {
        static_cast<QLineEdit*>(edit->Widget())->setCursorPosition(0);
    }

    const QImage image = Grab(edit);
    // Leaves the bevel's own pixels out, as their shading would count as ink. With a bevel of 1
    // the 50 x 20 box gives 48 x 18 starting at 1,1; with none, the whole box.
    const QRect inside(bevel, bevel, edit->Width() - 2 * bevel, edit->Height() - 2 * bevel);
    const int first = FirstInkColumn(image, inside, 0xEEFFCC);
    const int last = LastInkColumn(image, inside, 0xEEFFCC);
    const QString found = QStringLiteral("ink from %1 to %2").arg(first).arg(last);
    QVERIFY2(first >= 0, "no text painted");
    const int textLeft = bevel + 3;
    // With a bevel of 1 the text area runs from column 4 to 45: textLeft is 1 + 3 = 4 and
    // textRight is 50 - 1 - 3 = 46. Without a bevel they are 3 and 47.
    const int textRight = edit->Width() - bevel - 3; // first column past the text area
    if (text.size() == 1) {
        // A glyph's ink starts its left bearing away from where the text starts, so the bearing is
        // added before comparing. One pixel either way is allowed for rounding and smoothing.
        const int bearing = QFontMetrics(font.ToQFont()).leftBearing(text.front());
        QVERIFY2(std::abs(first - (textLeft + bearing)) <= 1, qPrintable(found));
    } else {
        QVERIFY2(first >= textLeft && last < textRight, qPrintable(found));
        // The text runs to the margin on the side it overflows.
        QVERIFY2(cursorHome ? last >= textRight - 3 : first <= textLeft + 3, qPrintable(found));
    }
}

void TestLayerInput::editBevelKinds_data() {
    QTest::addColumn<int>("bevelKind");
    QTest::addColumn<bool>("sunken");

    QTest::newRow("tile") << int(bkTile) << true;
    QTest::newRow("soft") << int(bkSoft) << true;
    QTest::newRow("none") << int(bkNone) << false;
}

void TestLayerInput::editBevelKinds() {
    QFETCH(int, bevelKind);
    QFETCH(bool, sunken);

    constexpr TColor ground = 0xEEFFCC;
    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    edit->SetColor(ground);
    // Replaces the bkTile that NewAnswerBox sets, so the row decides the bevel; the rest of the
    // box stays the same.
    edit->SetBevelKind(static_cast<TBevelKind>(bevelKind));

    // The box holds no text here, so what the edge pixels show is bevel or bare ground.
    const QImage image = Grab(edit);
    const int right = edit->Width() - 1;
    const int bottom = edit->Height() - 1;
    if (sunken) {
        // Shaded above and left, lit below and right.
        const QColor topLeft = QColor::fromRgb(ColourAt(image, 0, 0));
        const QColor bottomRight = QColor::fromRgb(ColourAt(image, right, bottom));
        // Lightness is the mean of the strongest and weakest channel, so this comparison holds
        // whichever way round red and blue are stored.
        QVERIFY(topLeft.lightness() < QColor::fromRgb(ground).lightness());
        QVERIFY(bottomRight.lightness() > topLeft.lightness());
        // Edges are sampled at their middles, away from the corners where a dark side meets a
        // light one. For the 50 x 20 box, top and left are read at 24,0 and 0,9, bottom and right
        // at 24,19 and 49,9.
        QCOMPARE(ColourAt(image, right / 2, 0), ColourAt(image, 0, bottom / 2));
        QCOMPARE(ColourAt(image, right / 2, bottom), ColourAt(image, right, bottom / 2));
    } else {
        for (QPoint edge :
             {QPoint(0, 0), QPoint(right, bottom), QPoint(right / 2, 0), QPoint(0, bottom / 2)}) {
            QCOMPARE(ColourAt(image, edge.x(), edge.y()), ground); // a flat box
        }
    }
}

// Up to a classic edit's 32,767 characters: the last one can still be typed, the next is refused and a
// longer text given is cut there.
void TestLayerInput::editTakesTextUpToItsLimit() {
    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    const int limit = TEdit::maxTextLength;
    QCOMPARE(limit, 32767);
    // One short of the limit, so the two typed digits fall on either side of it: the 4 makes
    // 32,767 and the 5 would make 32,768.
    edit->SetText(String::FromCp1251(std::string(size_t(limit - 1), '7')));
    QCOMPARE(edit->Text().Length(), limit - 1);
    QTest::keyClicks(edit->Widget(), QStringLiteral("4"));
    QCOMPARE(edit->Text().Length(), limit);
    // Indexes count from 0, so the last character is at 32,766. Using digits other than the filler
    // 7 shows which key got in, where the length alone could not.
    QCOMPARE(edit->Text()[limit - 1], '4');
    QTest::keyClicks(edit->Widget(), QStringLiteral("5"));
    QCOMPARE(edit->Text().Length(), limit);
    QCOMPARE(edit->Text()[limit - 1], '4');
    // SetText takes an overlong text without an error and keeps its first part: 100,000 characters
    // in, 32,767 left.
    edit->SetText(String::FromCp1251(std::string(100000, '7')));
    QCOMPARE(edit->Text().Length(), limit);
}

void TestLayerInput::editTextBecomesUnicodeOnlyAtQt() {
    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    // The cast holds as long as the edit's widget derives from QLineEdit. It gives the test the
    // Unicode text, to set beside what Text() returns.
    auto* line = static_cast<QLineEdit*>(edit->Widget());

    edit->SetText("Ответ: ёжик");
    QCOMPARE(line->text(), QStringLiteral("Ответ: ёжик"));
    QCOMPARE(edit->Text(), String("Ответ: ёжик"));
    // Five letters, a colon, a space and four letters. In UTF-8 the same text would take 20 bytes,
    // so 11 shows that the String holds Windows-1251.
    QCOMPARE(edit->Text().Length(), 11); // one byte a character

    // Typed characters that Windows-1251 lacks read as '?'.
    line->clear();
    Type(line, QStringLiteral("x中é№"));
    QCOMPARE(line->text(), QStringLiteral("x中é№"));
    // The x and № exist in Windows-1251, the other two do not. The line edit keeps all four as
    // typed, so the loss comes with reading Text() and leaves the screen as it was.
    QCOMPARE(edit->Text(), String("x??№"));
}

void TestLayerInput::readOnlyEditStillReportsKeys() {
    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    edit->SetText("7");
    edit->SetReadOnly(true);
    int keys = 0;
    // Counts and leaves the key alone, so it is the read-only state that keeps the text unchanged,
    // not the handler.
    edit->OnKeyDown = [&](TObject*, Word&, TShiftState) {
        ++keys;
    };

    QTest::keyClicks(edit->Widget(), QStringLiteral("12"));
    QTest::keyClick(edit->Widget(), Qt::Key_Backspace);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    QCOMPARE(edit->Text(), String("7"));
    // Two digits, Backspace and Return. Each is reported although none of them changes the text.
    QCOMPARE(keys, 4);
}

void TestLayerInput::keyDownGivesVirtualKey_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<TShiftState>("shift");

    // The expected codes are Windows virtual keys, not Qt's. Both Enter keys give 13, while a
    // digit differs by where it sits: '7' on the main row, 0x67 on the keypad.
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 13 << TShiftState{};
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13 << TShiftState{};
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 13
                                  << TShiftState(ssShift);
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 13
                                 << TShiftState(ssCtrl);
    QTest::newRow("digit") << int(Qt::Key_7) << int(Qt::NoModifier) << int('7') << TShiftState{};
    QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << 0x67 << TShiftState{};
    // A letter's virtual key is its capital's code, even though no Shift is held.
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << int('A') << TShiftState{};
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 27 << TShiftState{};
}

void TestLayerInput::keyDownGivesVirtualKey() {
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(TShiftState, shift);

    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    std::vector<KeyRecord> seen;
    TObject* sender = nullptr;
    edit->OnKeyDown = [&](TObject* from, Word& k, TShiftState s) {
        sender = from;
        seen.push_back({k, s});
    };
    QTest::keyClick(edit->Widget(), static_cast<Qt::Key>(qtKey),
                    static_cast<Qt::KeyboardModifiers>(modifiers));
    // QTest presses a modifier key before the key itself; the key comes last.
    QCOMPARE(seen.size(), std::size_t(modifiers & (Qt::ShiftModifier | Qt::ControlModifier) ? 2 : 1));
    QCOMPARE(int(seen.back().key), key);
    QCOMPARE(seen.back().shift, shift);
    // The sender must be the control itself, as handlers shared by several controls tell them
    // apart by it.
    QCOMPARE(sender, static_cast<TObject*>(edit));
}

void TestLayerInput::keyDownSetToZeroSwallowsKey() {
    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    edit->OnKeyDown = [](TObject*, Word& key, TShiftState) {
        // The handler gets the key by reference, and a 0 left in it stops the key before its text
        // goes in. Of 1, 5 and 2 just the 5 is dropped, so the keys around it are untouched.
        if (key == '5') {
            key = 0;
        }
    };
    QTest::keyClicks(edit->Widget(), QStringLiteral("152"));
    QCOMPARE(edit->Text(), String("12"));
}

void TestLayerInput::keyDownOnEveryAutoRepeat() {
    // Holding Enter: the first press and every repeat reach the handler.
    auto form = ShownForm(300, 100, cardGreen);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    std::vector<Word> seen;
    edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        seen.push_back(key);
    };
    // Built by hand because the repeat flag has to be set: one true press and three repeats make
    // the four entries of 13 compared below.
    SendKey(edit->Widget(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
    for (int i = 0; i < 3; ++i) {
        SendKey(edit->Widget(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    }
    QCOMPARE(seen, (std::vector<Word>{13, 13, 13, 13}));
}

void TestLayerInput::speedButtonMouseEvents_data() {
    QTest::addColumn<QPoint>("release"); // in the parent's coordinates; the button is at 10, 10, 23 x 22
    QTest::addColumn<QStringList>("events");

    // The button covers x 10 to 32 and y 10 to 31. Handlers get positions from its own corner, so
    // 20,20 reads as 10,10 and 32,31 as 22,21, its last pixel. The up event comes wherever the
    // release falls, even with negative coordinates; the click needs the release inside.
    QTest::newRow("released inside") << QPoint(20, 20) << QStringList{"down 10,10", "up 10,10", "click"};
    QTest::newRow("released on its last pixel")
        << QPoint(32, 31) << QStringList{"down 10,10", "up 22,21", "click"};
    QTest::newRow("released beside it") << QPoint(60, 20) << QStringList{"down 10,10", "up 50,10"};
    QTest::newRow("released over a window") << QPoint(100, 80) << QStringList{"down 10,10", "up 90,70"};
    QTest::newRow("released outside the parent")
        << QPoint(-5, 150) << QStringList{"down 10,10", "up -15,140"};
}

void TestLayerInput::speedButtonMouseEvents() {
    QFETCH(QPoint, release);
    QFETCH(QStringList, events);

    auto form = ShownForm(200, 120, 0xEEFFCC);
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 23, 22);
    auto* window = new TPanel(form.get()); // a windowed sibling the pointer may end over
    window->SetParent(form.get());
    window->SetBounds(80, 60, 50, 40);
    QStringList seen;
    button->OnMouseDown = [&](TObject* sender, TMouseButton b, TShiftState, int x, int y) {
        // A failed QCOMPARE returns from the lambda it stands in, not from the test. The test is
        // still marked as failed, and the trace then lacks this entry.
        QCOMPARE(sender, static_cast<TObject*>(button));
        QCOMPARE(b, mbLeft);
        seen << QStringLiteral("down %1,%2").arg(x).arg(y);
    };
    button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        seen << QStringLiteral("up %1,%2").arg(x).arg(y);
    };
    button->OnClick = [&](TObject*) {
        seen << QStringLiteral("click");
    };

    // Press, move and release all go to the form's widget, even when the pointer ends over the
    // panel: Qt keeps sending to the widget that took the press until the button is let go.
    QTest::mousePress(form->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(form->Widget(), release);
    QTest::mouseRelease(form->Widget(), Qt::LeftButton, {}, release);
    QCOMPARE(seen, events);

    // The capture ended with the release: a later press elsewhere reaches nothing of the button.
    seen.clear();
    // A spot clear of both the button and the panel. Were the button still holding the mouse, an
    // up event would show in the trace.
    QTest::mouseClick(form->Widget(), Qt::LeftButton, {}, QPoint(60, 100));
    QCOMPARE(seen, QStringList());
}

void TestLayerInput::clickHandlerMayDestroyTheButtonsPanel() {
    // The panel's widget routes the release that runs the handler; it is gone when the handler returns.
    auto form = ShownForm(200, 120, 0xEEFFCC);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(20, 20, 100, 60);
    // Owned by the panel as well as placed on it, so deleting the panel takes the button along.
    auto* button = new TSpeedButton(panel);
    button->SetParent(panel);
    button->SetBounds(10, 10, 23, 22);
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        // Counts before the delete: this lambda is held by the button, which goes with the panel,
        // so nothing it captured may be touched afterwards.
        ++clicks;
        delete panel;
    };
    // The point is in the panel's coordinates, where the button covers 10,10 to 32,31.
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks, 1);
    // Both lists must have let go of the panel: the one of controls placed on the form and the one
    // of components it owns. An entry left behind would point at freed memory.
    QCOMPARE(form->ControlCount(), 0);
    QCOMPARE(form->ComponentCount(), 0);

    // The form goes on routing the mouse to what it still holds.
    auto* other = new TSpeedButton(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 10, 23, 22);
    other->OnClick = [&](TObject*) {
        ++clicks;
    };
    QTest::mouseClick(form->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks, 2);
}

void TestLayerInput::buttonClicksOnItsKeys_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");    // once the key is pressed and released
    QTest::addColumn<bool>("passedOn"); // the key went on to the form

    QTest::newRow("Return") << false << int(Qt::Key_Return) << 1 << false;
    QTest::newRow("Enter on the keypad") << false << int(Qt::Key_Enter) << 1 << false;
    QTest::newRow("Space") << false << int(Qt::Key_Space) << 1 << false;
    QTest::newRow("Escape, a cancel button") << true << int(Qt::Key_Escape) << 1 << false;
    // Escape clicks a cancel button only. Elsewhere the button leaves it alone, and the form gets
    // its turn.
    QTest::newRow("Escape, another button") << false << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("a letter") << true << int(Qt::Key_A) << 0 << true;
}

// Enter clicks as it goes down, Space as it comes up; the button holds the focus, and what it does not
// take goes on to its form.
void TestLayerInput::buttonClicksOnItsKeys() {
    QFETCH(bool, cancel);
    QFETCH(int, key);
    QFETCH(int, clicks);
    QFETCH(bool, passedOn);

    auto form = ShownForm(200, 120, 0xEEFFCC);
    QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(20, 20, 80, 23);
    button->SetCancel(cancel);
    int clicked = 0;
    button->OnClick = [&](TObject* sender) {
        QCOMPARE(sender, static_cast<TObject*>(button));
        ++clicked;
    };
    button->SetFocus();
    QVERIFY(button->Focused());
    // Sent as an object of the test's own rather than through QTest, so its accepted flag can be
    // read after delivery.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(button->Widget(), &press);
    QCOMPARE(button->Pressed(), key == Qt::Key_Space); // held down until Space comes up
    // Splits the two ways to click: Enter has clicked by now, Space has not. For keys that do
    // nothing, clicks is 0 and the check holds as well.
    QCOMPARE(clicked, key == Qt::Key_Space ? 0 : clicks);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(button->Widget(), &release);
    QCOMPARE(clicked, clicks);
    QVERIFY(!button->Pressed());
    // Qt offers a key its receiver ignores to the parents in turn. If the flag is still clear at
    // the end, the button did not take the key and no parent did either.
    QCOMPARE(!press.isAccepted(), passedOn);

    // Held, a key repeats; the button clicks once for it all the same.
    clicked = 0;
    QKeyEvent first(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(button->Widget(), &first);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the press as a repeat, which is how the button can tell a held
        // key from a new one. For Return, one click from the first press and none from the three
        // repeats.
        QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button->Widget(), &again);
    }
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(button->Widget(), &up);
    QCOMPARE(clicked, clicks);
}

void TestLayerInput::buttonClicksOnAReleaseOverIt_data() {
    QTest::addColumn<QPoint>("release"); // in the form; the button is at 20, 20, 80 x 23
    QTest::addColumn<int>("clicks");

    // The button covers x 20 to 99 and y 20 to 42, so 99,42 is its last pixel and 120,30 lies to
    // its right.
    QTest::newRow("released over it") << QPoint(50, 30) << 1;
    QTest::newRow("released on its last pixel") << QPoint(99, 42) << 1;
    QTest::newRow("released beside it") << QPoint(120, 30) << 0;
}

// A press takes the focus and holds the button down while the pointer is over it; the release clicks
// only over it.
void TestLayerInput::buttonClicksOnAReleaseOverIt() {
    QFETCH(QPoint, release);
    QFETCH(int, clicks);

    auto form = ShownForm(200, 120, 0xEEFFCC);
    QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(20, 20, 80, 23);
    int clicked = 0;
    button->OnClick = [&](TObject*) {
        ++clicked;
    };
    TWinControl::ShowPlacedControls();
    QWidget* widget = button->Widget();
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(button->Focused());
    QVERIFY(button->Pressed());
    // From the form's coordinates to the button's: 99,42 becomes 79,22, still on it, and 120,30
    // becomes 100,10, past its width of 80.
    const QPoint over = release - button->BoundsRect().topLeft();
    // A move names no button of its own but lists the left one as held; that is what makes it a
    // drag rather than plain hovering.
    QMouseEvent move(QEvent::MouseMove, over, widget->mapToGlobal(over), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // The expected click count doubles as the answer to whether the pointer is over the button,
    // since one follows from the other.
    QCOMPARE(button->Pressed(), clicks == 1); // up again while the pointer is off it
    QTest::mouseRelease(widget, Qt::LeftButton, {}, over);
    QCOMPARE(clicked, clicks);
    QVERIFY(!button->Pressed());
}

void TestLayerInput::caretRestsAndBlinksAgainOnInput_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("key") << "key";
    QTest::newRow("click") << "click";
}

void TestLayerInput::caretRestsAndBlinksAgainOnInput() {
    QFETCH(QString, input);
    QStyleHints* hints = QGuiApplication::styleHints();
    // The flash time belongs to the whole application, so it is kept and put back by the guard. A
    // failed check returns early, and the guard runs then too.
    const int desktopFlash = hints->cursorFlashTime();
    hints->setCursorFlashTime(100); // the desktop's rate: a paint each 50 ms while it blinks
    const auto restore = qScopeGuard([&] { hints->setCursorFlashTime(desktopFlash); });
    auto form = ShownForm(300, 100, cardGreen);
    CardFont font;
    TEdit* edit = NewAnswerBox(form.get(), font);
    QWidget* widget = edit->Widget();
    TWinControl::ShowPlacedControls();
    form->Widget()->activateWindow();
    widget->setFocus();
    // Window activation comes through the event loop, so the focus is waited for. Without it the
    // edit shows no blinking caret to count.
    QTRY_VERIFY(widget->hasFocus());
    PaintCount count(widget);
    CaretRest* rest = Application->Caret();
    rest->SetTimeout(600);
    QTRY_VERIFY_WITH_TIMEOUT(count.paints >= 3, 2000); // it blinks

    // Input more often than the timeout keeps it blinking: six times the timeout in all passes.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(widget, Qt::Key_Right);
        // Pass moves the rest's clock on without waiting. Each key starts the count anew, so 500
        // of the 600 go by in every round and it never comes due, though 3000 pass in all.
        rest->Pass(500);
        QVERIFY(!rest->Resting());
    }
    // The rest comes the timeout after the last input, not before (real time passes too: the margin).
    rest->Pass(50);
    // 500 from the last round plus 50 makes 550, short of 600; the next 50 reaches it. The test
    // may lose up to 50 ms of real time here before the first check is at risk.
    QVERIFY(!rest->Resting());
    rest->Pass(50);
    QVERIFY(rest->Resting());
    // A flash time of 0 is how Qt is told not to blink, so the caret stays drawn.
    QCOMPARE(hints->cursorFlashTime(), 0);
    QTest::qWait(20); // the one repaint that shows the caret steadily
    // Drawn by inverting the ground, inside the bevel.
    const QImage steady = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect caret = static_cast<EditWidget*>(widget)->CaretRect() & widget->rect().adjusted(2, 2, -2, -2);
    // Inverts each channel: 0x99 becomes 0x66, 0xDD becomes 0x22 and 0x66 becomes 0x99. The mask
    // clears the alpha byte.
    const QRgb inverted = ~ToQColor(cardGreen).rgb() & RGB_MASK;
    // As many matching pixels as a column one pixel wide and as tall as the caret, so a caret
    // caught in its hidden phase fails.
    QVERIFY(CountNear(steady, caret, inverted, 8) >= caret.height());
    // Cleared after the wait above, so the steady caret's own repaint is not counted against it.
    count.paints = 0;
    QTest::qWait(300); // six half periods
    QCOMPARE(count.paints, 0);

    if (input == "key") {
        QTest::keyClick(widget, Qt::Key_Left);
    } else {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    QVERIFY(!rest->Resting());
    // The rate goes back to the 100 found before the rest, not to some fixed default.
    QCOMPARE(hints->cursorFlashTime(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(count.paints >= 3, 2000);
    QTest::keyClick(widget, Qt::Key_Right);
    // Leaves about 100 ms of the 600 for the rest's own timer, which then has to fire in real
    // time.
    rest->Pass(500);
    QVERIFY(!rest->Resting());
    // And rests again, this time by its own timer, as little after as the timeout leaves.
    QTRY_VERIFY_WITH_TIMEOUT(rest->Resting(), 5000);
}

void TestLayerInput::timerRestartsOnChange_data() {
    // The timer under test runs with a period of 99 ms. 40 ms after its start one change is made
    // and a reference timer of 79 ms started: if the period goes on, the timer ticks 59 ms after
    // the change, before the reference; if it restarted, 98 or 99 ms after, behind it. Timers that
    // expire together are handled in the order of their deadlines, so a busy machine delays both
    // without changing which comes first.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("restarts");

    QTest::newRow("enable while running") << "enable" << false;
    QTest::newRow("same interval") << "same interval" << false;
    QTest::newRow("new interval") << "interval" << true;
    QTest::newRow("assign OnTimer") << "handler" << true;
    QTest::newRow("assign the same OnTimer again") << "same handler" << true;
    QTest::newRow("disable and enable") << "toggle" << true;
}

void TestLayerInput::timerRestartsOnChange() {
    QFETCH(QString, change);
    QFETCH(bool, restarts);

    TComponent owner(nullptr);
    QStringList order;
    auto* timer = new TTimer(&owner);
    auto* changer = new TTimer(&owner);
    auto* reference = new TTimer(&owner);
    // An enabled timer starts as soon as it has a handler, so they are held off while intervals
    // and handlers are set. Otherwise their starts would be spread over the setup.
    for (TTimer* t : {timer, changer, reference}) {
        t->SetEnabled(false);
    }
    const TNotifyEvent tick = [&](TObject*) {
        order << QStringLiteral("timer");
        // Turns itself off, so each timer adds one entry and the list stops at two.
        timer->SetEnabled(false);
    };
    timer->SetInterval(99);
    timer->SetOnTimer(tick);
    reference->SetInterval(79);
    reference->SetOnTimer([&](TObject*) {
        order << QStringLiteral("reference");
        reference->SetEnabled(false);
    });
    changer->SetInterval(40);
    changer->SetOnTimer([&](TObject*) {
        // Off first, so the change is made once.
        changer->SetEnabled(false);
        if (change == u"enable") {
            timer->SetEnabled(true);
        } else if (change == u"same interval") {
            timer->SetInterval(99);
        } else if (change == u"interval") {
            // 98 is the smallest change from 99 and still restarts the count: due 98 ms after the
            // change, behind the reference's 79. Had the period gone on, it would be due after 59.
            timer->SetInterval(98);
        } else if (change == u"handler") {
            timer->SetOnTimer([&](TObject* sender) { tick(sender); });
        } else if (change == u"same handler") {
            // Gives the timer back its own handler. The assignment itself restarts the period,
            // whether or not the handler differs.
            timer->SetOnTimer(timer->OnTimer());
        } else {
            timer->SetEnabled(false);
            timer->SetEnabled(true);
        }
        // Started right after the change, so both run from nearly the same moment and the order of
        // their ticks tells whether the period began again.
        reference->SetEnabled(true);
    });

    timer->SetEnabled(true);
    changer->SetEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 5000);
    QCOMPARE(order.front(), restarts ? QStringLiteral("reference") : QStringLiteral("timer"));
}

void TestLayerInput::timerWithoutHandlerDoesNotRun() {
    TComponent owner(nullptr);
    auto* timer = new TTimer(&owner);
    timer->SetInterval(10);
    timer->SetEnabled(true);
    // Enabled is not enough: a timer runs only with a handler as well. Setting one starts it
    // below, and clearing it stops it, with no further call to SetEnabled.
    QVERIFY(!timer->Running());

    int ticks = 0;
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    QVERIFY(timer->Running());
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    timer->SetOnTimer(nullptr);
    QVERIFY(!timer->Running());
    const int stopped = ticks;
    // Five periods of 10 ms, long enough for a timer that was still going to be noticed.
    QTest::qWait(50);
    QCOMPARE(ticks, stopped);
}

void TestLayerInput::timerTickDeliversAtOnceWhenRunning() {
    TComponent owner(nullptr);
    auto* timer = new TTimer(&owner);
    timer->SetInterval(60000); // never due while the test runs
    TObject* sender = nullptr;
    int ticks = 0;
    timer->SetOnTimer([&](TObject* from) {
        sender = from;
        ++ticks;
    });
    // Calls the handler before returning, without the event loop, so the count can be checked on
    // the next line.
    timer->Tick();
    QCOMPARE(ticks, 1);
    QCOMPARE(sender, static_cast<TObject*>(timer));

    timer->SetEnabled(false);
    timer->Tick();
    QCOMPARE(ticks, 1);
    timer->SetEnabled(true);
    // Enabled and with a handler, but an interval of 0 counts as not running, so Tick delivers
    // nothing.
    timer->SetInterval(0);
    timer->Tick();
    QCOMPARE(ticks, 1);
}

void TestLayerInput::handlerExceptionIsShownAndProgramGoesOn_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("thrown"); // Exception, a plain std::exception or no exception class at all

    // Six sources by three kinds of throw, eighteen rows.
    for (const char* source : {"click", "mouse down", "mouse up", "key down", "timer", "show"}) {
        for (const char* thrown : {"Exception", "std::exception", "int"}) {
            QTest::addRow("%s, %s", source, thrown)
                << QString::fromLatin1(source) << QString::fromLatin1(thrown);
        }
    }
}

void TestLayerInput::handlerExceptionIsShownAndProgramGoesOn() {
    QFETCH(QString, source);
    QFETCH(QString, thrown);

    int calls = 0;
    auto fail = [&] {
        // Counts before throwing, so a handler that ran shows up even though it never finished.
        ++calls;
        if (thrown == u"Exception") {
            throw Exception("Деление на ноль");
        }
        if (thrown == u"std::exception") {
            throw std::runtime_error("out of range");
        }
        // An int has no what(), so the hook must be handed a general message in its place.
        throw 42;
    };
    // What the error box says of something thrown that carries no message.
    const QString message = thrown == u"Exception"        ? QStringLiteral("Деление на ноль")
                            : thrown == u"std::exception" ? QStringLiteral("out of range")
                                                          : QStringLiteral("Непредвиденная ошибка.");

    // Built here and left hidden, so that the show rows can set OnShow before the form first
    // appears.
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 100);
    auto* button = new TSpeedButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(10, 10, 23, 22);
    TEdit* edit = NewAnswerBox(form.get(), CardFont());
    auto* timer = new TTimer(form.get());
    timer->SetInterval(60000);

    std::function<void()> raise;
    if (source == u"click" || source == u"mouse down" || source == u"mouse up") {
        if (source == u"click") {
            button->OnClick = [&](TObject*) {
                fail();
            };
        } else if (source == u"mouse down") {
            button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
                fail();
            };
        } else {
            button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
                fail();
            };
        }
        raise = [&] {
            QTest::mouseClick(form->Widget(), Qt::LeftButton, {}, QPoint(20, 20));
        };
    } else if (source == u"key down") {
        edit->OnKeyDown = [&](TObject*, Word&, TShiftState) {
            fail();
        };
        raise = [&] {
            QTest::keyClick(edit->Widget(), Qt::Key_5);
        };
    } else if (source == u"timer") {
        // Nothing here enables the timer; Tick reaches the handler because a new timer is enabled
        // already. At 60 seconds it does not come due on its own.
        timer->SetOnTimer([&](TObject*) { fail(); });
        raise = [&] {
            timer->Tick();
        };
    } else {
        form->OnShow = [&](TObject*) {
            fail();
        };
        raise = [&] {
            // Hidden first so that each raise is a new showing. On the first one the form is
            // hidden anyway.
            form->Hide();
            form->Show();
        };
    }
    // In the show rows the first Show has to be the one inside raise; another here would add a
    // call and a message to the counts below.
    if (source != u"show") {
        form->Show();
    }

    // Returning at all is part of the check: an exception that escaped the control would end the
    // test here.
    raise();
    QCOMPARE(shown, std::vector<QString>{message});
    // The program goes on: the next event runs the handler again.
    raise();
    QCOMPARE(calls, 2);
    QCOMPARE(shown.size(), std::size_t(2));
    if (source == u"key down") {
        // The handler threw without setting the key to 0, so both 5s go in.
        QCOMPARE(edit->Text(), String("55")); // the key still reaches the edit
    }
    if (source == u"show") {
        // The form must come up even though its OnShow failed.
        QVERIFY(form->Widget()->isVisible());
    }
}

void TestLayerInput::startEndedByAnExceptionExitsWithOne_data() {
    QTest::addColumn<QString>("thrown"); // none: the start runs to its end
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << "" << 0 << "";
    QTest::newRow("Exception") << "Exception" << 1 << "Деление на ноль";
    // Only the program's own exceptions bring their text to the box at the start.
    QTest::newRow("std::exception") << "std::exception" << 1 << "Непредвиденная ошибка.";
    QTest::newRow("int") << "int" << 1 << "Непредвиденная ошибка.";
}

void TestLayerInput::startEndedByAnExceptionExitsWithOne() {
    QFETCH(QString, thrown);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    bool ran = false;
    // Turns the way the function ended into an exit code: 0 when it returned, 1 when something was
    // thrown. The message comes through the same hook the handlers use, so shown holds it.
    const int code = RunGuarded([&] {
        if (thrown == u"Exception") {
            throw Exception("Деление на ноль");
        }
        if (thrown == u"std::exception") {
            throw std::runtime_error("out of range");
        }
        if (thrown == u"int") {
            throw 42;
        }
        ran = true;
    });
    QCOMPARE(code, exitCode);
    // Set as the last step of the function, so it is true only if nothing was thrown on the way.
    QCOMPARE(ran, thrown.isEmpty());
    QCOMPARE(shown, message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{message});
}

// Supplies main. The moc output is included after it because the Q_OBJECT class is defined in a
// .cpp, where no other source could see it.
TRAINER_TEST_MAIN(TestLayerInput, testmain::Layer)
#include "tst_layer_input.moc"
