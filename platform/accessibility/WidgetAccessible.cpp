#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/AccessibleParts.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/EditWidget.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Modality.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Widgets.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>

namespace a11y {

namespace {

// A windowed control with its presented widget children first, then its presented graphic children.
// An alert (a message box) holds what its labels say as its own text as well: Orca 48 tells an alert
// that becomes active by its text or its labels, and sometimes takes a new label for a dead object of
// the program before it (it keys the dead by the address of its own wrapper, which a new one can
// reuse); the alert's own text needs no second object. It has no description, which Orca 43 would
// read after the text a second time.
class ControlWidgetAccessible : public ListedChildrenAccessible, public ReadOnlyText {
public:
    explicit ControlWidgetAccessible(ControlWidget* widget)
        : ListedChildrenAccessible(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Pane) {}

    TWinControl* Control() const { return static_cast<ControlWidget*>(widget())->Control(); }

    QString text(QAccessible::Text kind) const override {
        const TWinControl* control = Control();
        if (control && kind == QAccessible::Name && control->AccessibleRole() == TAccessibleRole::Alert) {
            return control->AccessibleName().ToQString(); // a caption, as shown: no equation to speak
        }
        if (control && kind == QAccessible::Name) {
            return SpokenText(control->AccessibleName());
        }
        if (control && kind == QAccessible::Description) {
            return SpokenText(control->AccessibleDescription());
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::Role role() const override {
        const TWinControl* control = Control();
        if (control && control->AccessibleRole() == TAccessibleRole::Alert) {
            return QAccessible::AlertMessage;
        }
        if (dynamic_cast<const TButton*>(control)) {
            return QAccessible::Button;
        }
        if (const auto* form = dynamic_cast<const TForm*>(control)) {
            return form->Modal() ? QAccessible::Dialog : QAccessible::Window;
        }
        if (control && control->AccessibleRole() == TAccessibleRole::StatusBar) {
            return QAccessible::StatusBar;
        }
        if (control && dynamic_cast<const TPanel*>(control) && !control->AccessibleName().IsEmpty()) {
            return IsSingleText(control) ? QAccessible::StaticText : QAccessible::Grouping;
        }
        return QAccessibleWidget::role();
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const TWinControl* control = Control();
        if (const auto* form = dynamic_cast<const TForm*>(control); form && form->Modal()) {
            state.modal = true;
        }
        if (control && BehindModalForm(control)) {
            state.disabled = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface && role() == QAccessible::AlertMessage) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString ReadText() const override {
        QStringList said;
        for (TGraphicControl* graphic : PresentedGraphics(Control())) {
            if (dynamic_cast<const TLabel*>(graphic)) {
                said << graphic->AccessibleName().ToQString();
            }
        }
        return said.join(u' ');
    }
    QRect textRect() const override { return rect(); }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Button) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& name) override {
        if (Control() && BehindModalForm(Control())) {
            return;
        }
        if (name == pressAction() && role() == QAccessible::Button) {
            // The press comes back through the event loop: the click may end a modal loop or run
            // one, and the caller waits for this call to return.
            QTimer::singleShot(0, widget(), [target = static_cast<ControlWidget*>(widget())] {
                TWinControl* control = target->Control();
                if (control && control->Enabled() && !BehindModalForm(control)) {
                    control->Click();
                }
            });
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const TWinControl* control = Control();
        if (control && IsSingleText(control)) {
            return nullptr;
        }
        // Windowed children lie above every graphic one. Qt's own lookup would walk all children,
        // graphic ones included, bottom first; ask the widget what lies on top, as a click does.
        const QPoint local = widget()->mapFromGlobal(FromScreenPixels(QPoint(x, y), widget()));
        if (QWidget* hit = widget()->childAt(local)) {
            while (hit->parentWidget() != widget()) {
                hit = hit->parentWidget();
            }
            auto* hitControl = qobject_cast<ControlWidget*>(hit);
            if (hitControl && hitControl->Control() && !IsPresented(hitControl->Control())) {
                return nullptr;
            }
            return QAccessible::queryAccessibleInterface(hit);
        }
        if (control) {
            if (TGraphicControl* graphic = control->GraphicControlAt(control->WidgetToClient(QPointF(local)));
                graphic && IsPresented(graphic)) {
                return InterfaceOf(graphic);
            }
        }
        return nullptr;
    }

private:
    std::vector<QAccessibleInterface*> Children() const override {
        std::vector<QAccessibleInterface*> children;
        const TWinControl* control = Control();
        if (control && IsSingleText(control)) {
            return children;
        }
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (!child || !child->isValid()) {
                continue;
            }
            auto* childWidget = qobject_cast<ControlWidget*>(child->object());
            if (childWidget && childWidget->Control() && !IsPresented(childWidget->Control())) {
                continue;
            }
            if (Unplaced(child->object())) {
                continue;
            }
            if (HiddenFromAccessibility(child->object())) {
                continue;
            }
            children.push_back(child);
        }
        for (TGraphicControl* graphic : PresentedGraphics(control)) {
            children.push_back(InterfaceOf(graphic));
        }
        if (AnnouncementAccessible* announcement = Announcement();
            announcement && announcement->Host() == widget()) {
            children.push_back(announcement);
        }
        return children;
    }
};

// ---- the scroll box's bar ----

// Qt's own bar, presented as Qt does (a value between its limits), its rectangle in the screen's
// pixels as every other one; behind a modal surface it is out of reach as its box is.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollBarAccessible(QScrollBar* bar)
        : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    QScrollBar* Bar() const { return static_cast<QScrollBar*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? QString::number(Bar()->value()) : QAccessibleWidget::text(kind);
    }

    QRect rect() const override { return ToScreenPixels(QAccessibleWidget::rect(), widget()); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (OutOfReach()) {
            state.disabled = true;
        }
        return state;
    }

    QVariant currentValue() const override { return Bar()->value(); }
    void setCurrentValue(const QVariant& value) override {
        if (Bar()->isEnabled() && !OutOfReach()) {
            Bar()->setValue(value.toInt());
        }
    }
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return Bar()->singleStep(); }

private:
    bool OutOfReach() const {
        const auto* holder = qobject_cast<const ControlWidget*>(widget()->parentWidget());
        return !holder || !holder->Control() || BehindModalForm(holder->Control());
    }
};

} // namespace

// The form's own state changed, and every control outside it changed its sensitivity.
void NotifyModalFormChanged(TForm* form) {
    if (!QAccessible::isActive() || !form) {
        return;
    }
    QAccessible::State modal;
    modal.modal = true;
    QAccessibleStateChangeEvent modalChanged(form->Widget(), modal);
    QAccessible::updateAccessibility(&modalChanged);
    QAccessible::State sensitivity;
    sensitivity.disabled = true;
    for (QWidget* widget : QApplication::allWidgets()) {
        const TControl* control = nullptr;
        if (auto* controlWidget = qobject_cast<ControlWidget*>(widget)) {
            control = controlWidget->Control();
        } else if (auto* edit = qobject_cast<EditWidget*>(widget)) {
            control = edit->Owner();
        }
        if (control && OutsideModalForm(form, control)) {
            QAccessibleStateChangeEvent event(widget, sensitivity);
            QAccessible::updateAccessibility(&event);
        }
    }
    for (auto it = Registered().cbegin(); it != Registered().cend(); ++it) {
        if (OutsideModalForm(form, it.key())) {
            QAccessibleStateChangeEvent event(QAccessible::accessibleInterface(it.value()), sensitivity);
            QAccessible::updateAccessibility(&event);
        }
    }
}

QAccessibleInterface* NewControlWidgetAccessible(ControlWidget* widget) {
    return new ControlWidgetAccessible(widget);
}

QAccessibleInterface* NewScrollBarAccessible(QScrollBar* bar) {
    return new ScrollBarAccessible(bar);
}

} // namespace a11y
