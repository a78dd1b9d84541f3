/*
 * Keeps a tree of controls in design units and mirrors it onto Qt widgets: a windowed control owns
 * a QWidget, a graphic one is painted and hit-tested by its parent. New bounds go through
 * SetBoundsInternal to BoundsChanged, which places the widget or repaints the area, and then to
 * the parent's ChildBoundsChanged; AlignControls works the other way and places the children from
 * the parent's client area. Font and colour changes pass down to the children that still follow
 * their parent. Widgets given a parent wait in LayerState's list until ShowPlacedControls shows
 * them. The mouse and click handlers run inside Dispatch, which shows what they throw.
 */
#include "platform/components/Controls.h"

#include "platform/components/ComponentObserver.h"
#include "platform/components/Forms.h"
#include "platform/components/LayerState.h"
#include "platform/text/SysUtils.h"
#include "platform/widgets/CaretRest.h"
#include "platform/widgets/Painting.h"
#include "platform/widgets/Widgets.h"

#include <QPainter>
#include <QRegion>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Rounds like the Windows MulDiv, which anchoring of centred controls is defined by.
int MulDiv(int number, int numerator, int denominator) {
    // AlignControls passes the parent's old extent as the denominator; at 0 the centre comes back
    // unchanged, so the control stays where it was.
    if (denominator == 0) {
        return number;
    }
    // The product is taken in 64 bits so it cannot overflow, and halves round away from zero: 5 *
    // 1 / 2 gives 3 and -5 * 1 / 2 gives -3.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// What the error box says of something thrown that carries no message of its own.
Exception UnknownError() {
    return Exception(String("Непредвиденная ошибка."));
}

void ShowError(const std::exception& error) {
    if (Application) {
        Application->ShowException(error);
    } else {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

} // namespace

// A control that outlives the application is no longer waiting to be shown.
LayerState::~LayerState() {
    for (TWinControl* control : placing) {
        control->showPending = false;
    }
}

// Nothing thrown by the call leaves this function unless showing the error throws in turn: Qt does
// not support exceptions passing through its event loop, from which handlers are called.
void Dispatch(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        ShowError(error);
    } catch (...) {
        ShowError(UnknownError());
    }
}

// Returns 0 when start ran through and 1 when it threw. Only an Exception shows its own text here,
// while Dispatch shows that of any std::exception.
int RunGuarded(const std::function<void()>& start) {
    try {
        start();
        return 0;
    } catch (const Exception& error) {
        ShowError(error);
    } catch (...) {
        // A library's exception speaks its own language: the pupil is told plainly instead.
        ShowError(UnknownError());
    }
    return 1;
}

// ---- TComponent ----

TComponent::TComponent(TComponent* owner)
    : owner(owner) {
    if (owner) {
        owner->components.push_back(this);
    }
}

TComponent::~TComponent() {
    // What this component owns goes before it leaves its owner's list, so ownership is undone from
    // the leaves up.
    DestroyComponents();
    if (owner) {
        auto& siblings = owner->components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::SetName(const String& value) {
    // An unnamed component holds no string at all, so an empty name and no name are the same
    // state.
    if (value.IsEmpty()) {
        name.reset();
    } else if (name) {
        *name = value;
    } else {
        name = std::make_unique<String>(value);
    }
}

void TComponent::DestroyComponents() {
    // The last entry is read afresh each round, because deleting one component may take others out
    // of the list too. The newest go first.
    while (!components.empty()) {
        delete components.back(); // its destructor takes it out of the list
    }
}

// ---- TControl ----

TControl::TControl(TComponent* owner)
    : TComponent(owner) {
    // A change made to the font from anywhere makes it the control's own, and it stops following
    // the parent. ParentFontChanged takes this hook off while it copies the parent's font.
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
    // Set before InsertControl, which invalidates a graphic control: Invalidate repaints through
    // this pointer.
    parent = value;
    if (parent) {
        parent->InsertControl(this);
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
    SetBoundsInternal(QRect(left, top, std::max(0, width), std::max(0, height)), true);
    // An aligned control decides only what its alignment leaves open. With alTop the height given
    // here counts, while the position and width are put back by the parent.
    if (align != alNone && parent) {
        parent->AlignControls();
    }
}

void TControl::SetBoundsInternal(const QRect& value, bool updateAnchorRules) {
    // The bounds and the parent's client size of the same moment form the base from which
    // AlignControls works out anchored places. It is renewed even when the bounds stay equal,
    // since the parent may have been resized meanwhile. AlignControls itself passes false:
    // starting from this base each time, and not from the last result, keeps rounding errors from
    // adding up.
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
        // Both places need paint: the old one to uncover what lay beneath the control, the new one
        // to draw it.
        parent->UpdateClient(old);
        parent->UpdateClient(bounds);
    }
}

bool TControl::Showing() const {
    // Only the flags up the chain of parents are asked, not the widgets, so a control still
    // waiting in the placing list already counts as showing.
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
    // Qt reports the showing and hiding of widgets itself; a graphic control has none, so its
    // coming and going is announced here, if it has a name to be presented by.
    if (!IsWindowed() && !AccessibleName().IsEmpty()) {
        NotifyAccessibleChanged(this, AccessibleChange::Presence);
    }
    if (parent) {
        if (parent->Widget()) {
            parent->UpdateClient(bounds);
        }
        // Hidden controls take no room in AlignControls, so the aligned siblings close the gap or
        // make way.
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
        anchorBounds = bounds;
        anchorParentSize = QSize(parent->ClientWidth(), parent->ClientHeight());
        anchorRulesValid = true;
    }
}

void TControl::SetCursor(TCursor value) {
    cursor = value;
}

TColor TControl::Color() const {
    // The parent's colour is looked up at each call, through as many parents as follow theirs; the
    // font, in contrast, is copied into each control that follows.
    return parentColor && parent ? parent->Color() : color;
}

void TControl::SetColor(TColor value) {
    // Setting the very colour already stored still counts as a change if the control followed its
    // parent, because until now the parent's colour was the one shown.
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
    // When following is switched off, the control keeps the font last copied from its parent.
    parentFont = value;
    if (parentFont) {
        ParentFontChanged();
    }
}

void TControl::ParentFontChanged() {
    if (parentFont && parent) {
        // With the hook in place, Assign would clear parentFont and the control would stop
        // following at its first update. So the hook is set aside for the copy, and FontChanged is
        // called by hand, which in a windowed control passes the font on to its own children.
        auto hook = std::move(font.OnChange);
        font.OnChange = nullptr;
        font.Assign(*parent->Font());
        font.OnChange = std::move(hook);
        FontChanged();
    }
}

void TControl::SetCaption(const String& value) {
    if (caption != value) {
        // Read before the caption changes, to tell a control that gains or loses its name
        // (Presence) from one that swaps one name for another (Name).
        const bool wasNamed = !AccessibleName().IsEmpty();
        caption = value;
        CaptionChanged();
        // While an accessible name is set explicitly, a new caption is not announced.
        if (!accessibleTexts || accessibleTexts->name.IsEmpty()) {
            // An empty label is not presented: it comes or goes with its text.
            const bool named = !value.IsEmpty();
            NotifyAccessibleChanged(this,
                                    named == wasNamed ? AccessibleChange::Name : AccessibleChange::Presence);
        }
    }
}

void TControl::SetAccessibleName(const String& value) {
    if ((accessibleTexts ? accessibleTexts->name : String()) != value) {
        const bool wasNamed = !AccessibleName().IsEmpty();
        Texts().name = value;
        const bool named = !AccessibleName().IsEmpty();
        NotifyAccessibleChanged(this,
                                named == wasNamed ? AccessibleChange::Name : AccessibleChange::Presence);
    }
}

TControl::AccessibleTexts& TControl::Texts() {
    // Made on first use, so a control without accessible texts of its own carries just an empty
    // pointer.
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
    , router(dynamic_cast<ControlWidget*>(widget)) {
    // For a widget that is not a ControlWidget the router stays null, and SetCursor then sets the
    // cursor on the widget itself.
    if (router) {
        router->Attach(this);
    }
    // Hidden explicitly, so that Qt does not show it along with its parent before ShowOncePlaced
    // has had its turn.
    widget->hide();
}

TWinControl::~TWinControl() {
    // Children first, newest first, then whatever else this control owns, while the widget exists.
    while (!controls.empty()) {
        delete controls.back();
    }
    DestroyComponents();
    // A control destroyed while it waits must leave the list, or ShowPlacedControls would reach
    // for a deleted object. showPending spares the search for the others.
    if (LayerState* layer = TheLayerState(); layer && showPending) {
        std::erase(layer->placing, this);
    }
    // Detached before the widget is deleted, so that events sent during its deletion are not
    // routed to a control already half destroyed.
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
    // The widget moves first, because TControl::SetParent leads to InsertControl, which raises it
    // among its new siblings. Qt hides a widget when its parent changes, so a visible control has
    // to be shown again below.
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

// A control is given its parent first and its place after, one property at a time. Shown at once,
// its widget would be exposed at the default bounds and at each step on the way, each a region to
// repaint, and a visible child where the scroll box scrolls keeps Qt from moving its pixels. So the
// widget shows once the program's handler is done, or earlier where something needs it on screen.
void TWinControl::ShowOncePlaced() {
    if (showPending) {
        return;
    }
    LayerState* layer = TheLayerState();
    if (!layer) {
        widget->show();
        return;
    }
    showPending = true;
    layer->placing.push_back(this);
    // One queued call serves all controls placed until it runs. Its context object is a member of
    // the layer, so Qt drops the call if the layer is destroyed first, and the captured pointer is
    // not used after that.
    if (!layer->showQueued) {
        layer->showQueued = true;
        QMetaObject::invokeMethod(
            &layer->showQueue,
            [layer] {
                // Cleared before the showing, so that a control which starts waiting later can
                // queue the next call.
                layer->showQueued = false;
                ShowPlacedControls();
            },
            Qt::QueuedConnection);
    }
}

void TWinControl::ShowPlacedControls() {
    LayerState* layer = TheLayerState();
    if (!layer) {
        return;
    }
    // One at a time: showing may make or destroy controls, which join or leave the list meanwhile.
    // Qt asks the window system where the pointer is (a round trip) for each widget shown into a parent
    // on screen, and for none shown with its parent; so controls whose parent's widget is not on screen
    // yet go first, and a new card costs one question, not one for each of its boxes.
    std::vector<TWinControl*>& placing = layer->placing;
    while (!placing.empty()) {
        auto next = std::find_if(placing.begin(), placing.end(), [](const TWinControl* control) {
            const QWidget* parent = control->widget->parentWidget();
            return parent && !parent->isVisible();
        });
        if (next == placing.end()) {
            next = placing.begin();
        }
        TWinControl* control = *next;
        // Off the list and unmarked before it is shown: showing may lead back here, through
        // SetFocus for one, and the inner call must not take the same control again.
        placing.erase(next);
        control->showPending = false;
        // The state is read now and not when the control was queued: one that lost its parent
        // meanwhile is passed over, and one hidden meanwhile stays hidden.
        if (control->Parent()) {
            control->widget->setVisible(control->Visible());
        }
    }
}

void TWinControl::SetVisible(bool value) {
    TControl::SetVisible(value);
    // Without a parent only the flag changes and the widget is left as it is. Hiding takes effect
    // at once even while the control waits; its entry in the list then finds it invisible.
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
    // StrongFocus accepts both Tab and a click, NoFocus neither, so without a tab stop a click
    // does not focus the control either; SetFocus still does.
    widget->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

void TWinControl::ApplyTabOrder() {
    std::vector<TWinControl*> ordered;
    for (TControl* control : controls) {
        if (control->IsWindowed() && static_cast<TWinControl*>(control)->tabOrder >= 0) {
            ordered.push_back(static_cast<TWinControl*>(control));
        }
    }
    // Equal orders keep the order in which the children were inserted, and negative ones were left
    // out above. Children A, B and C with orders 2, 0 and 2 come out as B, A, C, linked below as B
    // to A and then A to C, front to back as Qt needs for a chain.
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

void TWinControl::FollowWidget() {
    // For a window resized or moved from outside. If the widget already has the geometry the
    // bounds call for, nothing is taken over, so a design size is not replaced by one rounded back
    // from pixels. The position is taken unscaled, as WindowGeometry gives it.
    if (widget->isWindow() && widget->geometry() != WindowGeometry()) {
        const QRect geometry = widget->geometry();
        const qreal scale = LayerScale();
        SetBoundsInternal(QRect(geometry.topLeft(), QSize(DesignLength(geometry.width(), scale),
                                                          DesignLength(geometry.height(), scale))),
                          false);
    }
}

QRect TWinControl::WindowGeometry() const {
    const qreal scale = LayerScale();
    return QRect(BoundsRect().topLeft(), QSize(PixelLength(Width(), scale), PixelLength(Height(), scale)));
}

QPointF TWinControl::Scales() const {
    const qreal scale = LayerScale();
    if (qFuzzyCompare(scale, 1.0)) {
        return {1, 1};
    }
    // The widget's own pixels over its design size: its edges are then its design's edges, so a child
    // that fills it fills it to the last pixel.
    const auto along = [scale](int pixels, int design) {
        // At a scale of 1.25 a control 101 wide would need 126.25 pixels. If its widget has 126,
        // the factor is 126 / 101, and design edge 101 falls exactly on pixel 126. An empty side
        // falls back to the plain scale, which avoids a division by zero and keeps the transform
        // invertible for WidgetToClient.
        return pixels > 0 && design > 0 ? qreal(pixels) / design : scale;
    };
    const QSize pixels = PixelSize();
    return {along(pixels.width(), Width()), along(pixels.height(), Height())};
}

QSize TWinControl::PixelSize() const {
    return widget->size();
}

QTransform TWinControl::DesignTransform() const {
    const QPointF scales = Scales();
    if (scales == QPointF(1, 1)) {
        return {};
    }
    // A scrolled content's pixels lie where the whole content's would, less the pixels scrolled
    // past: the scroll's blit then moves them by whole pixels onto where they are painted anew.
    const QPointF shift(ScrollShift());
    const auto past = [](qreal position, qreal scale) {
        return position * scale - NearestPixel(position * scale);
    };
    // Only the fraction of a pixel stays in the transform: a shift of 11 at a scale of 1.25 is
    // 13.75 pixels, 14 to the nearest, which leaves -0.25.
    return QTransform(scales.x(), 0, 0, scales.y(), past(shift.x(), scales.x()), past(shift.y(), scales.y()));
}

QRect TWinControl::ClientToWidget(const QRect& client) const {
    const QRect design = client.translated(ClientOrigin());
    const QTransform transform = DesignTransform();
    if (transform.isIdentity()) {
        return design;
    }
    return SnapRect(transform.mapRect(QRectF(design)), design.width() > 0, design.height() > 0);
}

QPoint TWinControl::WidgetToClient(const QPointF& onWidget) const {
    const QTransform transform = DesignTransform();
    if (transform.isIdentity()) {
        return onWidget.toPoint() - ClientOrigin();
    }
    // The design pixel under the widget pixel's centre.
    const QPointF design = transform.inverted().map(onWidget + QPointF(0.5, 0.5));
    // Floored and not just cast, since points left of or above the origin are negative: at a scale
    // of 2, widget pixel -1 has its centre at -0.25, which belongs to design pixel -1, while a
    // cast would give 0.
    return QPoint(static_cast<int>(std::floor(design.x())), static_cast<int>(std::floor(design.y()))) -
           ClientOrigin();
}

QRect TWinControl::WidgetToClient(const QRect& onWidget, bool inside) const {
    const QTransform transform = DesignTransform();
    if (transform.isIdentity()) {
        return onWidget.translated(-ClientOrigin());
    }
    const QRectF design = transform.inverted().mapRect(QRectF(onWidget));
    // With inside the result is the largest design rectangle within the pixels, without it the
    // smallest that covers them. At a scale of 1.25, pixels 1 to 9 are 0.8 to 7.2 in the design: 1
    // to 7 inside, 0 to 8 covering. The 1e-6 keeps floating-point noise from pushing an edge that
    // is really whole to the next number. Inside, a strip thinner than a design pixel can come out
    // empty.
    const auto inward = [inside](qreal edge, bool nearEdge) {
        const bool up = inside == nearEdge;
        return static_cast<int>(up ? std::ceil(edge - 1e-6) : std::floor(edge + 1e-6));
    };
    const QPoint topLeft(inward(design.left(), true), inward(design.top(), true));
    const QPoint bottomRight(inward(design.right(), false), inward(design.bottom(), false));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()))
        .translated(-ClientOrigin());
}

void TWinControl::UpdateClient(const QRect& client) {
    QRect pixels = ClientToWidget(client);
    if (!DesignTransform().isIdentity()) {
        pixels.adjust(-1, -1, 1, 1); // text and curves scaled may reach into the next pixel
    }
    widget->update(pixels);
}

void TWinControl::PlaceWidget() {
    const QSize was = widget->size();
    if (Parent()) {
        widget->setGeometry(FittedGeometry(Parent()->ClientToWidget(BoundsRect())));
    } else if (widget->isWindow()) {
        widget->setGeometry(WindowGeometry());
    } else {
        return;
    }
    // A mere move needs no more, since Qt carries child widgets along with their parent.
    if (widget->size() != was) {
        PlaceChildWidgets();
    }
}

void TWinControl::PlaceChildWidgets() {
    // Scaled, the children lie on this widget's pixels, which a pixel more or less moves.
    if (qFuzzyCompare(LayerScale(), 1.0)) {
        return;
    }
    for (TControl* control : controls) {
        if (control->IsWindowed()) {
            static_cast<TWinControl*>(control)->PlaceWidget();
        }
    }
    widget->update();
}

void TWinControl::ScaleChanged() {
    PlaceWidget();
}

void TWinControl::ApplyScale() {
    // This widget is placed before its children, whose places are worked out from its pixel size.
    // The walk below is needed besides: PlaceWidget reaches the children only when the size
    // changed and the scale is not 1, so a return to 1 would miss them.
    ScaleChanged();
    // A shape given in design pixels (a window's rounded corners) is cut at the scale.
    const QVariant mask = widget->property(designMaskProperty);
    if (mask.isValid()) {
        widget->setMask(ScaledRegion(mask.value<QRegion>(), LayerScale()));
    }
    for (TControl* control : controls) {
        if (control->IsWindowed()) {
            static_cast<TWinControl*>(control)->ApplyScale();
        }
    }
    widget->update();
}

void TWinControl::BoundsChanged(const QRect& old) {
    PlaceWidget();
    if (old.size() != BoundsRect().size()) {
        ClientSizeChanged();
    }
}

void TWinControl::FontChanged() {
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
    controls.push_back(control);
    // Graphic children are painted by this control in list order, so a new one lies above the
    // older ones without being raised.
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
    // The control is off the list by now, so the remaining aligned children take over its room.
    if (control->Align() != alNone) {
        AlignControls();
    }
    ChildrenChanged();
}

void TWinControl::ChildBoundsChanged(TControl*, const QRect&) {
    ChildrenChanged();
}

QRect TWinControl::AlignRect() const {
    return QRect(0, 0, ClientWidth(), ClientHeight());
}

void TWinControl::AlignControls() {
    // Placing a child reports back to this control and may ask for another alignment; the flag
    // stops that from starting a second pass inside the first.
    if (aligning) {
        return;
    }
    aligning = true;
    const QRect area = AlignRect();
    int left = area.left();
    int top = area.top();
    // Edges are summed by hand, as QRect::right() and bottom() give the last pixel inside and not
    // the edge.
    int right = area.left() + area.width();
    int bottom = area.top() + area.height();
    // Top and bottom take the full width first, left and right share the height between them, and
    // alClient gets the rest; within a kind the list order decides. In an area of 200 by 100, an
    // alTop 20 high, an alLeft 50 wide and an alClient get (0, 0, 200, 20), (0, 20, 50, 80) and
    // (50, 20, 150, 80). Several alClient children lie over each other, since none of them shrinks
    // the area.
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* control : controls) {
            if (control->align != kind || !control->visible) {
                continue;
            }
            const int w = control->Width();
            const int h = control->Height();
            QRect placed;
            switch (kind) {
            case alTop:
                placed = QRect(left, top, right - left, h);
                top += h;
                break;
            case alBottom:
                placed = QRect(left, bottom - h, right - left, h);
                bottom -= h;
                break;
            case alLeft:
                placed = QRect(left, top, w, bottom - top);
                left += w;
                break;
            case alRight:
                placed = QRect(right - w, top, w, bottom - top);
                right -= w;
                break;
            default:
                placed = QRect(left, top, right - left, bottom - top);
                break;
            }
            // Once the aligned children need more room than there is, the edges cross and the
            // difference turns negative.
            placed.setWidth(std::max(0, placed.width()));
            placed.setHeight(std::max(0, placed.height()));
            control->SetBoundsInternal(placed, false);
        }
    }
    const QSize client(ClientWidth(), ClientHeight());
    for (TControl* control : controls) {
        // Unlike aligned children, hidden ones are moved here too, so they are in place when
        // shown. Controls without recorded rules have no base to work from and stay put.
        if (control->align != alNone || !control->anchorRulesValid) {
            continue;
        }
        const QRect& origin = control->anchorBounds;
        const QSize& was = control->anchorParentSize;
        const TAnchors anchors = control->anchors;
        const bool sizesItself = control->SizesItself();
        auto axis = [sizesItself](bool nearAnchor, bool farAnchor, int position, int size, int oldExtent,
                                  int newExtent, int& outPosition, int& outSize) {
            outPosition = position;
            outSize = size;
            // Take a parent that grows from 100 to 140 and a child at 10 with size 30. Anchored on
            // both sides it becomes 70 wide, or keeps 30 if it sizes itself; on the far side only
            // it moves to 50; on the near side only it stays at 10. With neither, its centre goes
            // from 25 to 35 in proportion, and it lands at 20.
            if (nearAnchor && farAnchor) {
                if (!sizesItself) {
                    outSize = std::max(0, size + newExtent - oldExtent);
                }
            } else if (farAnchor) {
                outPosition = position + newExtent - oldExtent;
            } else if (!nearAnchor) {
                outPosition = MulDiv(position + size / 2, newExtent, oldExtent) - size / 2;
            }
        };
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        axis(anchors.Contains(akLeft), anchors.Contains(akRight), origin.x(), origin.width(), was.width(),
             client.width(), x, w);
        axis(anchors.Contains(akTop), anchors.Contains(akBottom), origin.y(), origin.height(), was.height(),
             client.height(), y, h);
        control->SetBoundsInternal(QRect(x, y, w, h), false);
    }
    aligning = false;
}

void TWinControl::PaintWindow(QPainter& painter, const QRect& dirty) {
    // The background goes first, then the graphic children in list order, later ones over earlier
    // ones. Windowed children are skipped, as their own widgets paint them. The dirty area counts
    // from the widget's corner, so each child's bounds are moved by the client origin before the
    // two are compared.
    FillSnapped(painter, dirty, ToQColor(Color()));
    const QPoint origin = ClientOrigin();
    for (TControl* control : controls) {
        if (control->IsWindowed() || !control->Visible()) {
            continue;
        }
        auto* graphic = static_cast<TGraphicControl*>(control);
        const QRect area = graphic->BoundsRect().translated(origin);
        if (!area.intersects(dirty) || area.isEmpty()) {
            continue;
        }
        painter.save();
        const QRect clip = area.intersected(dirty);
        if (painter.worldTransform().type() > QTransform::TxTranslate) {
            // Scaled, the clip is the control's own pixels, as its widget would be placed.
            const QRect pixels = SnappedOnWidget(painter, area).intersected(SnappedOnWidget(painter, clip));
            const WidgetPixels onWidget(painter);
            painter.setClipRect(pixels);
        } else {
            painter.setClipRect(clip);
        }
        // Each control paints with its own top left corner at 0, 0; the restore below undoes this
        // shift, the clip and whatever the control changed on the painter.
        painter.translate(area.topLeft());
        graphic->Paint(painter);
        painter.restore();
    }
}

TGraphicControl* TWinControl::GraphicControlAt(const QPoint& point) const {
    // Searched from the newest back, the reverse of the painting order, so that the control seen
    // on top is the one found. Disabled controls are found as well, hidden ones are not.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        TControl* control = *it;
        if (!control->IsWindowed() && control->Visible() && control->BoundsRect().contains(point)) {
            return static_cast<TGraphicControl*>(control);
        }
    }
    return nullptr;
}
