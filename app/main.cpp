#include "Platform.h"
#include "Unit1.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort with a toolkit message; say it plainly instead.
bool DisplayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "No display found: start the trainer from a desktop session.\n");
        return 1;
    }
    TApplication application(argc, argv);
    try {
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmSettings);
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        // Anything else is shown as the program's own exception with an empty message.
        try {
            throw Exception(String(""));
        } catch (const Exception& error) {
            Application->ShowException(error);
        }
    }
    return 0;
}
