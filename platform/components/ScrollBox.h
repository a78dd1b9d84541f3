#pragma once

#include "platform/components/Controls.h"

class QScrollBar;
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

private:
    friend class TControlScrollBar;
    int BorderWidth() const { return borderStyle == bsNone ? 0 : 2; }
    void UpdateRanges();
    void ScrollTo(TControlScrollBar& bar, int value);
    bool ScrollWidget(int dx, int dy); // whether only the uncovered part was blitted
    void PlaceScrollBar();

    TControlScrollBar vertical{*this, sbVertical};
    TControlScrollBar horizontal{*this, sbHorizontal};
    QScrollBar* bar = nullptr;
    TBorderStyle borderStyle = bsSingle;
    bool updating = false;
};
