#include "platform/qtprivate/QtPrivate.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

#if TRAINER_QT_PRIVATE
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>
#endif

namespace QtReach {

bool PrivatePaths() {
    return TRAINER_QT_PRIVATE != 0;
}

bool CanScaleScreens() {
    return PrivatePaths();
}

#if TRAINER_QT_PRIVATE

QSize PlatformScreenSize(QScreen* screen) {
    return screen && screen->handle() ? screen->handle()->geometry().size() : QSize();
}

bool ScreenGeometryStale(QScreen* screen) {
    return screen && screen->handle() &&
           screen->geometry() != QHighDpi::fromNativeScreenGeometry(screen->handle()->geometry(), screen);
}

namespace {

qreal DesktopDpi(QScreen* screen) {
    return screen->handle() ? screen->handle()->logicalDpi().first : 0;
}

// The factor Qt derives from the desktop's DPI for the screen (Xft.dpi on X11), rounded as the
// application asks.
qreal DpiFactor(QScreen* screen, qreal dpi) {
    const qreal base = screen->handle() ? screen->handle()->logicalBaseDpi().first : 0;
    return base > 0 && dpi > 0 ? QHighDpiScaling::roundScaleFactor(dpi / base) : 1;
}

// Sets the screen's whole scale. Qt multiplies the factor given for a screen with the process-wide
// one, which it reads from QT_SCALE_FACTOR as this does; the screen's factor replaces the one Qt
// derives from the desktop's DPI. It is set in one step: an interim factor makes Qt lay the window
// out at that scale first, and on X11 the window is then left drawn partly at each scale.
void SetFactor(QScreen* screen, qreal scale) {
    bool valid = false;
    const qreal processWide = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&valid);
    QHighDpiScaling::setScreenFactor(screen, valid && processWide > 0 ? scale / processWide : scale);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    // Since Qt 6.6 a window keeps its device pixel ratio and polls it again only when the platform
    // says it changed; a new screen factor is no such word, so a window would go on painting at the
    // old ratio over a screen whose logical size is already the new one.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->screen() == screen && window->handle()) {
            QWindowSystemInterface::handleWindowDevicePixelRatioChanged<
                QWindowSystemInterface::SynchronousDelivery>(window);
            // Its logical geometry is kept too, where Qt 6.4 derived it from the platform's each time:
            // the window would stay at the old logical size over the same device pixels.
            QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
                window, window->handle()->geometry());
        }
    }
#endif
}

} // namespace

// Qt takes a new DPI for a screen in as one of the platform's events and tells the program only of
// what it changes: with a factor given here, nothing. This sees the event go by, after Qt's own
// handling (or that of a handler installed before, which it hands on to).
class ScreenScales::DesktopScaleWatch : public QWindowSystemEventHandler {
public:
    DesktopScaleWatch()
        : before(QWindowSystemInterfacePrivate::eventHandler) {
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    DesktopScaleWatch(const DesktopScaleWatch&) = delete;
    DesktopScaleWatch& operator=(const DesktopScaleWatch&) = delete;
    ~DesktopScaleWatch() override {
        if (QWindowSystemInterfacePrivate::eventHandler == this) {
            QWindowSystemInterfacePrivate::eventHandler = before;
        }
    }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
        const bool dpi = event->type == QWindowSystemInterfacePrivate::ScreenLogicalDotsPerInch;
        const QPointer<QScreen> screen =
            dpi ? static_cast<QWindowSystemInterfacePrivate::ScreenLogicalDotsPerInchEvent*>(event)->screen
                : nullptr;
        const bool handled = before ? before->sendEvent(event) : QWindowSystemEventHandler::sendEvent(event);
        if (screen) {
            // The callers may go (a form closed) or come while one of them is called.
            const auto now = callbacks;
            for (const auto& [context, changed] : now) {
                if (context && screen) {
                    changed(screen);
                }
            }
        }
        return handled;
    }

    QWindowSystemEventHandler* before;
    std::vector<std::pair<QPointer<QObject>, std::function<void(QScreen*)>>> callbacks;
};

void ScreenScales::OnDesktopScaleChanged(QObject* context, std::function<void(QScreen*)> changed) {
    if (!watch) {
        watch = std::make_unique<DesktopScaleWatch>();
    }
    std::erase_if(watch->callbacks, [](const auto& callback) { return !callback.first; });
    watch->callbacks.emplace_back(context, std::move(changed));
}

ScreenScales::ScreenScales() = default;

ScreenScales::~ScreenScales() {
    watch.reset();
    if (!QGuiApplication::instance()) {
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const auto& [name, was] : given) {
        for (QScreen* screen : screens) {
            if (screen->name() == name && !qFuzzyCompare(QHighDpiScaling::factor(screen), was.natural)) {
                SetFactor(screen, was.natural);
            }
        }
    }
}

qreal ScreenScales::Current(QScreen* screen) const {
    return QHighDpiScaling::factor(screen);
}

qreal ScreenScales::Natural(QScreen* screen) {
    const qreal now = QHighDpiScaling::factor(screen);
    const auto found = given.find(screen->name());
    if (found == given.end()) {
        return now;
    }
    Given& was = found->second;
    if (!qFuzzyCompare(now, was.scale)) {
        // Not the factor given here: Qt's own again (Qt 6.4 keeps a factor with the screen object,
        // and a screen plugged in anew is a new one).
        given.erase(found);
        return now;
    }
    // The factor given here hides Qt's own, so a desktop scale changed since (a new Xft.dpi) is
    // followed here.
    const qreal dpi = DesktopDpi(screen);
    if (dpi > 0 && !qFuzzyCompare(dpi, was.desktopDpi)) {
        was.natural *= DpiFactor(screen, dpi) / DpiFactor(screen, was.desktopDpi);
        was.desktopDpi = dpi;
    }
    return was.natural;
}

void ScreenScales::Set(QScreen* screen, qreal scale) {
    const qreal natural = Natural(screen);
    auto [at, added] = given.try_emplace(screen->name());
    if (added) {
        at->second.natural = natural;
        at->second.desktopDpi = DesktopDpi(screen);
    }
    // Recorded first: the windows on the screen follow the new factor at once, and ask for it.
    at->second.scale = scale;
    SetFactor(screen, scale);
}

}

bool RepaintThrough(QWidget* widget, QPainter& painter) {
    // Qt marks the widget as being painted and would refuse to paint it again inside.
    const bool inPaint = widget->testAttribute(Qt::WA_WState_InPaintEvent);
    widget->setAttribute(Qt::WA_WState_InPaintEvent, false);
    // All of it: the region Qt asks for is rounded out to device pixels, and the window's own clip
    // keeps the painting to that.
    widget->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    widget->setAttribute(Qt::WA_WState_InPaintEvent, inPaint);
    return true;
}

#else // the public paths

QSize PlatformScreenSize(QScreen* screen) {
    return screen ? screen->size() : QSize();
}

bool ScreenGeometryStale(QScreen*) {
    return false;
}

class ScreenScales::DesktopScaleWatch {};

ScreenScales::ScreenScales() = default;

ScreenScales::~ScreenScales() = default;

// By value, as the private path keeps it; here nothing ever calls it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void ScreenScales::OnDesktopScaleChanged(QObject*, std::function<void(QScreen*)>) {}

qreal ScreenScales::Current(QScreen*) const {
    return 1;
}

qreal ScreenScales::Natural(QScreen*) {
    return 1;
}

void ScreenScales::Set(QScreen*, qreal) {}

bool RepaintThrough(QWidget*, QPainter&) {
    return false;
}

#endif

} // namespace QtReach
