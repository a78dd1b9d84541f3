#pragma once

#include "forms/Unit1.h"
#include "platform/Platform.h"

// One of the main window's hidden template pictures that cards and badges copy. Raises an Exception
// instead of reading through a null pointer when there is no main window or it lacks the picture,
// so that a half-made card or badge is released like after any other failure.
inline const TImage* MainWindowPicture(TImage* TfrmMain::*picture) {
    if (!frmMain || !(frmMain->*picture)) {
        throw Exception("The main window's template picture is missing");
    }
    return frmMain->*picture;
}
