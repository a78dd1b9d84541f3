#include "platform/graphics/GraphicsState.h"

namespace {

GraphicsState* running = nullptr; // not owned: the layer's state holds it

} // namespace

GraphicsState* TheGraphicsState() {
    return running;
}

void SetGraphicsState(GraphicsState* state) {
    running = state;
}
