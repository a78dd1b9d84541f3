#pragma once

// What is shown modally, innermost last: a form, or a message box drawn inside one, which is no
// control. While one is shown, every control outside it (and not holding it) is out of reach.

#include <QPointer>
#include <QString>
#include <QWidget>

class TControl;
class TForm;

struct ModalLayer {
    TForm* form = nullptr;
    QPointer<QWidget> box;
};

// A form began or ended being shown modally.
void NotifyModalChanged(TForm* form);
// A message box drawn inside a form, made of Qt's own widgets, is about to show modally, or has
// ended: while it is shown it is a modal alert named by its caption, and everything outside it is out
// of reach, as behind a modal form.
void ModalBoxOpened(QWidget* box, const QString& caption, const QString& text);
void ModalBoxClosed(QWidget* box);

bool BehindModalForm(const TControl* control);
// Neither inside the layer's surface nor holding it.
bool OutsideModalLayer(const ModalLayer& layer, const TControl* control);

bool IsModalBox(const QObject* object);
QString ModalBoxCaption(const QObject* box);
QString ModalBoxText(const QObject* box);
