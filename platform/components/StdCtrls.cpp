/*
 * Implements a label that paints itself and a single-line edit wrapped around Qt's own. The label
 * measures its caption into its bounds and keeps a prepared text layout until the caption or the
 * font changes. TEdit holds its look in design units and pushes it through UpdateLook to its
 * EditWidget, which asks the owner back for bevel and margins when it paints and offers it key
 * presses first. Pastes by key, menu or middle button, and overlong drops, are cut to the maximum
 * length before they go into the text.
 */
#include "platform/components/StdCtrls.h"

#include "platform/components/LayerState.h"
#include "platform/widgets/EditWidget.h"
#include "platform/widgets/Painting.h"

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

// Switching it off leaves the last fitted size in place; switching it on fits the bounds at once.
void TLabel::SetAutoSize(bool value) {
    autoSize = value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool value) {
    transparent = value;
    Invalidate();
}

// The change may be one of colour alone, which a QFont does not hold: then the size and the
// prepared layout stay valid and a repaint is enough. The measured flag forces the first pass,
// when there is no earlier font to compare with.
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

// Fits the bounds to the caption as one line and keeps the top-left corner. The height leaves out
// the font's leading: an ascent of 11 and a descent of 3 give 14.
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
    // Rebuilt at the first paint after a change, so several captions set in a row cost one
    // preparation. The plain format is set explicitly, or QStaticText could take a caption that
    // looks like markup for rich text.
    if (!layoutValid) {
        layout.setText(Caption().ToQString());
        layout.setTextFormat(Qt::PlainText);
        layout.setPerformanceHint(QStaticText::AggressiveCaching);
        layout.prepare(QTransform(), font);
        layoutValid = true;
    }
    painter.drawStaticText(QPointF(0, 0), layout); // its top-left: the baseline lies at the ascent
}

// ---- keys ----

namespace {

// Gives the Windows virtual-key code, or 0 for a key not listed. Digits depend on the keypad flag:
// 5 gives 0x35 from the main row and 0x65 from the keypad.
Word VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<Word>(keypad ? 0x60 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0));
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<Word>('A' + (key - Qt::Key_A));
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Backspace:
        return VK_BACK;
    // Qt reports Shift+Tab as a key of its own; both give VK_TAB, and the modifiers tell them
    // apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Minus:
        return keypad ? 0x6D : 0xBD;
    case Qt::Key_Plus:
        return keypad ? 0x6B : 0xBB;
    case Qt::Key_Equal:
        return 0xBB;
    case Qt::Key_Dollar:
        return '4';
    default:
        return 0;
    }
}

} // namespace

// ---- EditWidget ----

EditWidget::EditWidget(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(true);
    // A classic single-line edit's limit, and Qt's own: a longer paste is cut there. Without a
    // limit a 10 MB paste kept the window busy for a minute, shaping the whole text on every paint.
    setMaxLength(TEdit::maxTextLength);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

// The owner's handler swallows a key by setting it to 0. Another non-zero value changes nothing,
// as QLineEdit still gets the original event.
void EditWidget::keyPressEvent(QKeyEvent* event) {
    if (!owner) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Word original = VirtualKeyOf(*event);
    Word key = original;
    if (owner->OnKeyDown) {
        // The handler may destroy the edit and this widget with it; after that no member may be
        // touched.
        QPointer<EditWidget> alive(this);
        TEdit* edit = owner;
        Dispatch([&] { edit->OnKeyDown(edit, key, ShiftStateOf(event->modifiers())); });
        if (!alive) {
            return;
        }
    }
    // A key without a code is 0 from the start, so zero alone does not mean swallowed: without the
    // first test such keys would never reach QLineEdit once a handler is set.
    if (original != 0 && key == 0) {
        event->accept();
        return;
    }
    // Caught before QLineEdit pastes by itself, so that the text is cut first. Ctrl+Shift+Insert
    // takes X11's selection instead of the clipboard.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const bool selection =
            event->key() == Qt::Key_Insert && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        PasteWithinLimit(selection ? QClipboard::Selection : QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Selected text counts as room because the insertion replaces it: with a limit of 100, 95
// characters present and 10 of them selected, 15 fit. The floor of 0 matters, as QString::left
// returns the whole string for a negative length.
QString EditWidget::WithinLimit(const QString& text) const {
    const qsizetype room = maxLength() - this->text().size() + selectedText().size();
    return text.left(std::max<qsizetype>(0, room));
}

void EditWidget::PasteWithinLimit(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    // An empty paste still goes through when text is selected, and then deletes the selection.
    if (!pasted.isEmpty() || hasSelectedText()) {
        insert(WithinLimit(pasted));
    }
}

void EditWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (!menu) {
        return;
    }
    // Qt's menu names its Paste by the key that pastes, after a tab, whatever the language.
    const QString pasteKey = '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (!action->text().endsWith(pasteKey)) {
            continue;
        }
        // The standard action is already connected to this edit's paste; left connected, it would
        // paste a second time and uncut.
        QObject::disconnect(action, &QAction::triggered, this, nullptr);
        QObject::connect(action, &QAction::triggered, this,
                         [this] { PasteWithinLimit(QClipboard::Clipboard); });
    }
    menu->setFont(ScaledFont(menu->font(), LayerScale()));
    // popup() returns at once, so the menu has to outlive this method and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes X11's selection.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly()) {
        // This paste adds to the text instead of replacing the selection. Deselecting first also
        // keeps WithinLimit from counting selected characters as room.
        deselect();
        PasteWithinLimit(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void EditWidget::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // Text no longer than the limit goes to QLineEdit unchanged, which still applies the limit to
    // the total. Longer text is replaced by a cut copy in a second event.
    if (!data || !data->hasText() || data->text().size() <= maxLength()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData cut;
    cut.setText(WithinLimit(data->text()));
    QDropEvent within(event->position(), event->possibleActions(), &cut, event->buttons(),
                      event->modifiers());
    // The second event does not know the action chosen for the first, so it is handed over; the
    // resulting action and acceptance go back, as the drag source learns the outcome from the
    // original event.
    within.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&within);
    event->setDropAction(within.dropAction());
    event->setAccepted(within.isAccepted());
}

// The order matters: QLineEdit draws the text, the margin strips cover what ran into them, and the
// bevel goes on top.
void EditWidget::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!owner) {
        return;
    }
    QPainter painter(this);
    // QLineEdit clips its text 2 pixels outside its own margin, so a scrolled or overlong text would
    // run into the margins; they are the edit's ground, like the rest of the text area's surround.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const qreal scale = LayerScale();
    const int edge = owner->BevelEdge();
    const QColor ground = palette().color(QPalette::Base);
    const int leftStrip = PixelLength(edge + owner->LeftMargin(), scale);
    const int rightStrip = PixelLength(edge + owner->RightMargin(), scale);
    // Each strip is cut from the contents by moving one edge: with contents 100 wide and a left
    // strip of 5, the right edge moves by -95 and 5 pixels remain.
    painter.fillRect(contents.adjusted(0, 0, leftStrip - contents.width(), 0), ground);
    painter.fillRect(contents.adjusted(contents.width() - rightStrip, 0, 0, 0), ground);
    if (edge == 0) {
        return;
    }
    QRect area = rect();
    // Outer ring first, then the inner one, each one bevel width thick.
    for (TBevelCut cut : {owner->BevelOuter(), owner->BevelInner()}) {
        // A missing cut takes no space, so an inner cut alone lies at the very edge.
        if (cut == bvNone) {
            continue;
        }
        const bool lowered = cut == bvLowered;
        const TColor shadow = owner->BevelKind() == bkSoft ? 0xB4B4B4 : 0x808080;
        // A bevel with a width keeps at least one ring, however small the scale; a width of 0
        // draws none.
        const int rings = owner->BevelWidth() > 0 ? std::max(1, PixelLength(owner->BevelWidth(), scale)) : 0;
        for (int i = 0; i < rings; ++i) {
            DrawEdge(painter, area, lowered ? shadow : clBtnHighlight, lowered ? clBtnHighlight : shadow);
            area.adjust(1, 1, -1, -1);
        }
    }
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner)
    : TWinControl(owner, new EditWidget(FirstWidgetParent(owner))) {
    // Set before anything else, since UpdateLook reaches the widget through this pointer.
    edit = static_cast<EditWidget*>(Widget());
    edit->Attach(this);
    SetDefaultColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
    UpdateLook();
}

// The widget's key and paint handlers call back into this object, so the tie is cut before its
// members go.
TEdit::~TEdit() {
    edit->Detach();
}

String TEdit::Text() const {
    return String::FromQString(edit->text());
}

// QLineEdit cuts a value beyond its maximum length, so Text() may return less than was set.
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

// The height is not fitted again: the bevel takes its space inside the edit, through the text
// margins.
void TEdit::SetBevelWidth(int value) {
    bevelWidth = value;
    UpdateLook();
}

void TEdit::SetMargins(int left, int right) {
    leftMargin = left;
    rightMargin = right;
    UpdateLook();
}

// Thickness of the whole bevel on one side, before scaling: two cuts of width 2 give 4, one gives
// 2.
int TEdit::BevelEdge() const {
    if (bevelKind == bkNone) {
        return 0;
    }
    return ((bevelInner != bvNone) + (bevelOuter != bvNone)) * bevelWidth;
}

// UpdateLook also picks up the font's colour, which goes into the palette as the text colour.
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
    // The attribute tells whether the widget ever got a font of its own; without that test, a
    // first font equal to the initial appliedFont would never be set.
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
            // The ground fills the upper 32 bits and the ink the lower: ground 0xFFFFFF with ink
            // 0xFF gives 0x00FFFFFF000000FF.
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
    // At scale 1, an edge of 2 and a left margin of 3 ask for 5 pixels; Qt adds 2, so 3 are set.
    // Sums below 2 stop at 0. paintEvent covers the same 5 pixels, so both must change together.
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
    // Measured with the unscaled font, as the height is in design units; that is why ScaleChanged
    // need not fit it again. Ascent 11 and descent 3 give 22.
    const QFontMetrics metrics(Font()->ToQFont());
    SetHeight(metrics.ascent() + metrics.descent() + 8);
}
