#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <map>
#include <string>
#include <tuple>

// What the drawing keeps for the process because it is costly to work out again. The running
// application's layer state holds it (platform/controls/LayerState.h) and names it here while it
// runs; none of its Qt objects outlives QApplication.
struct GraphicsState {
    GraphicsState() = default;
    GraphicsState(const GraphicsState&) = delete;
    GraphicsState& operator=(const GraphicsState&) = delete;

    // Fonts: the installed family of each Windows name, the pixel size of each cell height, and one
    // QFont for each setting, shared by every font that has it.
    QHash<QString, QString> fontFamilies;
    QHash<QString, int> cellPixelSizes;
    std::map<std::tuple<std::string, int, bool, bool, bool, bool>, QFont> sharedFonts;
    // The double-resolution pictures decoded so far, by resource: every card's copy of a marker draws
    // from the one decoded picture where the design is scaled.
    QHash<QString, QImage> doubledPictures;

protected:
    ~GraphicsState() = default;
};

// The running application's drawing state, or null while none runs; then nothing is kept.
GraphicsState* TheGraphicsState();
// Named by the layer's state as an application starts and ends.
void SetGraphicsState(GraphicsState* state);
