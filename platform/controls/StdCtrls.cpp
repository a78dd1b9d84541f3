/*
 * Backs a self-sizing label, a text edit over a Qt line edit and a hand-painted push button. Label
 * and edit setters store a value, then call one shared refresh, which compares with what was last
 * applied or measured, so repeated settings cost little. Sizes are kept in design pixels; the edit
 * scales its font and margins itself when handing them to Qt. The button's keys and mouse share
 * one pressed state, and a release clears that state before the click is raised, so a click
 * handler meets a button already up.
 */
#include "platform/controls/StdCtrls.h"

#include "platform/controls/EditWidget.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/Widgets.h"
#include "platform/graphics/Painting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- TLabel ----

TLabel::TLabel(TComponent* owner)
    : TGraphicControl(owner) {
    AdjustBounds();
}

// Switching it off leaves the bounds as last measured; switching it on measures at once.
void TLabel::SetAutoSize(bool value) {
    autoSize = value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool value) {
    transparent = value;
    Invalidate();
}

void TLabel::FontChanged() {
    const QFont& font = Font()->ToQFont();
    // The measured flag makes the first call count even if the font equals a default QFont.
    if (!measured || font != measuredFont) {
        measuredFont = font;
        measured = true;
        layoutValid = false;
        AdjustBounds();
    }
    Invalidate();
}

// The repaint is asked for here as well because AdjustBounds does nothing when the new text
// measures the same as the old.
void TLabel::CaptionChanged() {
    layoutValid = false;
    AdjustBounds();
    Invalidate();
}

// Measures the caption as a single line, without the font's leading. An empty caption gives width
// 0 but keeps the height of a line. SetBounds is called only on a real difference, with left and
// top unchanged.
void TLabel::AdjustBounds() {
    if (!autoSize) {
        return;
    }
    const QString text = Caption().ToQString();
    const QFontMetrics metrics(Font()->ToQFont());
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.ascent() + metrics.descent();
    if (width != Width() || height != Height()) {
        SetBounds(Left(), Top(), width, height);
    }
}

void TLabel::Paint(QPainter& painter) {
    if (!transparent) {
        painter.fillRect(0, 0, Width(), Height(), ToQColor(Color()));
    }
    const QFont& font = Font()->ToQFont();
    painter.setFont(font);
    painter.setPen(ToQColor(Font()->Color()));
    // Rebuilt at the first paint after a change, so several changes in a row cost one layout.
    // Plain text keeps a caption such as <b> from being read as markup. The layout is prepared
    // with the font the painter has just been given; with another, Qt would have to lay it out
    // again when drawing.
    if (!layoutValid) {
        layout.setText(Caption().ToQString());
        layout.setTextFormat(Qt::PlainText);
        layout.setPerformanceHint(QStaticText::AggressiveCaching);
        layout.prepare(QTransform(), font);
        layoutValid = true;
    }
    painter.drawStaticText(QPointF(0, 0), layout); // its top-left: the baseline lies at the ascent
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner)
    : TWinControl(owner, new EditWidget(FirstWidgetParent(owner))) {
    // Set before the calls below, since UpdateLook and the setters work through this pointer.
    edit = static_cast<EditWidget*>(Widget());
    edit->Attach(this);
    SetDefaultColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
    UpdateLook();
}

TEdit::~TEdit() {
    edit->Detach();
}

bool TEdit::PreferNumbers() const {
    return edit->inputMethodHints().testFlag(Qt::ImhPreferNumbers);
}

void TEdit::SetPreferNumbers(bool value) {
    edit->setInputMethodHints(edit->inputMethodHints().setFlag(Qt::ImhPreferNumbers, value));
}

// The widget holds the text and this class keeps no copy, so typed and assigned text are read back
// alike.
String TEdit::Text() const {
    return String::FromQString(edit->text());
}

void TEdit::SetText(const String& value) {
    edit->setText(value.ToQString());
}

void TEdit::SetReadOnly(bool value) {
    readOnly = value;
    edit->setReadOnly(value);
}

void TEdit::SetBorderStyle(TBorderStyle value) {
    borderStyle = value;
    UpdateLook();
    FitHeight();
}

void TEdit::SetAutoSize(bool value) {
    autoSize = value;
    FitHeight();
}

void TEdit::SetBevelInner(TBevelCut value) {
    bevelInner = value;
    UpdateLook();
}

void TEdit::SetBevelOuter(TBevelCut value) {
    bevelOuter = value;
    UpdateLook();
}

void TEdit::SetBevelKind(TBevelKind value) {
    bevelKind = value;
    UpdateLook();
}

void TEdit::SetBevelWidth(int value) {
    bevelWidth = value;
    UpdateLook();
}

void TEdit::SetMargins(int left, int right) {
    leftMargin = left;
    rightMargin = right;
    UpdateLook();
}

// Each of the two cuts that is not bvNone adds one bevelWidth: raised inside and lowered outside
// at width 1 give 2, and a single cut at width 3 gives 3. With bkNone the cuts count for nothing.
int TEdit::BevelEdge() const {
    if (bevelKind == bkNone) {
        return 0;
    }
    return ((bevelInner != bvNone) + (bevelOuter != bvNone)) * bevelWidth;
}

// The ink comes from the font too, so the palette may change along with the size.
void TEdit::FontChanged() {
    UpdateLook();
    FitHeight();
}

void TEdit::ColorChanged() {
    UpdateLook();
}

void TEdit::UpdateLook() {
    // A card sets its look property by property; each step gives Qt only what changed.
    const bool frame = borderStyle != bsNone;
    if (edit->hasFrame() != frame) {
        edit->setFrame(frame);
        // Without a frame the edit fills all of itself with its ground, so the panel below need not
        // paint first: the caret's blink then repaints the edit alone.
        edit->setAttribute(Qt::WA_OpaquePaintEvent, !frame);
    }
    const qreal scale = LayerScale();
    const QFont font = ScaledFont(Font()->ToQFont(), scale);
    // The attribute is unset until the widget has a font of its own, so the first font is applied
    // even if it equals the empty appliedFont.
    if (font != appliedFont || !edit->testAttribute(Qt::WA_SetFont)) {
        edit->setFont(font);
        appliedFont = font;
    }
    const TColor ground = Color();
    const TColor ink = Font()->Color();
    // Colour 0 is a valid colour, so the zeros in appliedGround and appliedInk can't mean "none
    // yet"; paletteApplied does.
    if (!paletteApplied || ground != appliedGround || ink != appliedInk) {
        // One palette per pair of colours, shared by every edit that shows them (a sheet has a
        // hundred answer boxes in two looks).
        const auto look = [this, ground, ink] {
            QPalette palette = QApplication::palette(edit);
            // All three groups get the same pair, so the colours hold when the edit is disabled or
            // its window inactive.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                palette.setColor(group, QPalette::Base, ToQColor(ground));
                palette.setColor(group, QPalette::Text, ToQColor(ink));
            }
            return palette;
        };
        if (LayerState* layer = TheLayerState()) {
            // Ground in the upper 32 bits, ink in the lower: ground 0xFF with ink 0x80 gives
            // 0xFF00000080. Swapped colours therefore get a different key.
            const quint64 key = quint64(ground) << 32 | ink;
            auto found = layer->editPalettes.constFind(key);
            if (found == layer->editPalettes.constEnd()) {
                found = layer->editPalettes.insert(key, look());
            }
            edit->setPalette(*found);
        } else {
            edit->setPalette(look());
        }
        appliedGround = ground;
        appliedInk = ink;
        paletteApplied = true;
    }
    // QLineEdit keeps 2 pixels of its own beside the text; the margins count from the bevel. Qt's
    // pixels are the widget's, so the design's are scaled here.
    const int edge = BevelEdge();
    // Taken off left and right only, after scaling: a scaled sum of 5 leaves 3 for Qt's margin,
    // while a sum of 1 would give -1 and is held at 0. Top and bottom take the bevel alone.
    constexpr int qtOwnMargin = 2;
    const QMargins margins(
        std::max(0, PixelLength(edge + leftMargin, scale) - qtOwnMargin), PixelLength(edge, scale),
        std::max(0, PixelLength(edge + rightMargin, scale) - qtOwnMargin), PixelLength(edge, scale));
    if (edit->textMargins() != margins) {
        edit->setTextMargins(margins);
    }
    edit->update(); // the bevel is drawn by the edit's own paint
}

void TEdit::ScaleChanged() {
    TWinControl::ScaleChanged();
    UpdateLook();
}

void TEdit::FitHeight() {
    // A bordered edit fits its height to its font; without a border it keeps what it was given.
    if (!autoSize || borderStyle == bsNone) {
        return;
    }
    // Measured with the unscaled font, as the height is in design pixels: ascent 12 and descent 3
    // give 23. The bevel adds nothing.
    const QFontMetrics metrics(Font()->ToQFont());
    SetHeight(metrics.ascent() + metrics.descent() + 8);
}

// ---- TButton ----

// Hands the keys a button takes to it, and the pointer's moves while it is held down; the rest go on
// to the form.
class ButtonWidget : public ControlWidget {
public:
    using ControlWidget::ControlWidget;

    // The cast holds because only TButton's constructor makes this widget. It gives null when no
    // control is attached, which the callers test.
    TButton* Button() const { return static_cast<TButton*>(Control()); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        TButton* button = Button();
        // An event left unaccepted travels on to the parent widget.
        event->setAccepted(button && button->KeyDown(event->key(), event->isAutoRepeat()));
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        TButton* button = Button();
        event->setAccepted(button && button->KeyUp(event->key(), event->isAutoRepeat()));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        ControlWidget::mouseMoveEvent(event);
        if (TButton* button = Button()) {
            const QPoint point = button->WidgetToClient(event->position());
            button->MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), point.x(), point.y());
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        ControlWidget::focusInEvent(event);
        update(); // the focus frame
    }
    void focusOutEvent(QFocusEvent* event) override {
        ControlWidget::focusOutEvent(event);
        if (TButton* button = Button(); button && button->byKey) {
            button->SetDown(false); // Space released elsewhere clicks nothing
        }
        update();
    }
};

TButton::TButton(TComponent* owner)
    : TWinControl(owner, new ButtonWidget(FirstWidgetParent(owner))) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

// A press starts with the pointer counted as inside. Only a release clears byKey, so KeyDown must
// set it after calling this.
void TButton::SetDown(bool value) {
    down = value;
    pointerInside = value;
    if (!value) {
        byKey = false;
    }
    Invalidate();
}

// Auto-repeats of a key the button uses are reported as used but do nothing, so holding Enter
// clicks once.
bool TButton::KeyDown(int key, bool repeated) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!repeated) {
            Click();
        }
        return true;
    case Qt::Key_Space:
        // Space during a mouse hold is ignored, which leaves that press to the mouse.
        if (!repeated && !down) {
            SetDown(true);
            byKey = true;
        }
        return true;
    case Qt::Key_Escape:
        if (cancel && !repeated) {
            Click();
        }
        return cancel;
    default:
        return false;
    }
}

bool TButton::KeyUp(int key, bool repeated) {
    if (key != Qt::Key_Space) {
        return false;
    }
    // If losing the focus has already raised the button, down is false here and the late release
    // clicks nothing.
    if (!repeated && down && byKey) {
        SetDown(false);
        Click();
    }
    return true;
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && Enabled()) {
        SetDown(true);
    }
    TControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
    // The right and bottom edges are outside: at width 75, x = 74 is in and 75 is out.
    const bool inside = QRect(0, 0, Width(), Height()).contains(x, y);
    if (down && !byKey && inside != pointerInside) {
        pointerInside = inside;
        Invalidate();
    }
    TControl::MouseMove(shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Worked out before SetDown clears down. A button held by Space is neither raised nor clicked
    // by the mouse.
    const bool click = button == mbLeft && down && !byKey && QRect(0, 0, Width(), Height()).contains(x, y);
    if (button == mbLeft && !byKey) {
        SetDown(false);
    }
    TControl::MouseUp(button, shift, x, y);
    if (click) {
        // Last, so no member is touched after the click handler has run.
        Click();
    }
}

// Raised in two steps of edge, sunken while held; the caption centred in the button's font, one pixel
// down and right while held; a dotted frame inside while it has the focus.
void TButton::PaintWindow(QPainter& painter, const QRect& dirty) {
    TWinControl::PaintWindow(painter, dirty);
    const QRect area(0, 0, Width(), Height());
    // Dragging off a held button shows it raised, and dragging back shows it sunken again.
    const bool held = Pressed();
    if (held) {
        DrawEdge(painter, area, cl3DDkShadow, clBtnHighlight);
        DrawEdge(painter, area.adjusted(1, 1, -1, -1), clBtnShadow, clBtnFace);
    } else {
        DrawEdge(painter, area, clBtnHighlight, cl3DDkShadow);
        DrawEdge(painter, area.adjusted(1, 1, -1, -1), clBtnFace, clBtnShadow);
    }
    const int offset = held ? 1 : 0;
    painter.setFont(Font()->ToQFont());
    painter.setPen(ToQColor(Enabled() ? Font()->Color() : clBtnShadow));
    painter.drawText(area.translated(offset, offset), Qt::AlignCenter, Caption().ToQString());
    if (Widget()->hasFocus()) {
        QPen dots(ToQColor(clWindowText), 0, Qt::DotLine);
        painter.setPen(dots);
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a pen reaches one pixel past the rectangle's size, hence 5 against
        // 4: at width 75 it covers x = 4 to 70, leaving 4 pixels on either side.
        painter.drawRect(area.adjusted(4, 4, -5, -5));
    }
}
