#include "platform/components/ScrollBox.h"

#include "platform/components/ExtCtrls.h"
#include "platform/qtprivate/QtPrivate.h"
#include "platform/widgets/Widgets.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace {

// A change of value or range repaints where the thumb was and where it is now, not the whole bar: on
// an X server without shared memory every repainted pixel travels, and the groove and the arrows
// look the same along the bar. Reaching either end may change how the style draws the arrows, so
// that repaints all.
class ThumbScrollBar : public QScrollBar {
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
public:
    QScrollBar* bar = nullptr;

protected:
    void wheelEvent(QWheelEvent* event) override {
        if (bar && bar->isVisible()) {
            QApplication::sendEvent(bar, event);
        }
    }
};

} // namespace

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
    QObject::connect(bar, &QScrollBar::valueChanged, [this](int value) {
        if (!updating) {
            ScrollTo(vertical, value);
        }
    });
    SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() {
    static_cast<ScrollBoxWidget*>(Widget())->bar = nullptr;
    QObject::disconnect(bar, nullptr, nullptr, nullptr);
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

void TScrollBox::ClientSizeChanged() {
    UpdateRanges();
    AlignControls();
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
    const int extent = &which == &vertical ? ClientHeight() : ClientWidth();
    const int limit = std::max(0, which.range - extent);
    const int target = which.visible ? std::clamp(value, 0, limit) : 0;
    const int delta = which.position - target;
    if (delta == 0) {
        return;
    }
    // Controls placed since the event loop last ran show first: shown after the blit, a control in
    // view would be painted a frame late, as what the blit moved lies outside the repainted strip.
    ShowPlacedControls();
    updating = true;
    which.position = target;
    const bool vertically = &which == &vertical;
    const bool blit = ScrollWidget(vertically ? 0 : delta, vertically ? delta : 0);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Align() != alNone) {
            if (!blit || !SameAfterBlit(control, vertically)) {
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

// Moves the child widgets in one go and has Qt blit the pixels that stay in view; the bounds the
// caller sets next then agree with where the widgets already are. A bar laid over the box's edge
// would make Qt repaint the whole box on every scroll, so only the part nothing covers is blitted
// where Qt's private API allows.
bool TScrollBox::ScrollWidget(int dx, int dy) {
    QRect moved;
    if (!QtReach::ScrollUncoveredPart(Widget(), dx, dy, bar, &moved)) {
        Widget()->scroll(dx, dy);
        return false;
    }
    blitted = moved.translated(-ClientOrigin());
    return true;
}

void TScrollBox::PlaceScrollBar() {
    if (!bar) {
        return;
    }
    const bool show = vertical.IsScrollBarVisible();
    const bool wasUpdating = updating;
    updating = true;
    bar->setRange(0, std::max(0, vertical.range - ClientHeight()));
    bar->setPageStep(std::max(1, ClientHeight()));
    bar->setValue(vertical.position);
    updating = wasUpdating;
    bar->setGeometry(Width() - BorderWidth() - ScrollBarWidth, BorderWidth(), ScrollBarWidth, ClientHeight());
    bar->setVisible(show);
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
