#pragma once

#include "platform/graphics/Types.h"

class String;
class TBrush;
class TEdit;
class TFont;
class TImage;
class TLabel;
class TPanel;
class TPen;
class TShape;
class TWinControl;

// Every run-time control of the sheet is made here, fully set up and visible. A control is owned by
// its parent; a font, pen or brush belongs to the caller. A control copies the font, pen, brush or
// picture it is given, so the caller may change or release its own object at once.

TPanel* NewPanel(TWinControl* parent, TColor colour, int left, int top, int width, int height);
// As large as the template's picture, whatever the template control's own size.
TImage* NewImage(TWinControl* parent, int left, int top, const TImage* templateImage);
// Sized to its text; its top-left corner stays at (left, top).
TLabel* NewLabel(TWinControl* parent, const TFont* font, int left, int top, const String& text);
TFont* NewFont(const String& name, int height, TColor colour);
TShape* NewShape(TWinControl* parent, const TPen* pen, const TBrush* brush, TShapeType shapeType, int left,
                 int top, int width, int height);
TPen* NewPen(TColor colour);
TBrush* NewBrush(TColor colour);
// An empty, borderless answer box exactly as high as asked, with 3-pixel text margins on both sides
// that survive later font changes.
TEdit* NewAnswerEdit(TWinControl* parent, const TFont* font, TColor colour, int left, int top, int width,
                     int height);
