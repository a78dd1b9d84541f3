#pragma once

// The widgets behind windowed controls. Only the layer and its tests include this header.

#include <QWidget>

class QPainter;
class TControl;
class TGraphicControl;
class TWinControl;

// Paints its control's ground and graphic children and routes the mouse to them.
class ControlWidget : public QWidget {
    Q_OBJECT

public:
    explicit ControlWidget(QWidget* parent = nullptr);

    TWinControl* Control() const { return control; }
    void Attach(TWinControl* value) { control = value; }
    // A child control goes: the mouse is no longer routed to it.
    void Forget(const TControl* child);
    // Forgets which graphic control the pointer is over, in every window: a modal window takes the
    // pointer away without telling the windows below it.
    static void ForgetHoverEverywhere();
    // Shows the cursor of the graphic control under the pointer, or else the control's own.
    void ShowCursor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

    TWinControl* control = nullptr;

private:
    void UpdateHover(const QPointF& onWidget);
    void SetHovered(TGraphicControl* target);

    TGraphicControl* pressed = nullptr; // takes the release wherever the pointer is then
    TGraphicControl* hovered = nullptr;
};
