#pragma once

// What assistive technology reads of the controls. Graphic controls have no widget, so these
// interfaces present them as children of their parent's widget; the edits get a text interface of
// their own. Nothing here changes what is painted. It watches the components as their observer
// (platform/controls/ComponentObserver.h); they call nothing here.

class QString;
class String;

// Registers the interfaces and the observer once the application runs (the program's start calls it
// after making it); once is enough.
void InstallAccessibility();

// A text as speech should read it: the hyphen-minus, which speech drops, becomes the word; no blank
// at either end.
QString SpokenText(const String& text);
