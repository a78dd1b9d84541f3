#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/AccessibleParts.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/EditWidget.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Modality.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>

namespace a11y {

namespace {

// ---- message boxes ----

// A message box drawn inside a form: Qt's frame around a caption and a message box. The frame is the
// alert, named by the caption; the caption's own label would only say the name again. Qt's own
// interfaces for the widgets inside would give their rectangles in Qt's scaled pixels, so every one
// of them has one of these, its rectangle in the screen's pixels.
class BoxWidgetAccessible : public ListedChildrenAccessible {
public:
    BoxWidgetAccessible(QWidget* widget, QAccessible::Role role)
        : ListedChildrenAccessible(widget, role) {}

private:
    // Neither the caption's label nor the icon: a picture is decoration.
    static bool Presented(const QObject* object) {
        const auto* label = qobject_cast<const QLabel*>(object);
        return object && !HiddenFromAccessibility(object) && !(label && label->text().isEmpty());
    }

    std::vector<QAccessibleInterface*> Children() const override {
        std::vector<QAccessibleInterface*> children;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (child && child->isValid() && Presented(child->object())) {
                children.push_back(child);
            }
        }
        return children;
    }
};

class ModalBoxAccessible : public BoxWidgetAccessible {
public:
    explicit ModalBoxAccessible(QWidget* frame)
        : BoxWidgetAccessible(frame, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return ModalBoxCaption(widget());
        }
        if (kind == QAccessible::Description) {
            return ModalBoxText(widget());
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }
};

// A widget inside the box: its text, or its button with a press that comes back through the event
// loop; Qt's message box itself and the row of buttons are only panes.
class BoxPartAccessible : public BoxWidgetAccessible {
public:
    explicit BoxPartAccessible(QWidget* widget)
        : BoxWidgetAccessible(widget, RoleOf(widget)) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
                return WithoutMnemonic(button->text());
            }
            if (const auto* label = qobject_cast<const QLabel*>(widget())) {
                return label->text();
            }
        }
        return QAccessibleWidget::text(kind);
    }

    // Qt counts a widget whose focus proxy has the focus as focused; the row of buttons hands the
    // focus to «ОК», and only that is focused.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::Pane) {
            state.focused = false;
            state.focusable = false;
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<const QAbstractButton*>(widget())) {
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& name) override {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (button && name == pressAction()) {
            if (button->isEnabled()) {
                button->animateClick(); // clicks once the call has returned
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    static QAccessible::Role RoleOf(const QWidget* widget) {
        if (qobject_cast<const QAbstractButton*>(widget)) {
            return QAccessible::Button;
        }
        if (qobject_cast<const QLabel*>(widget)) {
            return QAccessible::StaticText;
        }
        return QAccessible::Pane;
    }

    static QString WithoutMnemonic(QString text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'&') {
                text.remove(i, 1); // "&&" keeps one
            }
        }
        return text;
    }
};

// A message box in a window of its own (before the main form is on screen): the alert holds its
// message as its own text, as well as in its label. Orca 48 tells the alert on activation by its text
// or its labels, and it sometimes takes a new label for a dead object of the program before it (it
// keys the dead by the address of its own wrapper, which a new one can reuse); the text of the alert
// itself needs no second object.
class WindowBoxAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit WindowBoxAccessible(QMessageBox* box)
        : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override {
        // No description: Orca 43 reads it after the text, a second time.
        return kind == QAccessible::Name ? widget()->windowTitle() : QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString ReadText() const override { return Message(); }
    QRect textRect() const override { return rect(); }

private:
    QString Message() const { return static_cast<const QMessageBox*>(widget())->text(); }
};

} // namespace

QAccessibleInterface* NewModalBoxAccessible(QWidget* frame) {
    return new ModalBoxAccessible(frame);
}

QAccessibleInterface* NewWindowBoxAccessible(QMessageBox* box) {
    return new WindowBoxAccessible(box);
}

QAccessibleInterface* NewBoxPartAccessible(QWidget* widget) {
    return new BoxPartAccessible(widget);
}

bool InsideModalBox(const QObject* object) {
    for (const QObject* holder = object ? object->parent() : nullptr; holder; holder = holder->parent()) {
        if (IsModalBox(holder)) {
            return true;
        }
    }
    return false;
}

// The modal surface's own state changed, and every control outside it changed its sensitivity.
void NotifyModalLayerChanged(const ModalLayer& layer, QWidget* surface) {
    if (!QAccessible::isActive() || !surface) {
        return;
    }
    QAccessible::State modal;
    modal.modal = true;
    QAccessibleStateChangeEvent modalChanged(surface, modal);
    QAccessible::updateAccessibility(&modalChanged);
    QAccessible::State sensitivity;
    sensitivity.disabled = true;
    for (QWidget* widget : QApplication::allWidgets()) {
        const TControl* control = nullptr;
        if (auto* controlWidget = dynamic_cast<ControlWidget*>(widget)) {
            control = controlWidget->Control();
        } else if (auto* edit = dynamic_cast<EditWidget*>(widget)) {
            control = edit->Owner();
        }
        if (control && OutsideModalLayer(layer, control)) {
            QAccessibleStateChangeEvent event(widget, sensitivity);
            QAccessible::updateAccessibility(&event);
        }
    }
    for (auto it = Registered().cbegin(); it != Registered().cend(); ++it) {
        if (OutsideModalLayer(layer, it.key())) {
            QAccessibleStateChangeEvent event(QAccessible::accessibleInterface(it.value()), sensitivity);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace a11y
