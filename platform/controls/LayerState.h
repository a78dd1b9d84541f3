#pragma once

#include "platform/controls/Modality.h"

#include <QCache>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CaretRest;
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
// with none of it.
struct LayerState {
    LayerState() = default;
    ~LayerState();
    LayerState(const LayerState&) = delete;
    LayerState& operator=(const LayerState&) = delete;

    // Fonts: the installed family of each Windows name, the pixel size of each cell height, and one
    // QFont for each setting, shared by every font that has it.
    QHash<QString, QString> fontFamilies;
    QHash<QString, int> cellPixelSizes;
    std::map<std::tuple<std::string, int, bool, bool, bool, bool>, QFont> sharedFonts;
    // Shapes drawn once and copied since: curves and outlines. Bounded by the kilobytes the images
    // hold, as a shape may be as large as its form.
    QCache<ShapeImageKey, QImage> drawnShapes{16 * 1024};
    // One palette per pair of an edit's ground and ink.
    QHash<quint64, QPalette> editPalettes;
    // The double-resolution pictures decoded so far, by resource: every card's copy of a marker draws
    // from the one decoded picture where the design is scaled.
    QHash<QString, QImage> doubledPictures;

    // Windowed controls given a parent whose widgets are not shown yet, oldest first, so that a
    // parent shows before its children; their showing is queued on showQueue, and goes with it.
    std::vector<TWinControl*> placing;
    QObject showQueue;
    bool showQueued = false;
    // Forms drawn inside the main form at this moment.
    std::vector<TForm*> surfaces;
    // What is shown modally, innermost last.
    std::vector<ModalLayer> modalLayers;
    // Stops the caret's blinking while no one works; made once Qt runs.
    std::unique_ptr<CaretRest> caretRest;
    // Widget pixels per design pixel: below 1 where the main form's screen is smaller than its design.
    qreal scale = 1;
};

// The running application's state, or null while none runs; then nothing is kept.
LayerState* TheLayerState();

// The running application's scale of the design (1 while none runs).
inline qreal LayerScale() {
    const LayerState* layer = TheLayerState();
    return layer ? layer->scale : 1;
}
