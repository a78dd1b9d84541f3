/*
 * Draws a button as part of its parent's surface and turns left-button presses into clicks. A
 * change of the glyph runs PrepareGlyph, which settles the image count and makes a copy with a
 * transparent ground; Paint then cuts one image out of that copy by the button's state. The mouse
 * methods keep down and pointerInside, from which Paint derives the pressed look, and ask for a
 * repaint when the look may change.
 */
#include "platform/controls/Buttons.h"

#include "platform/graphics/Painting.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QImage WithTransparentGround(const QImage& source) {
    if (source.isNull()) {
        return {};
    }
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The ground colour is read before the loop, which clears that very pixel. Alpha is forced to
    // opaque here and in the comparison, so pixels match by colour alone.
    const QRgb ground = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xFF000000u) == ground) {
                line[x] = 0;
            }
        }
    }
    return image;
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* owner)
    : TGraphicControl(owner) {
    glyph.OnChange = [this] {
        PrepareGlyph();
    };
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetGlyph(const TPicture* value) {
    // Null leaves the present glyph as it is.
    if (value) {
        glyph.Assign(*value);
    }
}

void TSpeedButton::LoadGlyph(const String& resourcePath) {
    glyph.LoadFromResource(resourcePath); // its change counts the images
}

void TSpeedButton::SetNumGlyphs(int value) {
    // A count of at least 1 also keeps the division by numGlyphs in Paint valid.
    numGlyphs = std::clamp(value, 1, 4);
    Invalidate();
}

void TSpeedButton::SetFlat(bool value) {
    flat = value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
    spacing = value;
    Invalidate();
}

void TSpeedButton::PrepareGlyph() {
    // A new glyph of square images side by side says how many images it holds, however it came.
    if (glyph.Height() > 0 && glyph.Width() % glyph.Height() == 0) {
        // A 64x16 glyph gives 4 images; an 80x16 one would give 5, beyond the limit of 4, and is
        // taken as a single image. A width that is no multiple of the height leaves numGlyphs as
        // it was.
        const int count = glyph.Width() / glyph.Height();
        numGlyphs = count <= 4 ? count : 1;
    }
    transparentGlyph = WithTransparentGround(glyph.Image());
    // The double-size copy belongs to the old glyph, so it is dropped here and Paint makes it
    // again when it needs it.
    transparentGlyph2x = {};
    glyph2xPrepared = false;
    Invalidate();
}

void TSpeedButton::Paint(QPainter& painter) {
    // A held button looks up again while the pointer is dragged off it, though down stays set.
    const bool pressedLook = down && pointerInside;
    const QRect area(0, 0, Width(), Height());
    if (!flat) {
        painter.fillRect(area, ToQColor(clBtnFace));
        // The pressed frame is the raised one with the two colours of both nested edges swapped.
        if (pressedLook) {
            DrawEdge(painter, area, cl3DDkShadow, clBtnHighlight);
            DrawEdge(painter, area.adjusted(1, 1, -1, -1), clBtnShadow, clBtnFace);
        } else {
            DrawEdge(painter, area, clBtnHighlight, cl3DDkShadow);
            DrawEdge(painter, area.adjusted(1, 1, -1, -1), clBtnFace, clBtnShadow);
        }
    } else if (Enabled() && (pressedLook || MouseInControl())) {
        if (pressedLook) {
            DrawEdge(painter, area, clBtnShadow, clBtnHighlight);
        } else {
            DrawEdge(painter, area, clBtnHighlight, clBtnShadow);
        }
    }

    // Image 0 is up, 1 disabled, 2 pressed; a glyph without that image shows image 0.
    int index = !Enabled() ? 1 : (pressedLook ? 2 : 0);
    // With two images a disabled button shows image 1, while a pressed one falls back from 2 to 0.
    if (index >= numGlyphs) {
        index = 0;
    }
    const int glyphWidth = transparentGlyph.isNull() ? 0 : transparentGlyph.width() / numGlyphs;
    const int glyphHeight = transparentGlyph.height();
    const QString text = Caption().ToQString();
    const QFont font = Font()->ToQFont();
    const QFontMetrics metrics(font);
    const int textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const int gap = glyphWidth > 0 && textWidth > 0 ? spacing : 0;
    const int total = glyphWidth + gap + textWidth;
    const int offset = pressedLook ? 1 : 0;
    // The added 1 rounds an odd remainder up: a 16 pixel glyph without text on a width of 23
    // starts at (23 - 16 + 1) / 2 = 4, or at 5 when pressed.
    const int left = (Width() - total + 1) / 2 + offset;

    if (glyphWidth > 0) {
        const int top = (Height() - glyphHeight + 1) / 2 + offset;
        const QRect target(left, top, glyphWidth, glyphHeight);
        // The design scaled draws from the largest art too, smoothly, onto the pixels it covers.
        const bool scaled = painter.worldTransform().type() > QTransform::TxTranslate;
        if (!glyph2xPrepared && (scaled || painter.device()->devicePixelRatioF() > 1.25)) {
            transparentGlyph2x = WithTransparentGround(glyph.Image2x()); // only a HiDPI screen needs it
            // Set even if the result is null, so a glyph without larger art is not tried again at
            // each paint.
            glyph2xPrepared = true;
        }
        const bool sharp =
            !transparentGlyph2x.isNull() && (scaled || painter.device()->devicePixelRatioF() > 1.25);
        const QImage& source = sharp ? transparentGlyph2x : transparentGlyph;
        const int scale = sharp ? 2 : 1;
        // The part is measured in the source's own pixels: image 2 of a 16 pixel glyph starts at
        // 32, or at 64 with a width of 32 in the double-size art.
        const QRect part(index * glyphWidth * scale, 0, glyphWidth * scale, glyphHeight * scale);
        if (scaled) {
            const QRect pixels = SnappedOnWidget(painter, target);
            painter.save();
            const WidgetPixels onWidget(painter);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(pixels, source, part);
            painter.restore();
        } else {
            painter.drawImage(target, source, part);
        }
    }
    if (textWidth > 0) {
        painter.setFont(font);
        painter.setPen(ToQColor(Enabled() ? Font()->Color() : clBtnShadow));
        // Centres the height of the text line, then goes down by the ascent, as drawText takes a
        // baseline. With ascent 11, descent 3 and height 22 that is 4 + 11 = 15.
        const int baseline = (Height() - (metrics.ascent() + metrics.descent()) + 1) / 2 + metrics.ascent();
        painter.drawText(QPoint(left + glyphWidth + gap, baseline + offset), text);
    }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // The state is set before the base class runs OnMouseDown, so a handler already sees
        // Pressed() as true.
        down = true;
        pointerInside = true;
        Invalidate();
    }
    TControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    const bool inside = QRect(0, 0, Width(), Height()).contains(x, y);
    if (down && inside != pointerInside) {
        pointerInside = inside;
        Invalidate();
    }
    TControl::MouseMove(shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Decided before down is cleared below. The click needs both the press and the release on the
    // button, and OnClick runs after OnMouseUp.
    const bool click = button == mbLeft && down && QRect(0, 0, Width(), Height()).contains(x, y);
    if (button == mbLeft) {
        down = false;
        Invalidate();
    }
    TControl::MouseUp(button, shift, x, y);
    if (click) {
        Click();
    }
}

void TSpeedButton::MouseEnter() {
    // The base class sets the flag that MouseInControl() returns. Only a flat button's frame
    // depends on it, so others need no repaint.
    TGraphicControl::MouseEnter();
    if (flat) {
        Invalidate();
    }
}

void TSpeedButton::MouseLeave() {
    TGraphicControl::MouseLeave();
    if (flat) {
        Invalidate();
    }
}
