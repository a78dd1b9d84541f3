/*
 * Keeps one observer pointer for the whole program and passes notices on to it, or drops them
 * while it is null. It also marks widgets to be left out, using a Qt dynamic property.
 */
#include "platform/controls/ComponentObserver.h"

#include <QWidget>

namespace {

constexpr const char* hiddenProperty = "trainerHiddenFromAccessibility";

ComponentObserver*& Observer() {
    static ComponentObserver* observer = nullptr;
    return observer;
}

} // namespace

ComponentObserver* CurrentObserver() {
    return Observer();
}

void SetComponentObserver(ComponentObserver* observer) {
    Observer() = observer;
}

void NotifyAccessibleChanged(TControl* control, AccessibleChange change) {
    if (ComponentObserver* observer = Observer()) {
        observer->ControlChanged(control, change);
    }
}

void NotifyGraphicControlDestroyed(TGraphicControl* control) {
    if (ComponentObserver* observer = Observer()) {
        observer->GraphicControlDestroyed(control);
    }
}

void HideFromAccessibility(QWidget* widget) {
    widget->setProperty(hiddenProperty, true);
}

bool HiddenFromAccessibility(const QObject* object) {
    // A null object or one never marked counts as not hidden, since an unset property converts to
    // false.
    return object && object->property(hiddenProperty).toBool();
}
