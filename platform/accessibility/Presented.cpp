#include "platform/accessibility/AccessibleParts.h"

#include "platform/controls/Buttons.h"
#include "platform/controls/EditWidget.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/Widgets.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace a11y {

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

// Qt 6.4 hands assistive technology its logical geometry as it stands; a screen reader clicks, and a
// magnifier follows the focus, in the screen's own pixels. They differ wherever Qt scales the screen
// (a screen smaller than the design, a HiDPI one), so every rectangle and point is mapped here. Qt
// keeps a screen's top-left corner in the screen's own pixels and scales about it by the window's
// whole device pixel ratio where the platform's pixels are device pixels (X11, offscreen); Wayland's
// are logical ones already.
namespace {

const QWindow* WindowOf(const QWidget* widget) {
    return widget ? widget->window()->windowHandle() : nullptr;
}

qreal NativeFactor(const QWindow* window) {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? 1
                                                                                : window->devicePixelRatio();
}

QPoint ScreenOrigin(const QWindow* window) {
    return window->screen() ? window->screen()->geometry().topLeft() : QPoint();
}

} // namespace

QRect ToScreenPixels(const QRect& rect, const QWidget* widget) {
    const QWindow* window = WindowOf(widget);
    if (!window) {
        return rect;
    }
    const qreal factor = NativeFactor(window);
    const QPoint origin = ScreenOrigin(window);
    return QRect(origin + (rect.topLeft() - origin) * factor,
                 QSize(qRound(rect.width() * factor), qRound(rect.height() * factor)));
}

QPoint FromScreenPixels(const QPoint& point, const QWidget* widget) {
    const QWindow* window = WindowOf(widget);
    if (!window) {
        return point;
    }
    const QPoint origin = ScreenOrigin(window);
    return origin + (point - origin) / NativeFactor(window);
}

// A control given no parent yet waits, hidden, inside its owner's widget: it is in no one's tree. A
// form placed inside the main form has no parent either, and is.
bool Unplaced(const QObject* object) {
    const TControl* control = nullptr;
    if (const auto* controlWidget = qobject_cast<const ControlWidget*>(object)) {
        control = controlWidget->Control();
    } else if (const auto* edit = qobject_cast<const EditWidget*>(object)) {
        control = edit->Owner();
    }
    return control && !control->Parent() && !dynamic_cast<const TForm*>(control);
}

} // namespace a11y
