#include "app/Identity.h"
#include "forms/Unit1.h"
#include "forms/settings.h"
#include "platform/Platform.h"
#include "platform/accessibility/Accessibility.h"

int main(int argc, char* argv[]) {
    // Where no window can open, or the display goes away later, this says why on standard error and
    // ends the process with code 1.
    TApplication application(argc, argv, TrainerIdentity);
    InstallAccessibility(); // what a screen reader reads of the controls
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
