#pragma once

// What the accessibility files share among themselves; nothing outside platform/accessibility/
// includes this.

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <vector>

class ControlWidget;
class EditWidget;
class QScrollBar;
class TControl;
class TForm;
class TGraphicControl;
class TLabel;
class TWinControl;

namespace a11y {

// A text that is read, never edited: no caret, no selection, one run of attributes. The owner says
// what the text is (a label's name, a box's message).
class ReadOnlyText : public QAccessibleTextInterface {
public:
    virtual QString ReadText() const = 0;

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString whole = ReadText();
        const auto start = std::clamp<qsizetype>(startOffset, 0, whole.size());
        return whole.mid(start, std::clamp<qsizetype>(endOffset, start, whole.size()) - start);
    }
    int characterCount() const override { return static_cast<int>(ReadText().size()); }
    QRect characterRect(int) const override { return textRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    // Where the text lies on screen: the whole object's rectangle.
    virtual QRect textRect() const = 0;
};

// What accessibility keeps while an application runs: it goes with Qt's application, as the
// interfaces Qt registered for these ids do.
struct AccessibilityState {
    // The interface each graphic control was given, once assistive technology asked for it.
    QHash<TGraphicControl*, QAccessible::Id> registered;
    // The notice that speaks the last verdict, while one is up.
    QAccessible::Id announcement = 0;
    // The notice was given just before the focus moves on to the next card; that move keeps it, so
    // that the reader can still read it after the focus event, and the one after ends it.
    bool announcementOutlivesFocus = false;
};
AccessibilityState& State();

inline QHash<TGraphicControl*, QAccessible::Id>& Registered() {
    return State().registered;
}

// What is presented, and where (Presented.cpp).
bool IsPresented(const TControl* control);
bool IsSingleText(const TWinControl* control);
std::vector<TGraphicControl*> PresentedGraphics(const TWinControl* parent);
TWinControl* LabelledControl(const TLabel* label);
QRect ToScreenPixels(const QRect& rect, const QWidget* widget);
QPoint FromScreenPixels(const QPoint& point, const QWidget* widget);
bool Unplaced(const QObject* object);

// Graphic controls (GraphicAccessible.cpp).
QAccessibleInterface* InterfaceOf(TGraphicControl* control);
void ForgetGraphic(TGraphicControl* control);

// Announcements (Announcement.cpp).
// Qt 6.4 tells a screen reader that a name or description changed, but not what it now says, and it
// has no announcement event: a changed description of the focused box would go unspoken. A screen
// reader does speak a notification that appears, so the new description also appears as one, a child
// of the window. Its text is a label inside it, as a desktop's notifications hold theirs: a braille
// display shows a notification's labels, never its name. Qt 6.8 announces it instead.
class AnnouncementAccessible : public QAccessibleInterface {
public:
    AnnouncementAccessible(QWidget* window, QString text, QRect rect)
        : host(window)
        , message(std::move(text))
        , area(rect) {}

    QWidget* Host() const { return host; }
    QString Message() const { return message; }
    // The label that holds the text, registered with Qt; 0 until given.
    QAccessible::Id textId = 0;

    bool isValid() const override { return !host.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host ? host->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return host ? QAccessible::queryAccessibleInterface(host) : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && textId ? QAccessible::accessibleInterface(textId) : nullptr;
    }
    int childCount() const override { return textId ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return textId && child == QAccessible::accessibleInterface(textId) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Nameless and with no description: a reader that finds the label's text in the name leaves the
    // label out, and one in the description says it twice.
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return area; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> host;
    QString message;
    QRect area;
};

// The label inside a notification.
class AnnouncementTextAccessible : public QAccessibleInterface {
public:
    explicit AnnouncementTextAccessible(QAccessible::Id notification)
        : holder(notification) {}

    bool isValid() const override { return Holder() && Holder()->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? Holder()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return Holder(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && Holder() ? Holder()->Message() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return Holder() ? Holder()->rect() : QRect(); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

private:
    AnnouncementAccessible* Holder() const {
        return static_cast<AnnouncementAccessible*>(QAccessible::accessibleInterface(holder));
    }
    QAccessible::Id holder;
};

AnnouncementAccessible* Announcement();
void SendEvent(QAccessibleInterface* iface, QAccessible::Event type);
void ClearAnnouncement();
// The focus moved: ends the notice unless it was given just before this move.
void AnnouncementFocusMoved();
void Announce(QWidget* focused, const QString& text);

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

// The interfaces Qt's factory hands out (WidgetAccessible.cpp, EditAccessible.cpp).
QAccessibleInterface* NewControlWidgetAccessible(ControlWidget* widget);
QAccessibleInterface* NewScrollBarAccessible(QScrollBar* bar);
QAccessibleInterface* NewEditAccessible(EditWidget* edit);

// A form began or ended being shown modally (WidgetAccessible.cpp).
void NotifyModalFormChanged(TForm* form);

} // namespace a11y
