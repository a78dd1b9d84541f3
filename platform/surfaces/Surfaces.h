#pragma once

// What is drawn inside the main window rather than as a window of its own: the shield that keeps the
// main form's controls out of reach under a modal surface, and the message box. Inside the main
// window no window manager or compositor can put them below it, give them a task or let a panel
// come over them.

class QMessageBox;
class QString;
class QWidget;

// A shield over all of host, owned by it: it takes every press, release and wheel turn meant for
// host's controls and paints nothing.
QWidget* NewModalShield(QWidget* host);

// A message box drawn inside host, which is on screen, modal until its button is pressed; icon is a
// QMessageBox::Icon. The focus goes to the button and back where it was.
void RunMessageBoxInside(QWidget* host, int icon, const QString& caption, const QString& text);

// Puts the layer's own «ОК» on a message box's button, whatever Qt's translation says or lacks.
void SayOk(QMessageBox& box);
