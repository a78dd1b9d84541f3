#pragma once

// What the form's files share of a form's window. Only the controls include this header.

#include "platform/controls/Forms.h"
#include "platform/controls/Widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

// What a form keeps of the window system: the screen it follows while maximised, and, while it is
// drawn inside the main form, the focus to give back and the shield under it.
struct FormWindow {
    QObject context; // the screen connections end with it
    QMetaObject::Connection screenOfWindow;
    QMetaObject::Connection stateOfWindow;
    // Since the last change of screen, a full-screen state the window system drops is asked for again
    // once: Qt 6.4's xcb window reports no state after its geometry changes.
    bool keepFullScreen = false;
    QPointer<QWidget> shield;
    QPointer<QWidget> focusBelow;
    bool watchingScreens = false;
    bool watchingKeyboard = false;
};

class FormWidget : public ControlWidget {
    Q_OBJECT

public:
    TForm* Form() const { return static_cast<TForm*>(Control()); }

protected:
    void closeEvent(QCloseEvent* event) override {
        // A window manager's close request closes the form as Close does.
        event->ignore();
        if (TForm* form = Form()) {
            Dispatch([form] { form->Close(); });
        }
    }
    // Keys a form drawn inside the main form does not use stay in it: they mean nothing below.
    void keyPressEvent(QKeyEvent* event) override { event->setAccepted(!isWindow()); }
    void keyReleaseEvent(QKeyEvent* event) override { event->setAccepted(!isWindow()); }
};
