#pragma once

// What the components tell whoever presents them elsewhere (assistive technology). The components
// call no watcher by name, so they depend on none: the one watcher registers itself here, and while
// none does, nothing is told.

class QObject;
class QWidget;
class TControl;
class TGraphicControl;
class TForm;

enum class AccessibleChange { Name, Description, Presence };

class ComponentObserver {
public:
    virtual ~ComponentObserver() = default;
    // A name or a description changed, or a control came into the tree or left it (a label that got
    // or lost its text, a control shown or hidden).
    virtual void ControlChanged(TControl* control, AccessibleChange change) = 0;
    virtual void GraphicControlDestroyed(TGraphicControl* control) = 0;
    // A form (a dialog, a message box) began or ended being shown modally.
    virtual void ModalFormChanged(TForm* form) = 0;
};

// Null while no one listens.
ComponentObserver* CurrentObserver();
void SetComponentObserver(ComponentObserver* observer);

void NotifyAccessibleChanged(TControl* control, AccessibleChange change);
void NotifyGraphicControlDestroyed(TGraphicControl* control);

// A widget of the layer's own that is not a control (a shield under a modal form, a caption that
// only repeats a name) is left out of what a watcher presents.
void HideFromAccessibility(QWidget* widget);
bool HiddenFromAccessibility(const QObject* object);
