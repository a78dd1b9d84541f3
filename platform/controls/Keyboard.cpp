#include "platform/controls/Keyboard.h"

#include "platform/controls/LayerState.h"

#include <QGuiApplication>
#include <QInputMethod>

void WatchKeyboard(const QObject* context, const std::function<void()>& changed) {
    const auto reported = [changed] {
        if (LayerState* layer = TheLayerState()) {
            layer->keyboardReported = true;
        }
        changed();
    };
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    QObject::connect(inputMethod, &QInputMethod::keyboardRectangleChanged, context, reported);
    QObject::connect(inputMethod, &QInputMethod::visibleChanged, context, reported);
}

QRect ShownKeyboard() {
    // Asked before it has told of a keyboard, Qt 6.4's Wayland input method reaches for a seat that a
    // compositor without input devices never announces, and crashes.
    const LayerState* layer = TheLayerState();
    if (!layer || !layer->keyboardReported) {
        return {};
    }
    const QInputMethod* inputMethod = QGuiApplication::inputMethod();
    if (!inputMethod->isVisible()) {
        return {};
    }
    return inputMethod->keyboardRectangle().toAlignedRect();
}
