#pragma once

// What assistive technology reads of the controls. Graphic controls have no widget, so these
// interfaces present them as children of their parent's widget; the edits get a text interface of
// their own. Nothing here changes what is painted.

class QString;
class QWidget;
class String;
class TControl;
class TForm;
class TGraphicControl;

void InstallAccessibility();
void ForgetAccessible(TGraphicControl* control);

enum class AccessibleChange { Name, Description, Presence };
// Tells assistive technology that a name or a description changed, or that a control came into the
// tree or left it (a label that got or lost its text, a control shown or hidden).
void NotifyAccessibleChanged(TControl* control, AccessibleChange change);
// A form began or ended being shown modally.
void NotifyModalChanged(TForm* form);
// A message box drawn inside a form, made of Qt's own widgets, is about to show modally, or has
// ended: while it is shown it is a modal alert named by its caption, and everything outside it is out
// of reach, as behind a modal form.
void ModalBoxOpened(QWidget* box, const QString& caption, const QString& text);
void ModalBoxClosed(QWidget* box);

// A widget of the layer's own that is not a control (a shield under a modal form) is left out of the
// tree assistive technology reads.
void HideFromAccessibility(QWidget* widget);

// A text as speech should read it: the hyphen-minus, which speech drops, becomes the word; no blank
// at either end.
QString SpokenText(const String& text);
// While a form or a message box is shown modally, every control outside it (and not holding it) is out of
// reach.
bool BehindModalForm(const TControl* control);
