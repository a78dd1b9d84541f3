#include "platform/surfaces/Surfaces.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/ModalShield.h"
#include "platform/controls/Modality.h"
#include "platform/controls/Widgets.h"
#include "platform/graphics/Painting.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

// The word on a message box's button is the program's own, in Cyrillic letters: Qt's Russian
// translation leaves OK in Latin letters, and a system may be without that translation at all.
void SayOk(QMessageBox& box) {
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setText(QStringLiteral("ОК"));
    }
}

// While the main form is on screen a message box is drawn inside it, its caption above it, over a shield that
// keeps every click from the main form, so no window manager or compositor can put it below the main form,
// give it a task or let a panel come over it.
void RunMessageBoxInside(QWidget* host, int icon, const QString& caption, const QString& text) {
    ControlWidget::ForgetHoverEverywhere();
    const QPointer<QWidget> focusBelow = host->focusWidget();
    const QPointer<QWidget> shield = NewModalShield(host);
    // Owned by the main form, so that a main form that goes while the box is up takes the box along.
    const QPointer<QFrame> frame = new QFrame(host, Qt::SubWindow); // keeps the Tab key within it
    // A modal alert from before anything in it is made: Qt meets its widgets while it makes them.
    ModalBoxOpened(frame, caption, text);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    frame->setAutoFillBackground(true);
    // Drawn inside the window, it takes the window's scale: its text, and the room around it.
    const qreal scale = LayerScale();
    frame->setFont(ScaledFont(frame->font(), scale));
    auto* layout = new QVBoxLayout(frame);
    if (!qFuzzyCompare(scale, 1.0)) {
        const QMargins room = layout->contentsMargins();
        layout->setContentsMargins(PixelLength(room.left(), scale), PixelLength(room.top(), scale),
                                   PixelLength(room.right(), scale), PixelLength(room.bottom(), scale));
        layout->setSpacing(PixelLength(layout->spacing(), scale));
    }
    auto* title = new QLabel(caption, frame);
    HideFromAccessibility(title); // the box is named by it
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    const QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Icon(icon), caption, text, QMessageBox::Ok, frame);
    box->setWindowFlags(Qt::Widget);
    SayOk(*box);
    layout->addWidget(box);
    // The box takes its size as it is shown; the frame fits it then, centred on the main form.
    frame->show();
    layout->activate();
    frame->adjustSize();
    frame->move((host->width() - frame->width()) / 2, (host->height() - frame->height()) / 2);
    frame->raise();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->setFocus(Qt::OtherFocusReason);
    }
    box->exec();
    ModalBoxClosed(frame);
    delete frame;
    delete shield;
    if (focusBelow && focusBelow->isVisible()) {
        focusBelow->setFocus(Qt::OtherFocusReason);
    }
}
