#pragma once

// The widget behind TEdit. Only the layer and its tests include this header.

#include <QLineEdit>

class TEdit;

class EditWidget : public QLineEdit {
public:
    explicit EditWidget(TEdit* owner);
    TEdit* Owner() const { return owner; }
    void Detach() { owner = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TEdit* owner = nullptr;
};
