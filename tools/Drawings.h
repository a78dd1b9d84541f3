#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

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

// The sans-serif family the command words are set in; empty when fontconfig knows none of them.
QString CommandFontFamily();
