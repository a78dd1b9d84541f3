#include "platform/qtprivate/QtPrivate.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdint>

#if TRAINER_QT_PRIVATE
#include <dlfcn.h>
#include <private/qapplication_p.h>
#include <private/qguiapplication_p.h>
#include <private/qhighdpiscaling_p.h>
#include <private/qwidget_p.h>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>
#endif

namespace QtReach {

bool PrivatePaths() {
    return TRAINER_QT_PRIVATE != 0;
}

#if TRAINER_QT_PRIVATE

namespace {

// libwayland-client's marshalling, found in the process where Qt's Wayland plugin has loaded it, so
// that the program links no Wayland library of its own.
struct WaylandClient {
    using Marshal = void* (*)(void* proxy, std::uint32_t opcode, const void* interface, std::uint32_t version,
                              std::uint32_t flags, ...);
    using Version = std::uint32_t (*)(void* proxy);
    Marshal marshal = nullptr;
    Version version = nullptr;
};

WaylandClient FindWaylandClient() {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return {};
    }
    // Qt loads its plugin, and so the library, for the plugin alone: only a handle finds it.
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library) {
        return {};
    }
    WaylandClient client;
    client.marshal = reinterpret_cast<WaylandClient::Marshal>(dlsym(library, "wl_proxy_marshal_flags"));
    client.version = reinterpret_cast<WaylandClient::Version>(dlsym(library, "wl_proxy_get_version"));
    dlclose(library); // it stays loaded for Qt's plugin
    return client.marshal && client.version ? client : WaylandClient{};
}

} // namespace

bool CanLeaveOutputToCompositor() {
    return FindWaylandClient().marshal != nullptr;
}

bool FullScreenOnCompositorsOutput(QWindow* window) {
    const WaylandClient client = FindWaylandClient();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!client.marshal || !window || !window->handle() || !native) {
        return false;
    }
    void* toplevel = native->nativeResourceForWindow("xdg_toplevel", window);
    if (!toplevel) {
        return false;
    }
    // xdg_toplevel.set_fullscreen, the twelfth request of xdg-shell's toplevel, with no output.
    constexpr std::uint32_t setFullscreen = 11;
    client.marshal(toplevel, setFullscreen, nullptr, client.version(toplevel), 0,
                   static_cast<void*>(nullptr));
    return true;
}

QRect ToNativePixels(const QRect& rect, const QWindow* window) {
    return window ? QHighDpi::toNativePixels(rect, window) : rect;
}

QPoint FromNativeGlobalPosition(const QPoint& point, const QWindow* window) {
    return window ? QHighDpi::fromNativeGlobalPosition(point, window) : point;
}

// Qt blits a scroll only where no sibling above overlaps the whole widget and repaints all of it
// otherwise, so a bar laid over the widget's edge would cost a full repaint on every scroll. Where
// the siblings leave one rectangle uncovered, only that is scrolled: what lies under them is not seen.
bool ScrollUncoveredPart(QWidget* widget, int dx, int dy, QWidget* fixed, QRect* blitted) {
    QWidgetPrivate* scrolled = QWidgetPrivate::get(widget);
    const QRegion uncovered =
        QRegion(widget->rect()) - scrolled->overlappedRegion(widget->geometry()).translated(-widget->pos());
    if (!widget->isVisible() || uncovered.rectCount() != 1 || uncovered.boundingRect() == widget->rect()) {
        return false;
    }
    // Moved there and back, a fixed child would be repainted twice over: put straight back.
    QWidgetPrivate* kept = fixed && fixed->parentWidget() == widget ? QWidgetPrivate::get(fixed) : nullptr;
    const QRect keptAt = kept ? fixed->geometry() : QRect();
    scrolled->scrollChildren(dx, dy);
    if (kept) {
        kept->data.crect = keptAt;
        if (fixed->testAttribute(Qt::WA_WState_Created)) {
            kept->setWSGeometry();
        }
        kept->setDirtyOpaqueRegion();
        QMoveEvent back(keptAt.topLeft(), keptAt.topLeft() + QPoint(dx, dy));
        QCoreApplication::sendEvent(fixed, &back);
    }
    widget->scroll(dx, dy, uncovered.boundingRect());
    if (blitted) {
        *blitted = uncovered.boundingRect();
    }
    return true;
}

bool ShowWithoutPointerQuery(QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    auto* application = static_cast<QApplicationPrivate*>(QGuiApplicationPrivate::instance());
    if (widget->isWindow() || !parent || !application) {
        return false;
    }
    if (widget->isVisible()) {
        return true;
    }
    // Qt skips the query for a child shown while its parent is being shown.
    QWidgetData& shown = QWidgetPrivate::get(parent)->data;
    const bool inShow = shown.in_show;
    shown.in_show = true;
    widget->setVisible(true);
    shown.in_show = inShow;
    const QPointF pointer(QGuiApplicationPrivate::lastCursorPosition);
    if (widget->isVisible() && std::isfinite(pointer.x()) &&
        QRect(widget->mapToGlobal(QPoint()), widget->size()).contains(pointer.toPoint())) {
        application->sendSyntheticEnterLeave(widget);
    }
    return true;
}

bool InstallAccessibleUpdateHandler(AccessibleUpdateHandler handler) {
    QAccessible::installUpdateHandler(handler);
    return true;
}

void ForwardAccessibleUpdate(QAccessibleEvent* event, AccessibleUpdateHandler handler) {
    // Qt hands an update to assistive technology only when no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(handler);
}

#else // the public paths

namespace {

// The factor between a window's logical pixels and the screen's own: the whole device pixel ratio
// where the platform's pixels are device pixels (X11), none where they are logical ones (Wayland).
qreal NativeFactor(const QWindow* window) {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? 1
                                                                                : window->devicePixelRatio();
}

QPoint Origin(const QWindow* window) {
    return window->screen() ? window->screen()->geometry().topLeft() : QPoint();
}

} // namespace

bool CanLeaveOutputToCompositor() {
    return false;
}

bool FullScreenOnCompositorsOutput(QWindow*) {
    return false;
}

QRect ToNativePixels(const QRect& rect, const QWindow* window) {
    if (!window) {
        return rect;
    }
    const qreal factor = NativeFactor(window);
    const QPoint origin = Origin(window);
    return QRect(origin + (rect.topLeft() - origin) * factor,
                 QSize(qRound(rect.width() * factor), qRound(rect.height() * factor)));
}

QPoint FromNativeGlobalPosition(const QPoint& point, const QWindow* window) {
    if (!window) {
        return point;
    }
    const QPoint origin = Origin(window);
    return origin + (point - origin) / NativeFactor(window);
}

bool ScrollUncoveredPart(QWidget*, int, int, QWidget*, QRect*) {
    return false;
}

bool ShowWithoutPointerQuery(QWidget*) {
    return false;
}

bool InstallAccessibleUpdateHandler(AccessibleUpdateHandler) {
    return false;
}

void ForwardAccessibleUpdate(QAccessibleEvent* event, AccessibleUpdateHandler) {
    QAccessible::updateAccessibility(event);
}

#endif

} // namespace QtReach
