#include "platform/controls/Modality.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/Forms.h"
#include "platform/controls/LayerState.h"

#include <QWidget>

#include <vector>

namespace {

// Innermost last; none while no application runs.
std::vector<TForm*>* ModalForms() {
    LayerState* state = TheLayerState();
    return state ? &state->modalForms : nullptr;
}

} // namespace

// Neither inside the form nor holding it: the form that the dialog is drawn inside holds it as much
// as a parent does.
bool OutsideModalForm(const TForm* form, const TControl* control) {
    for (const TControl* inside = control; inside; inside = inside->Parent()) {
        if (inside == form) {
            return false;
        }
    }
    for (const TControl* holder = form; holder; holder = holder->Parent()) {
        if (holder == control) {
            return false;
        }
    }
    if (control->IsWindowed()) {
        const QWidget* widget = static_cast<const TWinControl*>(control)->Widget();
        if (widget && form->Widget() && widget->isAncestorOf(form->Widget())) {
            return false;
        }
    }
    return true;
}

void NotifyModalChanged(TForm* form) {
    if (auto* forms = ModalForms()) {
        std::erase(*forms, form);
        if (form->Modal()) {
            forms->push_back(form);
        }
    }
    // The form's own state changed, and every control outside it changed its reach.
    if (ComponentObserver* observer = CurrentObserver()) {
        observer->ModalFormChanged(form);
    }
}

bool BehindModalForm(const TControl* control) {
    const auto* forms = ModalForms();
    if (!forms || forms->empty() || !control) {
        return false;
    }
    return OutsideModalForm(forms->back(), control);
}
