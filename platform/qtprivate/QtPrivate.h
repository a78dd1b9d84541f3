#pragma once

// The one place the layer reaches into Qt's private API or relies on what Qt does without saying so.
// Every function here has a public-API path too, which a build for a Qt not yet verified takes (see
// README.md beside this file); this header includes no private Qt header either way.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class QPainter;
class QScreen;
class QWidget;
class QWindow;

namespace QtReach {

// Whether this build takes the private paths (Qt verified) or the public ones.
bool PrivatePaths();

// ---- a screen's scale ----

// Whether a screen can be given a scale of the program's choosing (a too-small screen showing the
// design scaled down). Where it cannot, a window simply fits the screen Qt gives it.
bool CanScaleScreens();

// The size of the screen in the platform's own pixels, before Qt scales it.
QSize PlatformScreenSize(QScreen* screen);

// Whether Qt's logical geometry of the screen is not its platform's geometry at the screen's scale
// now: Qt 6.4 converts a new platform geometry as it arrives, at the scale of that moment, so a scale
// given while more changes are queued leaves the screen at a size no scale gives it.
bool ScreenGeometryStale(QScreen* screen);

// The scales the program gave screens, and what each had before: a screen goes back to its own
// scale once it is large enough again, and gets it back when this goes (with the application
// object). The scale is the factor Qt puts between a screen's logical and its platform's pixels.
class ScreenScales {
public:
    ScreenScales();
    ScreenScales(const ScreenScales&) = delete;
    ScreenScales& operator=(const ScreenScales&) = delete;
    ~ScreenScales();

    // The screen's scale now.
    qreal Current(QScreen* screen) const;
    // The scale the desktop gives the screen: Qt's own, read again whenever the screen's factor is not
    // the one given here or the desktop's DPI for it changed since.
    qreal Natural(QScreen* screen);
    // Gives the screen this whole scale (QT_SCALE_FACTOR included) in one step, and tells every window
    // on it that its device pixel ratio changed.
    void Set(QScreen* screen, qreal scale);
    // Calls back, once Qt has taken it in, whenever the desktop's scale for a screen changes (a new
    // Xft.dpi on X11) while context lives. Qt signals nothing where a screen's factor is the one
    // given here: its logical size and DPI stay as they were. On the public paths it never calls.
    void OnDesktopScaleChanged(QObject* context, std::function<void(QScreen*)> changed);

    class DesktopScaleWatch; // the platform's events, where Qt takes a new DPI in

private:
    struct Given {
        qreal natural = 1;
        qreal scale = 1;
        qreal desktopDpi = 0; // the platform's logical DPI when the natural scale was read
    };
    std::map<QString, Given> given; // by the screen's name: a screen unplugged and back keeps it
    std::unique_ptr<DesktopScaleWatch> watch;
};


// ---- painting and scrolling ----

// Inside the widget's paint event: paints the whole widget again, through the given painter (which
// scales to the device). Returns false, having painted nothing, where this cannot be done; Qt then
// paints the widget as usual.
bool RepaintThrough(QWidget* widget, QPainter& painter);

} // namespace QtReach
