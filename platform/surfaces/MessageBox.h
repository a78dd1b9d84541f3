#pragma once

#include "platform/controls/Forms.h"

class TButton;
class TImage;
class TLabel;

// The picture beside a box's text, if any.
enum class TMessageIcon { None, Error, Question, Warning, Information };

// A message box: a borderless form with its caption drawn bold along its top, an icon where one is
// asked for, its text and an «ОК» button that holds the focus and takes Enter, Space and Escape. It
// is shown modally as every form is: drawn inside the main form, over the shield, while that is on
// screen; before, a dialog window of the main form.
class TMessageForm : public TForm {
public:
    TMessageForm(TComponent* owner, const String& text, const String& caption, TMessageIcon kind);

    TLabel* TextLabel() const { return textLabel; }
    TImage* Icon() const { return icon; } // null without one
    TButton* OkButton() const { return okButton; }

    void PaintWindow(QPainter& painter, const QRect& dirty) override;

private:
    void LayOut(const String& caption);

    TLabel* textLabel = nullptr;
    TImage* icon = nullptr;
    TButton* okButton = nullptr;
};

// Shows a message box owned by owner over mainForm (null before there is one) until its button is
// pressed or the main form goes.
void RunMessageForm(TComponent* owner, TForm* mainForm, const String& text, const String& caption,
                    TMessageIcon kind);
