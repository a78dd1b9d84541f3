#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <array>
#include <span>

enum class FileKind { Jpeg, Bitmap24, Bitmap4 };

// One of the program's pictures. draw() renders it at a whole-number scale (1, or 2 for HiDPI) from the
// same geometry, so the double-size file is drawn, not enlarged. A Bitmap4 drawing comes back already
// mapped to its 16-colour palette.
struct Drawing {
    const char* fileName;
    QSize size;
    FileKind kind;
    QColor shownOn; // the ground the picture sits on in the windows, for the contact sheet
    QImage (*draw)(int scale);
};

std::span<const Drawing> AllDrawings();

// The application icon: the command glyphs' leaf with an x on it, on a transparent square. The PNG
// sizes are drawn, not scaled from one another; the SVG is drawn from the same geometry.
inline constexpr std::array<int, 3> IconSizes{48, 128, 256};
QImage DrawIcon(int pixels);
QByteArray IconSvg();

// The sans-serif family the command words are set in; empty when fontconfig knows none of them.
QString CommandFontFamily();
