#include "platform/controls/LayerState.h"

#include "platform/controls/Controls.h"

namespace {

LayerState* running = nullptr; // not owned: the running application holds it

} // namespace

// A control that outlives the application is no longer waiting to be shown.
LayerState::~LayerState() {
    for (TWinControl* control : placing) {
        control->showPending = false;
    }
}

LayerState* TheLayerState() {
    return running;
}

void SetLayerState(LayerState* state) {
    running = state;
    SetGraphicsState(state);
}
