#pragma once

// Who the program is to the desktop, and what it says where no window can open. The program gives
// its own (app/); the layer only asks. A null text is left out: a window class taken from Qt, no app
// id and no icon, the English reason alone.
struct TProgramIdentity {
    const char* windowClass = nullptr; // the installed command's name: X11's window class
    const char* appId = nullptr;       // the menu entry's id: Wayland's app id, the icon's name
    // One line each, in the program's own language, on standard error before the English reason.
    const char* noWindowSystem = nullptr; // neither X11 nor Wayland can be reached
    const char* platformFails = nullptr;  // the window system QT_QPA_PLATFORM names does not start
    const char* tooFewColours = nullptr;  // the screen has fewer than 16 bits of colour
    const char* noScreen = nullptr;       // the window system started without a screen
    // It starts all the same: the desktop's DPI would scale the screen to nothing, and 96 is taken.
    const char* unusableDpi = nullptr;
    // Once the window is open: the X server or the Wayland compositor went away under it.
    const char* displayLost = nullptr;
};
