#pragma once

#include "platform/controls/Controls.h"

#include <QFont>
#include <QStaticText>

class EditWidget;

// An opaque label that sizes itself to its text and keeps its top-left corner.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    bool AutoSize() const { return autoSize; }
    void SetAutoSize(bool value);
    // Anchored at both sides, an autosized label keeps its text's width: stretched to the parent's
    // width and squeezed when the screen shrinks, it would end narrower than its text or empty.
    bool SizesItself() const override { return autoSize; }
    bool Transparent() const { return transparent; }
    void SetTransparent(bool value);
    // The control the label names. Here only assistive technology uses it: the label is read as the
    // control's label rather than as a text of its own.
    TWinControl* FocusControl() const { return focusControl; }
    void SetFocusControl(TWinControl* value) { focusControl = value; }

    void Paint(QPainter& painter) override;

protected:
    void FontChanged() override;
    void CaptionChanged() override;

private:
    void AdjustBounds();

    bool autoSize = true;
    bool transparent = false;
    TWinControl* focusControl = nullptr; // a sibling, which may go first: compared, never followed blindly
    // Laid out once per caption and font: a scrolled sheet repaints its labels many times.
    QStaticText layout;
    bool layoutValid = false;
    // The font the text was last measured and laid out in: a new ink alone changes neither.
    QFont measuredFont;
    bool measured = false;
};

// A single-line edit. It takes any text up to maxTextLength characters; key-down reaches OnKeyDown
// first, with the virtual-key code by reference (set it to 0 to swallow the key).
class TEdit : public TWinControl {
public:
    static constexpr int maxTextLength = 32767;

    explicit TEdit(TComponent* owner);
    ~TEdit() override;

    String Text() const;
    void SetText(const String& value);
    bool ReadOnly() const { return readOnly; }
    void SetReadOnly(bool value);
    // Asks an on-screen keyboard to open on its digits; its letters stay a tap away.
    bool PreferNumbers() const;
    void SetPreferNumbers(bool value);

    TBorderStyle BorderStyle() const { return borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool AutoSize() const { return autoSize; }
    void SetAutoSize(bool value);

    TBevelCut BevelInner() const { return bevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelKind BevelKind() const { return bevelKind; }
    void SetBevelKind(TBevelKind value);
    int BevelWidth() const { return bevelWidth; }
    void SetBevelWidth(int value);

    // Text margins inside the text area, in pixels.
    int LeftMargin() const { return leftMargin; }
    int RightMargin() const { return rightMargin; }
    void SetMargins(int left, int right);
    // Width of the bevel drawn inside the control's bounds on each side.
    int BevelEdge() const;

    TKeyEvent OnKeyDown;

protected:
    void FontChanged() override;
    void ColorChanged() override;
    void ScaleChanged() override;

private:
    friend class EditWidget;
    void UpdateLook();
    void FitHeight();

    EditWidget* edit = nullptr;
    bool readOnly = false;
    TBorderStyle borderStyle = bsSingle;
    bool autoSize = true;
    TBevelCut bevelInner = bvRaised;
    TBevelCut bevelOuter = bvLowered;
    TBevelKind bevelKind = bkNone;
    int bevelWidth = 1;
    int leftMargin = 0;
    int rightMargin = 0;
    // What the edit widget was last given, so that a look set again costs nothing.
    QFont appliedFont;
    TColor appliedGround = 0;
    TColor appliedInk = 0;
    bool paletteApplied = false;
};

// A push button with a window of its own: it takes the focus, by Tab or by a click, and a click on it,
// Enter, or Space pressed and released while it has the focus clicks it; a cancel button takes
// Escape too.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);

    bool Cancel() const { return cancel; }
    void SetCancel(bool value) { cancel = value; }
    bool Pressed() const { return down && pointerInside; }

    void PaintWindow(QPainter& painter, const QRect& dirty) override;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    friend class ButtonWidget;
    // A key reached the button's widget: true if the button used it.
    bool KeyDown(int key, bool repeated);
    bool KeyUp(int key, bool repeated);
    void SetDown(bool value);

    bool cancel = false;
    bool down = false;          // the left button or Space went down on it and is still held
    bool pointerInside = false; // while down: whether the pointer (or the key) is on it
    bool byKey = false;         // down by Space, not the mouse
};
