#pragma once

#include "platform/graphics/Types.h"
#include "platform/text/String.h"

#include <QFont>
#include <QImage>

#include <functional>

class QFont;
class QColor;
class QPainter;
class QRect;

QColor ToQColor(TColor color);

// Font settings as the program gives them. A negative Height is the character height (Qt's pixel
// size), a positive one the cell height. Windows family names map to installed stand-ins.
class TFont : public TObject {
public:
    TFont() = default;

    String Name() const { return name; }
    void SetName(const String& value);
    int Height() const { return height; }
    void SetHeight(int value);
    TColor Color() const { return color; }
    void SetColor(TColor value);
    TFontStyles Style() const { return style; }
    void SetStyle(TFontStyles value);
    TFontCharset Charset() const { return charset; }
    void SetCharset(TFontCharset value);
    TFontPitch Pitch() const { return pitch; }
    void SetPitch(TFontPitch value);

    // Copies every setting, not the change hook.
    void Assign(const TFont& source);

    // Resolved once per change: labels and edits ask for it on every measure and paint.
    const QFont& ToQFont() const;

    // Set by the control that owns this font, so that a change repaints or refits it.
    std::function<void()> OnChange;

private:
    void Changed(bool shapeChanged = true);

    String name = "MS Sans Serif";
    int height = -11;
    TColor color = clWindowText;
    TFontStyles style;
    TFontCharset charset = DEFAULT_CHARSET;
    TFontPitch pitch = fpDefault;
    mutable QFont resolved;
    mutable bool resolvedValid = false;
};

// The installed family that stands in for a Windows font name.
QString MapFontFamily(const String& windowsName);

class TPen : public TObject {
public:
    TColor Color() const { return color; }
    void SetColor(TColor value);
    int Width() const { return width; }
    void SetWidth(int value);
    TPenStyle Style() const { return style; }
    void SetStyle(TPenStyle value);
    void Assign(const TPen& source);

    std::function<void()> OnChange;

private:
    void Changed();

    TColor color = clBlack;
    int width = 1;
    TPenStyle style = psSolid;
};

class TBrush : public TObject {
public:
    TColor Color() const { return color; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return style; }
    void SetStyle(TBrushStyle value);
    void Assign(const TBrush& source);

    std::function<void()> OnChange;

private:
    void Changed();

    TColor color = clWhite;
    TBrushStyle style = bsSolid;
};

// A picture: a JPEG (decoded with libjpeg) or a bitmap, from the resources compiled into the program.
// A double-resolution variant ("name@2x.ext"), where one exists, serves HiDPI screens.
class TPicture : public TObject {
public:
    int Width() const { return image.width(); }
    int Height() const { return image.height(); }
    bool Empty() const { return image.isNull(); }

    // Loads ":/art/name.jpg" and the like; raises Exception when the resource is missing or broken.
    void LoadFromResource(const String& path);
    void Assign(const TPicture& source);

    const QImage& Image() const { return image; }
    // Decoded on first use: a screen at normal resolution never needs it.
    const QImage& Image2x() const;
    void SetImage(QImage normal, QImage doubled = {});

    // Draws at its own size with the top-left corner at (x, y), choosing the sharper variant.
    void Draw(QPainter& painter, int x, int y) const;

    std::function<void()> OnChange;

private:
    QImage image;
    mutable QImage image2x;
    QString doubledSource; // where the 2x variant is, until it is decoded
    mutable bool doubledLoaded = true;
};

// Decodes one of the program's picture resources; a null image when it is missing or broken.
QImage LoadResourceImage(const QString& path);

// Where a picture's double-resolution variant is: "name@2x.ext" beside "name.ext".
QString DoubledPicturePath(const QString& path);
