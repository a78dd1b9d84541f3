#include "platform/controls/EditWidget.h"

#include "platform/controls/LayerState.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Painting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

// ---- keys ----

namespace {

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
    // A classic single-line edit takes no dropped text, and none may come here: Qt reads a drop's
    // data on the GUI thread, so a source that never sends it held the window for 10 s.
    setAcceptDrops(false);
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
    if (!owner) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const Word original = VirtualKeyOf(*event);
    Word key = original;
    if (owner->OnKeyDown) {
        QPointer<EditWidget> alive(this);
        TEdit* edit = owner;
        Dispatch([&] { edit->OnKeyDown(edit, key, ShiftStateOf(event->modifiers())); });
        if (!alive) {
            return;
        }
    }
    if (original != 0 && key == 0) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const bool selection =
            event->key() == Qt::Key_Insert && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        PasteWithinLimit(selection ? QClipboard::Selection : QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QString EditWidget::WithinLimit(const QString& text) const {
    const qsizetype room = maxLength() - this->text().size() + selectedText().size();
    return text.left(std::max<qsizetype>(0, room));
}

void EditWidget::PasteWithinLimit(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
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
        QObject::disconnect(action, &QAction::triggered, this, nullptr);
        QObject::connect(action, &QAction::triggered, this,
                         [this] { PasteWithinLimit(QClipboard::Clipboard); });
    }
    menu->setFont(ScaledFont(menu->font(), LayerScale()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes X11's selection.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly()) {
        deselect();
        PasteWithinLimit(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void EditWidget::dragEnterEvent(QDragEnterEvent* event) {
    event->ignore();
}

void EditWidget::dragMoveEvent(QDragMoveEvent* event) {
    event->ignore();
}

void EditWidget::dropEvent(QDropEvent* event) {
    event->ignore();
}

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
    painter.fillRect(contents.adjusted(0, 0, leftStrip - contents.width(), 0), ground);
    painter.fillRect(contents.adjusted(contents.width() - rightStrip, 0, 0, 0), ground);
    if (edge == 0) {
        return;
    }
    QRect area = rect();
    // Outer ring first, then the inner one, each one bevel width thick.
    for (TBevelCut cut : {owner->BevelOuter(), owner->BevelInner()}) {
        if (cut == bvNone) {
            continue;
        }
        const bool lowered = cut == bvLowered;
        const TColor shadow = owner->BevelKind() == bkSoft ? 0xB4B4B4 : 0x808080;
        const int rings = owner->BevelWidth() > 0 ? std::max(1, PixelLength(owner->BevelWidth(), scale)) : 0;
        for (int i = 0; i < rings; ++i) {
            DrawEdge(painter, area, lowered ? shadow : clBtnHighlight, lowered ? clBtnHighlight : shadow);
            area.adjust(1, 1, -1, -1);
        }
    }
}
