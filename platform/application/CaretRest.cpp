#include "platform/application/CaretRest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb) && defined(TRAINER_HAVE_XCB)
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// The desktop's timeout, read once: the X settings manager's (GNOME's settings daemon, xsettingsd), in
// seconds. None on Wayland or where no manager runs.
std::optional<qint32> DesktopTimeoutSeconds() {
#if QT_CONFIG(xcb) && defined(TRAINER_HAVE_XCB)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return {};
    }
    const auto reply = [](auto* raw) {
        return std::unique_ptr<std::remove_pointer_t<decltype(raw)>, decltype(&std::free)>(raw, &std::free);
    };
    const auto atom = [&](const char* name) {
        return xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    };
    const auto ownerCookie = atom("_XSETTINGS_S0");
    const auto settingsCookie = atom("_XSETTINGS_SETTINGS");
    const auto ownerAtom = reply(xcb_intern_atom_reply(connection, ownerCookie, nullptr));
    const auto settingsAtom = reply(xcb_intern_atom_reply(connection, settingsCookie, nullptr));
    if (!ownerAtom || !settingsAtom) {
        return {};
    }
    const auto owner = reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, ownerAtom->atom), nullptr));
    if (!owner || owner->owner == XCB_NONE) {
        return {};
    }
    constexpr uint32_t longestProperty = 64 * 1024 / 4; // in 32-bit units; managers publish a few kB
    const auto property =
        reply(xcb_get_property_reply(connection,
                                     xcb_get_property(connection, 0, owner->owner, settingsAtom->atom,
                                                      settingsAtom->atom, 0, longestProperty),
                                     nullptr));
    if (!property || property->format != 8) {
        return {};
    }
    const QByteArrayView bytes(static_cast<const char*>(xcb_get_property_value(property.get())),
                               xcb_get_property_value_length(property.get()));
    // GNOME's settings daemon publishes it under Gtk/, some others under Net/.
    if (const auto seconds = XSettingsInteger(bytes, "Gtk/CursorBlinkTimeout")) {
        return seconds;
    }
    return XSettingsInteger(bytes, "Net/CursorBlinkTimeout");
#else
    return {};
#endif
}

} // namespace

CaretRest::CaretRest() {
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &CaretRest::Expired);
    desktopRead.setSingleShot(true);
    connect(&desktopRead, &QTimer::timeout, this, &CaretRest::ReadDesktopTimeout);
    sinceInput.start();
    timer.start(timeout);
    desktopRead.start(2000);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

CaretRest::~CaretRest() {
    if (resting && flashTime != 0 && qGuiApp) {
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
    }
}

void CaretRest::SetTimeout(int milliseconds) {
    timeoutGiven = true;
    timeout = std::max(1, milliseconds);
    sinceInput.restart();
    timer.start(timeout);
}

bool CaretRest::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // Seen once for each object the event passes; the timer is only moved when it expires.
        sinceInput.restart();
        if (resting) {
            Wake();
        }
        break;
    default:
        break;
    }
    return false;
}

void CaretRest::Expired() {
    const qint64 quiet = sinceInput.elapsed();
    if (quiet < timeout) {
        timer.start(static_cast<int>(timeout - quiet));
    } else {
        Rest();
    }
}

void CaretRest::Rest() {
    if (resting) {
        return;
    }
    // Qt's edits follow the flash time as it changes: at 0 they stop and show the caret.
    QStyleHints* hints = QGuiApplication::styleHints();
    flashTime = hints->cursorFlashTime();
    resting = true;
    if (flashTime != 0) {
        hints->setCursorFlashTime(0);
    }
}

void CaretRest::Wake() {
    if (resting) {
        resting = false;
        if (flashTime != 0 && qGuiApp) {
            QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
        }
    }
    if (!timer.isActive()) {
        timer.start(timeout);
    }
}

void CaretRest::ReadDesktopTimeout() {
    if (timeoutGiven) {
        return;
    }
    const std::optional<qint32> seconds = DesktopTimeoutSeconds();
    if (!seconds || *seconds <= 0) {
        return;
    }
    // GTK takes a very large value as never; a day is as good.
    constexpr qint32 longest = 24 * 3600;
    timeout = std::min(*seconds, longest) * 1000;
    if (!resting) {
        // Expired() sets the rest by the time since the last input, so the new timeout holds from it.
        timer.start(0);
    }
}

std::optional<qint32> XSettingsInteger(QByteArrayView property, QByteArrayView name) {
    // Byte order, 3 pad, serial, count; then each setting: type, pad, name length, name padded to
    // 4, last-change serial, value (integer: 4 bytes; string: length and bytes padded to 4; colour: 8).
    const qsizetype size = property.size();
    if (size < 12 || (property[0] != 0 && property[0] != 1)) {
        return {};
    }
    const bool mostSignificantFirst = property[0] == 1;
    const auto card = [&](qsizetype at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint32 byte =
                static_cast<quint8>(property[at + (mostSignificantFirst ? i : bytes - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const auto padded = [](qint64 length) {
        return (length + 3) & ~qint64(3);
    };
    const quint32 count = card(8, 4);
    qsizetype at = 12;
    for (quint32 i = 0; i < count; ++i) {
        if (size - at < 4) {
            return {};
        }
        const quint8 type = static_cast<quint8>(property[at]);
        const qsizetype nameLength = card(at + 2, 2);
        at += 4;
        if (size - at < padded(nameLength) + 4) {
            return {};
        }
        const QByteArrayView settingName = property.sliced(at, nameLength);
        at += padded(nameLength) + 4;
        switch (type) {
        case 0: // integer
            if (size - at < 4) {
                return {};
            }
            if (settingName == name) {
                return static_cast<qint32>(card(at, 4));
            }
            at += 4;
            break;
        case 1: { // string
            if (size - at < 4) {
                return {};
            }
            const qint64 length = padded(card(at, 4));
            at += 4;
            if (size - at < length) {
                return {};
            }
            at += length;
            break;
        }
        case 2: // colour
            if (size - at < 8) {
                return {};
            }
            at += 8;
            break;
        default:
            return {};
        }
    }
    return {};
}
