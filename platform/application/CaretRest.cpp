/*
 * Stops the caret's blinking once no input has come for the timeout, by setting Qt's cursor flash
 * time to 0, and puts the saved value back at the next key, press or touch. An event filter on the
 * application restarts a clock at each such input; the single-shot timer, when it runs out, calls
 * Expired, which either waits for the remainder or begins the rest.
 */
#include "platform/application/CaretRest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>

CaretRest::CaretRest() {
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &CaretRest::Expired);
    sinceInput.start();
    timer.start(timeout);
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
    timeout = std::max(1, milliseconds);
    sinceInput.restart();
    passed = 0;
    timer.start(timeout);
}

void CaretRest::Pass(int milliseconds) {
    passed += std::max(0, milliseconds);
    if (!resting) {
        Expired();
    }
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
        passed = 0;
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
    const qint64 quiet = Quiet();
    // With a timeout of 10000 ms and the last input 4000 ms ago, the timer starts again for 6000.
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
    // After a rest brought by Pass the timer may still be running; it is left alone, since Expired
    // works out the remainder.
    if (!timer.isActive()) {
        timer.start(timeout);
    }
}
