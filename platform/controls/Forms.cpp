#include "platform/controls/Forms.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/FormWindow.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/ModalShield.h"
#include "platform/controls/Modality.h"
#include "platform/controls/Widgets.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {

bool IsInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// The first control of a form in tab order that takes the focus: where the focus goes when the
// form opens.
QWidget* FirstInTabOrder(QWidget* container) {
    for (QWidget* next = container->nextInFocusChain(); next && next != container;
         next = next->nextInFocusChain()) {
        if (container->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(container) && next->isEnabled()) {
            return next;
        }
    }
    return nullptr;
}

// Where the teacher works: on X11 the monitor under the pointer, not the primary one Qt would take.
// A Wayland client knows no pointer position and leaves the output to the compositor.
QScreen* StartingScreen(QWidget* widget) {
    if (widget->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return widget->screen();
    }
    QScreen* under = QGuiApplication::screenAt(QCursor::pos());
    return under ? under : widget->screen();
}

} // namespace

TForm::TForm(TComponent* owner)
    : TWinControl(owner, new FormWidget)
    , window(std::make_unique<FormWindow>()) {
    SetTabStop(false);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    ApplyWindowFlags();
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    if (modalLoop) {
        modalLoop->exit(mrCancel);
        modalLoop = nullptr;
        NotifyModalChanged(this);
    }
    if (LayerState* layer = TheLayerState()) {
        std::erase(layer->surfaces, this);
    }
    // The forms drawn inside this one destroy their widgets themselves: handed back first, or Qt
    // would delete them with this widget's children and their forms a second time.
    const QObjectList children = Widget()->children();
    for (QObject* child : children) {
        auto* inside = qobject_cast<FormWidget*>(child);
        if (inside && inside->Form() && !inside->Form()->Parent()) {
            inside->Form()->LeaveMainForm();
        }
    }
    delete window->shield;
    if (LayerState* layer = TheLayerState(); layer && layer->mainForm == this) {
        layer->mainForm = nullptr; // no dangling main form for placement and focus
    }
}

QWidget* TForm::MainFormWidget() const {
    const TForm* main = LayerMainForm();
    if (!main || main == this) {
        return nullptr;
    }
    return main->Widget();
}

bool TForm::InsideMainForm() const {
    return !Widget()->isWindow();
}

Qt::WindowFlags TForm::WindowFlags(bool inside) const {
    Qt::WindowFlags flags = inside ? Qt::SubWindow : Qt::Window; // a sub-window keeps Tab within it
    if (borderStyle == bsNone) {
        flags |= Qt::FramelessWindowHint;
    }
    return flags;
}

void TForm::ApplyWindowFlags() {
    const bool wasVisible = Widget()->isVisible();
    Widget()->setWindowFlags(WindowFlags(InsideMainForm()));
    if (wasVisible) {
        Widget()->show();
    }
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    borderStyle = value;
    ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState value) {
    if (value == wsMaximized && windowState != wsMaximized) {
        designedWidth = Width();
        designedHeight = Height();
    }
    windowState = value;
    if (Widget()->isVisible()) {
        PlaceBeforeShow();
    }
}

void TForm::SetSmallestClient(int width, int height) {
    smallestWidth = width;
    smallestHeight = height;
}

void TForm::SetPosition(TPosition value) {
    position = value;
}

void TForm::CaptionChanged() {
    Widget()->setWindowTitle(Caption().ToQString());
}

void TForm::PlaceBeforeShow() {
    if (LayerMainForm() == this) {
        WatchKeyboard();
    }
    QScreen* screen = Widget()->screen();
    if (windowState == wsMaximized && screen) {
        if (QScreen* starting = StartingScreen(Widget()); starting != screen) {
            Widget()->setScreen(starting);
            screen = starting;
        }
        const bool rescaled = FitScreenToDesign(screen);
        // The full-screen state keeps the window over panels and docks wherever a window manager or
        // compositor acts on it; the geometry covers the screen where none does.
        TakeScreenArea(screen->geometry());
        if (rescaled) {
            ApplyScaleEverywhere();
        }
        const Qt::WindowState state = borderStyle == bsNone ? Qt::WindowFullScreen : Qt::WindowMaximized;
        Widget()->setWindowState(state);
        WatchScreens();
        return;
    }
    if (InsideMainForm()) {
        if (!placed) {
            placed = true;
            PlaceInsideMainForm();
        } else {
            ShowBoundsInsideMainForm();
        }
        return;
    }
    if (placed) {
        return; // a centred form stays where it was first shown
    }
    placed = true;
    QRect around;
    if (position == poMainFormCenter && MainFormWidget()) {
        around = LayerMainForm()->BoundsRect();
    } else if ((position == poScreenCenter || position == poDesktopCenter || position == poMainFormCenter) &&
               screen) {
        around = screen->geometry();
    }
    if (around.isValid()) {
        SetBounds(around.x() + (around.width() - Width()) / 2, around.y() + (around.height() - Height()) / 2,
                  Width(), Height());
    }
}

void TForm::BoundsChanged(const QRect& old) {
    if (!InsideMainForm()) {
        TWinControl::BoundsChanged(old);
    } else {
        ShowBoundsInsideMainForm();
        if (old.size() != BoundsRect().size()) {
            ClientSizeChanged();
        }
    }
    if (LayerState* layer = TheLayerState(); layer && layer->mainForm == this) {
        // The surfaces inside go with it; a centred one stays centred on a screen of another size,
        // and one hidden now is centred anew when it next opens, rather than kept at a place that
        // may lie off the smaller screen.
        for (TForm* surface : layer->surfaces) {
            if (surface->Widget()->isVisible()) {
                surface->PlaceInsideMainForm();
            } else if (old.size() != BoundsRect().size()) {
                surface->placed = false;
            }
        }
    }
}

void TForm::SetVisible(bool value) {
    if (value == Widget()->isVisible() && value == Visible()) {
        return;
    }
    QWidget* host = MainFormWidget();
    if (value) {
        ShowPlacedControls(); // the form shows with its controls, not without them for a frame
        const bool belongsInside = host && host->isVisible() && windowState != wsMaximized &&
                                   (position == poMainFormCenter || Modal());
        if (belongsInside) {
            MoveInsideMainForm();
        }
        PlaceBeforeShow();
        if (OnShow) {
            Dispatch([this] { OnShow(this); });
        }
    }
    if (InsideMainForm()) {
        if (value) {
            if (!IsInside(host->focusWidget(), Widget())) {
                window->focusBelow = host->focusWidget();
            }
            if (Modal() && !window->shield) {
                window->shield = NewModalShield(host);
            }
        } else {
            delete window->shield;
            // Back to the control focused below before, unless the program has focused another
            // meanwhile (Save focuses the new test's first card).
            QWidget* focus = host ? host->focusWidget() : nullptr;
            QWidget* target = focus && !IsInside(focus, Widget()) ? focus : window->focusBelow.data();
            if (target && target->isVisible()) {
                target->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    TControl::SetVisible(value);
    Widget()->setVisible(value);
    if (value && windowState == wsMaximized && borderStyle == bsNone && !InsideMainForm() &&
        !(Widget()->windowState() & Qt::WindowFullScreen)) {
        Widget()->setWindowState(Qt::WindowFullScreen);
    }
    if (value) {
        if (InsideMainForm()) {
            Widget()->raise();
        }
        Widget()->activateWindow();
        if (!IsInside(QApplication::focusWidget(), Widget()) && Widget()->isVisible()) {
            if (QWidget* first = FirstInTabOrder(Widget())) {
                first->setFocus(Qt::TabFocusReason);
            }
        }
    }
}

void TForm::Close() {
    if (modalLoop) {
        if (modalResult == mrNone) {
            modalResult = mrCancel;
        }
        SetVisible(false);
        modalLoop->exit(modalResult);
        return;
    }
    SetVisible(false);
    if (LayerState* layer = TheLayerState(); layer && layer->mainForm == this && layer->mainFormClosed) {
        layer->mainFormClosed();
    }
}
