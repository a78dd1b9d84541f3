/*
 * Turns font, pen, brush and picture settings into the Qt objects that drawing needs, and tells an
 * owner when they change. A setter stores its value and then runs the change hook, so the hook
 * sees the new state. A font is resolved lazily in ToQFont: name to installed family, family and
 * style to a QFont, height to a pixel size. A picture decodes its normal image at once and its
 * doubled one on first demand, and Draw picks between them. Costly results are kept in the
 * GraphicsState; with none set the same work is done uncached.
 */
#include "platform/graphics/Graphics.h"

#include "platform/graphics/GraphicsState.h"
#include "platform/graphics/Painting.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/text/SysUtils.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

// Bits above the low 24 are masked off and the alpha is set to full, so 0xA0A0A0 becomes
// 0xFFA0A0A0, an opaque grey.
QColor ToQColor(TColor color) {
    return QColor::fromRgb(QRgb(0xFF000000u | (color & 0xFFFFFFu)));
}

// ---- fonts ----

QString MapFontFamily(const String& windowsName) {
    // Resolved once per name: the first installed candidate wins.
    GraphicsState* layer = TheGraphicsState();
    const QString name = windowsName.ToQString();
    if (layer) {
        if (auto found = layer->fontFamilies.constFind(name); found != layer->fontFamilies.constEnd()) {
            return *found;
        }
    }
    QStringList candidates;
    if (name == u"Times New Roman") {
        candidates = {"Liberation Serif", "DejaVu Serif"};
    } else if (name == u"MS Sans Serif" || name == u"Arial" || name == u"Tahoma") {
        candidates = {"Liberation Sans", "DejaVu Sans"};
    } else if (name == u"Lucida Console" || name == u"Courier New") {
        candidates = {"DejaVu Sans Mono", "Liberation Mono"};
    }
    // A name with no candidates, or with none installed, stays as given and Qt's own font matching
    // decides.
    QString family = name;
    const QStringList installed = QFontDatabase::families();
    for (const QString& candidate : candidates) {
        if (installed.contains(candidate)) {
            family = candidate;
            break;
        }
    }
    // The fallback is kept too, so a family installed later is not noticed while this state lives.
    if (layer) {
        layer->fontFamilies.insert(name, family);
    }
    return family;
}

namespace {

// Leaves the size unset; PixelSizeForCell measures copies of this font at different sizes before
// ToQFont fixes one.
QFont BaseFont(const QString& family, TFontStyles style) {
    QFont font(family);
    font.setBold(style.Contains(fsBold));
    font.setItalic(style.Contains(fsItalic));
    font.setUnderline(style.Contains(fsUnderline));
    font.setStrikeOut(style.Contains(fsStrikeOut));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// A positive height is a cell height: the largest pixel size whose ascent and descent fit in it.
int PixelSizeForCell(const QFont& base, int cellHeight) {
    GraphicsState* layer = TheGraphicsState();
    // The family, the weight, the slant and the height decide the metrics (QFont::key costs more).
    const QString key = base.family() + u'/' + QString::number(base.weight()) + u'/' +
                        QString::number(base.italic()) + u'/' + QString::number(cellHeight);
    if (layer) {
        if (auto found = layer->cellPixelSizes.constFind(key); found != layer->cellPixelSizes.constEnd()) {
            return *found;
        }
    }
    // Searches downwards from the cell height, so the first fit is the largest. If ascent plus
    // descent came to 19 at 16 pixels, 18 at 15 and 16 at 14, a cell of 16 would give 14. Size 1
    // is accepted unmeasured, which ends the search.
    int size = cellHeight;
    for (; size > 1; --size) {
        QFont probe = base;
        probe.setPixelSize(size);
        QFontMetrics metrics(probe);
        if (metrics.ascent() + metrics.descent() <= cellHeight) {
            break;
        }
    }
    if (layer) {
        layer->cellPixelSizes.insert(key, size);
    }
    return size;
}

} // namespace

void TFont::Changed(bool shapeChanged) {
    // The colour is not part of the resolved font: a card's new ink keeps its font.
    if (shapeChanged) {
        resolvedValid = false;
    }
    if (OnChange) {
        OnChange();
    }
}

void TFont::SetName(const String& value) {
    // An equal value returns without running the hook, so setting a font to what it already is
    // causes no repaint.
    if (name != value) {
        name = value;
        Changed();
    }
}

void TFont::SetHeight(int value) {
    if (height != value) {
        height = value;
        Changed();
    }
}

void TFont::SetColor(TColor value) {
    if (color != value) {
        color = value;
        Changed(false);
    }
}

void TFont::SetStyle(TFontStyles value) {
    if (style != value) {
        style = value;
        Changed();
    }
}

void TFont::SetCharset(TFontCharset value) {
    if (charset != value) {
        charset = value;
        Changed();
    }
}

void TFont::SetPitch(TFontPitch value) {
    if (pitch != value) {
        pitch = value;
        Changed();
    }
}

void TFont::Assign(const TFont& source) {
    // Compared before the fields are copied; afterwards the two would always match.
    const bool sameShape = name == source.name && height == source.height && style == source.style &&
                           charset == source.charset && pitch == source.pitch;
    name = source.name;
    height = source.height;
    color = source.color;
    style = source.style;
    charset = source.charset;
    pitch = source.pitch;
    // Every control given a card's font would otherwise look the family and the size up again.
    if (source.resolvedValid) {
        resolved = source.resolved;
        resolvedValid = true;
    } else if (!sameShape) {
        // Neither branch runs when the source is unresolved but has the same shape: a font already
        // resolved here is still right and stays.
        resolvedValid = false;
    }
    // The resolved font was settled above, so only the hook is wanted; passing true would throw
    // away the font just copied. The hook runs even if nothing differed.
    Changed(false);
}

const QFont& TFont::ToQFont() const {
    if (resolvedValid) {
        return resolved;
    }
    // One QFont for each setting, shared by every font that has it: a sheet has hundreds of labels
    // and edits in a few settings, and a QFont resolved apart holds a description of its own.
    const auto resolve = [this] {
        QFont font = BaseFont(MapFontFamily(name), style);
        // The default height of -11 gives 11 pixels, while 11 gives the largest size whose cell
        // fits 11 pixels. Zero has no size of its own and takes 13, as Qt refuses a pixel size of
        // 0.
        if (height < 0) {
            font.setPixelSize(-height);
        } else if (height > 0) {
            font.setPixelSize(PixelSizeForCell(font, height));
        } else {
            font.setPixelSize(13);
        }
        return font;
    };
    if (GraphicsState* layer = TheGraphicsState()) {
        // Keyed by the name as given, not the mapped family, so a hit skips MapFontFamily as well.
        // Whatever resolve() comes to depend on must be added here, or fonts that differ in it
        // would share one QFont.
        const auto key =
            std::make_tuple(name.Bytes(), height, style.Contains(fsBold), style.Contains(fsItalic),
                            style.Contains(fsUnderline), style.Contains(fsStrikeOut));
        auto found = layer->sharedFonts.find(key);
        if (found == layer->sharedFonts.end()) {
            found = layer->sharedFonts.emplace(key, resolve()).first;
        }
        resolved = found->second;
    } else {
        resolved = resolve();
    }
    resolvedValid = true;
    return resolved;
}

// ---- pens and brushes ----

void TPen::Changed() {
    if (OnChange) {
        OnChange();
    }
}

// Unlike TFont's setters, those of pens and brushes do not compare first: setting the same value
// again still runs the hook.
void TPen::SetColor(TColor value) {
    color = value;
    Changed();
}

void TPen::SetWidth(int value) {
    width = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    style = value;
    Changed();
}

// Copies the fields directly rather than through the setters, so the hook runs once, with the
// whole pen in place.
void TPen::Assign(const TPen& source) {
    color = source.color;
    width = source.width;
    style = source.style;
    Changed();
}

void TBrush::Changed() {
    if (OnChange) {
        OnChange();
    }
}

void TBrush::SetColor(TColor value) {
    color = value;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    style = value;
    Changed();
}

void TBrush::Assign(const TBrush& source) {
    color = source.color;
    style = source.style;
    Changed();
}

// ---- pictures ----

QImage LoadResourceImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    // The extension alone picks the decoder, in either letter case; whatever is not .jpg or .jpeg
    // is read as BMP.
    if (path.endsWith(u".jpg", Qt::CaseInsensitive) || path.endsWith(u".jpeg", Qt::CaseInsensitive)) {
        return DecodeJpeg(data);
    }
    // As BMP and nothing else: a reader left to guess asks every image-format plugin whether it knows
    // the data, which loads all of them; Qt reads BMP itself.
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QString DoubledPicturePath(const QString& path) {
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= path.lastIndexOf(u'/')) {
        dot = path.size(); // no extension
    }
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

void TPicture::LoadFromResource(const String& name) {
    const QString path = name.ToQString();
    // Decoded into a local first: if it fails, the exception leaves the old picture whole and the
    // hook unrun.
    QImage normal = LoadResourceImage(path);
    if (normal.isNull()) {
        throw Exception("Cannot load picture " + name);
    }
    image = std::move(normal);
    image2x = {};
    doubledSource = DoubledPicturePath(path);
    doubledLoaded = false;
    if (OnChange) {
        OnChange();
    }
}

const QImage& TPicture::Image2x() const {
    if (!doubledLoaded) {
        // Set before the attempt, so a variant that does not exist is looked for once and not at
        // each paint.
        doubledLoaded = true;
        GraphicsState* layer = TheGraphicsState();
        // Asks for the key and not for a usable image, because a null image is stored as well and
        // records that the variant is missing.
        if (layer && layer->doubledPictures.contains(doubledSource)) {
            image2x = layer->doubledPictures.value(doubledSource);
        } else {
            image2x = LoadResourceImage(doubledSource);
            if (layer) {
                layer->doubledPictures.insert(doubledSource, image2x);
            }
        }
        // A 40 by 30 picture accepts only an 80 by 60 variant. The test comes after the shared
        // cache is filled, so a mismatch drops this picture's copy alone and Draw falls back to
        // the normal image.
        if (image2x.size() != image.size() * 2) {
            image2x = {};
        }
    }
    return image2x;
}

void TPicture::SetImage(QImage normal, QImage doubled) {
    image = std::move(normal);
    image2x = std::move(doubled);
    doubledSource.clear();
    // There is no path to load from, so Image2x must return what was given here, null included,
    // without trying a file.
    doubledLoaded = true;
    if (OnChange) {
        OnChange();
    }
}

// If the source has not yet decoded its variant, the path and the unset flag come along and this
// picture fetches it on its own first use.
void TPicture::Assign(const TPicture& source) {
    image = source.image;
    image2x = source.image2x;
    doubledSource = source.doubledSource;
    doubledLoaded = source.doubledLoaded;
    if (OnChange) {
        OnChange();
    }
}

void TPicture::Draw(QPainter& painter, int x, int y) const {
    if (image.isNull()) {
        return;
    }
    const QRect target(x, y, image.width(), image.height());
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        // The design scaled: from the largest art, smoothly, onto the pixels the picture covers.
        const QImage& source = Image2x().isNull() ? image : Image2x();
        // Worked out while the painter still has its scale; WidgetPixels below resets the
        // transform this mapping reads.
        const QRect pixels = SnappedOnWidget(painter, target);
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        {
            const WidgetPixels onWidget(painter);
            painter.drawImage(pixels, source);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        return;
    }
    // Reached only when the painter is at most translated. A device ratio of 1.5 takes the doubled
    // image, 1.25 exactly the normal one; the target keeps the normal size either way.
    if (painter.device()->devicePixelRatioF() > 1.25 && !Image2x().isNull()) {
        painter.drawImage(target, Image2x());
    } else {
        painter.drawImage(target, image);
    }
}
