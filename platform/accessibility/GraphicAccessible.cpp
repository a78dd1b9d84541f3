/*
 * Presents controls that have no widget of their own to assistive technology as children of their
 * parent's widget. InterfaceOf makes an interface the first time one is asked for, registers it
 * with Qt and keeps its id in the shared state, so later calls find the same one. Each answer is
 * computed from the live control when asked, and a press is queued and checked again when it runs.
 * ForgetGraphic must be called while the control's address is still its own, since that address is
 * the key.
 */
#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/AccessibleParts.h"

#include "platform/controls/Buttons.h"
#include "platform/controls/Modality.h"
#include "platform/controls/StdCtrls.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace a11y {

namespace {

// ---- graphic controls ----

// A label also reads as text: Orca 48 reads only labels with a text interface in a status bar.
class GraphicAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public ReadOnlyText {
public:
    explicit GraphicAccessible(TGraphicControl* control)
        : control(control) {}

    // From here isValid() is false, so the other methods give empty answers without touching the
    // control.
    void Forget() { control = nullptr; }

    // A control without a parent, or whose parent has no widget yet, has no place in the tree; the
    // methods below rely on this check before they follow that chain.
    bool isValid() const override { return control && control->Parent() && control->Parent()->Widget(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return isValid() ? control->Parent()->Widget()->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(control->Parent()->Widget()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        switch (kind) {
        case QAccessible::Name:
            return SpokenText(control->AccessibleName());
        case QAccessible::Description:
            return SpokenText(control->AccessibleDescription());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        // The reverse of the edit's relation: the edit names its label with Label, the label names
        // its target with Labelled. The match is a set of flags, so it is tested by bit.
        const auto* label = isValid() ? dynamic_cast<const TLabel*>(control) : nullptr;
        TWinControl* target = label ? LabelledControl(label) : nullptr;
        if (!target || !(match & QAccessible::Labelled)) {
            return {};
        }
        return {{QAccessible::queryAccessibleInterface(target->Widget()), QAccessible::Labelled}};
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // Where the parent paints it: its bounds are design pixels in the parent's client area.
        const QRect onWidget = control->Parent()->ClientToWidget(control->BoundsRect());
        QWidget* parentWidget = control->Parent()->Widget();
        return ToScreenPixels(QRect(parentWidget->mapToGlobal(onWidget.topLeft()), onWidget.size()),
                              parentWidget);
    }

    // After Forget the casts of a null pointer fail, and the role falls back to Graphic.
    QAccessible::Role role() const override {
        if (dynamic_cast<TSpeedButton*>(control)) {
            return QAccessible::Button;
        }
        if (dynamic_cast<TLabel*>(control)) {
            return QAccessible::StaticText;
        }
        return QAccessible::Graphic;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid() || !control->Showing()) {
            state.invisible = true;
        }
        // Validity is tested again because an invalid interface gets this far, where the control
        // may be null; it reports invisible only.
        if (isValid() && (!control->Enabled() || BehindModalForm(control))) {
            state.disabled = true;
        }
        return state;
    }

    // The class implements both interfaces for every control, but the role decides which is
    // offered: a button can be pressed, a label read, any other graphic neither.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && role() == QAccessible::Button) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        if (type == QAccessible::TextInterface && role() == QAccessible::StaticText) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return nullptr;
    }

    // The text interface reads the spoken name: with a name of 7 characters, text(2, 99) clamps
    // the end to 7 and returns the last 5.
    QString ReadText() const override { return text(QAccessible::Name); }
    QRect textRect() const override { return rect(); }

    QStringList actionNames() const override { return {pressAction()}; }
    // The press comes back through the event loop: the click may run a modal loop, and the caller
    // waits for this call to return.
    void doAction(const QString& name) override {
        if (!isValid() || name != pressAction()) {
            return;
        }
        // The id is captured, not this: if the control is forgotten before the timer fires, the
        // lookup gives null and the press is dropped.
        const QAccessible::Id id = QAccessible::uniqueId(this);
        QTimer::singleShot(0, QCoreApplication::instance(), [id] {
            if (auto* iface = dynamic_cast<GraphicAccessible*>(QAccessible::accessibleInterface(id))) {
                iface->Press();
            }
        });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    void Press() {
        // Checked when the press runs, as the control may have been disabled or a modal form
        // opened since it was queued.
        if (!isValid() || !control->Enabled() || BehindModalForm(control)) {
            return;
        }
        if (control->OnAccessiblePress) {
            // The lambda holds the control itself, so it reads no member of this interface once
            // the handler runs.
            TGraphicControl* sender = control;
            Dispatch([sender] { sender->OnAccessiblePress(sender); });
        } else {
            control->Click();
        }
    }

    TGraphicControl* control;
};

} // namespace

QAccessibleInterface* InterfaceOf(TGraphicControl* control) {
    auto& registered = Registered();
    if (auto found = registered.constFind(control); found != registered.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* created = new GraphicAccessible(control);
    // Registering hands the interface to Qt, which deletes it in deleteAccessibleInterface; only
    // the id is kept here.
    registered.insert(control, QAccessible::registerAccessibleInterface(created));
    return created;
}

void ForgetGraphic(TGraphicControl* control) {
    auto& registered = Registered();
    if (auto found = registered.find(control); found != registered.end()) {
        if (auto* iface = static_cast<GraphicAccessible*>(QAccessible::accessibleInterface(*found))) {
            iface->Forget();
        }
        QAccessible::deleteAccessibleInterface(*found);
        // Erased last, because the iterator supplies the id to both calls above.
        registered.erase(found);
    }
}

} // namespace a11y
