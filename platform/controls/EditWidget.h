#pragma once

// The widget behind TEdit. Only the layer and its tests include this header.

#include <QClipboard>
#include <QLineEdit>

class TEdit;

class EditWidget : public QLineEdit {
    Q_OBJECT

public:
    explicit EditWidget(QWidget* parent);
    TEdit* Owner() const { return owner; }
    // Given once the control is built: Qt asks the widget's accessibility about it while the widget is
    // still being made (its first caret position), before the control around it is.
    void Attach(TEdit* control) { owner = control; }
    void Detach() { owner = nullptr; }
    // Whether the box has had the focus; until then assistive technology hears nothing of its text
    // or caret (platform/accessibility/EditAccessible.cpp).
    bool FocusedOnce() const { return focusedOnce; }
    QRect CaretRect() const { return cursorRect(); }

protected:
    // Marked once Qt's line edit has taken the focus in: what it tells of its caret there is still held
    // back, and Qt's focus event for assistive technology follows.
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        focusedOnce = true;
    }
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // No drag is let in, so no drop's data is ever asked for.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Qt's own paste copies what fits once per character of it when the text is longer than the
    // room left (a 10 MB paste took seconds); given no more than fits, it copies it once.
    void PasteWithinLimit(QClipboard::Mode mode);
    QString WithinLimit(const QString& text) const;

    TEdit* owner = nullptr;
    bool focusedOnce = false;
};
