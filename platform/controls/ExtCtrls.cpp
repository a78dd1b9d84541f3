#include "platform/controls/ExtCtrls.h"

#include "platform/controls/LayerState.h"
#include "platform/controls/Widgets.h"
#include "platform/graphics/Painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

void DrawBevel(QPainter& painter, QRect& area, TBevelCut cut, int width) {
    if (cut == bvNone) {
        return;
    }
    const TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    for (int i = 0; i < width; ++i) {
        DrawEdge(painter, area, topLeft, bottomRight);
        area.adjust(1, 1, -1, -1);
    }
}

// The picture of a shape as draw paints it on a transparent ground: kept from the first paint, or,
// too large to keep (or with no application to keep it), drawn into scratch each time.
const QImage& DrawnShape(const ShapeImageKey& key, QSize pixels, const std::function<void(QPainter&)>& draw,
                         QImage& scratch) {
    LayerState* layer = TheLayerState();
    if (const QImage* kept = layer ? layer->drawnShapes.object(key) : nullptr) {
        return *kept;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        draw(painter);
    }
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    if (!layer || cost > layer->drawnShapes.maxCost()) {
        scratch = std::move(image);
        return scratch;
    }
    auto* kept = new QImage(std::move(image));
    layer->drawnShapes.insert(key, kept, cost);
    return *kept;
}

Qt::PenStyle QtPenStyle(TPenStyle style) {
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

QPen ToQPen(const TPen& pen) {
    QPen result(ToQColor(pen.Color()));
    result.setWidth(std::max(1, pen.Width()));
    result.setCosmetic(false);
    result.setStyle(QtPenStyle(pen.Style()));
    if (pen.Style() == psDot) {
        result.setDashPattern({3, 3}); // the dotted pen of Windows: three pixels on, three off
    }
    result.setCapStyle(Qt::FlatCap);
    result.setJoinStyle(Qt::MiterJoin);
    return result;
}

// A rectangle on the design scaled: its fill and its outline on the widget pixels SnapRect gives
// it, the outline as thick as the pen at the scale and at least one pixel, so that a separator one
// design pixel high stays one crisp pixel wherever it falls.
void PaintScaledRectangle(QPainter& painter, const QRect& rect, const QBrush& fill, QPen outline,
                          int penWidth) {
    const qreal scale = painter.worldTransform().m22();
    const QRect pixels = SnappedOnWidget(painter, rect);
    const WidgetPixels onWidget(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (fill.style() != Qt::NoBrush) {
        painter.fillRect(pixels, fill);
    }
    if (penWidth > 0) {
        const int line = std::max(1, static_cast<int>(std::lround(penWidth * scale)));
        outline.setWidth(line);
        if (outline.style() == Qt::CustomDashLine) { // dotted: its dots and gaps at the scale too
            const qreal dot = std::max(1.0, std::round(3 * scale)) / line;
            outline.setDashPattern({dot, dot});
        }
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        const qreal half = line / 2.0;
        if (rect.height() == 1 || pixels.height() <= line) {
            painter.drawLine(QPointF(pixels.left(), pixels.top() + half),
                             QPointF(pixels.left() + pixels.width(), pixels.top() + half));
        } else if (rect.width() == 1 || pixels.width() <= line) {
            painter.drawLine(QPointF(pixels.left() + half, pixels.top()),
                             QPointF(pixels.left() + half, pixels.top() + pixels.height()));
        } else {
            painter.drawRect(QRectF(pixels).adjusted(half, half, -half, -half));
        }
    }
}

} // namespace

// ---- TPanel ----

TPanel::TPanel(TComponent* owner)
    : TWinControl(owner, new ControlWidget(FirstWidgetParent(owner))) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut value) {
    bevelOuter = value;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut value) {
    bevelInner = value;
    Invalidate();
}

void TPanel::SetBevelWidth(int value) {
    bevelWidth = value;
    Invalidate();
}

void TPanel::PaintWindow(QPainter& painter, const QRect& dirty) {
    TWinControl::PaintWindow(painter, dirty);
    QRect area(0, 0, Width(), Height());
    DrawBevel(painter, area, bevelOuter, bevelWidth);
    DrawBevel(painter, area, bevelInner, bevelWidth);
    if (!Caption().IsEmpty()) {
        painter.setFont(Font()->ToQFont());
        painter.setPen(ToQColor(Font()->Color()));
        painter.drawText(area, Qt::AlignCenter, Caption().ToQString());
    }
}

// ---- TImage ----

TImage::TImage(TComponent* owner)
    : TGraphicControl(owner) {
    picture.OnChange = [this] {
        Invalidate();
    };
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    picture.OnChange = nullptr;
}

void TImage::SetPicture(const TPicture* value) {
    if (value) {
        picture.Assign(*value);
    }
}

void TImage::Paint(QPainter& painter) {
    picture.Draw(painter, 0, 0);
}

// ---- TShape ----

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner) {
    pen.OnChange = [this] {
        Invalidate();
    };
    brush.OnChange = [this] {
        Invalidate();
    };
    SetBounds(0, 0, 65, 65);
}

TShape::~TShape() {
    pen.OnChange = nullptr;
    brush.OnChange = nullptr;
}

void TShape::SetPen(const TPen* value) {
    if (value) {
        pen.Assign(*value);
    }
}

void TShape::SetBrush(const TBrush* value) {
    if (value) {
        brush.Assign(*value);
    }
}

void TShape::SetShape(TShapeType value) {
    shape = value;
    Invalidate();
}

void TShape::Paint(QPainter& painter) {
    // The outline lies inside the bounds: a 1-pixel pen draws on the outermost pixels.
    const int penWidth = pen.Style() == psClear ? 0 : pen.Width();
    int x = penWidth / 2;
    int y = x;
    int w = Width() - penWidth + 1;
    int h = Height() - penWidth + 1;
    if (penWidth == 0) {
        --w;
        --h;
    }
    if (shape == stSquare || shape == stRoundSquare || shape == stCircle) {
        const int side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    if (w <= 0 || h <= 0) {
        return;
    }
    const QBrush fill = brush.Style() == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.Color()));
    const QPen outline = penWidth == 0 ? QPen(Qt::NoPen) : ToQPen(pen);
    const int corner = std::min(w, h) / 4; // the corner ellipse's width and height
    // The key of a kept picture of this shape that covers the given pixels.
    const auto keyFor = [&](QSize pixels) {
        return ShapeImageKey{{shape, w, h, static_cast<qint64>(pen.Color()), penWidth, pen.Style(),
                              static_cast<qint64>(brush.Color()), brush.Style(), pixels.width(),
                              pixels.height()}};
    };

    switch (shape) {
    case stRoundRect:
    case stRoundSquare:
    case stEllipse:
    case stCircle: {
        // Smooth curves are costly to fill; every card's frame is the same, so draw it once. The
        // image is made in the device's own pixels, as many as the shape covers there, and put on
        // them pixel for pixel. Its edges are rounded to device pixels as Qt rounds a widget's place
        // (NearestPixel), so a shape filling its widget keeps its first and last rows and columns (the
        // card's lines) wherever its edges fall between device pixels on a scaled screen.
        const QRectF exact = painter.deviceTransform().mapRect(QRectF(x, y, w, h));
        const auto snap = [](qreal edge) {
            return qreal(NearestPixel(edge));
        };
        const QRectF onDevice(QPointF(snap(exact.left()), snap(exact.top())),
                              QPointF(snap(exact.right()), snap(exact.bottom())));
        if (onDevice.isEmpty()) {
            return;
        }
        const QSize pixels = onDevice.size().toSize();
        const auto draw = [&](QPainter& shapePainter) {
            shapePainter.setRenderHint(QPainter::Antialiasing, true);
            const qreal across = qreal(pixels.width()) / w;
            const qreal down = qreal(pixels.height()) / h;
            // Scaled down, the outline stays on whole pixels and at least one thick, so that it is
            // as crisp and as strong as at full size.
            const qreal insetX = std::max(0.5, 0.5 * across);
            const qreal insetY = std::max(0.5, 0.5 * down);
            const QRectF area(insetX, insetY, pixels.width() - 2 * insetX, pixels.height() - 2 * insetY);
            QPainterPath path;
            if (shape == stEllipse || shape == stCircle) {
                path.addEllipse(area);
            } else {
                path.addRoundedRect(area, corner * across / 2.0, corner * down / 2.0);
            }
            QPen stroke = outline;
            if (penWidth > 0) {
                stroke.setWidthF(std::max(1.0, penWidth * std::min(across, down)));
            }
            shapePainter.fillPath(path, fill);
            shapePainter.strokePath(path, stroke);
        };
        QImage scratch;
        if (painter.worldTransform().type() > QTransform::TxTranslate) {
            // Pixel for pixel on the device, where the design is scaled: with the device's transform
            // undone, whatever Qt's own ratio.
            const QTransform design = painter.worldTransform();
            painter.setWorldTransform((design.inverted() * painter.deviceTransform()).inverted());
            painter.drawImage(onDevice.topLeft(), DrawnShape(keyFor(pixels), pixels, draw, scratch));
            painter.setWorldTransform(design);
        } else {
            painter.drawImage(painter.deviceTransform().inverted().mapRect(onDevice),
                              DrawnShape(keyFor(pixels), pixels, draw, scratch));
        }
        break;
    }
    default: {
        const auto draw = [&](QPainter& target) {
            target.setRenderHint(QPainter::Antialiasing, false);
            target.fillRect(QRect(x, y, w, h), fill);
            if (penWidth == 0) {
                return;
            }
            target.setPen(outline);
            target.setBrush(Qt::NoBrush);
            if (h == 1) {
                target.drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
            } else if (w == 1) {
                target.drawLine(QPointF(x + 0.5, y), QPointF(x + 0.5, y + h));
            } else if (penWidth == 1) {
                target.drawRect(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
            } else {
                target.drawRect(QRectF(x, y, w - 1, h - 1));
            }
        };
        if (painter.worldTransform().type() > QTransform::TxTranslate) {
            PaintScaledRectangle(painter, QRect(x, y, w, h), fill, outline, penWidth);
            break;
        }
        // An outline is stroked pixel by pixel (a dotted one dash by dash), and the sheet's strips
        // and separators are repainted on every scroll: drawn once and copied, the same pixels cost
        // a copy. Only where a logical pixel is a device pixel, so that the copy lies pixel for pixel.
        if (penWidth == 0 || painter.deviceTransform().type() > QTransform::TxTranslate) {
            draw(painter);
            break;
        }
        const QSize pixels(Width(), Height());
        QImage scratch;
        painter.drawImage(QPoint(0, 0), DrawnShape(keyFor(pixels), pixels, draw, scratch));
        break;
    }
    }
}

// ---- TTimer ----

TTimer::TTimer(TComponent* owner)
    : TComponent(owner)
    , timer(std::make_unique<QTimer>()) {
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] { Tick(); });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool value) {
    if (enabled != value) {
        enabled = value;
        UpdateTimer();
    }
}

void TTimer::SetInterval(int value) {
    if (interval != value) {
        interval = value;
        UpdateTimer();
    }
}

void TTimer::SetOnTimer(TNotifyEvent value) {
    onTimer = std::move(value);
    UpdateTimer();
}

bool TTimer::Running() const {
    return timer->isActive();
}

void TTimer::UpdateTimer() {
    timer->stop();
    if (enabled && interval > 0 && onTimer) {
        timer->setTimerType(interval < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
        timer->start(interval);
    }
}

void TTimer::Tick() {
    if (Running()) {
        TNotifyEvent handler = onTimer; // the handler may assign a new one
        Dispatch([&] { handler(this); });
    }
}
