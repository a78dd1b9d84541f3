#include "platform/controls/Controls.h"

#include "platform/controls/LayerState.h"
#include "platform/text/SysUtils.h"

#include <cstdio>

// The application above shows what a handler raised; with none running it goes to standard error.
void Dispatch(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        if (LayerState* layer = TheLayerState(); layer && layer->showException) {
            layer->showException(error);
        } else {
            std::fprintf(stderr, "%s\n", error.what());
        }
    } catch (...) {
        const Exception unknown(String(""));
        if (LayerState* layer = TheLayerState(); layer && layer->showException) {
            layer->showException(unknown);
        }
    }
}
