// The pointer over the main window and the settings dialog: the hand shows over the hand-cursor
// buttons and nowhere else, however the pointer came there. On a screen of the design size, so
// that the scroll column lies clear of the command panel.
#include "tests/TrainerRun.h"

#include "tests/LayerTest.h"
#include "tests/TestMain.h"

#include <QTimer>
#include <QtTest>

#include <functional>

using namespace layertest;

namespace {

// Where a control lies in its form's coordinates; the dialog is drawn inside the main window, so its
// form is not the window.
QPoint InForm(const TControl* control, QPoint offset) {
    const TWinControl* form = control->Parent();
    while (form->Parent()) {
        form = form->Parent();
    }
    return control->Parent()->Widget()->mapTo(form->Widget(), control->BoundsRect().topLeft() + offset);
}
QPoint CentreInForm(const TControl* control) {
    return InForm(control, QPoint(control->Width() / 2, control->Height() / 2));
}

// Runs the steps once the settings dialog is up in its own loop; the click that opens it may let
// events through before it gets there.
void WhenDialogOpen(QTimer& poll, std::function<void()> steps) {
    poll.disconnect();
    QObject::connect(&poll, &QTimer::timeout, [&poll, steps] {
        if (frmSettings->Modal() && frmSettings->Widget()->isVisible()) {
            poll.stop();
            steps();
        }
    });
    poll.start(10);
}

} // namespace

class PointerTest : public QObject {
    Q_OBJECT

private slots:
    void handCursorExactlyOverHandButtons();
};

void PointerTest::handCursorExactlyOverHandButtons() {
    TrainerRun program;
    QVERIFY(program.Show());
    QVERIFY(QTest::qWaitForWindowActive(frmMain->Widget()));
    auto shapeAt = [](const TForm* form, QPoint point) {
        PointAt(form, point);
        return CursorAt(form, point);
    };
    // The bare places of the main window: none shows the hand, whatever the pointer crossed before.
    const QPoint margin = InForm(
        frmMain->pnlRight, QPoint(10, CentreInForm(frmMain->btnParameters).y() - frmMain->pnlRight->Top()));
    const QPoint bar = CentreInForm(frmMain->Panel2);
    const QPoint green = InForm(frmMain->sbxWorkRegion, QPoint(300, frmMain->sbxWorkRegion->Height() - 10));
    auto bareShapes = [&] {
        return QList<Qt::CursorShape>{shapeAt(frmMain, margin), shapeAt(frmMain, bar),
                                      shapeAt(frmMain, green)};
    };
    const QList<Qt::CursorShape> arrows{Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor};

    for (TSpeedButton* button : {frmMain->btnUpArrow, frmMain->SpeedButton2, frmMain->SpeedButton1,
                                 frmMain->btnNewTask, frmMain->btnParameters, frmMain->btnExit}) {
        QCOMPARE(shapeAt(frmMain, CentreInForm(button)), Qt::PointingHandCursor);
    }
    QCOMPARE(shapeAt(frmMain, CentreInForm(frmMain->btnUpArrow)), Qt::PointingHandCursor);
    QCOMPARE(shapeAt(frmMain, bar), Qt::ArrowCursor); // straight down from the up arrow
    QCOMPARE(bareShapes(), arrows);

    // Save closes the dialog with the pointer over where it was.
    QList<Qt::CursorShape> inDialog;
    QTimer poll;
    QTimer guard; // a failure must not leave the test waiting in the dialog's loop
    guard.callOnTimeout([] { frmSettings->Close(); });
    guard.start(10000);
    WhenDialogOpen(poll, [&] {
        const QPoint ground(10, 120);
        inDialog << shapeAt(frmSettings, CentreInForm(frmSettings->SpeedButton2))
                 << shapeAt(frmSettings, ground)
                 << shapeAt(frmSettings, CentreInForm(frmSettings->SpeedButton1));
        ClickAt(frmSettings, CentreInForm(frmSettings->SpeedButton2));
    });
    ClickAt(frmMain, CentreInForm(frmMain->btnParameters));
    QCOMPARE(inDialog,
             (QList<Qt::CursorShape>{Qt::PointingHandCursor, Qt::ArrowCursor, Qt::PointingHandCursor}));
    QVERIFY(!frmSettings->Widget()->isVisible());
    QCOMPARE(bareShapes(), arrows);
    QCOMPARE(shapeAt(frmMain, CentreInForm(frmMain->btnParameters)), Qt::PointingHandCursor);

    // Opened again, the dialog's ground shows the arrow; the corner cross closes it.
    inDialog.clear();
    WhenDialogOpen(poll, [&] {
        inDialog << shapeAt(frmSettings, QPoint(10, 120)) << shapeAt(frmSettings, QPoint(129, 190));
        ClickAt(frmSettings, CentreInForm(frmSettings->SpeedButton1));
    });
    ClickAt(frmMain, CentreInForm(frmMain->btnParameters));
    QCOMPARE(inDialog, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    QVERIFY(!frmSettings->Widget()->isVisible());
    QCOMPARE(bareShapes(), arrows);
    QVERIFY(guard.isActive());
}

TRAINER_TEST_MAIN(PointerTest, QApplication)

#include "tst_pointer.moc"
