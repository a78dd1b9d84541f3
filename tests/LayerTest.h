#pragma once

// Shared by the component layer's tests: the application object (which makes the QApplication
// itself), a shown form to paint on, and pixel probes of what the widgets render.

#include "Controls.h"
#include "Forms.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <memory>

namespace layertest {

// A frameless form of the given client size and colour, shown at the screen's top-left corner.
inline std::unique_ptr<TForm> ShownForm(int width, int height, TColor colour) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, width, height);
    form->SetColor(colour);
    form->Show();
    return form;
}

// What the control's widget and its children paint now.
inline QImage Grab(const TWinControl* control) {
    return control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline TColor ColourAt(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFu;
}

// The first and the last column of an area that hold a colour other than the ground; -1 if none.
inline int FirstInkColumn(const QImage& image, const QRect& area, TColor ground) {
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (ColourAt(image, x, y) != ground) {
                return x;
            }
        }
    }
    return -1;
}

inline int LastInkColumn(const QImage& image, const QRect& area, TColor ground) {
    for (int x = area.right(); x >= area.left(); --x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (ColourAt(image, x, y) != ground) {
                return x;
            }
        }
    }
    return -1;
}

inline int CountColour(const QImage& image, const QRect& area, TColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += ColourAt(image, x, y) == colour ? 1 : 0;
        }
    }
    return count;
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

} // namespace layertest

// The tests run on the offscreen platform unless told otherwise, so that the pixels they probe
// come from the same fonts and the same rasteriser everywhere.
#define LAYER_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv) {                                                                        \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {                                                 \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        }                                                                                                    \
        TApplication application(argc, argv);                                                                \
        application.Initialize();                                                                            \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
