#include "platform/controls/Forms.h"

#include "platform/controls/FormWindow.h"
#include "platform/controls/LayerState.h"
#include "platform/graphics/Painting.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

QRect TForm::WindowGeometry() const {
    // Maximised, it covers the screen's pixels, which its design size covers at the scale.
    if (windowState == wsMaximized && screenArea.isValid() && BoundsRect() == DesignArea(screenArea)) {
        return screenArea;
    }
    return TWinControl::WindowGeometry();
}

void TForm::ScaleChanged() {
    if (InsideMainForm()) {
        ShowBoundsInsideMainForm();
    } else {
        TWinControl::ScaleChanged();
    }
}

QRect TForm::DesignArea(const QRect& pixels) {
    // Rounded up, so that the design covers every pixel of the screen.
    const qreal scale = LayerScale();
    return QRect(pixels.topLeft(),
                 QSize(DesignLength(pixels.width(), scale), DesignLength(pixels.height(), scale)));
}

void TForm::TakeScreenArea(const QRect& area) {
    screenArea = area;
    const QRect design = DesignArea(area);
    if (BoundsRect() != design) {
        SetBounds(design.x(), design.y(), design.width(), design.height());
    } else if (Widget()->geometry() != area) {
        Widget()->setGeometry(area);
    }
}

void TForm::WatchScreens() {
    if (QWindow* handle = Widget()->windowHandle()) {
        QObject::disconnect(window->screenOfWindow);
        window->screenOfWindow = QObject::connect(handle, &QWindow::screenChanged, &window->context,
                                                  [this](QScreen* screen) { FollowScreen(screen); });
        // The widget learns of the new state after this signal: look once it has.
        QObject::disconnect(window->stateOfWindow);
        QObject* context = &window->context;
        window->stateOfWindow =
            QObject::connect(handle, &QWindow::windowStateChanged, context, [this, context] {
                if (window->keepFullScreen) {
                    QTimer::singleShot(0, context, [this] { KeepFullScreen(); });
                }
            });
    }
    if (window->watchingScreens) {
        return;
    }
    window->watchingScreens = true;
    QObject* context = &window->context;
    auto watch = [this, context](QScreen* screen) {
        const auto follow = [this, screen] {
            if (Widget()->screen() == screen) {
                FollowScreen(screen);
            }
        };
        QObject::connect(screen, &QScreen::geometryChanged, context, follow);
        // A desktop scale changed (a new Xft.dpi) changes the screen's size in Qt's pixels, and so
        // the scale that fits the design; Qt tells of its DPI first.
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, context, follow);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        watch(screen);
    }
    QObject::connect(qApp, &QGuiApplication::screenAdded, context, [this, watch](QScreen* screen) {
        watch(screen);
        FollowScreen(nullptr);
    });
    // Qt moves the window off a screen that goes only after telling us; look once it has.
    QObject::connect(qApp, &QGuiApplication::screenRemoved, context,
                     [this, context] { QTimer::singleShot(0, context, [this] { FollowScreen(nullptr); }); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context,
                     [this](QScreen* screen) { FollowScreen(screen); });
}

void TForm::FollowScreen(QScreen* screen) {
    if (windowState != wsMaximized || !Widget()->isVisible() || InsideMainForm()) {
        return;
    }
    if (!screen) {
        screen = Widget()->screen();
    }
    if (!screen) {
        return;
    }
    const bool rescaled = FitScreenToDesign(screen);
    TakeScreenArea(screen->geometry());
    // Where Qt has the window's geometry otherwise than the widget (a screen of the same shape as the
    // one before, whose pixels the window still covers), it sees no change to make.
    QWindow* handle = Widget()->windowHandle();
    if (handle && handle->geometry() != Widget()->geometry()) {
        handle->setGeometry(Widget()->geometry());
    }
    // The window keeps its size in Qt's pixels, the screen's, whatever the scale: a new scale is a
    // repaint of all of it, each widget placed anew.
    if (rescaled) {
        ApplyScaleEverywhere();
    }
    window->keepFullScreen = true;
    KeepFullScreen();
}

// A borderless maximised form is full screen on whichever screen it follows; asked again only where
// the state was lost, and once, so that a window manager that will not have it sees no loop.
void TForm::KeepFullScreen() {
    if (!window->keepFullScreen || borderStyle != bsNone || windowState != wsMaximized ||
        !Widget()->isVisible() || InsideMainForm()) {
        return;
    }
    const Qt::WindowStates state = Widget()->windowState();
    if (state & (Qt::WindowFullScreen | Qt::WindowMinimized)) {
        return;
    }
    window->keepFullScreen = false;
    Widget()->setWindowState(Qt::WindowFullScreen);
}

// The scale of the design for the screen: where the screen, in Qt's pixels, is smaller than the
// smallest client area in either direction, the whole design is shown at the scale that fits it
// (the anchors lay it out in design pixels on a client area of the screen's size at that scale);
// otherwise at 1, pixel for pixel.
bool TForm::FitScreenToDesign(QScreen* screen) {
    LayerState* layer = TheLayerState();
    if (!screen || !layer || smallestWidth <= 0 || smallestHeight <= 0 || designedWidth <= 0 ||
        designedHeight <= 0) {
        return false;
    }
    const QSizeF size = screen->geometry().size();
    if (size.isEmpty()) {
        return false;
    }
    qreal scale = 1;
    if (size.width() < smallestWidth || size.height() < smallestHeight) {
        scale = std::min(size.width() / designedWidth, size.height() / designedHeight);
    }
    if (qFuzzyCompare(layer->scale, scale)) {
        return false;
    }
    layer->scale = scale;
    return true;
}

// This form and every form the application owns, those drawn inside the main form among them.
void TForm::ApplyScaleEverywhere() {
    ApplyScale();
    const LayerState* layer = TheLayerState();
    const TComponent* owner = layer ? layer->formOwner : nullptr;
    for (int i = 0; owner && i < owner->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(owner->Components(i));
        if (form && form != this) {
            form->ApplyScale();
        }
    }
}
