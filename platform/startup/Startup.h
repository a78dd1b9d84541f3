#pragma once

#include "platform/startup/ProgramIdentity.h"

#include <memory>

class QApplication;

// Starts Qt's application and its window system. Where none can start, it has no screen, or the
// screen has fewer than 16 bits of colour, says why on standard error in the program's language and
// in English and ends the process with exit code 1, instead of Qt's abort; and so later, when the
// display goes away under the window. What Qt and the libraries under it say while they start is
// held back until then, and written out once a window system has started. A scale in the
// environment that no screen has is dropped first; a desktop's DPI that would scale the screen to
// nothing is dropped too, saying so, and the program starts again at 96.
std::unique_ptr<QApplication> StartQt(int& argc, char** argv, const TProgramIdentity& identity);
