#pragma once

#include "platform/graphics/GraphicsState.h"
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPalette>

#include <array>
#include <exception>
#include <functional>
#include <vector>

class TComponent;
class TForm;
class TWinControl;

// What a kept picture of a shape depends on; a shape is painted often (a card's frame and strip on
// every repaint of the card), so the key is cheap to make and compare.
struct ShapeImageKey {
    std::array<qint64, 10> values;
    bool operator==(const ShapeImageKey&) const = default;
};

inline size_t qHash(const ShapeImageKey& key, size_t seed = 0) {
    return qHashRange(key.values.begin(), key.values.end(), seed);
}

// All the layer keeps for the process: what is costly to work out again, and the controls and forms
// on their way. The running TApplication owns it and destroys it after its forms and before Qt's
// application, so that none of its Qt objects outlives QApplication and the next application starts
// with none of it. The drawing's caches are its part below the controls.
struct LayerState : GraphicsState {
    LayerState() = default;
    ~LayerState();

    // Shapes drawn once and copied since: curves and outlines. Bounded by the kilobytes the images
    // hold, as a shape may be as large as its form.
    QCache<ShapeImageKey, QImage> drawnShapes{16 * 1024};
    // One palette per pair of an edit's ground and ink.
    QHash<quint64, QPalette> editPalettes;

    // Windowed controls given a parent whose widgets are not shown yet, oldest first, so that a
    // parent shows before its children; their showing is queued on showQueue, and goes with it.
    std::vector<TWinControl*> placing;
    QObject showQueue;
    bool showQueued = false;
    // Forms drawn inside the main form at this moment.
    std::vector<TForm*> surfaces;
    // The forms shown modally, innermost last.
    std::vector<TForm*> modalForms;
    // Widget pixels per design pixel: below 1 where the main form's screen is smaller than its design.
    qreal scale = 1;
    // The input method has told of an on-screen keyboard, so it may be asked about it.
    bool keyboardReported = false;

    // What the application above the controls gives them as it starts: the owner of every form, its
    // main form, and where an exception from a handler and the main form's closing go.
    const TComponent* formOwner = nullptr;
    TForm* mainForm = nullptr;
    std::function<void(const std::exception& error)> showException;
    std::function<void()> mainFormClosed;
};

// The running application's state, or null while none runs; then nothing is kept.
LayerState* TheLayerState();
// Named by the application as it starts and ends.
void SetLayerState(LayerState* state);

// The running application's main form, or null.
inline TForm* LayerMainForm() {
    const LayerState* layer = TheLayerState();
    return layer ? layer->mainForm : nullptr;
}

// The running application's scale of the design (1 while none runs).
inline qreal LayerScale() {
    const LayerState* layer = TheLayerState();
    return layer ? layer->scale : 1;
}
