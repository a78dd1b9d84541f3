#include "platform/controls/Controls.h"

#include "platform/controls/LayerState.h"
#include "platform/graphics/Painting.h"

#include <QRegion>
#include <QVariant>
#include <QWidget>

#include <cmath>

void TWinControl::FollowWidget() {
    if (widget->isWindow() && widget->geometry() != WindowGeometry()) {
        const QRect geometry = widget->geometry();
        const qreal scale = LayerScale();
        SetBoundsInternal(QRect(geometry.topLeft(), QSize(DesignLength(geometry.width(), scale),
                                                          DesignLength(geometry.height(), scale))),
                          false);
    }
}

QRect TWinControl::WindowGeometry() const {
    const qreal scale = LayerScale();
    return QRect(BoundsRect().topLeft(), QSize(PixelLength(Width(), scale), PixelLength(Height(), scale)));
}

QPointF TWinControl::Scales() const {
    const qreal scale = LayerScale();
    if (qFuzzyCompare(scale, 1.0)) {
        return {1, 1};
    }
    // The widget's own pixels over its design size: its edges are then its design's edges, so a child
    // that fills it fills it to the last pixel.
    const auto along = [scale](int pixels, int design) {
        return pixels > 0 && design > 0 ? qreal(pixels) / design : scale;
    };
    const QSize pixels = PixelSize();
    return {along(pixels.width(), Width()), along(pixels.height(), Height())};
}

QSize TWinControl::PixelSize() const {
    return widget->size();
}

QTransform TWinControl::DesignTransform() const {
    const QPointF scales = Scales();
    if (scales == QPointF(1, 1)) {
        return {};
    }
    // A scrolled content's pixels lie where the whole content's would, less the pixels scrolled
    // past: the scroll's blit then moves them by whole pixels onto where they are painted anew.
    const QPointF shift(ScrollShift());
    const auto past = [](qreal position, qreal scale) {
        return position * scale - NearestPixel(position * scale);
    };
    return QTransform(scales.x(), 0, 0, scales.y(), past(shift.x(), scales.x()), past(shift.y(), scales.y()));
}

QRect TWinControl::ClientToWidget(const QRect& client) const {
    const QRect design = client.translated(ClientOrigin());
    const QTransform transform = DesignTransform();
    if (transform.isIdentity()) {
        return design;
    }
    return SnapRect(transform.mapRect(QRectF(design)), design.width() > 0, design.height() > 0);
}

QPoint TWinControl::WidgetToClient(const QPointF& onWidget) const {
    const QTransform transform = DesignTransform();
    if (transform.isIdentity()) {
        return onWidget.toPoint() - ClientOrigin();
    }
    // The design pixel under the widget pixel's centre.
    const QPointF design = transform.inverted().map(onWidget + QPointF(0.5, 0.5));
    return QPoint(static_cast<int>(std::floor(design.x())), static_cast<int>(std::floor(design.y()))) -
           ClientOrigin();
}

QRect TWinControl::WidgetToClient(const QRect& onWidget, bool inside) const {
    const QTransform transform = DesignTransform();
    if (transform.isIdentity()) {
        return onWidget.translated(-ClientOrigin());
    }
    const QRectF design = transform.inverted().mapRect(QRectF(onWidget));
    const auto inward = [inside](qreal edge, bool nearEdge) {
        const bool up = inside == nearEdge;
        return static_cast<int>(up ? std::ceil(edge - 1e-6) : std::floor(edge + 1e-6));
    };
    const QPoint topLeft(inward(design.left(), true), inward(design.top(), true));
    const QPoint bottomRight(inward(design.right(), false), inward(design.bottom(), false));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()))
        .translated(-ClientOrigin());
}

void TWinControl::UpdateClient(const QRect& client) {
    QRect pixels = ClientToWidget(client);
    if (!DesignTransform().isIdentity()) {
        pixels.adjust(-1, -1, 1, 1); // text and curves scaled may reach into the next pixel
    }
    widget->update(pixels);
}

void TWinControl::PlaceWidget() {
    const QSize was = widget->size();
    if (Parent()) {
        widget->setGeometry(FittedGeometry(Parent()->ClientToWidget(BoundsRect())));
    } else if (widget->isWindow()) {
        widget->setGeometry(WindowGeometry());
    } else {
        return;
    }
    if (widget->size() != was) {
        PlaceChildWidgets();
    }
}

void TWinControl::PlaceChildWidgets() {
    // Scaled, the children lie on this widget's pixels, which a pixel more or less moves.
    if (qFuzzyCompare(LayerScale(), 1.0)) {
        return;
    }
    for (TControl* control : controls) {
        if (control->IsWindowed()) {
            static_cast<TWinControl*>(control)->PlaceWidget();
        }
    }
    widget->update();
}

void TWinControl::ScaleChanged() {
    PlaceWidget();
}

void TWinControl::ApplyScale() {
    ScaleChanged();
    // A shape given in design pixels (a window's rounded corners) is cut at the scale.
    const QVariant mask = widget->property(designMaskProperty);
    if (mask.isValid()) {
        widget->setMask(ScaledRegion(mask.value<QRegion>(), LayerScale()));
    }
    for (TControl* control : controls) {
        if (control->IsWindowed()) {
            static_cast<TWinControl*>(control)->ApplyScale();
        }
    }
    widget->update();
}
