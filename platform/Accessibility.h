#pragma once

// Graphic controls have no widget, so assistive technology would not see the speed buttons, labels
// and pictures; these interfaces present them as children of their parent's widget.

class TGraphicControl;

void InstallAccessibility();
void ForgetAccessible(TGraphicControl* control);
void NotifyAccessibleNameChanged(TGraphicControl* control);
