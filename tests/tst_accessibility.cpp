// The main window as assistive technology reads it through Qt's accessibility interface, offscreen:
// the command buttons, the status labels, the badges and the answer boxes, found by walking the
// interface tree down from the window.
#include "TrainerRun.h"

#include "TaskResult.h"

#include <QAccessible>
#include <QApplication>
#include <QScreen>
#include <QTimer>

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

QString Utf8(const String& text) {
    return text.ToQString();
}

// Presses a command button through its accessible action.
void Press(const QString& name) {
    QAccessibleInterface* button = FindInWindow(QAccessible::Button, name);
    QVERIFY2(button, qPrintable(name));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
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
    void badgeCaptions_data();
    void badgeCaptions();
    void answerBoxCarriesItsEquation();
    void pointerFindsTheTopmostControl();
    void graphicsInABorderedBoxSitWhereTheyArePainted();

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
    QCOMPARE(currentTest->createdCount, 1);
    QCOMPARE(currentTest->GetWrongCount(), 0);
    QVERIFY(!TrainerRun::Newest()->answered);
    QVERIFY(frmMain->lblWrongAnswers->Caption().IsEmpty());
}

void TestAccessibility::pressSettingsOpensTheDialog() {
    bool shown = false;
    // The dialog is modal: it is looked at, and closed, from inside its own loop.
    QTimer::singleShot(0, [&] {
        shown = frmSettings->Widget()->isVisible();
        frmSettings->Close();
    });
    Press(QStringLiteral("Настройка"));
    QVERIFY(shown);
    QVERIFY(!frmSettings->Widget()->isVisible());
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
    // Before any answer the labels are empty, the clock shows its stored time.
    QAccessibleInterface* clock = Find(bar, QAccessible::StaticText, QStringLiteral("00:00"));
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

    // The clock reads as it shows.
    frmMain->tmrSecondTimer(nullptr);
    QCOMPARE(Name(clock), QStringLiteral("00:01"));
}

void TestAccessibility::badgeCaptions_data() {
    QTest::addColumn<TrainerRun::Answer>("answer");

    QTest::newRow("right") << TrainerRun::Answer::Right;
    QTest::newRow("wrong") << TrainerRun::Answer::Wrong;
}

void TestAccessibility::badgeCaptions() {
    QFETCH(TrainerRun::Answer, answer);
    Task* card = TrainerRun::Newest();
    const QString expected = answer == TrainerRun::Answer::Right
                                 ? QStringLiteral("Верно")
                                 : QStringLiteral("x = %1").arg(card->expression->GetAnswer());
    TrainerRun::AnswerNewest(answer);
    QVERIFY(card->result);
    QAccessibleInterface* badge = InterfaceOf(card->result->panel);
    QCOMPARE(badge->parent(), InterfaceOf(card->panel));
    QAccessibleInterface* caption = Find(badge, QAccessible::StaticText, expected);
    QVERIFY(caption);
    QCOMPARE(caption->parent(), badge);
    QVERIFY(Find(badge, QAccessible::Graphic, QString()));
    // The whole window finds it too, under the card that was answered.
    QCOMPARE(FindInWindow(QAccessible::StaticText, expected), caption);
}

void TestAccessibility::answerBoxCarriesItsEquation() {
    for (int answered = 0; answered < 2; ++answered) {
        Task* card = TrainerRun::Newest();
        QAccessibleInterface* box = InterfaceOf(card->answerEdit);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(Name(box), Utf8(card->expression->GetText()));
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
    const QPoint onFrameOnly = widget->mapToGlobal(QPoint(400, 80));
    QCOMPARE(Name(panel->childAt(onLabel.x(), onLabel.y())), Utf8(card->expression->GetText()));
    QCOMPARE(panel->childAt(onLabel.x(), onLabel.y())->role(), QAccessible::StaticText);
    QCOMPARE(panel->childAt(onBox.x(), onBox.y()), InterfaceOf(card->answerEdit));
    QCOMPARE(panel->childAt(onFrameOnly.x(), onFrameOnly.y())->role(), QAccessible::Graphic);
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

int main(int argc, char* argv[]) {
    // The programs under test come and go; Qt's application lives across them.
    QApplication qt(argc, argv);
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
