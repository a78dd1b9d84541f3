#include "platform/controls/Controls.h"

#include "platform/application/Application.h"
#include "platform/text/SysUtils.h"

#include <cstdio>

void Dispatch(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        if (Application) {
            Application->ShowException(error);
        } else {
            std::fprintf(stderr, "%s\n", error.what());
        }
    } catch (...) {
        const Exception unknown(String(""));
        if (Application) {
            Application->ShowException(unknown);
        }
    }
}
