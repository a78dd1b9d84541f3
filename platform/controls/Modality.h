#pragma once

// What is shown modally, innermost last: forms, message boxes among them. While one is shown, every
// control outside it (and not holding it) is out of reach.

class TControl;
class TForm;

// A form began or ended being shown modally.
void NotifyModalChanged(TForm* form);

bool BehindModalForm(const TControl* control);
// Neither inside the form nor holding it.
bool OutsideModalForm(const TForm* form, const TControl* control);
