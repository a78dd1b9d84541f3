/*
 * Presents controls that have no widget of their own to Qt's accessibility tree, numbered after
 * the widget children of the control that holds them. Factory gives a ControlWidget its
 * ControlWidgetAccessible, which counts, finds and hit-tests the graphic children and fetches
 * their interfaces from InterfaceOf. InterfaceOf creates an interface at the first request and
 * keeps its id in the map of Registered, so later requests meet the same object. Map and interface
 * both hold the control's bare pointer, so ForgetAccessible must run before the control's memory
 * goes.
 */
#include "Accessibility.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

QHash<TGraphicControl*, QAccessible::Id>& Registered() {
    static QHash<TGraphicControl*, QAccessible::Id> registered;
    return registered;
}

// Keeps the order of Controls, which fixes the child indices. A hidden control takes no index, so
// hiding one moves those after it down by one. A null parent gives an empty list.
std::vector<TGraphicControl*> VisibleGraphics(const TWinControl* parent) {
    std::vector<TGraphicControl*> graphics;
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
        auto* graphic = dynamic_cast<TGraphicControl*>(parent->Controls(i));
        if (graphic && graphic->Visible()) {
            graphics.push_back(graphic);
        }
    }
    return graphics;
}

// Stands for one graphic control that it does not own. There is no QObject behind it, so Qt cannot
// find it through Factory and InterfaceOf registers it by hand.
class GraphicAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit GraphicAccessible(TGraphicControl* control)
        : control(control) {}

    void Forget() { control = nullptr; }

    // The other methods test this before they follow control->Parent()->Widget(), so an interface
    // that outlives its control, or whose control has no parent, answers with empty values.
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
        if (!isValid() || kind != QAccessible::Name) {
            return {};
        }
        return control->AccessibleName().ToQString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // Child coordinates start at the parent's client origin, inside any border it draws.
        const QPoint topLeft = control->BoundsRect().topLeft() + control->Parent()->ClientOrigin();
        // With a client origin of (2, 2) and bounds at (10, 5) sized 30 by 20, the point mapped to
        // the screen is (12, 7) and the size stays 30 by 20.
        return QRect(control->Parent()->Widget()->mapToGlobal(topLeft), control->BoundsRect().size());
    }

    QAccessible::Role role() const override {
        // After Forget the pointer is null; dynamic_cast then yields null as well, and the role
        // falls through to Graphic.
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
        if (isValid() && !control->Enabled()) {
            state.disabled = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && role() == QAccessible::Button) {
            // The cast moves the pointer to the second base class. Returned as a plain void*, this
            // would give Qt the address of the first one.
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // A disabled button still offers its press action, so the state is tested when the action
        // arrives.
        if (isValid() && name == pressAction() && control->Enabled()) {
            control->Click();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TGraphicControl* control;
};

QAccessibleInterface* InterfaceOf(TGraphicControl* control) {
    auto& registered = Registered();
    if (auto found = registered.constFind(control); found != registered.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* created = new GraphicAccessible(control);
    // Registration hands the object over to Qt's cache; deleteAccessibleInterface destroys it
    // later by this id.
    registered.insert(control, QAccessible::registerAccessibleInterface(created));
    return created;
}

// A windowed control with its widget children first, then its visible graphic children.
class ControlWidgetAccessible : public QAccessibleWidget {
public:
    explicit ControlWidgetAccessible(ControlWidget* widget)
        : QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Pane) {}

    TWinControl* Control() const { return static_cast<ControlWidget*>(widget())->Control(); }

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(VisibleGraphics(Control()).size());
    }

    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) {
            return QAccessibleWidget::child(index);
        }
        const auto graphics = VisibleGraphics(Control());
        // With 2 widget children and 3 visible graphic ones, index 3 gives graphics[1], while
        // index 5 gives null.
        const auto graphicIndex = static_cast<std::size_t>(index - widgets);
        return graphicIndex < graphics.size() ? InterfaceOf(graphics[graphicIndex]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto graphics = VisibleGraphics(Control());
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            auto& registered = Registered();
            // Looks up without creating: a graphic control that has no interface yet cannot be the
            // child asked about.
            if (auto found = registered.constFind(graphics[i]);
                found != registered.constEnd() && QAccessible::accessibleInterface(*found) == child) {
                return QAccessibleWidget::childCount() + static_cast<int>(i);
            }
        }
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // Windowed children lie above every graphic one. Qt's own lookup would walk all children,
        // graphic ones included, bottom first; ask the widget what lies on top, as a click does.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        if (QWidget* hit = widget()->childAt(local)) {
            // childAt finds the innermost widget; climb to the direct child, the level at which
            // this interface has its children.
            while (hit->parentWidget() != widget()) {
                hit = hit->parentWidget();
            }
            return QAccessible::queryAccessibleInterface(hit);
        }
        if (TWinControl* control = Control()) {
            if (TGraphicControl* graphic = control->GraphicControlAt(local - control->ClientOrigin())) {
                return InterfaceOf(graphic);
            }
        }
        return nullptr;
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<ControlWidget*>(object)) {
        return new ControlWidgetAccessible(widget);
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(Factory);
        installed = true;
    }
}

void ForgetAccessible(TGraphicControl* control) {
    auto& registered = Registered();
    if (auto found = registered.find(control); found != registered.end()) {
        // The interface drops its pointer first, so nothing that the deletion sets off can reach
        // the control through it. The map entry goes last because the iterator still supplies the
        // id. A control without an entry is left alone.
        if (auto* iface = static_cast<GraphicAccessible*>(QAccessible::accessibleInterface(*found))) {
            iface->Forget();
        }
        QAccessible::deleteAccessibleInterface(*found);
        registered.erase(found);
    }
}

void NotifyAccessibleNameChanged(TGraphicControl* control) {
    // Without an interface nobody has been given the old name, so there is nothing to correct and
    // none is created for the event.
    if (QAccessible::isActive() && Registered().contains(control)) {
        QAccessibleEvent event(InterfaceOf(control), QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}
