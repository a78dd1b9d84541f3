#pragma once

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Types.h"
#include "platform/text/String.h"

#include <QRect>
#include <QTransform>

#include <memory>
#include <vector>

class QPainter;
class QWidget;
class TWinControl;
class ControlWidget;

// Every call into a program handler goes through here: an exception it raises is shown in the
// application's error box and never crosses Qt.
void Dispatch(const std::function<void()>& call);
// The program's start under one guard: an exception that reaches it is shown in the error box, and
// the exit code it returns, 1 then and 0 otherwise, lets a script tell the run ended by it.
int RunGuarded(const std::function<void()>& start);

// Owns what it creates: destroying a component destroys the components it owns, and takes it out of
// its owner. This tree is the one mechanism that owns objects; Qt's parenting is for display only.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner; }
    int ComponentCount() const { return static_cast<int>(components.size()); }
    TComponent* Components(int index) const { return components[static_cast<std::size_t>(index)]; }

    String Name() const { return name ? *name : String(); }
    void SetName(const String& value);
    int Tag() const { return tag; }
    void SetTag(int value) { tag = value; }

protected:
    // Destroys the owned components now, newest first; derived destructors call it while their
    // own parts still exist.
    void DestroyComponents();

private:
    TComponent* owner = nullptr;
    std::vector<TComponent*> components;
    std::unique_ptr<String> name; // few components have one: a sheet has hundreds without
    int tag = 0;
};

// A control has a place in its parent. Bounds are in the parent's client coordinates. Every control
// is either a TWinControl or a TGraphicControl, and IsWindowed() tells which.
class TControl : public TComponent {
public:
    ~TControl() override;

    TWinControl* Parent() const { return parent; }
    virtual void SetParent(TWinControl* value);

    int Left() const { return bounds.x(); }
    int Top() const { return bounds.y(); }
    int Width() const { return bounds.width(); }
    int Height() const { return bounds.height(); }
    void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
    void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
    void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
    void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
    void SetBounds(int left, int top, int width, int height);
    QRect BoundsRect() const { return bounds; }
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }

    bool Visible() const { return visible; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible itself and every parent up to the form.
    bool Showing() const;

    bool Enabled() const { return enabled; }
    virtual void SetEnabled(bool value);

    TAlign Align() const { return align; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return anchors; }
    void SetAnchors(TAnchors value);

    TCursor Cursor() const { return cursor; }
    virtual void SetCursor(TCursor value);

    TColor Color() const;
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor; }
    void SetParentColor(bool value);

    TFont* Font() { return &font; }
    const TFont* Font() const { return &font; }
    void SetFont(const TFont* value); // copies the settings
    bool ParentFont() const { return parentFont; }
    void SetParentFont(bool value);

    String Caption() const { return caption; }
    void SetCaption(const String& value);

    // What assistive technology reads for the control: this name if set, else the caption. Neither
    // is painted.
    String AccessibleName() const {
        return accessibleTexts && !accessibleTexts->name.IsEmpty() ? accessibleTexts->name : caption;
    }
    void SetAccessibleName(const String& value);
    String AccessibleDescription() const { return accessibleTexts ? accessibleTexts->description : String(); }
    void SetAccessibleDescription(const String& value);
    // What the control is to assistive technology where its kind alone does not say (a panel that is
    // the window's status bar).
    TAccessibleRole AccessibleRole() const {
        return accessibleTexts ? accessibleTexts->role : TAccessibleRole::Default;
    }
    void SetAccessibleRole(TAccessibleRole value) { Texts().role = value; }

    virtual bool IsWindowed() const { return false; }
    // A control that takes the size of its content: anchors move it but never stretch or squeeze it.
    virtual bool SizesItself() const { return false; }
    // Repaints the control's rectangle only.
    virtual void Invalidate();

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // What assistive technology's press does instead of a click: a press has no duration, so a
    // button that acts only while held down needs a step of its own.
    TNotifyEvent OnAccessiblePress;

    // Mouse input as the parent routes it, in the control's own coordinates.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void Click();

protected:
    explicit TControl(TComponent* owner);

    virtual void BoundsChanged(const QRect& old);
    virtual void VisibleChanged() {}
    virtual void FontChanged() { Invalidate(); }
    virtual void ColorChanged() { Invalidate(); }
    virtual void CaptionChanged() { Invalidate(); }
    virtual void EnabledChanged() { Invalidate(); }

    // Called by the parent when its own font or colour changed.
    void ParentFontChanged();
    void ParentColorChanged();
    void SetDefaultColor(TColor value) { color = value; }

private:
    friend class TWinControl;
    void SetBoundsInternal(const QRect& value, bool updateAnchorRules);
    // Held apart, made when first set: most controls (pictures, shapes, labels read by their caption)
    // have neither, and a sheet has hundreds of them.
    struct AccessibleTexts {
        String name;
        String description;
        TAccessibleRole role = TAccessibleRole::Default;
    };
    AccessibleTexts& Texts();

    TWinControl* parent = nullptr;
    QRect bounds{0, 0, 0, 0};
    bool visible = true;
    bool enabled = true;
    TAlign align = alNone;
    TAnchors anchors = akLeft | akTop;
    TCursor cursor = crDefault;
    TColor color = clBtnFace;
    bool parentColor = false;
    TFont font;
    bool parentFont = true;
    String caption;
    std::unique_ptr<AccessibleTexts> accessibleTexts;

    // Anchors: the bounds and the parent's client size when the bounds were last set by the program.
    QRect anchorBounds;
    QSize anchorParentSize;
    bool anchorRulesValid = false;
};

// A control without a window: its parent paints it, in creation order, under every windowed sibling.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    // Paints in the control's own coordinates, clipped to its bounds.
    virtual void Paint(QPainter& painter) = 0;

    void MouseEnter() override;
    void MouseLeave() override;

protected:
    bool MouseInControl() const { return mouseInControl; }

private:
    bool mouseInControl = false;
};

// A control with a widget of its own; holds child controls.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    bool IsWindowed() const override { return true; }
    void SetParent(TWinControl* value) override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    void SetCursor(TCursor value) override;
    void Invalidate() override;

    int ControlCount() const { return static_cast<int>(controls.size()); }
    TControl* Controls(int index) const { return controls[static_cast<std::size_t>(index)]; }

    int TabOrder() const { return tabOrder; }
    void SetTabOrder(int value);
    bool TabStop() const { return tabStop; }
    void SetTabStop(bool value);
    virtual void SetFocus();
    bool Focused() const;

    // The widget that stands for the window; the program's code treats it as a handle only.
    QWidget* Widget() const { return widget; }

    // Paints the ground of this control and its graphic children.
    virtual void PaintWindow(QPainter& painter, const QRect& dirty);
    // Topmost visible graphic child under a point of the client area, or null.
    TGraphicControl* GraphicControlAt(const QPoint& point) const;
    // The point in this control's widget where child coordinates start.
    virtual QPoint ClientOrigin() const { return {0, 0}; }

    // A window manager or a screen change moved or resized the form's window: the bounds follow it,
    // and the anchored children keep the rules the program gave them.
    void FollowWidget();

    // The design on the widget's pixels. Bounds stay in design pixels; the layer's scale
    // (LayerScale) puts them on the widget's pixels here, by SnapRect's rule, so that a scrolled
    // child moves by as many pixels as the scroll blits.
    // A rectangle in client coordinates on the widget's pixels.
    QRect ClientToWidget(const QRect& client) const;
    // The client point a pixel of the widget shows.
    QPoint WidgetToClient(const QPointF& onWidget) const;
    // The client rectangle a rectangle of the widget shows part of; inside, only what it shows whole.
    QRect WidgetToClient(const QRect& onWidget, bool inside = false) const;
    // The widget's pixels per design pixel, across and down: the layer's scale, made exact for the
    // widget's size in pixels.
    QPointF Scales() const;
    // What paints the widget's design coordinates (the client's, offset by ClientOrigin) on its pixels.
    QTransform DesignTransform() const;
    // Repaints the pixels of a client rectangle, from the event loop.
    void UpdateClient(const QRect& client);
    // The scale changed: the widgets of this control and its windowed children are placed anew and
    // repainted whole, and what Qt draws itself in them takes the new scale.
    void ApplyScale();

    // Lays out aligned children and applies anchors after a change of the client size.
    virtual void AlignControls();

    // Shows the widgets of the windowed controls given a parent since the event loop last ran, each
    // where the program has placed it by now. Anything that needs a widget on screen at once (focus,
    // a form that shows) calls this first; the event loop calls it otherwise.
    static void ShowPlacedControls();
    // The rectangle that aligned children share; the client area unless a subclass says otherwise.
    virtual QRect AlignRect() const;

protected:
    TWinControl(TComponent* owner, QWidget* widget);
    // Where a new control's widget is made: inside its owner's, where the program nearly always
    // places the control. Made as a window of its own, a widget keeps Qt's record of a window for
    // the rest of its life, though it never is one again.
    static QWidget* FirstWidgetParent(TComponent* owner);

    void BoundsChanged(const QRect& old) override;
    void FontChanged() override;
    void ColorChanged() override;
    virtual void ClientSizeChanged() { AlignControls(); }
    // A child was added, removed, moved, shown or hidden.
    virtual void ChildrenChanged() {}
    // How far the client's content is scrolled, in design pixels.
    virtual QPoint ScrollShift() const { return {}; }
    // Places the widget at the scale; ApplyScale calls it for each control.
    virtual void ScaleChanged();
    // Gives the widget its place on its parent's pixels, and its children theirs where its size in
    // pixels changed.
    void PlaceWidget();
    // The size of the widget in pixels changed: its windowed children are placed on it anew.
    void PlaceChildWidgets();
    // The geometry of the widget while it is a window of its own.
    virtual QRect WindowGeometry() const;
    // The widget's geometry for its place on the parent's pixels: the place itself, unless a control
    // leaves out of its widget a part that no one sees.
    virtual QRect FittedGeometry(const QRect& placed) const { return placed; }
    // The widget's size in pixels as its place gives it, a part left out included.
    virtual QSize PixelSize() const;
    // The client area a scroll's blit has just moved the pixels of, while the scroll moves the
    // children after it by the same offset: a graphic child moved then is not repainted.
    QRect blitted;

private:
    friend class TControl;
    friend struct LayerState;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void ChildBoundsChanged(TControl* child, const QRect& old);
    void ApplyTabOrder();
    void ShowOncePlaced();

    QWidget* widget = nullptr;
    ControlWidget* router = nullptr; // the widget again, where it routes the mouse to graphic children
    std::vector<TControl*> controls;
    int tabOrder = -1;
    bool tabStop = false;
    bool aligning = false;
    bool showPending = false;
    QSize lastClientSize{0, 0};
};
