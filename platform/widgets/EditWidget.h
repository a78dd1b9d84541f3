#pragma once

// The widget behind TEdit. Only the layer and its tests include this header.

#include <QLineEdit>

class TEdit;

class EditWidget : public QLineEdit {
public:
    EditWidget(TEdit* owner, QWidget* parent);
    TEdit* Owner() const { return owner; }
    void Detach() { owner = nullptr; }
    // Whether assistive technology has been told of the box's first focus; until then it hears
    // nothing of its text or caret.
    bool FocusAnnounced() const { return focusAnnounced; }
    void MarkFocusAnnounced() { focusAnnounced = true; }
    QRect CaretRect() const { return cursorRect(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TEdit* owner = nullptr;
    bool focusAnnounced = false;
};
