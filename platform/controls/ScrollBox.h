#pragma once

#include "platform/controls/Controls.h"

#include <memory>

class QMouseEvent;
class QRect;
class QScrollBar;
class QWidget;
class TScrollBox;

enum TScrollBarKind { sbHorizontal, sbVertical };

// One scroll bar of a scroll box. Position is the scroll offset in pixels, kept within
// 0 .. Range minus the client extent; Range follows the children.
class TControlScrollBar {
public:
    TControlScrollBar(TScrollBox& box, TScrollBarKind kind)
        : box(box)
        , kind(kind) {}

    int Position() const { return position; }
    void SetPosition(int value);
    int Range() const { return range; }
    bool Visible() const { return visible; }
    void SetVisible(bool value);
    // Whether the bar is on screen: visible and the content larger than the client area.
    bool IsScrollBarVisible() const;

private:
    friend class TScrollBox;
    TScrollBox& box;
    TScrollBarKind kind;
    int position = 0;
    int range = 0;
    bool visible = true;
};

// A plain widget with its own vertical scroll bar: children sit at visible coordinates and move
// when a Position changes. Aligned children fill the visible client area and do not scroll.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    ~TScrollBox() override;

    TControlScrollBar* VertScrollBar() { return &vertical; }
    TControlScrollBar* HorzScrollBar() { return &horizontal; }
    TBorderStyle BorderStyle() const { return borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    int ClientWidth() const override;
    int ClientHeight() const override;
    static constexpr int ScrollBarWidth = 17;

protected:
    void ChildrenChanged() override;
    void ClientSizeChanged() override;
    QPoint ClientOrigin() const override;
    QPoint ScrollShift() const override;
    void ScaleChanged() override;
    void BoundsChanged(const QRect& old) override;
    QRect FittedGeometry(const QRect& placed) const override;
    QSize PixelSize() const override;

private:
    friend class TControlScrollBar;
    class InputWatch;
    int BorderWidth() const { return borderStyle == bsNone ? 0 : 2; }
    // The client height above an on-screen keyboard that covers the box's lower part.
    int ViewHeight() const { return ClientHeight() - keyboardCover; }
    int KeyboardCover() const;
    void FollowKeyboard();
    // Scrolls the least that shows the rectangle (in client coordinates) whole in the part of the
    // client area that no on-screen keyboard covers, or its top where it is taller.
    void ScrollRectInView(const QRect& rect);
    void ScrollFocusInView(QWidget* focus);
    bool FingerDrag(QObject* target, QMouseEvent* event);
    void UpdateRanges();
    void ScrollTo(TControlScrollBar& bar, int value);
    int UncoveredWidth(const QRect& placed) const;
    void FitWidget();
    void PlaceScrollBar();

    TControlScrollBar vertical{*this, sbVertical};
    TControlScrollBar horizontal{*this, sbHorizontal};
    QScrollBar* bar = nullptr;
    TBorderStyle borderStyle = bsSingle;
    bool updating = false;
    std::unique_ptr<InputWatch> watch; // and the context of the box's connections: they end with it
    int keyboardCover = 0;             // rows of the client area under an on-screen keyboard
    int heightShown = 0;               // the client area's height at its last change
    int positionBeforeKeyboard = 0;    // where the sheet stood when the keyboard came
    int positionByKeyboard = -1;       // where the keyboard's coming put it; -1 while it is not up
    struct Drag {
        bool tracking = false; // a finger is down in the box
        bool dragging = false; // and has moved far enough to scroll
        double startY = 0;     // on the screen
        int startPosition = 0;
    } drag;
};
