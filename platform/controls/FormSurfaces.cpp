#include "platform/controls/Forms.h"

#include "platform/controls/FormWindow.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/Modality.h"
#include "platform/controls/Widgets.h"

#include <QEventLoop>
#include <QWidget>

// A dialog over the main form is a surface drawn inside it, not a window of its own: so no window
// manager or compositor can give it a task, place it elsewhere, lose it under the main form or let
// panels come over the main form while it has the focus, and its rounded shape is drawn by us.
void TForm::MoveInsideMainForm() {
    QWidget* host = MainFormWidget();
    if (!host || Widget()->parentWidget() == host) {
        return;
    }
    Widget()->setParent(host, WindowFlags(true));
    if (LayerState* layer = TheLayerState()) {
        layer->surfaces.push_back(this);
    }
}

// Back to a hidden window of its own, for a main form that goes before it; shown again, it is
// placed anew.
void TForm::LeaveMainForm() {
    if (LayerState* layer = TheLayerState()) {
        std::erase(layer->surfaces, this);
    }
    if (modalLoop) {
        modalLoop->exit(mrCancel);
    }
    delete window->shield;
    Widget()->hide();
    Widget()->setParent(nullptr, WindowFlags(false));
    TControl::SetVisible(false);
    placed = false;
}

void TForm::PlaceInsideMainForm() {
    const TForm* main = LayerMainForm();
    if (position == poMainFormCenter) {
        const QRect around = main->BoundsRect();
        SetBounds(around.x() + (around.width() - Width()) / 2, around.y() + (around.height() - Height()) / 2,
                  Width(), Height());
    }
    ShowBoundsInsideMainForm();
}

void TForm::ShowBoundsInsideMainForm() {
    const TForm* main = LayerMainForm();
    const QSize was = Widget()->size();
    Widget()->setGeometry(main->ClientToWidget(BoundsRect().translated(-main->BoundsRect().topLeft())));
    if (Widget()->size() != was) {
        PlaceChildWidgets();
    }
}

TModalResult TForm::ShowModal() {
    SetVisible(false);
    modalResult = mrNone;
    ControlWidget::ForgetHoverEverywhere();
    QEventLoop loop;
    modalLoop = &loop; // set first: a modal form is drawn inside the main form
    QWidget* host = MainFormWidget();
    const bool inside = host && host->isVisible();
    if (!inside) {
        Widget()->setWindowModality(Qt::ApplicationModal);
    }
    // Modal from before it shows, so that assistive technology meets it as a modal dialog.
    NotifyModalChanged(this);
    SetVisible(true);
    if (Widget()->isVisible()) { // OnShow may have closed it
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop = nullptr;
    NotifyModalChanged(this);
    if (!inside) {
        Widget()->setWindowModality(Qt::NonModal);
        // Back to the form below, to the control last focused there, with or without a window manager.
        if (host && host->isVisible()) {
            host->activateWindow();
            if (QWidget* focus = host->focusWidget()) {
                focus->setFocus(Qt::ActiveWindowFocusReason);
            }
        }
    }
    return modalResult == mrNone ? mrCancel : modalResult;
}
