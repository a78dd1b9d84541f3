#include "platform/controls/LayerState.h"

#include "platform/application/CaretRest.h"
#include "platform/controls/Controls.h"

// A control that outlives the application is no longer waiting to be shown.
LayerState::~LayerState() {
    for (TWinControl* control : placing) {
        control->showPending = false;
    }
}
