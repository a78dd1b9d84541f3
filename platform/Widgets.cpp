/*
 * Turns a widget's paint, mouse and geometry events into calls on its control, and passes mouse
 * input on to graphic children, which have no widget to receive it. Positions lose the client
 * origin first and then the child's Left and Top. The handlers share pressed and hovered, bare
 * pointers that Forget must clear before a child is destroyed.
 */
#include "Widgets.h"

#include "Controls.h"
#include "Painting.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

TMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    // Takes in the left button and also those without a TMouseButton of their own.
    default:
        return mbLeft;
    }
}

} // namespace

ControlWidget::ControlWidget(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every control paints its whole ground
    // Without tracking, Qt sends moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void ControlWidget::Forget(const TControl* child) {
    // Compares addresses without calling the child, so no MouseLeave is sent.
    if (pressed == child) {
        pressed = nullptr;
    }
    if (hovered == child) {
        hovered = nullptr;
    }
}

void ControlWidget::paintEvent(QPaintEvent* event) {
    if (!control) {
        return;
    }
    QPainter painter(this);
    control->PaintWindow(painter, event->rect());
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
    if (!control) {
        return;
    }
    const QPoint point = event->position().toPoint() - control->ClientOrigin();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    if (TGraphicControl* target = control->GraphicControlAt(point)) {
        // Set for a disabled child too: it swallows the press, and the release does not fall to
        // the control behind it.
        pressed = target;
        if (target->Enabled()) {
            // With a client origin of (2, 2) and a child at (40, 20), the widget point (52, 32)
            // becomes (10, 10).
            target->MouseDown(ButtonOf(event->button()), shift, point.x() - target->Left(),
                              point.y() - target->Top());
        }
    } else {
        control->MouseDown(ButtonOf(event->button()), shift, point.x(), point.y());
    }
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click is a click like any other.
    mousePressEvent(event);
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!control) {
        return;
    }
    const QPoint point = event->position().toPoint() - control->ClientOrigin();
    UpdateHover(point);
    if (pressed) {
        pressed->MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), point.x() - pressed->Left(),
                           point.y() - pressed->Top());
    }
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!control) {
        return;
    }
    const QPoint point = event->position().toPoint() - control->ClientOrigin();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    // A handler may destroy this control, and this widget with it.
    const QPointer<ControlWidget> alive(this);
    // The control that took the press gets the release wherever the pointer is now.
    if (TGraphicControl* target = pressed) {
        // Cleared before the call, as the handler may open a modal window or destroy the child.
        pressed = nullptr;
        if (target->Enabled()) {
            target->MouseUp(ButtonOf(event->button()), shift, point.x() - target->Left(),
                            point.y() - target->Top());
        }
    } else {
        control->MouseUp(ButtonOf(event->button()), shift, point.x(), point.y());
    }
    // The handler may have run a modal window meanwhile: ask where the pointer is now.
    if (alive && control) {
        UpdateHover(mapFromGlobal(QCursor::pos()) - control->ClientOrigin());
    }
}

void ControlWidget::UpdateHover(const QPoint& point) {
    // While a button is held, Qt also reports moves outside the widget; there, nothing counts as
    // hovered.
    TGraphicControl* target =
        rect().contains(point + control->ClientOrigin()) ? control->GraphicControlAt(point) : nullptr;
    if (target != hovered) {
        if (hovered) {
            hovered->MouseLeave();
        }
        hovered = target;
        if (target) {
            target->MouseEnter();
        }
        // Without a child under the pointer the control's own cursor returns.
        setCursor(CursorShapeOf(target ? target->Cursor() : control->Cursor()));
    }
}

void ControlWidget::ForgetHoverEverywhere() {
    // TForm::ShowModal calls this before its window blocks the others, so that no graphic child
    // below remains in its entered state.
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* controlWidget = dynamic_cast<ControlWidget*>(widget);
        if (controlWidget && controlWidget->hovered) {
            controlWidget->hovered->MouseLeave();
            controlWidget->hovered = nullptr;
        }
    }
}

void ControlWidget::leaveEvent(QEvent*) {
    // During a press the hover is left to mouseMoveEvent, which still receives the moves.
    if (hovered && !pressed) {
        hovered->MouseLeave();
        hovered = nullptr;
    }
}

// Carries geometry back to the control when the change came from Qt, as when the user resizes a
// window.
void ControlWidget::resizeEvent(QResizeEvent*) {
    if (control) {
        control->FollowWidget();
    }
}

void ControlWidget::moveEvent(QMoveEvent*) {
    if (control) {
        control->FollowWidget();
    }
}
