#include "sheet/ControlFactory.h"

#include "platform/Platform.h"

namespace {

constexpr int answerMargin = 3;

// The frame every control shares: owned by its parent, placed in it, left before top.
template <class Control> Control* Place(TWinControl* parent, int left, int top) {
    auto* control = new Control(parent);
    control->SetParent(parent);
    control->SetLeft(left);
    control->SetTop(top);
    return control;
}

} // namespace

TPanel* NewPanel(TWinControl* parent, TColor colour, int left, int top, int width, int height) {
    auto* panel = Place<TPanel>(parent, left, top);
    panel->SetWidth(width);
    panel->SetHeight(height);
    panel->SetBevelOuter(bvNone); // the inner bevel is none already: a flat panel
    panel->SetColor(colour);
    panel->SetVisible(true);
    return panel;
}

TImage* NewImage(TWinControl* parent, int left, int top, const TImage* templateImage) {
    auto* image = Place<TImage>(parent, left, top);
    image->SetPicture(templateImage->Picture());
    image->SetWidth(image->Picture()->Width());
    image->SetHeight(image->Picture()->Height());
    image->SetVisible(true);
    return image;
}

TLabel* NewLabel(TWinControl* parent, const TFont* font, int left, int top, const String& text) {
    auto* label = Place<TLabel>(parent, left, top);
    label->SetFont(font);
    label->SetCaption(text);
    label->SetVisible(true);
    return label;
}

TFont* NewFont(const String& name, int height, TColor colour) {
    auto* font = new TFont;
    font->SetHeight(height);
    font->SetName(name);
    font->SetColor(colour);
    return font;
}

TShape* NewShape(TWinControl* parent, const TPen* pen, const TBrush* brush, TShapeType shapeType, int left,
                 int top, int width, int height) {
    auto* shape = Place<TShape>(parent, left, top);
    shape->SetWidth(width);
    shape->SetHeight(height);
    shape->SetPen(pen);
    shape->SetBrush(brush);
    shape->SetShape(shapeType);
    shape->SetVisible(true);
    return shape;
}

TPen* NewPen(TColor colour) {
    auto* pen = new TPen;
    pen->SetColor(colour);
    return pen;
}

TBrush* NewBrush(TColor colour) {
    auto* brush = new TBrush;
    brush->SetColor(colour);
    return brush;
}

TEdit* NewAnswerEdit(TWinControl* parent, const TFont* font, TColor colour, int left, int top, int width,
                     int height) {
    auto* edit = Place<TEdit>(parent, left, top);
    edit->SetWidth(width);
    edit->SetText("");
    edit->SetFont(font);
    edit->SetParentFont(false);
    edit->SetColor(colour);
    edit->SetPreferNumbers(true); // an answer is a number; a hex one needs letters too
    // The height after the font, which refits a bordered edit, and the border removed after the
    // height: the box keeps exactly this height from now on, whatever font it is given.
    edit->SetHeight(height);
    edit->SetBorderStyle(bsNone);
    edit->SetBevelInner(bvLowered);
    edit->SetBevelOuter(bvNone);
    edit->SetBevelKind(bkTile);
    // Last, after everything that may re-create the edit's window and lose them.
    SendMessage(edit->Widget(), EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(answerMargin, 0));
    SendMessage(edit->Widget(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, answerMargin));
    edit->SetVisible(true);
    return edit;
}
