#include "platform/controls/Widgets.h"

#include "platform/controls/Controls.h"
#include "platform/graphics/Painting.h"

#include <QAccessible>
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
    default:
        return mbLeft;
    }
}

} // namespace

ControlWidget::ControlWidget(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every control paints its whole ground
    setMouseTracking(true);
    // A cursor of its own, so that a child window never shows the hand its parent shows over a button.
    setCursor(Qt::ArrowCursor);
    // Qt 6.11 tells accessibility of the new parent inside QWidget's constructor, before this one runs,
    // and keeps the plain widget's interface it made then for the widget's whole life: a screen reader
    // would find a nameless filler where the control is (a card's badge). No one has been told of that
    // interface yet; it goes, and the layer's is made when next asked.
    if (QAccessible::isActive()) {
        QAccessible::deleteAccessibleInterface(
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(this)));
    }
}

void ControlWidget::Forget(const TControl* child) {
    if (pressed == child) {
        pressed = nullptr;
    }
    if (hovered == child) {
        hovered = nullptr;
        ShowCursor();
    }
}

void ControlWidget::paintEvent(QPaintEvent* event) {
    if (!control) {
        return;
    }
    QPainter painter(this);
    const QRegion& region = event->region();
    if (const QTransform design = control->DesignTransform(); !design.isIdentity()) {
        // The design scaled: painted in design pixels, over at least the pixels asked for.
        painter.setWorldTransform(design);
        control->PaintWindow(painter,
                             control->WidgetToClient(event->rect()).translated(control->ClientOrigin()));
        return;
    }
    if (region.rectCount() == 1 || painter.deviceTransform().type() > QTransform::TxTranslate) {
        control->PaintWindow(painter, event->rect());
        return;
    }
    // A region of several rectangles (a card around its edit and badge, a scrolled box's new strip
    // and the lines above) makes Qt's raster engine blend every fill and picture span by span
    // against it and hand the larger blends to its thread pool. Painted one rectangle at a time,
    // each with a clip of its own, the same pixels take the engine's direct paths. Rectangles of a
    // region never overlap, so no pixel is painted twice. Not on a scaled device, whose rectangles
    // could meet between device pixels.
    for (const QRect& part : region) {
        painter.save();
        painter.setClipRect(part);
        control->PaintWindow(painter, part);
        painter.restore();
    }
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
    if (!control) {
        return;
    }
    const QPoint point = control->WidgetToClient(event->position());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    if (TGraphicControl* target = control->GraphicControlAt(point)) {
        pressed = target;
        if (target->Enabled()) {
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
    const QPoint point = control->WidgetToClient(event->position());
    UpdateHover(event->position());
    if (pressed) {
        pressed->MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), point.x() - pressed->Left(),
                           point.y() - pressed->Top());
    }
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!control) {
        return;
    }
    const QPoint point = control->WidgetToClient(event->position());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    // A handler may destroy this control, and this widget with it.
    const QPointer<ControlWidget> alive(this);
    // The control that took the press gets the release wherever the pointer is now.
    if (TGraphicControl* target = pressed) {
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
        UpdateHover(mapFromGlobal(QCursor::pos()));
    }
}

void ControlWidget::UpdateHover(const QPointF& onWidget) {
    // Over a child window, or while hidden, the pointer is over none of the graphic controls here.
    const QPoint local = onWidget.toPoint();
    const bool overGround = isVisible() && rect().contains(local) && !childAt(local);
    SetHovered(overGround ? control->GraphicControlAt(control->WidgetToClient(onWidget)) : nullptr);
}

void ControlWidget::SetHovered(TGraphicControl* target) {
    if (target != hovered) {
        if (hovered) {
            hovered->MouseLeave();
        }
        hovered = target;
        if (target) {
            target->MouseEnter();
        }
    }
    ShowCursor();
}

void ControlWidget::ShowCursor() {
    const TControl* shown = hovered ? static_cast<const TControl*>(hovered) : control;
    const Qt::CursorShape shape = CursorShapeOf(shown ? shown->Cursor() : crDefault);
    if (cursor().shape() != shape) {
        setCursor(shape);
    }
}

void ControlWidget::ForgetHoverEverywhere() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* controlWidget = qobject_cast<ControlWidget*>(widget)) {
            controlWidget->SetHovered(nullptr);
        }
    }
}

void ControlWidget::enterEvent(QEnterEvent* event) {
    // Also sent when a modal window closes over the pointer, which may rest on a button.
    if (control) {
        UpdateHover(event->position());
    }
}

void ControlWidget::leaveEvent(QEvent*) {
    if (!pressed) {
        SetHovered(nullptr);
    }
}

void ControlWidget::hideEvent(QHideEvent*) {
    SetHovered(nullptr);
}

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
