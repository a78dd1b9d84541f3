/*
 * Keeps two trees of controls: owners, which destroy what they own, and parents, which place,
 * paint and lay out their children. A setter typically stores its value, calls a virtual hook such
 * as BoundsChanged or FontChanged, and lets the parent repaint or realign; fonts and colours pass
 * down to children that follow their parent. Changes of names and of presence go to the
 * accessibility observer. Destructors take an object out of both trees, so either may start the
 * destruction.
 */
#include "platform/controls/Controls.h"

#include "platform/controls/ComponentObserver.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/Widgets.h"
#include "platform/graphics/Painting.h"

#include <QWidget>

#include <algorithm>

// ---- TComponent ----

TComponent::TComponent(TComponent* owner)
    : owner(owner) {
    if (owner) {
        owner->components.push_back(this);
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner) {
        auto& siblings = owner->components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::SetName(const String& value) {
    if (value.IsEmpty()) {
        name.reset();
    } else if (name) {
        *name = value;
    } else {
        name = std::make_unique<String>(value);
    }
}

void TComponent::DestroyComponents() {
    // The loop ends because each deleted component erases itself from this list, and reading
    // back() anew each time copes with one that takes others along.
    while (!components.empty()) {
        delete components.back(); // its destructor takes it out of the list
    }
}

// ---- TControl ----

TControl::TControl(TComponent* owner)
    : TComponent(owner) {
    // A change made directly through Font() counts as the program's own choice, so the control
    // stops following its parent's font.
    font.OnChange = [this] {
        parentFont = false;
        FontChanged();
    };
}

TControl::~TControl() {
    font.OnChange = nullptr;
    if (parent) {
        parent->RemoveControl(this);
    }
}

void TControl::SetParent(TWinControl* value) {
    if (value == parent) {
        return;
    }
    if (parent) {
        parent->RemoveControl(this);
    }
    parent = value;
    if (parent) {
        parent->InsertControl(this);
        // Font and colour are taken from the new parent only after insertion, and alignment comes
        // last.
        if (parentFont) {
            ParentFontChanged();
        }
        if (parentColor) {
            ParentColorChanged();
        }
        if (align != alNone) {
            parent->AlignControls();
        }
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become 0, so a width of -5 is stored as an empty rectangle.
    SetBoundsInternal(QRect(left, top, std::max(0, width), std::max(0, height)), true);
    if (align != alNone && parent) {
        parent->AlignControls();
    }
}

void TControl::SetBoundsInternal(const QRect& value, bool updateAnchorRules) {
    // This comes before the test for equal bounds: setting the same bounds again still renews the
    // anchor rules against the parent's present client size. Callers that pass false move the
    // control and keep the rules.
    if (updateAnchorRules && parent) {
        anchorBounds = value;
        anchorParentSize = QSize(parent->ClientWidth(), parent->ClientHeight());
        anchorRulesValid = true;
    }
    if (value == bounds) {
        return;
    }
    const QRect old = bounds;
    bounds = value;
    BoundsChanged(old);
    if (parent) {
        parent->ChildBoundsChanged(this, old);
    }
}

void TControl::BoundsChanged(const QRect& old) {
    if (parent && !parent->blitted.isEmpty()) {
        return; // moved by the scroll: its pixels went with the blit, and Qt paints the rows brought in
    }
    if (parent && parent->Widget()) {
        // Both rectangles need painting: the old one to uncover what lay beneath, the new one to
        // show the control.
        parent->UpdateClient(old);
        parent->UpdateClient(bounds);
    }
}

bool TControl::Showing() const {
    for (const TControl* control = this; control; control = control->parent) {
        if (!control->visible) {
            return false;
        }
    }
    return true;
}

void TControl::SetVisible(bool value) {
    if (visible == value) {
        return;
    }
    visible = value;
    VisibleChanged();
    if (!IsWindowed() && !AccessibleName().IsEmpty()) {
        NotifyAccessibleChanged(this, AccessibleChange::Presence);
    }
    if (parent) {
        if (parent->Widget()) {
            // Not done through Invalidate(), which does nothing for an invisible control: a
            // control just hidden must still have its area repainted.
            parent->UpdateClient(bounds);
        }
        if (align != alNone) {
            parent->AlignControls();
        }
        parent->ChildrenChanged();
    }
}

void TControl::SetEnabled(bool value) {
    if (enabled != value) {
        enabled = value;
        EnabledChanged();
    }
}

void TControl::SetAlign(TAlign value) {
    if (align == value) {
        return;
    }
    align = value;
    if (parent) {
        parent->AlignControls();
    }
}

void TControl::SetAnchors(TAnchors value) {
    anchors = value;
    if (parent) {
        // New anchors start from the present bounds and client size, not from those recorded
        // earlier.
        anchorBounds = bounds;
        anchorParentSize = QSize(parent->ClientWidth(), parent->ClientHeight());
        anchorRulesValid = true;
    }
}

void TControl::SetCursor(TCursor value) {
    cursor = value;
}

TColor TControl::Color() const {
    // Looked up through the parents at each call, whereas a followed font is copied into the
    // control.
    return parentColor && parent ? parent->Color() : color;
}

void TControl::SetColor(TColor value) {
    // Leaving the parent's colour counts as a change even if the stored colour is equal, because
    // the colour shown so far was the parent's.
    const bool changed = parentColor || color != value;
    color = value;
    parentColor = false;
    if (changed) {
        ColorChanged();
    }
}

void TControl::SetParentColor(bool value) {
    if (parentColor != value) {
        parentColor = value;
        ColorChanged();
    }
}

void TControl::ParentColorChanged() {
    if (parentColor) {
        ColorChanged();
    }
}

void TControl::SetFont(const TFont* value) {
    if (value) {
        font.Assign(*value); // marks the font as the control's own
    }
}

void TControl::SetParentFont(bool value) {
    parentFont = value;
    if (parentFont) {
        ParentFontChanged();
    }
}

void TControl::ParentFontChanged() {
    if (parentFont && parent) {
        // The hook is lifted while the font is copied; otherwise it would clear parentFont and the
        // control would stop following its parent. FontChanged is then called by hand.
        auto hook = std::move(font.OnChange);
        font.OnChange = nullptr;
        font.Assign(*parent->Font());
        font.OnChange = std::move(hook);
        FontChanged();
    }
}

void TControl::SetCaption(const String& value) {
    if (caption != value) {
        // Taken before the caption changes, as AccessibleName() falls back to the caption.
        const bool wasNamed = !AccessibleName().IsEmpty();
        caption = value;
        CaptionChanged();
        // With a name of its own the control reads the same as before, so nothing is told.
        // Otherwise a caption going from empty to "OK" is a Presence change, and from "OK" to
        // "Cancel" a Name change.
        if (!accessibleTexts || accessibleTexts->name.IsEmpty()) {
            // An empty label is not presented: it comes or goes with its text.
            const bool named = !value.IsEmpty();
            NotifyAccessibleChanged(this,
                                    named == wasNamed ? AccessibleChange::Name : AccessibleChange::Presence);
        }
    }
}

void TControl::SetAccessibleName(const String& value) {
    // Compared with the name set explicitly, not with AccessibleName(), which may return the
    // caption. Clearing the name can therefore still leave the control named.
    if ((accessibleTexts ? accessibleTexts->name : String()) != value) {
        const bool wasNamed = !AccessibleName().IsEmpty();
        Texts().name = value;
        const bool named = !AccessibleName().IsEmpty();
        NotifyAccessibleChanged(this,
                                named == wasNamed ? AccessibleChange::Name : AccessibleChange::Presence);
    }
}

TControl::AccessibleTexts& TControl::Texts() {
    if (!accessibleTexts) {
        accessibleTexts = std::make_unique<AccessibleTexts>();
    }
    return *accessibleTexts;
}

void TControl::SetAccessibleDescription(const String& value) {
    if (AccessibleDescription() != value) {
        Texts().description = value;
        NotifyAccessibleChanged(this, AccessibleChange::Description);
    }
}

void TControl::Invalidate() {
    if (parent && parent->Widget() && visible) {
        parent->UpdateClient(bounds);
    }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) {
        Dispatch([&] { OnMouseDown(this, button, shift, x, y); });
    }
}

void TControl::MouseMove(TShiftState, int, int) {}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) {
        Dispatch([&] { OnMouseUp(this, button, shift, x, y); });
    }
}

void TControl::Click() {
    if (OnClick) {
        Dispatch([&] { OnClick(this); });
    }
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner) {
    SetParentColor(true);
}

TGraphicControl::~TGraphicControl() {
    // The control is still in its parent's list here, as ~TControl takes it out afterwards.
    NotifyGraphicControlDestroyed(this);
}

void TGraphicControl::MouseEnter() {
    mouseInControl = true;
}

void TGraphicControl::MouseLeave() {
    mouseInControl = false;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* owner, QWidget* widget)
    : TControl(owner)
    , widget(widget)
    , router(qobject_cast<ControlWidget*>(widget)) {
    // Router stays null for a widget that is not a ControlWidget; the code that uses it tests for
    // that.
    if (router) {
        router->Attach(this);
    }
    widget->hide();
}

TWinControl::~TWinControl() {
    // Children first, newest first, then whatever else this control owns, while the widget exists.
    while (!controls.empty()) {
        delete controls.back();
    }
    DestroyComponents();
    if (LayerState* layer = TheLayerState(); layer && showPending) {
        // A control still waiting to be shown is taken off the waiting list, which would otherwise
        // keep a pointer to a destroyed object.
        std::erase(layer->placing, this);
    }
    if (router) {
        router->Attach(nullptr);
    }
    delete widget;
    widget = nullptr;
}

QWidget* TWinControl::FirstWidgetParent(TComponent* owner) {
    const auto* windowed = dynamic_cast<const TWinControl*>(owner);
    return windowed ? windowed->widget : nullptr;
}

void TWinControl::SetParent(TWinControl* value) {
    if (value == Parent()) {
        return;
    }
    // The widget moves first, because InsertControl raises it among its new siblings. Qt hides a
    // widget whose parent changes, so a visible control has to be shown again below.
    widget->setParent(value ? value->widget : nullptr);
    TControl::SetParent(value);
    if (value) {
        widget->setGeometry(FittedGeometry(value->ClientToWidget(BoundsRect())));
        if (Visible()) {
            ShowOncePlaced();
        } else {
            widget->hide();
        }
    }
}

void TWinControl::SetVisible(bool value) {
    TControl::SetVisible(value);
    // Without a parent only the flag is stored, and SetParent acts on it later. Hiding takes
    // effect at once even while a show is pending.
    if (Parent()) {
        if (value && showPending) {
            return; // shows with the others being placed
        }
        widget->setVisible(value);
    }
}

void TWinControl::SetEnabled(bool value) {
    TControl::SetEnabled(value);
    widget->setEnabled(value);
}

void TWinControl::SetCursor(TCursor value) {
    TControl::SetCursor(value);
    if (router) {
        router->ShowCursor(); // a graphic child under the pointer keeps its own
    } else {
        widget->setCursor(CursorShapeOf(value));
    }
}

void TWinControl::Invalidate() {
    widget->update();
}

void TWinControl::SetTabOrder(int value) {
    tabOrder = value;
    if (Parent()) {
        Parent()->ApplyTabOrder();
    }
}

void TWinControl::SetTabStop(bool value) {
    tabStop = value;
    widget->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

void TWinControl::ApplyTabOrder() {
    std::vector<TWinControl*> ordered;
    for (TControl* control : controls) {
        // Controls with a negative order, the initial value, are left out of the chain.
        if (control->IsWindowed() && static_cast<TWinControl*>(control)->tabOrder >= 0) {
            ordered.push_back(static_cast<TWinControl*>(control));
        }
    }
    // Equal orders keep their insertion order because the sort is stable. Orders 2, 0, -1 and 1
    // give the chain 0, 1, 2, linked by two calls to setTabOrder.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TWinControl* a, TWinControl* b) { return a->tabOrder < b->tabOrder; });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        QWidget::setTabOrder(ordered[i - 1]->widget, ordered[i]->widget);
    }
}

void TWinControl::SetFocus() {
    ShowPlacedControls(); // only a widget on screen takes the focus
    widget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    return widget->hasFocus();
}

void TWinControl::BoundsChanged(const QRect& old) {
    PlaceWidget();
    // A plain move leaves the client size alone, so the children are laid out again only when the
    // size differs.
    if (old.size() != BoundsRect().size()) {
        ClientSizeChanged();
    }
}

void TWinControl::FontChanged() {
    // Children that follow this font copy it and call their own FontChanged, which carries the
    // change down through nested windows.
    for (TControl* control : controls) {
        control->ParentFontChanged();
    }
    Invalidate();
}

void TWinControl::ColorChanged() {
    for (TControl* control : controls) {
        control->ParentColorChanged();
    }
    Invalidate();
}

void TWinControl::InsertControl(TControl* control) {
    // The end of the list is the top: painting goes forward through it and hit testing backward.
    controls.push_back(control);
    if (control->IsWindowed()) {
        static_cast<TWinControl*>(control)
            ->widget->raise(); // the newest windowed child lies above the others
    } else {
        control->Invalidate();
    }
    ChildrenChanged();
}

void TWinControl::RemoveControl(TControl* control) {
    if (router) {
        router->Forget(control);
    }
    controls.erase(std::remove(controls.begin(), controls.end(), control), controls.end());
    if (!control->IsWindowed() && widget) {
        UpdateClient(control->BoundsRect());
    }
    // Runs after the erase, so the remaining aligned children share the space without the one that
    // left.
    if (control->Align() != alNone) {
        AlignControls();
    }
    ChildrenChanged();
}

void TWinControl::ChildBoundsChanged(TControl*, const QRect&) {
    ChildrenChanged();
}
