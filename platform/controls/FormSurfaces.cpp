#include "platform/controls/Forms.h"

#include "platform/controls/FormWindow.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/Modality.h"
#include "platform/controls/Widgets.h"

#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>
#include <array>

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

void TForm::WatchKeyboard() {
    if (window->watchingKeyboard) {
        return;
    }
    window->watchingKeyboard = true;
    const auto placeSurfaces = [] {
        if (LayerState* layer = TheLayerState()) {
            for (TForm* surface : layer->surfaces) {
                if (surface->Widget()->isVisible()) {
                    surface->PlaceInsideMainForm();
                }
            }
        }
    };
    ::WatchKeyboard(&window->context, placeSurfaces);
    // A form too high for the part left keeps the box the pupil moves to in sight.
    QObject::connect(qApp, &QApplication::focusChanged, &window->context, [placeSurfaces] {
        if (!ShownKeyboard().isNull()) {
            placeSurfaces();
        }
    });
}

// The keyboard's rectangle is in the window's Qt pixels, the bounds in design pixels: the keyboard
// is taken as the design rows and columns it covers even in part. Of the bands beside it, the first
// that holds the form whole, above first, where a docked keyboard leaves its room; where none does,
// the taller of the bands above and below it.
QRect TForm::FreeOfKeyboard(QSize form) const {
    const QRect bounds = BoundsRect();
    const QRect keyboard = ShownKeyboard();
    const QWidget* widget = Widget();
    if (keyboard.isEmpty() || !widget->isVisible()) {
        return bounds;
    }
    const QRect client(0, 0, ClientWidth(), ClientHeight());
    const QRect covered =
        WidgetToClient(QRect(widget->mapFrom(widget->window(), keyboard.topLeft()), keyboard.size())) &
        client;
    if (covered.isEmpty()) {
        return bounds;
    }
    const QRect above(client.left(), client.top(), client.width(), covered.top() - client.top());
    const QRect below(client.left(), covered.bottom() + 1, client.width(),
                      client.bottom() - covered.bottom());
    const QRect left(client.left(), client.top(), covered.left() - client.left(), client.height());
    const QRect right(covered.right() + 1, client.top(), client.right() - covered.right(), client.height());
    QRect free = below.height() > above.height() ? below : above;
    for (const QRect& band : std::array{above, below, left, right}) {
        if (band.width() >= form.width() && band.height() >= form.height()) {
            free = band;
            break;
        }
    }
    return free.translated(bounds.topLeft());
}

// While the on-screen keyboard is up, a centred form is centred in the part of the main form it
// leaves. One too high for that part has its top at the part's top, so that its caption, its
// closing button and its first boxes show; if the box with the focus lies lower, the form rises
// until that box shows above the keyboard, as the pupil types there. The rest, «Сохранить» among
// it, shows whole again once the keyboard goes.
void TForm::PlaceInsideMainForm() {
    const TForm* main = LayerMainForm();
    if (position == poMainFormCenter) {
        const QRect around = main->FreeOfKeyboard(QSize(Width(), Height()));
        int top = around.y() + (around.height() - Height()) / 2;
        if (Height() > around.height()) {
            top = around.y();
            QWidget* focus = QApplication::focusWidget();
            if (focus && Widget()->isAncestorOf(focus)) {
                const QRect box = WidgetToClient(QRect(focus->mapTo(Widget(), QPoint(0, 0)), focus->size()))
                                      .translated(ClientOrigin());
                top = std::min(top, around.y() + around.height() - (box.y() + box.height()));
            }
        }
        SetBounds(around.x() + (around.width() - Width()) / 2, top, Width(), Height());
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
