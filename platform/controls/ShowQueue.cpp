#include "platform/controls/Controls.h"

#include "platform/controls/LayerState.h"

#include <QWidget>

#include <algorithm>
#include <vector>

// A control is given its parent first and its place after, one property at a time. Shown at once,
// its widget would be exposed at the default bounds and at each step on the way, each a region to
// repaint, and a visible child where the scroll box scrolls keeps Qt from moving its pixels. So the
// widget shows once the program's handler is done, or earlier where something needs it on screen.
void TWinControl::ShowOncePlaced() {
    if (showPending) {
        return;
    }
    LayerState* layer = TheLayerState();
    if (!layer) {
        widget->show();
        return;
    }
    showPending = true;
    layer->placing.push_back(this);
    if (!layer->showQueued) {
        layer->showQueued = true;
        QMetaObject::invokeMethod(
            &layer->showQueue,
            [layer] {
                layer->showQueued = false;
                ShowPlacedControls();
            },
            Qt::QueuedConnection);
    }
}

void TWinControl::ShowPlacedControls() {
    LayerState* layer = TheLayerState();
    if (!layer) {
        return;
    }
    // One at a time: showing may make or destroy controls, which join or leave the list meanwhile.
    // Qt asks the window system where the pointer is (a round trip) for each widget shown into a parent
    // on screen, and for none shown with its parent; so controls whose parent's widget is not on screen
    // yet go first, and a new card costs one question, not one for each of its boxes.
    std::vector<TWinControl*>& placing = layer->placing;
    while (!placing.empty()) {
        auto next = std::find_if(placing.begin(), placing.end(), [](const TWinControl* control) {
            const QWidget* parent = control->widget->parentWidget();
            return parent && !parent->isVisible();
        });
        if (next == placing.end()) {
            next = placing.begin();
        }
        TWinControl* control = *next;
        placing.erase(next);
        control->showPending = false;
        if (control->Parent()) {
            control->widget->setVisible(control->Visible());
        }
    }
}
