#pragma once

// Shared by the tests that run the component layer offscreen: the application object (which makes
// the QApplication itself), a shown form to paint on, what a control's widget paints, and the pointer
// as the window system moves it.

#include "platform/accessibility/Accessibility.h"
#include "platform/application/Application.h"
#include "platform/controls/Controls.h"
#include "platform/surfaces/MessageBox.h"
#include "tests/Pixels.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <memory>

namespace layertest {

// The pixel probes come with the layer's helpers.
using namespace pixels;

// Collects the regions a widget paints while it lives.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget)
        : widget(widget) {
        widget->installEventFilter(this);
    }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;
    ~PaintLog() override { widget->removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

    QWidget* widget;
    QRegion painted;
};

// A frameless form of the given client size and colour, shown at the screen's top-left corner.
inline std::unique_ptr<TForm> ShownForm(int width, int height, TColor colour) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, width, height);
    form->SetColor(colour);
    form->Show();
    return form;
}

// What the control's widget and its children paint now, the controls just placed shown as the
// event loop would show them.
inline QImage Grab(const TWinControl* control) {
    TWinControl::ShowPlacedControls();
    return control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A pointer move with no button held. QTest::mouseMove only moves the cursor then, and the
// offscreen platform turns that into no move event, so the hover tests send the event themselves.
inline void Hover(QWidget* widget, QPoint position) {
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The pointer shape at a point of a form: the widget there shows its own, or else its parent's.
// The form may be a window of its own or drawn inside another.
inline Qt::CursorShape CursorAt(const TForm* form, QPoint point) {
    QWidget* window = form->Widget()->window();
    QWidget* under = window->childAt(form->Widget()->mapTo(window, point));
    return (under ? under : window)->cursor().shape();
}

// Moves the pointer to a point of a form as the window system does: the widgets it leaves and the
// one it enters hear of it, then the one under it gets the move.
inline void PointAt(const TForm* form, QPoint point) {
    QWidget* window = form->Widget()->window();
    QCursor::setPos(form->Widget()->mapToGlobal(point));
    QTest::mouseMove(window->windowHandle(), form->Widget()->mapTo(window, point));
}

inline void ClickAt(const TForm* form, QPoint point) {
    PointAt(form, point);
    QWidget* window = form->Widget()->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, form->Widget()->mapTo(window, point));
}

// The innermost message box on screen, or null.
inline TMessageForm* ShownMessageBox() {
    for (int i = Application ? Application->ComponentCount() - 1 : -1; i >= 0; --i) {
        auto* box = dynamic_cast<TMessageForm*>(Application->Components(i));
        if (box && box->Widget()->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace layertest
