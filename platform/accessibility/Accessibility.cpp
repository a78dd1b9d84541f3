#include "platform/accessibility/Accessibility.h"

#include "platform/components/Buttons.h"
#include "platform/components/ExtCtrls.h"
#include "platform/components/Forms.h"
#include "platform/components/StdCtrls.h"
#include "platform/qtprivate/QtPrivate.h"
#include "platform/widgets/EditWidget.h"
#include "platform/widgets/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* hiddenProperty = "trainerHiddenFromAccessibility";
constexpr const char* boxCaptionProperty = "trainerModalBoxCaption";
constexpr const char* boxTextProperty = "trainerModalBoxText";

QHash<TGraphicControl*, QAccessible::Id>& Registered() {
    static QHash<TGraphicControl*, QAccessible::Id> registered;
    return registered;
}

// What is shown modally: a form, or a message box drawn inside one, which is no control.
struct ModalLayer {
    TForm* form = nullptr;
    QPointer<QWidget> box;
};

// Innermost last.
std::vector<ModalLayer>& ModalLayers() {
    static std::vector<ModalLayer> layers;
    return layers;
}

// ---- what is presented ----

bool IsPresented(const TControl* control);

bool HasPresentedChildren(const TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        if (IsPresented(parent->Controls(i))) {
            return true;
        }
    }
    return false;
}

bool HasWindowedChildren(const TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        if (parent->Controls(i)->IsWindowed()) {
            return true;
        }
    }
    return false;
}

// Pictures, shapes and empty labels are decoration; a nameless panel with nothing presented inside is
// too (a rule, a bar). Windowed controls keep Qt's way with hidden widgets: present, not showing.
bool IsSingleText(const TWinControl* control);

bool IsPresented(const TControl* control) {
    if (!control->IsWindowed()) {
        return control->Visible() && !(control->Parent() && IsSingleText(control->Parent())) &&
               (dynamic_cast<const TSpeedButton*>(control) || !control->AccessibleName().IsEmpty());
    }
    const auto* windowed = static_cast<const TWinControl*>(control);
    if (dynamic_cast<const TPanel*>(windowed) && windowed->AccessibleName().IsEmpty()) {
        return HasPresentedChildren(windowed);
    }
    return true;
}

// A named panel without windowed children (a badge) reads as one text: its name says what its
// pictures and labels show.
bool IsSingleText(const TWinControl* control) {
    return dynamic_cast<const TPanel*>(control) && !control->AccessibleName().IsEmpty() &&
           !HasWindowedChildren(control);
}

std::vector<TGraphicControl*> PresentedGraphics(const TWinControl* parent) {
    std::vector<TGraphicControl*> graphics;
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
        auto* graphic = dynamic_cast<TGraphicControl*>(parent->Controls(i));
        if (graphic && IsPresented(graphic)) {
            graphics.push_back(graphic);
        }
    }
    return graphics;
}

// The label's focus control while it is still one of the label's siblings.
TWinControl* LabelledControl(const TLabel* label) {
    TWinControl* target = label->FocusControl();
    const TWinControl* parent = label->Parent();
    for (int i = 0; target && parent && i < parent->ControlCount(); ++i) {
        if (parent->Controls(i) == target) {
            return target;
        }
    }
    return nullptr;
}

// Neither inside the form nor holding it: the form that the dialog is drawn inside holds it as much
// as a parent does.
bool Outside(const TForm* form, const TControl* control) {
    for (const TControl* inside = control; inside; inside = inside->Parent()) {
        if (inside == form) {
            return false;
        }
    }
    for (const TControl* holder = form; holder; holder = holder->Parent()) {
        if (holder == control) {
            return false;
        }
    }
    if (control->IsWindowed()) {
        const QWidget* widget = static_cast<const TWinControl*>(control)->Widget();
        if (widget && form->Widget() && widget->isAncestorOf(form->Widget())) {
            return false;
        }
    }
    return true;
}

// A message box holds only Qt's own widgets, so no control is inside it; the controls that hold it
// (the form it is drawn in) are not behind it.
bool Outside(const QWidget* box, const TControl* control) {
    if (!control->IsWindowed()) {
        return true;
    }
    const QWidget* widget = static_cast<const TWinControl*>(control)->Widget();
    return !(widget && box && widget->isAncestorOf(box));
}

bool Outside(const ModalLayer& layer, const TControl* control) {
    return layer.form ? Outside(layer.form, control) : Outside(layer.box.data(), control);
}

// Qt 6.4 hands assistive technology its logical geometry as it stands; a screen reader clicks, and a
// magnifier follows the focus, in the screen's own pixels. They differ wherever Qt scales the screen
// (a screen smaller than the design, a HiDPI one), so every rectangle and point is mapped here.
QRect ToScreenPixels(const QRect& rect, const QWidget* widget) {
    const QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    return QtReach::ToNativePixels(rect, window);
}

QPoint FromScreenPixels(const QPoint& point, const QWidget* widget) {
    const QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    return QtReach::FromNativeGlobalPosition(point, window);
}

// A control given no parent yet waits, hidden, inside its owner's widget: it is in no one's tree. A
// form placed inside the main form has no parent either, and is.
bool Unplaced(const QObject* object) {
    const TControl* control = nullptr;
    if (const auto* controlWidget = dynamic_cast<const ControlWidget*>(object)) {
        control = controlWidget->Control();
    } else if (const auto* edit = dynamic_cast<const EditWidget*>(object)) {
        control = edit->Owner();
    }
    return control && !control->Parent() && !dynamic_cast<const TForm*>(control);
}

QAccessibleInterface* InterfaceOf(TGraphicControl* control);

// ---- graphic controls ----

class GraphicAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit GraphicAccessible(TGraphicControl* control)
        : control(control) {}

    void Forget() { control = nullptr; }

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
        // Child coordinates start at the parent's client origin, inside any border it draws.
        const QPoint topLeft = control->BoundsRect().topLeft() + control->Parent()->ClientOrigin();
        QWidget* parentWidget = control->Parent()->Widget();
        return ToScreenPixels(QRect(parentWidget->mapToGlobal(topLeft), control->BoundsRect().size()),
                              parentWidget);
    }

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
        if (isValid() && (!control->Enabled() || BehindModalForm(control))) {
            state.disabled = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface && role() == QAccessible::Button) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // The press comes back through the event loop: the click may run a modal loop, and the caller
    // waits for this call to return.
    void doAction(const QString& name) override {
        if (!isValid() || name != pressAction()) {
            return;
        }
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
        if (!isValid() || !control->Enabled() || BehindModalForm(control)) {
            return;
        }
        if (control->OnAccessiblePress) {
            TGraphicControl* sender = control;
            Dispatch([sender] { sender->OnAccessiblePress(sender); });
        } else {
            control->Click();
        }
    }

    TGraphicControl* control;
};

QAccessibleInterface* InterfaceOf(TGraphicControl* control) {
    auto& registered = Registered();
    if (auto found = registered.constFind(control); found != registered.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* created = new GraphicAccessible(control);
    registered.insert(control, QAccessible::registerAccessibleInterface(created));
    return created;
}

// ---- announcements ----

// Qt 6.4 tells a screen reader that a name or description changed, but not what it now says, and it
// has no announcement event: a changed description of the focused box would go unspoken. A screen
// reader does speak a notification that appears, so the new description also appears as one, a child
// of the window, until the focus moves on.
class AnnouncementAccessible : public QAccessibleInterface {
public:
    AnnouncementAccessible(QWidget* window, QString text, QRect rect)
        : host(window)
        , message(std::move(text))
        , area(rect) {}

    QWidget* Host() const { return host; }

    bool isValid() const override { return !host.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host ? host->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return host ? QAccessible::queryAccessibleInterface(host) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? message : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return area; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> host;
    QString message;
    QRect area;
};

QAccessible::Id& CurrentAnnouncement() {
    static QAccessible::Id id = 0;
    return id;
}

AnnouncementAccessible* Announcement() {
    const QAccessible::Id id = CurrentAnnouncement();
    return id ? static_cast<AnnouncementAccessible*>(QAccessible::accessibleInterface(id)) : nullptr;
}

void SendEvent(QAccessibleInterface* iface, QAccessible::Event type) {
    if (iface) {
        QAccessibleEvent event(iface, type);
        QAccessible::updateAccessibility(&event);
    }
}

void ClearAnnouncement() {
    if (AnnouncementAccessible* old = Announcement()) {
        if (old->isValid()) {
            SendEvent(old, QAccessible::ObjectDestroyed);
        }
        CurrentAnnouncement() = 0;
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
}

void Announce(QWidget* focused, const QString& text) {
    ClearAnnouncement();
    if (text.isEmpty()) {
        return;
    }
    auto* announcement = new AnnouncementAccessible(
        focused->window(), text,
        ToScreenPixels(QRect(focused->mapToGlobal(QPoint(0, 0)), focused->size()), focused));
    CurrentAnnouncement() = QAccessible::registerAccessibleInterface(announcement);
    SendEvent(announcement, QAccessible::ObjectCreated);
    SendEvent(announcement, QAccessible::ObjectShow);
}

// ---- windowed controls ----

// A widget that presents only some of its children, in the screen's pixels. Qt asks for the children
// three ways; all three are answered from the one list Children() gives.
class ListedChildrenAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QRect rect() const override { return ToScreenPixels(QAccessibleWidget::rect(), widget()); }

    int childCount() const override { return static_cast<int>(Children().size()); }

    QAccessibleInterface* child(int index) const override {
        const auto children = Children();
        return index >= 0 && index < static_cast<int>(children.size())
                   ? children[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto children = Children();
        const auto found = std::find(children.begin(), children.end(), child);
        return found == children.end() ? -1 : static_cast<int>(found - children.begin());
    }

protected:
    virtual std::vector<QAccessibleInterface*> Children() const = 0;
};

// A windowed control with its presented widget children first, then its presented graphic children.
class ControlWidgetAccessible : public ListedChildrenAccessible {
public:
    explicit ControlWidgetAccessible(ControlWidget* widget)
        : ListedChildrenAccessible(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Pane) {}

    TWinControl* Control() const { return static_cast<ControlWidget*>(widget())->Control(); }

    QString text(QAccessible::Text kind) const override {
        const TWinControl* control = Control();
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
        if (const auto* form = dynamic_cast<const TForm*>(control)) {
            return form->Modal() ? QAccessible::Dialog : QAccessible::Window;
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

    void doAction(const QString& name) override {
        if (Control() && BehindModalForm(Control())) {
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
            auto* hitControl = dynamic_cast<ControlWidget*>(hit);
            if (hitControl && hitControl->Control() && !IsPresented(hitControl->Control())) {
                return nullptr;
            }
            return QAccessible::queryAccessibleInterface(hit);
        }
        if (control) {
            if (TGraphicControl* graphic = control->GraphicControlAt(local - control->ClientOrigin());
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
            auto* childWidget = dynamic_cast<ControlWidget*>(child->object());
            if (childWidget && childWidget->Control() && !IsPresented(childWidget->Control())) {
                continue;
            }
            if (Unplaced(child->object())) {
                continue;
            }
            if (child->object() && child->object()->property(hiddenProperty).toBool()) {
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
        const auto* holder = dynamic_cast<const ControlWidget*>(widget()->parentWidget());
        return !holder || !holder->Control() || BehindModalForm(holder->Control());
    }
};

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
        return object && !object->property(hiddenProperty).toBool() && !(label && label->text().isEmpty());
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
            return widget()->property(boxCaptionProperty).toString();
        }
        if (kind == QAccessible::Description) {
            return widget()->property(boxTextProperty).toString();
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

bool IsModalBox(const QObject* object) {
    return object && object->property(boxCaptionProperty).isValid();
}

bool InsideModalBox(const QObject* object) {
    for (const QObject* holder = object ? object->parent() : nullptr; holder; holder = holder->parent()) {
        if (IsModalBox(holder)) {
            return true;
        }
    }
    return false;
}

// ---- edits ----

// Segment starts for a text boundary, then the text's length: characters, words with the blanks
// after them, or the whole one-line text.
std::vector<int> SegmentStarts(const QString& text, QAccessible::TextBoundaryType boundary) {
    std::vector<int> starts{0};
    const int length = static_cast<int>(text.size());
    for (int i = 1; i < length; ++i) {
        const bool wordStart = !text[i].isSpace() && text[i - 1].isSpace();
        if (boundary == QAccessible::CharBoundary || (boundary == QAccessible::WordBoundary && wordStart)) {
            starts.push_back(i);
        }
    }
    starts.push_back(length);
    return starts;
}

// The edit's own text interface. Qt's for a line edit can loop for ever on a word query at the end of
// the text; this one answers every query from the text alone.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(EditWidget* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    EditWidget* Edit() const { return static_cast<EditWidget*>(widget()); }
    TEdit* Owner() const { return Edit()->Owner(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return Edit()->text();
        }
        if (Owner() && kind == QAccessible::Name) {
            return SpokenText(Owner()->AccessibleName());
        }
        if (Owner() && kind == QAccessible::Description) {
            return SpokenText(Owner()->AccessibleDescription());
        }
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& value) override {
        if (kind == QAccessible::Value && Editable()) {
            Edit()->setText(value);
        }
    }

    QRect rect() const override { return ToScreenPixels(QAccessibleWidget::rect(), widget()); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool readOnly = Edit()->isReadOnly();
        state.readOnly = readOnly;
        state.editable = !readOnly;
        state.selectableText = true;
        if (!Owner() || BehindModalForm(Owner())) {
            state.disabled = true;
        }
        return state;
    }

    void doAction(const QString& name) override {
        if (Reachable()) {
            QAccessibleWidget::doAction(name);
        }
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
        const TWinControl* parent = Owner() ? Owner()->Parent() : nullptr;
        for (int i = 0; parent && (match & QAccessible::Label) && i < parent->ControlCount(); ++i) {
            auto* label = dynamic_cast<TLabel*>(parent->Controls(i));
            if (label && label->FocusControl() == Owner() && IsPresented(label)) {
                found.append({InterfaceOf(label), QAccessible::Label});
            }
        }
        return found;
    }

    // Text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = *startOffset + static_cast<int>(Edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override {
        if (Reachable()) {
            Edit()->deselect();
        }
    }
    void setSelection(int, int startOffset, int endOffset) override {
        if (Reachable()) {
            const int start = Clamped(startOffset);
            Edit()->setSelection(start, Clamped(endOffset) - start);
        }
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        if (Reachable()) {
            Edit()->setCursorPosition(Clamped(position));
        }
    }
    QString text(int startOffset, int endOffset) const override {
        const int start = Clamped(startOffset);
        return Edit()->text().mid(start, std::max(0, Clamped(endOffset) - start));
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int offset) const override {
        // The answer and setting boxes are never scrolled sideways: the text starts at the margin.
        const QString value = Edit()->text();
        const int at = Clamped(offset);
        const QFontMetrics metrics(Edit()->font());
        const QRect cursor = Edit()->CaretRect();
        const int left = cursor.left() + metrics.horizontalAdvance(value.left(at)) -
                         metrics.horizontalAdvance(value.left(Edit()->cursorPosition()));
        const int width = at < value.size() ? metrics.horizontalAdvance(value.at(at)) : 0;
        return ToScreenPixels(
            QRect(Edit()->mapToGlobal(QPoint(left, cursor.top())), QSize(width, cursor.height())), Edit());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(FromScreenPixels(point, Edit())));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return Segment(boundary, offset, 0, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        return Segment(boundary, offset, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return Segment(boundary, offset, 1, startOffset, endOffset);
    }

    // Editable text.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!Editable()) {
            return;
        }
        const int start = Clamped(startOffset);
        Edit()->setSelection(start, std::max(0, Clamped(endOffset) - start));
        Edit()->insert(text);
    }

private:
    bool Reachable() const { return Owner() && Edit()->isEnabled() && !BehindModalForm(Owner()); }
    bool Editable() const { return Reachable() && !Edit()->isReadOnly(); }
    int Clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The segment that holds the offset, or the one that many segments away. At the end of the text
    // the word, line or whole text is the one the caret ends; no character is there.
    QString Segment(QAccessible::TextBoundaryType boundary, int offset, int step, int* startOffset,
                    int* endOffset) const {
        const QString value = Edit()->text();
        const auto starts = SegmentStarts(value, boundary);
        const int segments = static_cast<int>(starts.size()) - 1;
        const int at = Clamped(offset);
        int index = 0;
        while (index < segments && at >= starts[static_cast<std::size_t>(index + 1)]) {
            ++index;
        }
        if (index == segments && boundary != QAccessible::CharBoundary && !value.isEmpty()) {
            index = segments - 1;
        }
        index += step;
        if (index < 0 || index >= segments || value.isEmpty()) {
            *startOffset = *endOffset = index < 0 ? 0 : static_cast<int>(value.size());
            return {};
        }
        *startOffset = starts[static_cast<std::size_t>(index)];
        *endOffset = starts[static_cast<std::size_t>(index + 1)];
        return value.mid(*startOffset, *endOffset - *startOffset);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<ControlWidget*>(object)) {
        return new ControlWidgetAccessible(widget);
    }
    if (auto* edit = dynamic_cast<EditWidget*>(object)) {
        return new EditAccessible(edit);
    }
    if (auto* bar = qobject_cast<QScrollBar*>(object)) {
        if (dynamic_cast<ControlWidget*>(bar->parentWidget())) {
            return new ScrollBarAccessible(bar);
        }
    }
    if (auto* widget = qobject_cast<QWidget*>(object); widget && IsModalBox(widget)) {
        return new ModalBoxAccessible(widget);
    }
    if (auto* widget = qobject_cast<QWidget*>(object); widget && InsideModalBox(widget)) {
        return new BoxPartAccessible(widget);
    }
    return nullptr;
}

// ---- events ----

// A new box sends caret and text events while it is being set up. A screen reader takes the first
// of them for the focus arriving there, and then ignores the real focus event: the new equation would
// go unspoken. So a box says nothing of its text until it has had the focus once.
bool HeldBack(QAccessibleEvent* event) {
    auto* edit = dynamic_cast<EditWidget*>(event->object());
    if (!edit) {
        return false;
    }
    switch (event->type()) {
    case QAccessible::Focus:
        edit->MarkFocusAnnounced();
        return false;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextAttributeChanged:
    case QAccessible::ValueChanged:
        return !edit->FocusAnnounced();
    default:
        return false;
    }
}

void ForwardUnlessHeldBack(QAccessibleEvent* event) {
    if (HeldBack(event)) {
        return;
    }
    if (event->type() == QAccessible::Focus) {
        ClearAnnouncement(); // it told of the box that had the focus
    }
    QtReach::ForwardAccessibleUpdate(event, ForwardUnlessHeldBack);
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(Factory);
        QtReach::InstallAccessibleUpdateHandler(ForwardUnlessHeldBack);
        installed = true;
    }
}

void ForgetAccessible(TGraphicControl* control) {
    auto& registered = Registered();
    if (auto found = registered.find(control); found != registered.end()) {
        if (auto* iface = static_cast<GraphicAccessible*>(QAccessible::accessibleInterface(*found))) {
            iface->Forget();
        }
        QAccessible::deleteAccessibleInterface(*found);
        registered.erase(found);
    }
}

void NotifyAccessibleChanged(TControl* control, AccessibleChange change) {
    if (!QAccessible::isActive()) {
        return;
    }
    const QAccessible::Event textChanged =
        change == AccessibleChange::Description ? QAccessible::DescriptionChanged : QAccessible::NameChanged;
    if (control->IsWindowed()) {
        QWidget* widget = static_cast<TWinControl*>(control)->Widget();
        SendEvent(QAccessible::queryAccessibleInterface(widget), textChanged);
        if (change == AccessibleChange::Description && widget->hasFocus()) {
            Announce(widget, SpokenText(control->AccessibleDescription()));
        }
        return;
    }
    auto* graphic = static_cast<TGraphicControl*>(control);
    if (change == AccessibleChange::Presence) {
        // Qt's reorder event reaches screen readers malformed; creation and destruction do not.
        if (IsPresented(graphic) && graphic->Parent()) {
            SendEvent(InterfaceOf(graphic), QAccessible::ObjectCreated);
        } else if (Registered().contains(graphic)) {
            SendEvent(InterfaceOf(graphic), QAccessible::ObjectDestroyed);
        }
        return;
    }
    if (Registered().contains(graphic)) {
        SendEvent(InterfaceOf(graphic), textChanged);
    }
}

namespace {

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
        if (control && Outside(layer, control)) {
            QAccessibleStateChangeEvent event(widget, sensitivity);
            QAccessible::updateAccessibility(&event);
        }
    }
    for (auto it = Registered().cbegin(); it != Registered().cend(); ++it) {
        if (Outside(layer, it.key())) {
            QAccessibleStateChangeEvent event(QAccessible::accessibleInterface(it.value()), sensitivity);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace

void NotifyModalChanged(TForm* form) {
    auto& layers = ModalLayers();
    std::erase_if(layers, [form](const ModalLayer& layer) { return layer.form == form; });
    const ModalLayer layer{form, nullptr};
    if (form->Modal()) {
        layers.push_back(layer);
    }
    NotifyModalLayerChanged(layer, form->Widget());
}

void ModalBoxOpened(QWidget* box, const QString& caption, const QString& text) {
    box->setProperty(boxCaptionProperty, caption);
    box->setProperty(boxTextProperty, text);
    const ModalLayer layer{nullptr, box};
    ModalLayers().push_back(layer);
    NotifyModalLayerChanged(layer, box);
}

void ModalBoxClosed(QWidget* box) {
    // A box its form took along when it went is forgotten here too.
    std::erase_if(ModalLayers(), [box](const ModalLayer& layer) {
        return !layer.form && (layer.box.isNull() || layer.box == box);
    });
    if (box) {
        NotifyModalLayerChanged(ModalLayer{nullptr, box}, box);
    }
}

void HideFromAccessibility(QWidget* widget) {
    widget->setProperty(hiddenProperty, true);
}

// The word, not U+2212: espeak-ng's Russian voice reads that sign in English ("minus"), and speech
// dispatcher turns it into «минус» only at a punctuation level above the usual one or before a digit.
QString SpokenText(const String& text) {
    const QString plain = text.ToQString();
    QString spoken;
    spoken.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] != u'-') {
            spoken += plain[i];
            continue;
        }
        if (!spoken.isEmpty() && !spoken.back().isSpace()) {
            spoken += u' ';
        }
        spoken += QStringLiteral("минус");
        if (i + 1 < plain.size() && !plain[i + 1].isSpace()) {
            spoken += u' ';
        }
    }
    return spoken.trimmed(); // an equation ends in a blank, which a reader would only pause on
}

bool BehindModalForm(const TControl* control) {
    const auto& layers = ModalLayers();
    const auto innermost = std::find_if(layers.rbegin(), layers.rend(), [](const ModalLayer& layer) {
        return layer.form || !layer.box.isNull();
    });
    return innermost != layers.rend() && control && Outside(*innermost, control);
}
