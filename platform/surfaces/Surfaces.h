#pragma once

// What is drawn inside the main window rather than as a window of its own: the message box, over
// the modal shield (platform/controls/ModalShield.h). Inside the main window no window manager or
// compositor can put it below it, give it a task or let a panel come over it.

class QMessageBox;
class QString;
class QWidget;

// A message box drawn inside host, which is on screen, modal until its button is pressed; icon is a
// QMessageBox::Icon. The focus goes to the button and back where it was.
void RunMessageBoxInside(QWidget* host, int icon, const QString& caption, const QString& text);

// Puts the layer's own «ОК» on a message box's button, whatever Qt's translation says or lacks.
void SayOk(QMessageBox& box);
