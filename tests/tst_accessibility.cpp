// The main window as assistive technology reads it through Qt's accessibility interface, offscreen:
// the command buttons, the status labels, the cards, the badges and the answer boxes, found by
// walking the interface tree down from the window; the settings dialog while it is shown modally.
// What reaches a screen reader over the bus, events included, is tested in tests/atspi.
#include "tests/TrainerRun.h"

#include "tests/LayerTest.h"

#include "platform/accessibility/Accessibility.h"
#include "sheet/TaskResult.h"
#include "tests/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString Name(QAccessibleInterface* iface) {
    return iface->text(QAccessible::Name);
}

QAccessibleInterface* InterfaceOf(const TWinControl* control) {
    return QAccessible::queryAccessibleInterface(control->Widget());
}

// The first interface below root, depth first, with this role and name; null if none.
// The name a card's box and its equation carry: its place in the test, then its equation.
QString CardName(int number, const Task* card) {
    return QStringLiteral("Пример %1 из %2: ")
               .arg(number)
               .arg(frmSettings->iptTasksCount->Text().ToQString()) +
           SpokenText(card->expression->GetText());
}

QAccessibleInterface* Find(QAccessibleInterface* root, QAccessible::Role role, const QString& name) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child) {
            continue;
        }
        if (child->role() == role && Name(child) == name) {
            return child;
        }
        if (QAccessibleInterface* found = Find(child, role, name)) {
            return found;
        }
    }
    return nullptr;
}

QAccessibleInterface* FindInWindow(QAccessible::Role role, const QString& name) {
    return Find(InterfaceOf(frmMain), role, name);
}

// Every child knows its parent and its own index, all the way down; a fault names the path to it.
QString TreeFault(QAccessibleInterface* iface, const QString& path) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        const QString here = path + QStringLiteral("/%1").arg(i);
        if (!child) {
            return here + QStringLiteral(": no child");
        }
        if (child->parent() != iface) {
            return here + QStringLiteral(": another parent");
        }
        if (iface->indexOfChild(child) != i) {
            return here + QStringLiteral(": index %1").arg(iface->indexOfChild(child));
        }
        if (const QString fault = TreeFault(child, here); !fault.isEmpty()) {
            return fault;
        }
    }
    return {};
}

// Every interface below root, depth first.
void Collect(QAccessibleInterface* root, QList<QAccessibleInterface*>& all) {
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i)) {
            all << child;
            Collect(child, all);
        }
    }
}

// Presses a button through its accessible action. The press comes back through the event loop, as
// it must: a screen reader waits for the call.
void PressWithin(QAccessibleInterface* root, const QString& name) {
    QAccessibleInterface* button = Find(root, QAccessible::Button, name);
    QVERIFY2(button, qPrintable(name));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

void Press(const QString& name) {
    PressWithin(InterfaceOf(frmMain), name);
}

// Runs check once the settings dialog is shown modally, from inside its loop, then closes it.
void WhileDialogIsModal(const std::function<void()>& check) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        if (frmSettings->Modal() && frmSettings->Widget()->isVisible()) {
            poll->stop();
            poll->deleteLater();
            check();
            frmSettings->Close();
        }
    });
    poll->start(5);
}

// Runs check once a message box is up, from inside its loop; the check closes it.
void WhileBoxIsOpen(const std::function<void(TMessageForm*)>& check) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        if (TMessageForm* box = layertest::ShownMessageBox()) {
            poll->stop();
            poll->deleteLater();
            check(box);
            // A check that failed left the box up; the test goes on without it.
            QTimer::singleShot(2000, [] {
                if (TMessageForm* open = layertest::ShownMessageBox()) {
                    open->Close();
                }
            });
        }
    });
    poll->start(5);
}

void ShowErrorBox() {
    Application->ShowException(std::runtime_error("Нет места на диске"));
}

// Behind a modal dialog or box the window's controls report themselves insensitive, while the window
// holding it stays sensitive and their look stays; their presses do nothing and no text behind can
// be edited.
void CheckOutOfReachBehind(Task* card) {
    QAccessibleInterface* answerBox = InterfaceOf(card->answerEdit);
    for (QAccessibleInterface* behind :
         {FindInWindow(QAccessible::Button, QStringLiteral("Новая задача")),
          FindInWindow(QAccessible::Button, QStringLiteral("Выход")), answerBox}) {
        QVERIFY2(behind->state().disabled, qPrintable(Name(behind)));
    }
    QVERIFY(!InterfaceOf(frmMain)->state().disabled);
    QVERIFY(frmMain->btnNewTask->Enabled());
    answerBox->editableTextInterface()->insertText(0, QStringLiteral("9"));
    Press(QStringLiteral("Новая задача"));
    Press(QStringLiteral("Выход"));
    QTest::qWait(50); // the presses had their turn in the loop
    QCOMPARE(currentTest->tasks[0], card);
    QVERIFY(frmMain->Widget()->isVisible());
    QVERIFY(card->answerEdit->Text().IsEmpty());
}

using ButtonOf = std::function<TSpeedButton*()>;

} // namespace

Q_DECLARE_METATYPE(ButtonOf)
Q_DECLARE_METATYPE(TrainerRun::Answer)

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void treeIsConsistent();
    void commandButtons_data();
    void commandButtons();
    void pressNewTaskStartsANewTest();
    void pressSettingsOpensTheDialog();
    void pressExitEndsTheLoop();
    void statusLabels();
    void badgeNames_data();
    void badgeNames();
    void answerBoxCarriesItsEquation();
    void pointerFindsTheTopmostControl();
    void graphicsInABorderedBoxSitWhereTheyArePainted();
    void minusIsSpoken_data();
    void minusIsSpoken();
    void cardsTellTheirPlaceOnceWithTheirVerdict();
    void lastBoxTellsTheCountsAndTheMark();
    void decorationIsNotPresented();
    void controlWithoutParentIsInNoTree();
    void textQueriesAnswerAtTheEnd_data();
    void textQueriesAnswerAtTheEnd();
    void answeredBoxCannotBeEdited();
    void boxOffersItsTextFromItsFirstFocus();
    void controlMadeWhileListenedToReadsAsItself();
    void dialogIsModalAndTheWindowBehindIsOutOfReach();
    void errorBoxIsAModalAlertAndTheWindowBehindIsOutOfReach();
    void errorBoxOverTheDialogPutsTheDialogOutOfReach();
    void boxInAWindowHoldsItsMessageAsText();
    void scrollButtonsScrollByOneCard();
    void closedWindowLeavesNoInterfaceBehind();

private:
    std::unique_ptr<TrainerRun> run;
};

void TestAccessibility::initTestCase() {
    QVERIFY2(QGuiApplication::primaryScreen()->geometry().size() == QSize(1077, 759),
             "run on a screen of the window's design size (see tests/desk.cmake)");
}

void TestAccessibility::init() {
    run = std::make_unique<TrainerRun>();
    QVERIFY(run->Show());
}

void TestAccessibility::cleanup() {
    if (run) {
        QVERIFY(run->errors.isEmpty());
    }
    run.reset();
}

void TestAccessibility::treeIsConsistent() {
    QAccessibleInterface* window = InterfaceOf(frmMain);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(TreeFault(window, QString()), QString());
    // Cards come and go with their badges; the tree follows.
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QCOMPARE(TreeFault(window, QString()), QString());
}

void TestAccessibility::commandButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ButtonOf>("buttonOf"); // the window exists only once the row runs

    QTest::newRow("new task") << QStringLiteral("Новая задача")
                              << ButtonOf([] { return frmMain->btnNewTask; });
    QTest::newRow("settings") << QStringLiteral("Настройка")
                              << ButtonOf([] { return frmMain->btnParameters; });
    QTest::newRow("exit") << QStringLiteral("Выход") << ButtonOf([] { return frmMain->btnExit; });
}

void TestAccessibility::commandButtons() {
    QFETCH(QString, name);
    QFETCH(ButtonOf, buttonOf);
    const TSpeedButton* button = buttonOf();
    QAccessibleInterface* iface = FindInWindow(QAccessible::Button, name);
    QVERIFY(iface);
    QVERIFY(!iface->state().invisible);
    QCOMPARE(iface->parent(), InterfaceOf(frmMain->pnlRight));
    const QRect onScreen(frmMain->pnlRight->Widget()->mapToGlobal(button->BoundsRect().topLeft()),
                         button->BoundsRect().size());
    QCOMPARE(iface->rect(), onScreen);
    // Where the pointer is, the window finds the panel and the panel the button.
    QAccessibleInterface* panel = InterfaceOf(frmMain)->childAt(onScreen.center().x(), onScreen.center().y());
    QCOMPARE(panel, InterfaceOf(frmMain->pnlRight));
    QCOMPARE(panel->childAt(onScreen.center().x(), onScreen.center().y()), iface);
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
}

void TestAccessibility::pressNewTaskStartsANewTest() {
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QCOMPARE(currentTest->createdCount, 2);
    Press(QStringLiteral("Новая задача"));
    QCOMPARE(currentTest->createdCount, 2); // not inside the call
    QTRY_COMPARE(currentTest->createdCount, 1);
    QCOMPARE(currentTest->GetWrongCount(), 0);
    QVERIFY(!TrainerRun::Newest()->answered);
    QVERIFY(frmMain->lblWrongAnswers->Caption().IsEmpty());
}

void TestAccessibility::pressSettingsOpensTheDialog() {
    bool shown = false;
    WhileDialogIsModal([&] { shown = frmSettings->Widget()->isVisible(); });
    Press(QStringLiteral("Настройка"));
    QVERIFY(!frmSettings->Modal()); // the call returned before the dialog's loop began
    QTRY_VERIFY(shown);
    QTRY_VERIFY(!frmSettings->Widget()->isVisible());
}

// Pressed inside the program's loop, as a screen reader would, since closing the main window ends it.
void TestAccessibility::pressExitEndsTheLoop() {
    QTimer::singleShot(0, [] { Press(QStringLiteral("Выход")); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    Application->Run();
    QVERIFY(guard.isActive()); // ended by the press, not by the guard
    QVERIFY(!frmMain->Widget()->isVisible());
}

void TestAccessibility::statusLabels() {
    QAccessibleInterface* bar = InterfaceOf(frmMain->pnlBottom);
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    // Before any answer the labels are empty, the clock shows its stored time, named as a clock.
    QAccessibleInterface* clock = Find(bar, QAccessible::StaticText, QStringLiteral("Время 00:00"));
    QVERIFY(clock);
    QVERIFY(!Find(bar, QAccessible::StaticText, QStringLiteral("Ошибок: 0")));

    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    for (const QString& name : {QStringLiteral("Ошибок: 1"), QStringLiteral("Правильных ответов: 0")}) {
        QAccessibleInterface* label = Find(bar, QAccessible::StaticText, name);
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->parent(), bar);
    }
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    QVERIFY(Find(bar, QAccessible::StaticText, QStringLiteral("Ошибок: 1")));
    QVERIFY(Find(bar, QAccessible::StaticText, QStringLiteral("Правильных ответов: 1")));
    QVERIFY(!Find(bar, QAccessible::StaticText, QStringLiteral("Правильных ответов: 0")));

    // The clock reads as it shows, and its picture stays unnamed.
    AdvanceTickCount(1000);
    frmMain->tmrSecondTimer(nullptr);
    QCOMPARE(Name(clock), QStringLiteral("Время 00:01"));
    QCOMPARE(frmMain->lblTimer->Caption(), String("00:01"));
}

void TestAccessibility::badgeNames_data() {
    QTest::addColumn<TrainerRun::Answer>("answer");

    QTest::newRow("right") << TrainerRun::Answer::Right;
    QTest::newRow("wrong") << TrainerRun::Answer::Wrong;
}

// A badge reads as one text, which says what its caption and picture show, and a wrong one says so.
void TestAccessibility::badgeNames() {
    QFETCH(TrainerRun::Answer, answer);
    Task* card = TrainerRun::Newest();
    const QString expected =
        answer == TrainerRun::Answer::Right
            ? QStringLiteral("Верно")
            : QStringLiteral("Неверно, x = ") + SpokenText(IntToStr(card->expression->GetAnswer()));
    TrainerRun::AnswerNewest(answer);
    QVERIFY(card->result);
    QAccessibleInterface* badge = InterfaceOf(card->result->panel);
    QCOMPARE(badge->role(), QAccessible::StaticText);
    QCOMPARE(Name(badge), expected);
    QCOMPARE(badge->childCount(), 0);
    QCOMPARE(badge->parent(), InterfaceOf(card->panel));
    // The whole window finds it too, under the card that was answered.
    QCOMPARE(FindInWindow(QAccessible::StaticText, expected), badge);
}

void TestAccessibility::answerBoxCarriesItsEquation() {
    for (int answered = 0; answered < 2; ++answered) {
        Task* card = TrainerRun::Newest();
        QAccessibleInterface* box = InterfaceOf(card->answerEdit);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(Name(box), CardName(answered + 1, card));
        QCOMPARE(box->parent(), InterfaceOf(card->panel));
        TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    }
}

// On the active card the frame lies under the labels and the answer box; the pointer finds what is
// painted on top, as a click does.
void TestAccessibility::pointerFindsTheTopmostControl() {
    Task* card = TrainerRun::Newest();
    QAccessibleInterface* panel = InterfaceOf(card->panel);
    QWidget* widget = card->panel->Widget();
    const QPoint onLabel = widget->mapToGlobal(card->equationLabel->BoundsRect().center());
    const QPoint onBox = widget->mapToGlobal(card->answerEdit->BoundsRect().center());
    const QPoint onFrameOnly = widget->mapToGlobal(QPoint(400, 80)); // decoration, not presented
    QCOMPARE(Name(panel->childAt(onLabel.x(), onLabel.y())), CardName(1, card));
    QCOMPARE(panel->childAt(onLabel.x(), onLabel.y())->role(), QAccessible::StaticText);
    QCOMPARE(panel->childAt(onBox.x(), onBox.y()), InterfaceOf(card->answerEdit));
    QCOMPARE(panel->childAt(onFrameOnly.x(), onFrameOnly.y()), nullptr);
}

// The window's own boxes have no border; a bordered one starts its children two pixels in.
void TestAccessibility::graphicsInABorderedBoxSitWhereTheyArePainted() {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    auto* box = new TScrollBox(&form);
    box->SetParent(&form);
    box->SetBounds(10, 10, 200, 150);
    box->SetBorderStyle(bsSingle);
    auto* label = new TLabel(box);
    label->SetParent(box);
    label->SetCaption("Верно");
    label->SetBounds(20, 30, 60, 20);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));

    QAccessibleInterface* iface = Find(InterfaceOf(box), QAccessible::StaticText, QStringLiteral("Верно"));
    QVERIFY(iface);
    const QPoint painted = box->Widget()->mapToGlobal(QPoint(2, 2) + label->BoundsRect().topLeft());
    QCOMPARE(iface->rect(), QRect(painted, label->BoundsRect().size()));
    // Just inside the label's top-left corner, and just outside it.
    QCOMPARE(InterfaceOf(box)->childAt(painted.x(), painted.y()), iface);
    QVERIFY(InterfaceOf(box)->childAt(painted.x() - 1, painted.y() - 1) != iface);
}

void TestAccessibility::minusIsSpoken_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("root") << "x = -4" << QStringLiteral("x = минус 4");
    QTest::newRow("equation") << "-15 - 3 = 2x" << QStringLiteral("минус 15 минус 3 = 2x");
    QTest::newRow("no blanks") << "5-x" << QStringLiteral("5 минус x");
    QTest::newRow("none") << "Верно" << QStringLiteral("Верно");
    QTest::newRow("trailing blank") << "-x + 4 " << QStringLiteral("минус x + 4");
}

void TestAccessibility::minusIsSpoken() {
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(SpokenText(String::FromQString(text)), spoken);
}

// A card's place in the test is told once, with its equation, by its box and the label that names the
// box; the card itself is unnamed, so a screen reader does not say the place again as the focus enters
// it. An answered box describes its own verdict, the box waiting for an answer none.
void TestAccessibility::cardsTellTheirPlaceOnceWithTheirVerdict() {
    Task* first = TrainerRun::Newest();
    QAccessibleInterface* card = InterfaceOf(first->panel);
    QCOMPARE(Name(card), QString());
    QVERIFY(card->role() != QAccessible::Grouping);
    QCOMPARE(Name(InterfaceOf(first->answerEdit)), CardName(1, first));
    QCOMPARE(InterfaceOf(first->answerEdit)->text(QAccessible::Description), QString());
    // The equation is the box's label, so it is not read a second time on its own.
    QAccessibleInterface* equation = Find(card, QAccessible::StaticText, CardName(1, first));
    QVERIFY(equation);
    const auto labels = InterfaceOf(first->answerEdit)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first, equation);
    // On screen the card shows only its equation.
    QCOMPARE(first->equationLabel->Caption(), first->expression->GetText());

    const int root = first->expression->GetAnswer();
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    Task* second = TrainerRun::Newest();
    QCOMPARE(Name(InterfaceOf(second->answerEdit)), CardName(2, second));
    QCOMPARE(Name(InterfaceOf(second->panel)), QString());
    const QString wrong = QStringLiteral("Неверно, x = ") + SpokenText(IntToStr(root)) + ".";
    QCOMPARE(InterfaceOf(first->answerEdit)->text(QAccessible::Description), wrong);
    QCOMPARE(InterfaceOf(second->answerEdit)->text(QAccessible::Description), QString());
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    QCOMPARE(InterfaceOf(second->answerEdit)->text(QAccessible::Description), QStringLiteral("Верно."));
    QCOMPARE(InterfaceOf(first->answerEdit)->text(QAccessible::Description), wrong);
    QCOMPARE(InterfaceOf(TrainerRun::Newest()->answerEdit)->text(QAccessible::Description), QString());
    // The answered card holds its equation, its box and its badge.
    QVERIFY(Find(card, QAccessible::EditableText, CardName(1, first)));
    QVERIFY(
        Find(card, QAccessible::StaticText, QStringLiteral("Неверно, x = ") + SpokenText(IntToStr(root))));
}

// The last box keeps the focus; its description adds the counts and the mark to its verdict.
void TestAccessibility::lastBoxTellsTheCountsAndTheMark() {
    frmSettings->iptTasksCount->SetText("2");
    frmMain->btnNewTaskClick(nullptr);
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    Task* last = TrainerRun::Newest();
    const int root = last->expression->GetAnswer();
    TrainerRun::AnswerNewest(TrainerRun::Answer::Wrong);
    QVERIFY(last->answerEdit->Focused());
    QCOMPARE(InterfaceOf(last->answerEdit)->text(QAccessible::Description),
             QStringLiteral("Неверно, x = ") + SpokenText(IntToStr(root)) +
                 QStringLiteral(". Правильных ответов: 1. Ошибок: 1. Оценка: 2."));
}

// No picture, shape, empty label or bare panel is presented; the buttons and texts are.
void TestAccessibility::decorationIsNotPresented() {
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    QList<QAccessibleInterface*> all;
    Collect(InterfaceOf(frmMain), all);
    QStringList buttons;
    for (QAccessibleInterface* iface : all) {
        QVERIFY2(iface->role() != QAccessible::Graphic, qPrintable(Name(iface)));
        if (iface->role() == QAccessible::StaticText) {
            QVERIFY(!Name(iface).isEmpty());
        }
        if (iface->role() == QAccessible::Button) {
            buttons << Name(iface);
        }
    }
    QCOMPARE(buttons, QStringList({QStringLiteral("Закрыть"), QStringLiteral("Новая задача"),
                                   QStringLiteral("Настройка"), QStringLiteral("Выход"),
                                   QStringLiteral("Прокрутить вверх"), QStringLiteral("Прокрутить вниз")}));
    for (const TPanel* bare : {frmMain->Panel1, frmMain->Panel2}) {
        QVERIFY(!all.contains(InterfaceOf(bare)));
    }
    QVERIFY(!Find(InterfaceOf(frmMain->pnlBottom), QAccessible::StaticText, QStringLiteral("")));
}

void TestAccessibility::controlWithoutParentIsInNoTree() {
    // Owned by the window but not placed yet: neither is shown, so neither is read.
    auto* panel = new TPanel(frmMain);
    panel->SetAccessibleName("Waiting");
    auto* edit = new TEdit(frmMain);
    edit->SetAccessibleName("Waiting box");
    QList<QAccessibleInterface*> all;
    Collect(InterfaceOf(frmMain), all);
    QVERIFY(!all.contains(InterfaceOf(panel)));
    QVERIFY(!all.contains(InterfaceOf(edit)));
    QCOMPARE(TreeFault(InterfaceOf(frmMain), QString()), QString());
    // Placed, each joins the tree where its parent is.
    panel->SetParent(frmMain->pnlBottom);
    edit->SetParent(panel);
    QCOMPARE(InterfaceOf(panel)->parent(), InterfaceOf(frmMain->pnlBottom));
    QCOMPARE(InterfaceOf(edit)->parent(), InterfaceOf(panel));
    QVERIFY(InterfaceOf(frmMain->pnlBottom)->indexOfChild(InterfaceOf(panel)) >= 0);
    QCOMPARE(TreeFault(InterfaceOf(frmMain), QString()), QString());
    delete edit;
    delete panel;
}

void TestAccessibility::textQueriesAnswerAtTheEnd_data() {
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");

    QTest::newRow("word") << int(QAccessible::WordBoundary) << "-12"
                          << "7 ";
    QTest::newRow("char") << int(QAccessible::CharBoundary) << ""
                          << "2";
    QTest::newRow("line") << int(QAccessible::LineBoundary) << "7 -12"
                          << "";
}

// Qt's own text of a line edit loops for ever on a word query at the end; these answer.
void TestAccessibility::textQueriesAnswerAtTheEnd() {
    QFETCH(int, boundary);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QWidget* box = TrainerRun::Newest()->answerEdit->Widget();
    QTest::keyClicks(box, "7 -12");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(box)->textInterface();
    QVERIFY(text);
    const int end = text->characterCount();
    QCOMPARE(end, 5);
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    int start = -1;
    int stop = -1;
    QCOMPARE(text->textAtOffset(end, type, &start, &stop), at);
    QCOMPARE(text->textBeforeOffset(end, type, &start, &stop), before);
    QCOMPARE(text->textAfterOffset(end, type, &start, &stop), QString());
    QCOMPARE(start, end);
    // In the middle of the first word.
    QCOMPARE(text->textAtOffset(0, QAccessible::WordBoundary, &start, &stop), QStringLiteral("7 "));
    QCOMPARE(text->textAfterOffset(0, QAccessible::WordBoundary, &start, &stop), QStringLiteral("-12"));
    QCOMPARE(std::pair(start, stop), std::pair(2, 5));
}

void TestAccessibility::answeredBoxCannotBeEdited() {
    Task* card = TrainerRun::Newest();
    QAccessibleInterface* box = InterfaceOf(card->answerEdit);
    box->editableTextInterface()->insertText(0, QStringLiteral("4"));
    QCOMPARE(card->answerEdit->Text(), String("4")); // the active box takes text
    QVERIFY(box->state().editable);
    QTest::keyClick(card->answerEdit->Widget(), Qt::Key_Return);
    box->editableTextInterface()->insertText(0, QStringLiteral("5"));
    box->editableTextInterface()->deleteText(0, 1);
    box->setText(QAccessible::Value, QStringLiteral("6"));
    QCOMPARE(card->answerEdit->Text(), String("4"));
    QVERIFY(box->state().readOnly);
    QVERIFY(!box->state().editable);
}

// A box offers no text until it has had the focus once: Qt's bridge then drops the caret and text
// events a new box sends while it is set up, which a screen reader would take for the focus arriving
// and so miss the focus itself. From its first focus on it offers its text for good.
void TestAccessibility::boxOffersItsTextFromItsFirstFocus() {
    Task* first = TrainerRun::Newest();
    QAccessibleInterface* answered = InterfaceOf(first->answerEdit);
    QVERIFY(first->answerEdit->Focused());
    QVERIFY(answered->textInterface());
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    QVERIFY(answered->textInterface()); // kept once the focus has moved on
    QVERIFY(answered->editableTextInterface());
    QVERIFY(TrainerRun::Newest()->answerEdit->Focused());
    QVERIFY(InterfaceOf(TrainerRun::Newest()->answerEdit)->textInterface());

    // The settings' boxes hold their texts long before the dialog first gives one the focus.
    TEdit* tasks = frmSettings->iptTasksCount;
    QAccessibleInterface* waiting = InterfaceOf(tasks);
    QVERIFY(!tasks->Text().IsEmpty());
    QVERIFY(!waiting->textInterface());
    QVERIFY(!waiting->editableTextInterface());
    QCOMPARE(waiting->text(QAccessible::Value), tasks->Text().ToQString()); // still read as a value
    QCOMPARE(waiting->role(), QAccessible::EditableText);
    bool offered = false;
    WhileDialogIsModal([&] {
        QVERIFY(tasks->Focused());
        offered = waiting->textInterface() && waiting->editableTextInterface();
    });
    Press(QStringLiteral("Настройка"));
    QTRY_VERIFY(offered);
    QTRY_VERIFY(!frmSettings->Widget()->isVisible());
    QVERIFY(waiting->textInterface());
    QCOMPARE(waiting->textInterface()->text(0, waiting->textInterface()->characterCount()),
             tasks->Text().ToQString());
}

// With a screen reader listening, Qt 6.11 asks for a widget's interface while QWidget's constructor
// sets its parent, before the control's widget is one; a badge made then read as a nameless filler.
void TestAccessibility::controlMadeWhileListenedToReadsAsItself() {
    QAccessible::setActive(true);
    TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    Task* answered = currentTest->tasks[0];
    QAccessibleInterface* badge = InterfaceOf(answered->result->panel);
    const QString name = Name(badge);
    const QAccessible::Role role = badge->role();
    const bool inCard = InterfaceOf(answered->panel)->indexOfChild(badge) >= 0;
    QAccessible::setActive(false);
    QCOMPARE(role, QAccessible::StaticText);
    QCOMPARE(name, QStringLiteral("Верно"));
    QVERIFY(inCard);
}

// While the dialog is shown modally it is a modal dialog named «Настройка»; behind it the window's
// controls are insensitive to assistive technology only, and nothing there acts or can be edited.
void TestAccessibility::dialogIsModalAndTheWindowBehindIsOutOfReach() {
    Task* card = TrainerRun::Newest();
    QAccessibleInterface* dialog = InterfaceOf(frmSettings);
    QCOMPARE(dialog->role(), QAccessible::Window); // hidden, not modal
    bool checked = false;
    WhileDialogIsModal([&] {
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QVERIFY(dialog->state().modal);
        QCOMPARE(Name(dialog), QStringLiteral("Настройка"));
        QVERIFY(!dialog->state().disabled);
        QVERIFY(Find(dialog, QAccessible::Button, QStringLiteral("Сохранить")));
        QVERIFY(!Find(dialog, QAccessible::Button, QStringLiteral("Закрыть"))->state().disabled);
        QList<QAccessibleInterface*> all;
        Collect(InterfaceOf(frmMain), all);
        for (QAccessibleInterface* node : all) {
            QVERIFY2(node->role() != QAccessible::Client, "a bare widget is presented"); // the shield
        }
        CheckOutOfReachBehind(card);
        if (QTest::currentTestFailed()) {
            return;
        }
        checked = true;
    });
    Press(QStringLiteral("Настройка"));
    QTRY_VERIFY(checked);
    QTRY_VERIFY(!frmSettings->Widget()->isVisible());
    QVERIFY(!FindInWindow(QAccessible::Button, QStringLiteral("Новая задача"))->state().disabled);
    QCOMPARE(dialog->role(), QAccessible::Window);
}

// An error box drawn inside the window is a modal alert named by its caption, its text readable, its
// button focused and pressable; behind it the window is out of reach as behind the dialog.
void TestAccessibility::errorBoxIsAModalAlertAndTheWindowBehindIsOutOfReach() {
    Application->OnException = nullptr; // the real box
    Task* card = TrainerRun::Newest();
    bool checked = false;
    bool closedByThePress = false;
    WhileBoxIsOpen([&](TMessageForm* box) {
        QAccessibleInterface* alert = InterfaceOf(box);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QVERIFY(alert->state().modal);
        QVERIFY(!alert->state().disabled);
        QCOMPARE(Name(alert), Application->Title().ToQString()); // the caption the box shows
        QVERIFY(!Name(alert).isEmpty());
        QAccessibleTextInterface* text = alert->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Нет места на диске."));
        QCOMPARE(alert->text(QAccessible::Description), QString()); // read after the text, it says it twice
        QCOMPARE(alert->parent(), InterfaceOf(frmMain));            // found walking down from the window
        QCOMPARE(InterfaceOf(frmMain)->indexOfChild(alert) >= 0, true);
        QVERIFY(Find(alert, QAccessible::StaticText, QStringLiteral("Нет места на диске.")));
        // The caption is the alert's name and is not read a second time.
        QVERIFY(!Find(alert, QAccessible::StaticText, Name(alert)));
        QCOMPARE(TreeFault(InterfaceOf(frmMain), QString()), QString());

        QAccessibleInterface* button = Find(alert, QAccessible::Button, QStringLiteral("ОК"));
        QVERIFY(button);
        QCOMPARE(button, InterfaceOf(box->OkButton()));
        QCOMPARE(QApplication::focusWidget(), box->OkButton()->Widget());
        QVERIFY(button->state().focused);
        QList<QAccessibleInterface*> inAlert;
        Collect(alert, inAlert);
        for (QAccessibleInterface* node : inAlert) {
            QVERIFY2(node == button || !node->state().focused, "two focused"); // a screen reader asks which
        }
        QVERIFY(!button->state().disabled);

        CheckOutOfReachBehind(card);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(box->Widget()->isVisible());
        checked = true;

        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        closedByThePress = layertest::ShownMessageBox() != box;
    });
    ShowErrorBox();
    QVERIFY(checked);
    QVERIFY(!closedByThePress); // the press came back through the loop, not inside the call
    QVERIFY(!layertest::ShownMessageBox());
    QVERIFY(!FindInWindow(QAccessible::Button, QStringLiteral("Новая задача"))->state().disabled);
    QVERIFY(!InterfaceOf(card->answerEdit)->state().disabled);
    QCOMPARE(QApplication::focusWidget(), card->answerEdit->Widget());
}

// An error while the dialog is up: the box is the innermost, so the dialog's own buttons are out of
// reach until it closes, and then the dialog is as before.
void TestAccessibility::errorBoxOverTheDialogPutsTheDialogOutOfReach() {
    Application->OnException = nullptr;
    bool checked = false;
    WhileDialogIsModal([&] {
        QAccessibleInterface* save =
            Find(InterfaceOf(frmSettings), QAccessible::Button, QStringLiteral("Сохранить"));
        QVERIFY(save);
        WhileBoxIsOpen([&](TMessageForm* box) {
            QVERIFY(save->state().disabled);
            QVERIFY(InterfaceOf(frmSettings)->state().disabled); // the box is drawn over it
            QVERIFY(!InterfaceOf(frmMain)->state().disabled);    // the window holds both
            QVERIFY(FindInWindow(QAccessible::Button, QStringLiteral("Выход"))->state().disabled);
            QTest::keyClick(box->OkButton()->Widget(), Qt::Key_Space);
            checked = true;
        });
        ShowErrorBox();
        QVERIFY(!save->state().disabled);
        QVERIFY(FindInWindow(QAccessible::Button, QStringLiteral("Выход"))->state().disabled);
    });
    Press(QStringLiteral("Настройка"));
    QTRY_VERIFY(checked);
    QTRY_VERIFY(!frmSettings->Widget()->isVisible());
}

// The help box, before the window is up, is a window of its own: the alert holds its message as its
// own text, so that a screen reader needs no second object to read it, and the label stays.
void TestAccessibility::boxInAWindowHoldsItsMessageAsText() {
    const QString message = QStringLiteral("Количество_зачад Количество_слагаемых Диапазон");
    Application->OnMessageBox = nullptr; // the real box
    frmMain->Hide();
    bool checked = false;
    WhileBoxIsOpen([&](TMessageForm* box) {
        QVERIFY(box->Widget()->isWindow());
        QAccessibleInterface* alert = InterfaceOf(box);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(Name(alert), QStringLiteral("Параметры командной строки"));
        QVERIFY(alert->state().modal);
        QAccessibleTextInterface* text = alert->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), message.size());
        QCOMPARE(text->text(0, text->characterCount()), message);
        QCOMPARE(text->text(-5, 10), message.left(10)); // out of range is cut, never a crash
        QCOMPARE(text->text(40, 1000), message.mid(40));
        QCOMPARE(text->text(1000, 2000), QString());
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(20, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("Количество_слагаемых"));
        QCOMPARE(alert->text(QAccessible::Description), QString()); // read after the text, it says it twice
        QVERIFY(Find(alert, QAccessible::StaticText, message));
        QVERIFY(Find(alert, QAccessible::Button, QStringLiteral("ОК"))->state().focused);
        checked = true;
        box->Close();
    });
    QCOMPARE(Application->MessageBox(String::FromQString(message), "Параметры командной строки", MB_OK),
             IDOK);
    QVERIFY(checked);
}

// A press has no duration, so the scroll buttons' press scrolls by one card, 130 pixels.
void TestAccessibility::scrollButtonsScrollByOneCard() {
    for (int i = 0; i < 6; ++i) {
        TrainerRun::AnswerNewest(TrainerRun::Answer::Right);
    }
    TControlScrollBar* bar = frmMain->sbxWorkRegion->VertScrollBar();
    const int end = bar->Position();
    QVERIFY(end > 2 * Test::pitch);
    Press(QStringLiteral("Прокрутить вверх"));
    QTRY_COMPARE(bar->Position(), end - Test::pitch);
    Press(QStringLiteral("Прокрутить вверх"));
    QTRY_COMPARE(bar->Position(), end - 2 * Test::pitch);
    Press(QStringLiteral("Прокрутить вниз"));
    QTRY_COMPARE(bar->Position(), end - Test::pitch);
    QVERIFY(!frmMain->tmrScrollbar->Enabled()); // nothing left scrolling
}

// Qt forgets an object's interface when the object goes. One it kept would be handed out again for
// the next object made at the same address, dead: a new card's box, or the work region's bar of the
// next window, would be missing from what a screen reader sees.
void TestAccessibility::closedWindowLeavesNoInterfaceBehind() {
    QList<QAccessibleInterface*> all;
    Collect(InterfaceOf(frmMain), all);
    QList<QAccessible::Id> ids;
    for (QAccessibleInterface* interface : all) {
        if (interface->object() && interface->object()->isWidgetType()) {
            ids.append(QAccessible::uniqueId(interface));
        }
    }
    QVERIFY(std::any_of(all.begin(), all.end(), [](QAccessibleInterface* interface) {
        return interface->role() == QAccessible::ScrollBar;
    }));
    run.reset();
    for (const QAccessible::Id id : std::as_const(ids)) {
        QAccessibleInterface* left = QAccessible::accessibleInterface(id);
        QVERIFY2(!left, qPrintable(QString("role %1 kept").arg(left ? int(left->role()) : 0)));
    }
}

TRAINER_TEST_MAIN(TestAccessibility, QApplication, testmain::accessible)

#include "tst_accessibility.moc"
