#include "platform/controls/ScrollBox.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/LayerState.h"
#include "platform/controls/Widgets.h"
#include "platform/graphics/Painting.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <cmath>

namespace {

// A change of value or range repaints where the thumb was and where it is now, not the whole bar: on
// an X server without shared memory every repainted pixel travels, and the groove and the arrows
// look the same along the bar. Reaching either end may change how the style draws the arrows, so
// that repaints all.
class ThumbScrollBar : public QScrollBar {
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override {
        const QRect was = thumb;
        const int wasEnds = ends;
        QStyleOptionSlider option;
        initStyleOption(&option);
        thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        ends = (value() == minimum() ? 1 : 0) | (value() == maximum() ? 2 : 0);
        if ((change == SliderValueChange || change == SliderRangeChange) && ends == wasEnds &&
            was.isValid() && thumb.isValid() && !isSliderDown()) {
            update(QRegion(was) + thumb);
            return;
        }
        QScrollBar::sliderChange(change);
    }

    void resizeEvent(QResizeEvent* event) override {
        thumb = QRect(); // placed anew: the next change repaints all
        QScrollBar::resizeEvent(event);
    }

private:
    QRect thumb;
    int ends = 0;
};

// A flat rectangle across the whole scrolled extent looks the same after the blit, which moves its
// own colour over it: it needs no repaint.
bool SameAfterBlit(TControl* control, bool vertically) {
    auto* flat = dynamic_cast<TShape*>(control);
    if (!flat || flat->Shape() != stRectangle) {
        return false;
    }
    const bool across = vertically ? control->Align() == alLeft || control->Align() == alRight
                                   : control->Align() == alTop || control->Align() == alBottom;
    return across && flat->Pen()->Color() == flat->Brush()->Color() && flat->Pen()->Style() == psSolid &&
           flat->Brush()->Style() == bsSolid;
}

class ScrollBoxWidget : public ControlWidget {
    Q_OBJECT

public:
    QScrollBar* bar = nullptr;

protected:
    // The bar turns the wheel into steps, shown or not (a bar under a sibling is not).
    void wheelEvent(QWheelEvent* event) override {
        if (bar && bar->maximum() > bar->minimum()) {
            QApplication::sendEvent(bar, event);
        }
    }
};

} // namespace

// Sees what happens in the box's widgets before they do: the focus coming to one of them, and a
// finger pressed on one of them. Qt delivers both to the widget under the finger or with the focus,
// so the box watches at the application.
class TScrollBox::InputWatch : public QObject {
    Q_OBJECT

public:
    explicit InputWatch(TScrollBox& box)
        : box(box) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            // A click shows what the pupil pointed at already, and a window coming back keeps the view
            // the pupil left; the keyboard's Tab and the program's focus bring the box into view.
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::MouseFocusReason:
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason:
                break;
            default:
                if (target->isWidgetType()) {
                    box.ScrollFocusInView(static_cast<QWidget*>(target));
                }
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return box.FingerDrag(target, static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

private:
    TScrollBox& box;
};

void TControlScrollBar::SetPosition(int value) {
    box.ScrollTo(*this, value);
}

void TControlScrollBar::SetVisible(bool value) {
    visible = value;
    if (!visible) {
        box.ScrollTo(*this, 0);
    }
    box.UpdateRanges();
}

bool TControlScrollBar::IsScrollBarVisible() const {
    const int extent =
        kind == sbVertical ? box.Height() - 2 * box.BorderWidth() : box.Width() - 2 * box.BorderWidth();
    return visible && range > extent;
}

TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner, new ScrollBoxWidget) {
    auto* widget = static_cast<ScrollBoxWidget*>(Widget());
    bar = new ThumbScrollBar(Qt::Vertical, widget);
    bar->hide();
    bar->setSingleStep(20);
    widget->bar = bar;
    watch = std::make_unique<InputWatch>(*this);
    QObject::connect(bar, &QScrollBar::valueChanged, watch.get(), [this](int value) {
        if (!updating) {
            ScrollTo(vertical, value);
        }
    });
    SetBounds(0, 0, 185, 41);
    WatchKeyboard(watch.get(), [this] { FollowKeyboard(); });
}

TScrollBox::~TScrollBox() {
    // The bar outlives the box until the widget goes, and its value changes as the children go. The
    // watch takes only the box's own connections with it: Qt's accessibility watches the bar's
    // destruction to forget it, and a bar forgotten too late leaves a dead interface for the next
    // object at its address.
    watch.reset();
    static_cast<ScrollBoxWidget*>(Widget())->bar = nullptr;
    updating = true; // the children that go now need no more scrolling
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
    borderStyle = value;
    ClientSizeChanged();
    Invalidate();
}

int TScrollBox::ClientWidth() const {
    return Width() - 2 * BorderWidth() - (vertical.IsScrollBarVisible() ? ScrollBarWidth : 0);
}

int TScrollBox::ClientHeight() const {
    return Height() - 2 * BorderWidth() - (horizontal.IsScrollBarVisible() ? ScrollBarWidth : 0);
}

QPoint TScrollBox::ClientOrigin() const {
    return {BorderWidth(), BorderWidth()};
}

void TScrollBox::ChildrenChanged() {
    UpdateRanges();
}

void TScrollBox::ScaleChanged() {
    TWinControl::ScaleChanged();
    PlaceScrollBar();
}

void TScrollBox::ClientSizeChanged() {
    UpdateRanges();
    AlignControls();
    // A view made lower (a smaller screen, a projector's mode) keeps the card with the focus in
    // sight, as the pupil typed into it a moment before.
    if (ClientHeight() < heightShown) {
        ScrollFocusInView(QApplication::focusWidget());
    }
    heightShown = ClientHeight();
    FollowKeyboard();
}

void TScrollBox::ScrollRectInView(const QRect& rect) {
    const int view = ViewHeight();
    int target = vertical.position;
    if (rect.top() < 0 || rect.height() > view) {
        target += rect.top();
    } else if (rect.top() + rect.height() > view) {
        target += rect.top() + rect.height() - view;
    }
    ScrollTo(vertical, target);
}

// The child of the box that holds the focus comes into view whole (a card, its box with it); a child
// taller than the view shows the focused widget itself.
void TScrollBox::ScrollFocusInView(QWidget* focus) {
    QWidget* widget = Widget();
    if (!focus || focus == bar || !widget->isAncestorOf(focus)) {
        return;
    }
    QWidget* child = focus;
    while (child->parentWidget() != widget) {
        child = child->parentWidget();
    }
    const QRect childRect = WidgetToClient(child->geometry());
    if (childRect.height() <= ViewHeight()) {
        ScrollRectInView(childRect);
    } else {
        ScrollRectInView(WidgetToClient(QRect(focus->mapTo(widget, QPoint(0, 0)), focus->size())));
    }
}

// The rows of the client area that the on-screen keyboard covers, as the input method reports its
// rectangle in the window's coordinates; none where it reports none.
int TScrollBox::KeyboardCover() const {
    const QRect keyboard = ShownKeyboard();
    const QWidget* widget = Widget();
    if (keyboard.isEmpty() || !widget->isVisible()) {
        return 0;
    }
    const QRect onWidget = ClientToWidget(QRect(0, 0, ClientWidth(), ClientHeight()));
    const QRect client(widget->mapTo(widget->window(), onWidget.topLeft()), onWidget.size());
    if (!client.intersects(keyboard)) {
        return 0;
    }
    const int rows = client.bottom() + 1 - std::max(keyboard.top(), client.top());
    return DesignLength(rows, LayerScale());
}

QPoint TScrollBox::ScrollShift() const {
    return {horizontal.position, vertical.position};
}

// While a keyboard covers the box's lower part, the sheet scrolls on past its end so that the
// focused card can lie above the keyboard; once it goes, the sheet goes back to where it stood,
// unless it has been scrolled meanwhile, and at most to its end.
void TScrollBox::FollowKeyboard() {
    const int cover = KeyboardCover();
    if (cover == keyboardCover) {
        return;
    }
    if (keyboardCover == 0) {
        positionBeforeKeyboard = vertical.position;
    }
    keyboardCover = cover;
    if (cover == 0) {
        const int back = vertical.position == positionByKeyboard ? positionBeforeKeyboard : vertical.position;
        positionByKeyboard = -1;
        ScrollTo(vertical, back);
    } else {
        ScrollFocusInView(QApplication::focusWidget());
        positionByKeyboard = vertical.position;
    }
    PlaceScrollBar();
}

// A finger drawn up or down the box scrolls the sheet with it. Qt hands the touch on as mouse events
// it marks as synthesised (as does a window system that turns touch into the pointer); the press goes
// to the control under the finger as a tap's does, and only the moves and the release of a drag are
// kept from it, so a tap still focuses as a click does. The real mouse selects and clicks as before.
bool TScrollBox::FingerDrag(QObject* target, QMouseEvent* event) {
    if (event->source() == Qt::MouseEventNotSynthesized) {
        return false;
    }
    const double y = event->globalPosition().y();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a second tap soon after the first, wherever it was
        QWidget* widget = Widget();
        QWidget* pressed = target->isWidgetType() ? static_cast<QWidget*>(target) : nullptr;
        const bool inBox = pressed && (pressed == widget || widget->isAncestorOf(pressed));
        const bool onBar = pressed && bar && (pressed == bar || bar->isAncestorOf(pressed));
        if (event->button() == Qt::LeftButton && inBox && !onBar && widget->isEnabled()) {
            drag = {true, false, y, vertical.position};
        }
        return false;
    }
    case QEvent::MouseMove:
        if (!drag.tracking) {
            return false;
        }
        if (!(event->buttons() & Qt::LeftButton)) {
            drag = {};
            return false;
        }
        if (!drag.dragging &&
            std::abs(y - drag.startY) > QGuiApplication::styleHints()->startDragDistance()) {
            drag.dragging = true;
        }
        if (drag.dragging) {
            ScrollTo(vertical,
                     drag.startPosition - static_cast<int>(std::lround((y - drag.startY) / LayerScale())));
        }
        return drag.dragging;
    case QEvent::MouseButtonRelease: {
        const bool dragged = drag.dragging;
        drag = {};
        return dragged;
    }
    default:
        return false;
    }
}

void TScrollBox::UpdateRanges() {
    if (updating) {
        return;
    }
    updating = true;
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* control = Controls(i);
        if (control->Align() != alNone || !control->Visible()) {
            continue;
        }
        right = std::max(right, control->Left() + control->Width() + horizontal.position);
        bottom = std::max(bottom, control->Top() + control->Height() + vertical.position);
    }
    const bool barWasVisible = vertical.IsScrollBarVisible();
    horizontal.range = horizontal.visible ? right : 0;
    vertical.range = vertical.visible ? bottom : 0;
    updating = false;
    // A shorter content pulls the position back within the range.
    ScrollTo(vertical, vertical.position);
    ScrollTo(horizontal, horizontal.position);
    PlaceScrollBar();
    if (barWasVisible != vertical.IsScrollBarVisible()) {
        AlignControls();
    }
}

void TScrollBox::ScrollTo(TControlScrollBar& which, int value) {
    if (updating) {
        return;
    }
    const int extent = &which == &vertical ? ViewHeight() : ClientWidth();
    const int limit = std::max(0, which.range - extent);
    const int target = which.visible ? std::clamp(value, 0, limit) : 0;
    const int delta = which.position - target;
    if (delta == 0) {
        return;
    }
    // Controls placed since the event loop last ran show first: shown after the blit, a control in
    // view would be painted a frame late, as what the blit moved lies outside the repainted strip.
    ShowPlacedControls();
    FitWidget();
    updating = true;
    // The pixels move by the difference of the scaled positions, each rounded: the children, placed
    // by DesignTransform, then lie where the blit has put their pixels.
    const QPointF scales = Scales();
    const qreal scale = &which == &vertical ? scales.y() : scales.x();
    const auto pixelsAt = [scale](int position) {
        return NearestPixel(position * scale);
    };
    const int pixels = pixelsAt(which.position) - pixelsAt(target);
    which.position = target;
    const bool vertically = &which == &vertical;
    // Qt moves the child widgets in one go and blits the pixels that stay in view; the bounds set
    // next agree with where the widgets already are, and a graphic child moved with them needs no
    // repaint.
    Widget()->scroll(vertically ? 0 : pixels, vertically ? pixels : 0);
    blitted = WidgetToClient(QRect(QPoint(0, 0), Widget()->size()), true);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Align() != alNone) {
            if (!SameAfterBlit(control, vertically)) {
                control->Invalidate(); // stays in place, so what the blit moved over it is repainted
            }
        } else if (vertically) {
            control->SetTop(control->Top() + delta);
        } else {
            control->SetLeft(control->Left() + delta);
        }
    }
    blitted = QRect();
    if (BorderWidth() > 0) {
        Widget()->update();
    }
    updating = false;
    PlaceScrollBar();
}

void TScrollBox::BoundsChanged(const QRect& old) {
    TWinControl::BoundsChanged(old);
    FitWidget();
}

// The width of the box from its left edge that no windowed sibling above covers along the box's
// whole height, the box placed there on its parent's widget.
int TScrollBox::UncoveredWidth(const QRect& placed) const {
    const QWidget* widget = Widget();
    if (!widget->parentWidget()) {
        return placed.width();
    }
    const QObjectList& siblings = widget->parentWidget()->children();
    int width = placed.width();
    for (bool narrowed = true; narrowed;) {
        narrowed = false;
        for (auto above = siblings.begin() + siblings.indexOf(widget) + 1; above != siblings.end(); ++above) {
            const auto* sibling = qobject_cast<const QWidget*>(*above);
            if (!sibling || sibling->isWindow() || sibling->isHidden()) {
                continue;
            }
            const QRect cover = sibling->geometry();
            const int right = placed.left() + width;
            if (cover.top() <= placed.top() && cover.bottom() >= placed.bottom() &&
                cover.left() > placed.left() && cover.left() < right && cover.right() >= right - 1) {
                width = cover.left() - placed.left();
                narrowed = true;
            }
        }
    }
    return width;
}

// The strip of the box that a sibling above covers from top to bottom at its right edge is left out
// of its widget: no one sees it, and Qt moves the pixels of a scrolled widget only where no sibling
// above overlaps it, repainting all of it otherwise.
QRect TScrollBox::FittedGeometry(const QRect& placed) const {
    return {placed.topLeft(), QSize(UncoveredWidth(placed), placed.height())};
}

QSize TScrollBox::PixelSize() const {
    return Parent() ? Parent()->ClientToWidget(BoundsRect()).size() : Widget()->size();
}

// Checked again wherever the box lays itself out, as the siblings tell it nothing.
void TScrollBox::FitWidget() {
    QWidget* widget = Widget();
    if (!Parent() || !widget->parentWidget()) {
        return;
    }
    const QRect fitted = FittedGeometry(Parent()->ClientToWidget(BoundsRect()));
    if (widget->geometry() != fitted) {
        widget->setGeometry(fitted);
    }
}

void TScrollBox::PlaceScrollBar() {
    if (!bar) {
        return;
    }
    FitWidget();
    const bool show = vertical.IsScrollBarVisible();
    const bool wasUpdating = updating;
    updating = true;
    bar->setRange(0, std::max(0, vertical.range - ViewHeight()));
    bar->setPageStep(std::max(1, ClientHeight()));
    bar->setValue(vertical.position);
    updating = wasUpdating;
    // Along the box's right edge as it lies on its pixels, at the scale, a strip left out of its
    // widget included.
    const qreal scale = LayerScale();
    const int border = PixelLength(BorderWidth(), scale);
    const int width = PixelLength(ScrollBarWidth, scale);
    const QSize size = PixelSize();
    const QRect placed(size.width() - border - width, border, width,
                       size.height() - 2 * border - (horizontal.IsScrollBarVisible() ? width : 0));
    bar->setGeometry(placed);
    // A bar wholly under a sibling is not shown: the program gives the pupil controls of its own there.
    bar->setVisible(show && placed.left() < Widget()->width());
    // Raising repaints the whole bar even where it is on top already, so only a widget over it raises it.
    const QObjectList& siblings = Widget()->children();
    for (auto above = siblings.begin() + siblings.indexOf(bar) + 1; above != siblings.end(); ++above) {
        auto* widget = qobject_cast<QWidget*>(*above);
        if (widget && !widget->isHidden() && widget->geometry().intersects(bar->geometry())) {
            bar->raise();
            break;
        }
    }
}

#include "ScrollBox.moc"
