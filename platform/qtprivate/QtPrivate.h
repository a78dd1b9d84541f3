#pragma once

// The one place the layer reaches into Qt's private API or relies on what Qt does without saying so.
// Every function here has a public-API path too, which a build for a Qt not yet verified takes (see
// README.md beside this file); this header includes no private Qt header either way.

#include <QPoint>
#include <QRect>

class QAccessibleEvent;
class QWidget;
class QWindow;

namespace QtReach {

// Whether this build takes the private paths (Qt verified) or the public ones.
bool PrivatePaths();

// ---- full screen on Wayland ----

// Whether a full-screen window can be left to the compositor to place: Qt names the output of the
// window's screen when it asks for full screen, the primary one for a new window, which overrides
// the compositor's choice of where the user works.
bool CanLeaveOutputToCompositor();
// Asks the compositor to show the shown window full screen on the output of its choosing. Returns
// false, having asked nothing, where this cannot be done; the caller then sets Qt's state itself.
bool FullScreenOnCompositorsOutput(QWindow* window);

// ---- assistive technology's pixels ----

// A rectangle in a window's logical pixels in the screen's own pixels, and a point on the screen in
// the screen's own pixels in logical ones.
QRect ToNativePixels(const QRect& rect, const QWindow* window);
QPoint FromNativeGlobalPosition(const QPoint& point, const QWindow* window);

// ---- painting and scrolling ----

// Has Qt move the widget's children by (dx, dy) and blit only the part of the widget that no sibling
// above covers, when that is one rectangle smaller than the widget. Returns false, having done
// nothing, when the caller is to scroll the whole widget (QWidget::scroll) itself. A child given as
// fixed (the box's own scroll bar) stays where it is, unrepainted. Gives the rectangle blitted.
bool ScrollUncoveredPart(QWidget* widget, int dx, int dy, QWidget* fixed = nullptr, QRect* blitted = nullptr);

// Shows a child widget without Qt asking the X server where the pointer is (a round trip for every
// widget shown in a window the pointer has been over): Qt is asked only when the pointer, where it
// last was reported, lies on the widget, which then gets its enter event. Returns false, having
// done nothing, when the caller is to show it (QWidget::show) itself.
bool ShowWithoutPointerQuery(QWidget* widget);

// ---- accessibility updates ----

using AccessibleUpdateHandler = void (*)(QAccessibleEvent* event);
// Routes Qt's accessibility updates through the handler, which may hold some back. Returns false
// where this is not done: every update then goes to assistive technology as Qt sends it.
bool InstallAccessibleUpdateHandler(AccessibleUpdateHandler handler);
// From inside the handler: hands the update on to assistive technology.
void ForwardAccessibleUpdate(QAccessibleEvent* event, AccessibleUpdateHandler handler);

} // namespace QtReach
