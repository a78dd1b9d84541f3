#include "platform/accessibility/Accessibility.h"
#include "platform/accessibility/AccessibleParts.h"

#include "platform/controls/EditWidget.h"
#include "platform/controls/Modality.h"
#include "platform/controls/StdCtrls.h"

#include <QFontMetrics>

#include <algorithm>

namespace a11y {

namespace {

// ---- edits ----

// Segment starts for a text boundary, then the text's length: characters, words with the blanks
// after them, or the whole one-line text.
std::vector<int> SegmentStarts(const QString& text, QAccessible::TextBoundaryType boundary) {
    std::vector<int> starts{0};
    const int length = static_cast<int>(text.size());
    for (int i = 1; i < length; ++i) {
        const bool wordStart = !text[i].isSpace() && text[i - 1].isSpace();
        if (boundary == QAccessible::CharBoundary || (boundary == QAccessible::WordBoundary && wordStart)) {
            starts.push_back(i);
        }
    }
    starts.push_back(length);
    return starts;
}

// The edit's own text interface. Qt's for a line edit can loop for ever on a word query at the end of
// the text; this one answers every query from the text alone.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(EditWidget* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    EditWidget* Edit() const { return static_cast<EditWidget*>(widget()); }
    TEdit* Owner() const { return Edit()->Owner(); }

    // A new box sends caret and text events while it is being set up. A screen reader takes the first
    // of them for the focus arriving there, and then ignores the real focus event: the new equation
    // would go unspoken. Qt's bridge drops a text or caret event of an object that offers no text, so
    // a box offers none until it has had the focus once.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const bool text = type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface;
        if (text && !Edit()->FocusedOnce()) {
            return nullptr;
        }
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return Edit()->text();
        }
        if (Owner() && kind == QAccessible::Name) {
            return SpokenText(Owner()->AccessibleName());
        }
        if (Owner() && kind == QAccessible::Description) {
            return SpokenText(Owner()->AccessibleDescription());
        }
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& value) override {
        if (kind == QAccessible::Value && Editable()) {
            Edit()->setText(value);
        }
    }

    QRect rect() const override { return ToScreenPixels(QAccessibleWidget::rect(), widget()); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool readOnly = Edit()->isReadOnly();
        state.readOnly = readOnly;
        state.editable = !readOnly;
        state.selectableText = true;
        if (!Owner() || BehindModalForm(Owner())) {
            state.disabled = true;
        }
        return state;
    }

    void doAction(const QString& name) override {
        if (Reachable()) {
            QAccessibleWidget::doAction(name);
        }
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> found;
        const TWinControl* parent = Owner() ? Owner()->Parent() : nullptr;
        for (int i = 0; parent && (match & QAccessible::Label) && i < parent->ControlCount(); ++i) {
            auto* label = dynamic_cast<TLabel*>(parent->Controls(i));
            if (label && label->FocusControl() == Owner() && IsPresented(label)) {
                found.append({InterfaceOf(label), QAccessible::Label});
            }
        }
        return found;
    }

    // Text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = *startOffset + static_cast<int>(Edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override {
        if (Reachable()) {
            Edit()->deselect();
        }
    }
    void setSelection(int, int startOffset, int endOffset) override {
        if (Reachable()) {
            const int start = Clamped(startOffset);
            Edit()->setSelection(start, Clamped(endOffset) - start);
        }
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        if (Reachable()) {
            Edit()->setCursorPosition(Clamped(position));
        }
    }
    QString text(int startOffset, int endOffset) const override {
        const int start = Clamped(startOffset);
        return Edit()->text().mid(start, std::max(0, Clamped(endOffset) - start));
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int offset) const override {
        // The answer and setting boxes are never scrolled sideways: the text starts at the margin.
        const QString value = Edit()->text();
        const int at = Clamped(offset);
        const QFontMetrics metrics(Edit()->font());
        const QRect cursor = Edit()->CaretRect();
        const int left = cursor.left() + metrics.horizontalAdvance(value.left(at)) -
                         metrics.horizontalAdvance(value.left(Edit()->cursorPosition()));
        const int width = at < value.size() ? metrics.horizontalAdvance(value.at(at)) : 0;
        return ToScreenPixels(
            QRect(Edit()->mapToGlobal(QPoint(left, cursor.top())), QSize(width, cursor.height())), Edit());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(FromScreenPixels(point, Edit())));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return Segment(boundary, offset, 0, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        return Segment(boundary, offset, -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return Segment(boundary, offset, 1, startOffset, endOffset);
    }

    // Editable text.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        if (!Editable()) {
            return;
        }
        const int start = Clamped(startOffset);
        Edit()->setSelection(start, std::max(0, Clamped(endOffset) - start));
        Edit()->insert(text);
    }

private:
    bool Reachable() const { return Owner() && Edit()->isEnabled() && !BehindModalForm(Owner()); }
    bool Editable() const { return Reachable() && !Edit()->isReadOnly(); }
    int Clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    // The segment that holds the offset, or the one that many segments away. At the end of the text
    // the word, line or whole text is the one the caret ends; no character is there.
    QString Segment(QAccessible::TextBoundaryType boundary, int offset, int step, int* startOffset,
                    int* endOffset) const {
        const QString value = Edit()->text();
        const auto starts = SegmentStarts(value, boundary);
        const int segments = static_cast<int>(starts.size()) - 1;
        const int at = Clamped(offset);
        int index = 0;
        while (index < segments && at >= starts[static_cast<std::size_t>(index + 1)]) {
            ++index;
        }
        if (index == segments && boundary != QAccessible::CharBoundary && !value.isEmpty()) {
            index = segments - 1;
        }
        index += step;
        if (index < 0 || index >= segments || value.isEmpty()) {
            *startOffset = *endOffset = index < 0 ? 0 : static_cast<int>(value.size());
            return {};
        }
        *startOffset = starts[static_cast<std::size_t>(index)];
        *endOffset = starts[static_cast<std::size_t>(index + 1)];
        return value.mid(*startOffset, *endOffset - *startOffset);
    }
};

} // namespace

QAccessibleInterface* NewEditAccessible(EditWidget* edit) {
    return new EditAccessible(edit);
}

} // namespace a11y
