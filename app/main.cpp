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
    // An exception that ends the start is shown in the error box, and the process ends with code 1.
    return RunGuarded([] {
        Application->Initialize();
        Application->CreateForm(frmMain);
        Application->CreateForm(frmSettings);
        Application->Run();
    });
}
