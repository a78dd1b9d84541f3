#include "platform/controls/ModalShield.h"

#include "platform/controls/ComponentObserver.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Lies over the main form under a modal surface drawn inside it: it takes every press, release and
// wheel turn meant for the main form, so nothing below reacts and nothing can bring the main form
// over the surface. It paints nothing: the main form shows through.
class ModalShield : public QWidget {
    Q_OBJECT

public:
    explicit ModalShield(QWidget* host)
        : QWidget(host) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::ArrowCursor);
        setGeometry(host->rect());
        host->installEventFilter(this);
        HideFromAccessibility(this); // nothing a screen reader could read or press
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

} // namespace

QWidget* NewModalShield(QWidget* host) {
    return new ModalShield(host);
}

#include "ModalShield.moc"
