#include "platform/controls/Controls.h"

#include "platform/controls/LayerState.h"
#include "platform/text/SysUtils.h"

#include <cstdio>

namespace {

// What the error box says of something thrown that carries no message of its own.
Exception UnknownError() {
    return Exception(String("Непредвиденная ошибка."));
}

// The application above shows what a handler raised; with none running it goes to standard error.
void ShowError(const std::exception& error) {
    if (LayerState* layer = TheLayerState(); layer && layer->showException) {
        layer->showException(error);
    } else {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

} // namespace

void Dispatch(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        ShowError(error);
    } catch (...) {
        ShowError(UnknownError());
    }
}

int RunGuarded(const std::function<void()>& start) {
    try {
        start();
        return 0;
    } catch (const Exception& error) {
        ShowError(error);
    } catch (...) {
        // A library's exception speaks its own language: the pupil is told plainly instead.
        ShowError(UnknownError());
    }
    return 1;
}
