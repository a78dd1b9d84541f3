#include "tests/LayerTest.h"

#include "platform/controls/StdCtrls.h"
#include "platform/text/SysUtils.h"
#include "tests/TestMain.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

using namespace layertest;

// The trainer on a system without Qt's Russian translation (no qt6-translations-l10n): the qt.conf
// compiled into this test sends Qt to an empty translations folder, its other paths the system's.
class TestQtTextsAbsent : public QObject {
    Q_OBJECT

private slots:
    void qtFindsNoTranslation();
    void editMenuStaysInQtsEnglish();
    void boxesSayOkInCyrillicLetters();
};

void TestQtTextsAbsent::qtFindsNoTranslation() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QCOMPARE(folder, QStringLiteral(NO_TRANSLATIONS));
    QVERIFY(!QFileInfo::exists(folder + "/qtbase_ru.qm"));
    // Nor does the program carry a translation of its own in its resources.
    QStringList carried;
    for (QDirIterator it(":/", QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.endsWith(".qm")) {
            carried << path;
        }
    }
    QCOMPARE(carried, QStringList{});
}

// Nothing else gives Qt's texts in Russian: they are Qt's English, and the edit still has its menu.
void TestQtTextsAbsent::editMenuStaysInQtsEnglish() {
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    QMenu* menu = static_cast<QLineEdit*>(edit->Widget())->createStandardContextMenu(); // the edit's child
    QStringList actions;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            actions << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
    }
    QCOMPARE(actions, (QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}));
}

// The button of the help box (a window of its own, before the main form is on screen) and of the
// error box (drawn inside the main form) is the program's own word, not Qt's Latin OK.
void TestQtTextsAbsent::boxesSayOkInCyrillicLetters() {
    QStringList buttons;
    QList<bool> windows; // whether each box was a window of its own
    QTimer poll;
    poll.callOnTimeout([&] {
        if (TMessageForm* box = ShownMessageBox()) {
            buttons << box->OkButton()->Caption().ToQString();
            windows << box->Widget()->isWindow();
            box->Close();
        }
    });
    poll.start(10);
    QCOMPARE(Application->MessageBox("Количество_зачад Количество_слагаемых Диапазон",
                                     "Параметры командной строки", 0),
             IDOK);
    QCOMPARE(buttons, QStringList{"ОК"}); // Cyrillic letters
    QCOMPARE(windows, QList<bool>{true});

    TForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    mainForm->SetBorderStyle(bsNone);
    mainForm->SetBounds(0, 0, 640, 480);
    mainForm->Show();
    QVERIFY(QTest::qWaitForWindowActive(mainForm->Widget()));
    Application->ShowException(Exception("'x' is not a valid integer value"));
    delete mainForm;
    QCOMPARE(buttons, (QStringList{"ОК", "ОК"}));
    QCOMPARE(windows, (QList<bool>{true, false}));
}

TRAINER_TEST_MAIN(TestQtTextsAbsent, testmain::Layer)
#include "tst_qttexts_absent.moc"
