#include "platform/controls/StdCtrls.h"

#include "platform/controls/EditWidget.h"
#include "platform/controls/LayerState.h"
#include "platform/graphics/Painting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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
    if (!measured || font != measuredFont) {
        measuredFont = font;
        measured = true;
        layoutValid = false;
        AdjustBounds();
    }
    Invalidate();
}

void TLabel::CaptionChanged() {
    layoutValid = false;
    AdjustBounds();
    Invalidate();
}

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

int TEdit::BevelEdge() const {
    if (bevelKind == bkNone) {
        return 0;
    }
    return ((bevelInner != bvNone) + (bevelOuter != bvNone)) * bevelWidth;
}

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
    if (font != appliedFont || !edit->testAttribute(Qt::WA_SetFont)) {
        edit->setFont(font);
        appliedFont = font;
    }
    const TColor ground = Color();
    const TColor ink = Font()->Color();
    if (!paletteApplied || ground != appliedGround || ink != appliedInk) {
        // One palette per pair of colours, shared by every edit that shows them (a sheet has a
        // hundred answer boxes in two looks).
        const auto look = [this, ground, ink] {
            QPalette palette = QApplication::palette(edit);
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                palette.setColor(group, QPalette::Base, ToQColor(ground));
                palette.setColor(group, QPalette::Text, ToQColor(ink));
            }
            return palette;
        };
        if (LayerState* layer = TheLayerState()) {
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
    const QFontMetrics metrics(Font()->ToQFont());
    SetHeight(metrics.ascent() + metrics.descent() + 8);
}
