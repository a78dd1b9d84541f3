#include "platform/controls/Modality.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/Forms.h"
#include "platform/controls/LayerState.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* boxCaptionProperty = "trainerModalBoxCaption";
constexpr const char* boxTextProperty = "trainerModalBoxText";

// Innermost last; none while no application runs.
std::vector<ModalLayer>* ModalLayers() {
    LayerState* state = TheLayerState();
    return state ? &state->modalLayers : nullptr;
}

// Neither inside the form nor holding it: the form that the dialog is drawn inside holds it as much
// as a parent does.
bool Outside(const TForm* form, const TControl* control) {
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

// A message box holds only Qt's own widgets, so no control is inside it; the controls that hold it
// (the form it is drawn in) are not behind it.
bool Outside(const QWidget* box, const TControl* control) {
    if (!control->IsWindowed()) {
        return true;
    }
    const QWidget* widget = static_cast<const TWinControl*>(control)->Widget();
    return !(widget && box && widget->isAncestorOf(box));
}

// The modal surface's own state changed, and every control outside it changed its reach.
void NotifyModalLayerChanged(const ModalLayer& layer, QWidget* surface) {
    if (ComponentObserver* observer = CurrentObserver()) {
        observer->ModalLayerChanged(layer, surface);
    }
}

} // namespace

bool OutsideModalLayer(const ModalLayer& layer, const TControl* control) {
    return layer.form ? Outside(layer.form, control) : Outside(layer.box.data(), control);
}

void NotifyModalChanged(TForm* form) {
    const ModalLayer layer{form, nullptr};
    if (auto* layers = ModalLayers()) {
        std::erase_if(*layers, [form](const ModalLayer& layer) { return layer.form == form; });
        if (form->Modal()) {
            layers->push_back(layer);
        }
    }
    NotifyModalLayerChanged(layer, form->Widget());
}

void ModalBoxOpened(QWidget* box, const QString& caption, const QString& text) {
    box->setProperty(boxCaptionProperty, caption);
    box->setProperty(boxTextProperty, text);
    const ModalLayer layer{nullptr, box};
    if (auto* layers = ModalLayers()) {
        layers->push_back(layer);
    }
    NotifyModalLayerChanged(layer, box);
}

void ModalBoxClosed(QWidget* box) {
    // A box its form took along when it went is forgotten here too.
    if (auto* layers = ModalLayers()) {
        std::erase_if(*layers, [box](const ModalLayer& layer) {
            return !layer.form && (layer.box.isNull() || layer.box == box);
        });
    }
    if (box) {
        NotifyModalLayerChanged(ModalLayer{nullptr, box}, box);
    }
}

bool BehindModalForm(const TControl* control) {
    const auto* layers = ModalLayers();
    if (!layers || !control) {
        return false;
    }
    const auto innermost = std::find_if(layers->rbegin(), layers->rend(), [](const ModalLayer& layer) {
        return layer.form || !layer.box.isNull();
    });
    return innermost != layers->rend() && OutsideModalLayer(*innermost, control);
}

bool IsModalBox(const QObject* object) {
    return object && object->property(boxCaptionProperty).isValid();
}

QString ModalBoxCaption(const QObject* box) {
    return box ? box->property(boxCaptionProperty).toString() : QString();
}

QString ModalBoxText(const QObject* box) {
    return box ? box->property(boxTextProperty).toString() : QString();
}
